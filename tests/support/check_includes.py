#!/usr/bin/env python3
"""Checks that every module includes only headers of the modules it depends on.

Usage: check_includes.py SOURCE_ROOT MODULE_TABLE [INCLUDE_ROOT...]

MODULE_TABLE has one line per module: its name, its folder (relative to SOURCE_ROOT) and the names of the
modules it depends on, separated by tabs (the build writes it from the modules' DEPENDS). A module may
include its own headers and those of every module it depends on, directly or through others. A quoted
include is looked for next to the including file, then under each include root (default: Zelk/Source and
PVN/Source); one that names no file of a module (a system or generated header) is not checked. A file
belongs to the module with the deepest folder that holds it. Prints each wrong include and exits with 1
when there is one.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp')


def read_table(path):
    modules = {}
    with open(path, encoding='utf-8') as table:
        for line in table:
            line = line.rstrip('\n')
            if not line.strip():
                continue
            fields = line.split('\t')
            name, folder = fields[0], fields[1].strip('/')
            depends = fields[2].split() if len(fields) > 2 else []
            modules[name] = (folder, depends)
    return modules


def closure(modules):
    """Every module's own name plus all modules it depends on, directly or not."""
    reach = {}

    def visit(name, path):
        if name in reach:
            return reach[name]
        if name in path:
            raise SystemExit('include check: modules depend on each other: ' + ' -> '.join(path + [name]))
        allowed = {name}
        for dependency in modules.get(name, ('', []))[1]:
            if dependency in modules:
                allowed |= visit(dependency, path + [name])
        reach[name] = allowed
        return allowed

    for name in modules:
        visit(name, [])
    return reach


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    root = os.path.abspath(sys.argv[1])
    modules = read_table(sys.argv[2])
    include_roots = [os.path.join(root, r) for r in (sys.argv[3:] or ['Zelk/Source', 'PVN/Source'])]
    allowed = closure(modules)
    # Deepest folders first, so that a file of a nested module is not counted in the module around it.
    folders = sorted(((folder, name) for name, (folder, _) in modules.items()), key=lambda f: -len(f[0]))

    def module_of(path):
        relative = os.path.relpath(path, root).replace(os.sep, '/')
        for folder, name in folders:
            if relative.startswith(folder + '/'):
                return name
        return None

    def resolve(including_file, included):
        for base in [os.path.dirname(including_file)] + include_roots:
            candidate = os.path.normpath(os.path.join(base, included))
            if os.path.isfile(candidate):
                return candidate
        return None

    wrong = []
    checked = 0
    for folder, name in sorted(folders):
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, file_name)
                if module_of(path) != name:
                    continue
                checked += 1
                with open(path, encoding='utf-8', errors='replace') as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = resolve(path, match.group(1))
                        target_module = module_of(target) if target else None
                        if target_module is None or target_module in allowed[name]:
                            continue
                        relative = os.path.relpath(path, root).replace(os.sep, '/')
                        wrong.append(f'{relative}:{number}: includes "{match.group(1)}" of module {target_module}, '
                                     f'on which module {name} does not depend')
    for line in wrong:
        print(line)
    print(f'include check: {checked} files of {len(modules)} modules, {len(wrong)} wrong includes')
    return 1 if wrong else 0


if __name__ == '__main__':
    sys.exit(main())
