#!/usr/bin/env python3
"""Checks that the desktop application's folders include only folders below them.

Usage: check_application_folders.py SOURCE_ROOT ARCHITECTURE_PAGE [EXCEPTIONS_FILE]

The order comes from ARCHITECTURE_PAGE (docs/architecture.md): the line that starts with
"Folder order, lowest first:" names every folder of SOURCE_ROOT/PVN/Source/Application in backticks, from
the bottom up. A file may include headers of its own folder and of the folders named before it; an include of
a folder named after it is reported with the file, the line and the include. A folder of the application that
the order does not name is reported too. A quoted include is looked for next to the including file, then
under PVN/Source; one that names no file of the application is not checked.

EXCEPTIONS_FILE lists the upward includes still accepted, one a line: the including file's path relative to
the application folder, a tab and the include as written. Lines starting with # are comments. An exception
that matches no include is reported too, so that the list only shrinks. Exits with 1 on a finding.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ORDER_LINE = re.compile(r'^Folder order, lowest first:(.*)$')
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp')


def read_order(page):
    with open(page, encoding='utf-8') as text:
        for line in text:
            match = ORDER_LINE.match(line.strip())
            if match:
                return re.findall(r'`([^`]+)`', match.group(1))
    raise SystemExit(f'application folder check: {page} has no line "Folder order, lowest first: ..."')


def read_exceptions(path):
    exceptions = set()
    if not path:
        return exceptions
    with open(path, encoding='utf-8') as table:
        for line in table:
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            file_name, _, included = line.partition('\t')
            exceptions.add((file_name.strip(), included.strip()))
    return exceptions


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    root = os.path.abspath(sys.argv[1])
    source = os.path.join(root, 'PVN', 'Source')
    application = os.path.join(source, 'Application')
    order = read_order(sys.argv[2])
    exceptions = read_exceptions(sys.argv[3] if len(sys.argv) > 3 else None)
    rank = {folder: index for index, folder in enumerate(order)}

    findings = []
    folders = sorted(name for name in os.listdir(application) if os.path.isdir(os.path.join(application, name)))
    for folder in folders:
        if folder not in rank:
            findings.append(f'folder {folder} is not in the folder order of {os.path.basename(sys.argv[2])}')

    def folder_of(path):
        relative = os.path.relpath(path, application).replace(os.sep, '/')
        if relative.startswith('../') or '/' not in relative:
            return None
        return relative.split('/', 1)[0]

    def resolve(including_file, included):
        for base in (os.path.dirname(including_file), source):
            candidate = os.path.normpath(os.path.join(base, included))
            if os.path.isfile(candidate):
                return candidate
        return None

    used = set()
    checked = 0
    for folder in folders:
        if folder not in rank:
            continue
        for directory, _, files in sorted(os.walk(os.path.join(application, folder))):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, file_name)
                relative = os.path.relpath(path, application).replace(os.sep, '/')
                checked += 1
                with open(path, encoding='utf-8', errors='replace') as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = resolve(path, match.group(1))
                        target_folder = folder_of(target) if target else None
                        if target_folder is None or target_folder == folder:
                            continue
                        if target_folder in rank and rank[target_folder] < rank[folder]:
                            continue
                        if (relative, match.group(1)) in exceptions:
                            used.add((relative, match.group(1)))
                            continue
                        findings.append(f'{relative}:{number}: includes "{match.group(1)}" of folder '
                                        f'{target_folder}, which is not below folder {folder}')
    for file_name, included in sorted(exceptions - used):
        findings.append(f'exception {file_name}\t{included} matches no upward include')
    for line in findings:
        print(line)
    print(f'application folder check: {checked} files of {len(folders)} folders, {len(exceptions)} exceptions, '
          f'{len(findings)} findings')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
