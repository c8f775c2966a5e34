#!/usr/bin/env python3
"""Checks that every source file is formatted as the repository's .clang-format says.

Usage: check_format.py CLANG_FORMAT SOURCE_ROOT [--exclude FOLDER]... [--fix]

The files are the C and C++ sources (.c, .cpp, .h, .hpp) that git tracks under SOURCE_ROOT; outside a git
work tree, every such file below SOURCE_ROOT but the build and hidden folders. A folder
given with --exclude (relative to SOURCE_ROOT) is left out. Each file is run through
`clang-format --dry-run -Werror`; the check prints every file that is not formatted with the count of its
places to change, and exits with 1 when there is one. With --fix the files are formatted in place instead
(the command that formats the tree).
"""
import concurrent.futures
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = ('.c', '.cpp', '.h', '.hpp')
BATCH = 50
WORKERS = 4
VIOLATION = re.compile(r'^(.*?):(\d+):\d+: (?:error|warning): code should be clang-formatted')


def list_files(root, excluded):
    try:
        listed = subprocess.run(['git', 'ls-files', '-z'], cwd=root,
                                check=True, capture_output=True).stdout.decode('utf-8').split('\0')
    except (OSError, subprocess.CalledProcessError):
        listed = []
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [name for name in subfolders if not name.startswith(('build', '.'))]
            relative = os.path.relpath(folder, root)
            listed += [os.path.normpath(os.path.join(relative, name)) for name in names]
    prefixes = tuple(folder.strip('/') + '/' for folder in excluded)
    files = {path for path in listed if path.endswith(SOURCE_SUFFIXES) and not path.startswith(prefixes)}
    return sorted(path for path in files if os.path.isfile(os.path.join(root, path)))


def run_batch(clang_format, root, batch, fix):
    arguments = [clang_format, '-i'] if fix else [clang_format, '--dry-run', '-Werror']
    result = subprocess.run(arguments + batch, cwd=root, capture_output=True, text=True, errors='replace')
    places = {}
    for line in result.stderr.splitlines():
        match = VIOLATION.match(line)
        if match:
            places.setdefault(os.path.relpath(os.path.join(root, match.group(1)), root), set()).add(match.group(2))
    if result.returncode != 0 and not places:
        raise SystemExit(f'format check: {clang_format} failed: {result.stderr.strip()}')
    return places


def main():
    arguments = sys.argv[1:]
    fix = '--fix' in arguments
    arguments = [argument for argument in arguments if argument != '--fix']
    excluded = []
    while '--exclude' in arguments:
        at = arguments.index('--exclude')
        excluded.append(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) != 2:
        raise SystemExit(__doc__)
    clang_format, root = arguments
    try:
        version = subprocess.run([clang_format, '--version'], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        raise SystemExit(f'format check: {clang_format} does not run; scripts/setup.sh installs clang-format')
    files = list_files(root, excluded)
    batches = [files[start:start + BATCH] for start in range(0, len(files), BATCH)]
    places = {}
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        for found in pool.map(lambda batch: run_batch(clang_format, root, batch, fix), batches):
            places.update(found)
    if fix:
        print(f'format check: formatted {len(files)} files with {version.strip()}')
        return 0
    for path in sorted(places):
        print(f'{path}: {len(places[path])} lines not formatted')
    print(f'format check: {len(files)} files, {len(places)} not formatted')
    return 1 if places else 0


if __name__ == '__main__':
    sys.exit(main())
