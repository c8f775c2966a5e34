"""Fails when a file under PVN/Source reaches a Qt header, directly or through the project headers
it includes, except the control library's private sources: its .cpp files and its Private/ folder.
Application code and the public headers of the control library see the framework's types only.

    check_qt_includes.py <repository root>
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9_]*|Qt[A-Za-z]*/.*|Qsci/.*|qpa/.*)$")


def private_to_controls(relative):
    parts = relative.split(os.sep)
    if parts[:1] != ["Controls"]:
        return False
    return relative.endswith((".cpp", ".c")) or "Private" in parts[1:-1]


def main(root):
    include_roots = [os.path.join(root, "Zelk", "Source"), os.path.join(root, "PVN", "Source")]
    pvn = include_roots[1]
    includes = {}

    def included_by(path):
        if path not in includes:
            with open(path, encoding="utf-8", errors="replace") as file:
                includes[path] = INCLUDE.findall(file.read())
        return includes[path]

    def resolve(kind, name, beside):
        candidates = ([os.path.join(beside, name)] if kind == '"' else []) + [os.path.join(r, name) for r in include_roots]
        for candidate in candidates:
            if os.path.isfile(candidate):
                return os.path.normpath(candidate)
        return None

    # The first Qt header a file reaches and the chain of project headers that leads to it.
    reached = {}

    def qt_reached(path, visiting):
        if path in reached:
            return reached[path]
        result = None
        for kind, name in included_by(path):
            if kind == "<" and QT_HEADER.match(name):
                result = ([], name)
                break
            target = resolve(kind, name, os.path.dirname(path))
            if target and target not in visiting:
                found = qt_reached(target, visiting | {target})
                if found:
                    result = ([os.path.relpath(target, root)] + found[0], found[1])
                    break
        reached[path] = result
        return result

    checked, failures = 0, []
    for folder, _, files in os.walk(pvn):
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp", ".c")):
                continue
            path = os.path.join(folder, name)
            if private_to_controls(os.path.relpath(path, pvn)):
                continue
            checked += 1
            found = qt_reached(path, {path})
            if found:
                chain, header = found
                through = " (through %s)" % " -> ".join(chain) if chain else ""
                failures.append("%s includes <%s>%s" % (os.path.relpath(path, root), header, through))
    for failure in failures:
        print(failure)
    if failures:
        print("%d of %d files under PVN/Source reach a Qt header outside the control library's private sources"
              % (len(failures), checked))
        return 1
    print("%d files under PVN/Source checked: none reaches a Qt header" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
