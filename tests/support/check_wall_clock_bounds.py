#!/usr/bin/env python3
"""Finds tests that bound the wall clock tightly.

Usage: check_wall_clock_bounds.py TESTS_FOLDER [EXCEPTIONS_FILE]

(The folder `data` right under TESTS_FOLDER holds fixtures and is not read.)

A test that fails when work takes longer than a few seconds by the wall clock fails on a loaded machine
although nothing is wrong: what it means is that a thread did not wait, that events came in an order or that a
cancel ended the work, and those are checked as such; timings belong in the benchmarks. This check reads every
C++ file under TESTS_FOLDER and reports each upper bound below 5 seconds on a wall-clock time: a gtest
comparison (EXPECT_/ASSERT_ LT, LE, GT, GE, or TRUE/FALSE of a < or > comparison) of a difference of
`steady_clock` (or another chrono clock's) `now()`, of `get_time()`, of a `QElapsedTimer`, or of a
variable, field or helper that holds or returns one, with a literal (a number, a chrono duration of one, or
a chrono literal). A bare number is in seconds, or in milliseconds where the time's name or expression says
so (`ms`, `milli`). A bound that is a named constant is not a literal and is left to review.

EXCEPTIONS_FILE lists the accepted bounds, one a line: the file's path relative to TESTS_FOLDER, a colon, the
name of the test (or helper) that holds the bound, a tab and the reason. Lines starting with # are comments.
An exception that matches no bound is reported too, so that the list stays true. Exits with 1 on a finding.
"""
import os
import re
import sys

LIMIT_SECONDS = 5.0
SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')

CLOCK_CALL = re.compile(r'\b(?:\w+_clock|Clock)::now\(\)|\bget_time\(\)|\.(?:elapsed|nsecsElapsed)\(\)')
UNIT_SECONDS = {
    'nanoseconds': 1e-9, 'microseconds': 1e-6, 'milliseconds': 1e-3, 'seconds': 1.0, 'minutes': 60.0,
    'hours': 3600.0,
}
LITERAL_SUFFIX = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0, 'min': 60.0, 'h': 3600.0}
COMPARISON = re.compile(r'\b(?:EXPECT|ASSERT)_(LT|LE|GT|GE|TRUE|FALSE)\s*\(')
TEST_NAME = re.compile(r'\b(?:TEST|TEST_F|TEST_P|TYPED_TEST)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)')
FUNCTION_NAME = re.compile(r'(?:^|\n)[ \t]*(?:[\w:<>,*& ]+?[\s*&])?(\w+)\s*\([^;{}()]*(?:\([^()]*\)[^;{}()]*)*\)'
                           r'\s*(?:const\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>]+\s*)?\{')
ASSIGNMENT = re.compile(r'([\w.>\-\[\]]+)\s*(?:\{|=(?!=))')
# Helpers that subtract from the wall clock the time a thread ran and waited for a processor: what is left is
# the time it was blocked, which a busy machine does not lengthen (tests/support/ThreadWaits.h).
BLOCKED_TIME_HELPERS = {'blocked_seconds'}
NUMBER = re.compile(r'^[0-9][0-9\'.]*(?:[eE][-+]?[0-9]+)?[fFlLuU]*$')


def strip_comments(text):
    """The text with comments and string literals blanked out (newlines kept, so lines still count)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isdigit())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + re.sub(r'[^\n]', ' ', text[i + 1:j]) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def closing(text, start):
    """The index just past the parenthesis that closes the one before `start`."""
    depth = 1
    i = start
    while i < len(text) and depth:
        if text[i] == '(':
            depth += 1
        elif text[i] == ')':
            depth -= 1
        i += 1
    return i


def split_arguments(text):
    """The top-level, comma-separated arguments; a `<` right after a name opens a template's arguments."""
    parts, depth, angles, current = [], 0, 0, ''
    for i, c in enumerate(text):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == '<' and i > 0 and (text[i - 1].isalnum() or text[i - 1] == '_') and text[i + 1:i + 2] != '<':
            angles += 1
        elif c == '>' and angles and text[i - 1] != '-':
            angles -= 1
        if c == ',' and depth == 0 and angles == 0:
            parts.append(current)
            current = ''
        else:
            current += c
    parts.append(current)
    return [part.strip() for part in parts]


def literal_seconds(expression, milliseconds):
    """The value in seconds of a literal duration, or None when the expression is not a literal."""
    e = re.sub(r'\s+', '', expression)
    e = e.replace('std::chrono::', '').replace('chrono::', '')
    m = re.fullmatch(r'(\w+)\((.+)\)', e)
    if m and m.group(1) in UNIT_SECONDS:
        value = number(m.group(2))
        return None if value is None else value * UNIT_SECONDS[m.group(1)]
    m = re.fullmatch(r'duration<double(?:,(?:std::)?(milli|micro|nano)?)?>\((.+)\)', e)
    if m:
        value = number(m.group(2))
        scale = {'milli': 1e-3, 'micro': 1e-6, 'nano': 1e-9}.get(m.group(1) or '', 1.0)
        return None if value is None else value * scale
    m = re.fullmatch(r'([0-9][0-9\'.]*)(ns|us|ms|s|min|h)', e)
    if m:
        return float(m.group(1).replace("'", '')) * LITERAL_SUFFIX[m.group(2)]
    value = number(e)
    if value is None:
        return None
    return value * (1e-3 if milliseconds else 1.0)


def number(e):
    """The value of a number or of a product or quotient of numbers."""
    e = e.strip('()')
    if not re.fullmatch(r'[0-9.\'eE+\-*/fFlLuU ]+', e) or not re.search(r'[0-9]', e):
        return None
    tokens = re.split(r'([*/])', e)
    try:
        value = float(re.sub(r'[fFlLuU\']', '', tokens[0]))
        for op, operand in zip(tokens[1::2], tokens[2::2]):
            operand = float(re.sub(r'[fFlLuU\']', '', operand))
            value = value * operand if op == '*' else value / operand
    except ValueError:
        return None
    return value


class Shared:
    def __init__(self):
        self.points, self.durations, self.helpers, self.milli = set(), set(), set(), set()


class FileScan:
    def __init__(self, text, shared=None):
        self.text = strip_comments(text)
        # Names holding a clock's time point, names holding a difference of time points, and functions or
        # lambdas returning such a difference. Typed members and helpers are shared by the files of a folder,
        # as a fixture's header serves many tests.
        self.points = set(shared.points) if shared else set()
        self.durations = set(shared.durations) if shared else set()
        self.helpers = set(shared.helpers) if shared else set()
        self.milli = set(shared.milli) if shared else set()  # those of them that count milliseconds
        self.learn()

    @staticmethod
    def names_pattern(names, tail):
        if not names:
            return None
        return re.compile(r'(?<!\w)(?:' + '|'.join(re.escape(n) for n in sorted(names)) + r')\b' + tail)

    def compile(self):
        self.points_re = self.names_pattern(self.points, '')
        self.durations_re = self.names_pattern(self.durations, r'(?!\s*\()')
        self.helpers_re = self.names_pattern(self.helpers, r'\s*\(')

    def is_time_point(self, expression):
        return bool(CLOCK_CALL.search(expression)) or bool(self.points_re and self.points_re.search(expression))

    def is_duration(self, expression):
        e = expression
        if re.search(r'\.(?:elapsed|nsecsElapsed)\(\)', e):
            return True
        if self.helpers_re and self.helpers_re.search(e):
            return True
        if self.durations_re and self.durations_re.search(e):
            return True
        # A difference whose first operand is a time point: `now() - start`, `ended - *left`.
        for m in re.finditer(r'-(?!>)(?!=)', e):
            left = e[:m.start()]
            if self.is_time_point(left[-80:]):
                return True
        return False

    def learn(self):
        statements = re.split(r'[;{}]', self.text)
        for m in re.finditer(r'time_point\s+(\w+)', self.text):
            self.points.add(m.group(1))
        for m in re.finditer(r'(?:_clock|Clock)::duration\s+(\w+)', self.text):
            self.durations.add(m.group(1))
        for _ in range(3):  # names made of names: learn until nothing new
            self.compile()
            before = (len(self.points), len(self.durations), len(self.helpers))
            for statement in statements:
                m = ASSIGNMENT.search(statement)
                if not m or '(' in statement[:m.start()].split('=')[0][-1:]:
                    continue
                name = m.group(1).split('.')[-1].split('>')[-1]
                value = statement[m.end():]
                if not name or not value.strip():
                    continue
                if self.is_duration(value):
                    self.durations.add(name)
                    if self.counts_milliseconds(value):
                        self.milli.add(name)
                elif self.is_time_point(value) and not re.search(r'[-+]', value.replace('->', '')):
                    self.points.add(name)
            for m in FUNCTION_NAME.finditer(self.text):
                body_start = m.end()
                depth, i = 1, body_start
                while i < len(self.text) and depth:
                    depth += {'{': 1, '}': -1}.get(self.text[i], 0)
                    i += 1
                body = self.text[body_start:i]
                returned = re.findall(r'\breturn\b([^;]*);', body)
                if returned and any(self.is_duration(r) for r in returned):
                    self.helpers.add(m.group(1))
                    if any(self.counts_milliseconds(r) for r in returned):
                        self.milli.add(m.group(1))
            for m in re.finditer(r'(\w+)\s*=\s*\[[^\]]*\]\s*(?:\([^)]*\))?[^{;]*\{', self.text):
                depth, i = 1, m.end()
                while i < len(self.text) and depth:
                    depth += {'{': 1, '}': -1}.get(self.text[i], 0)
                    i += 1
                returned = re.findall(r'\breturn\b([^;]*);', self.text[m.end():i])
                if returned and any(self.is_duration(r) for r in returned):
                    self.helpers.add(m.group(1))
                    if any(self.counts_milliseconds(r) for r in returned):
                        self.milli.add(m.group(1))
            self.helpers -= BLOCKED_TIME_HELPERS
            if before == (len(self.points), len(self.durations), len(self.helpers)):
                break
        self.compile()

    def owner(self, position):
        """The test (or else the function) that holds the text at `position`."""
        name = None
        for m in TEST_NAME.finditer(self.text, 0, position):
            name = m.group(1) + '.' + m.group(2)
        if name:
            return name
        for m in FUNCTION_NAME.finditer(self.text, 0, position):
            name = m.group(1)
        return name or '?'

    def bounds(self):
        """(line, owner, seconds, text) of every upper bound on a wall-clock time by a literal."""
        found = []
        for m in COMPARISON.finditer(self.text):
            end = closing(self.text, m.end())
            arguments = split_arguments(self.text[m.end():end - 1])
            kind = m.group(1)
            pairs = []
            if kind in ('LT', 'LE') and len(arguments) >= 2:
                pairs.append((arguments[0], arguments[1]))
            elif kind in ('GT', 'GE') and len(arguments) >= 2:
                pairs.append((arguments[1], arguments[0]))
            elif kind in ('TRUE', 'FALSE') and arguments:
                a = arguments[0]
                lt = re.split(r'(?<![<>-])<=?(?![<=])', a, maxsplit=1)
                gt = re.split(r'(?<![<>-])>=?(?![>=])', a, maxsplit=1)
                if kind == 'TRUE' and len(lt) == 2:
                    pairs.append((lt[0], lt[1]))
                if kind == 'TRUE' and len(gt) == 2:
                    pairs.append((gt[1], gt[0]))
                if kind == 'FALSE' and len(gt) == 2:
                    pairs.append((gt[0], gt[1]))
            for measured, bound in pairs:
                if not self.is_duration(measured):
                    continue
                seconds = literal_seconds(bound, self.counts_milliseconds(measured))
                if seconds is not None and seconds < LIMIT_SECONDS:
                    line = self.text.count('\n', 0, m.start()) + 1
                    found.append((line, self.owner(m.start()), seconds,
                                  re.sub(r'\s+', ' ', self.text[m.start():end])))
        return found

    def counts_milliseconds(self, expression):
        if re.search(r'ms\b|_ms|milli|\.elapsed\(\)', expression):
            return True
        return any(re.search(r'(?<!\w)' + re.escape(name) + r'\b', expression) for name in self.milli)


def read_exceptions(path):
    exceptions = {}
    if not path:
        return exceptions
    with open(path, encoding='utf-8') as listing:
        for number_, line in enumerate(listing, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            key, _, reason = line.partition('\t')
            if ':' not in key or not reason.strip():
                raise SystemExit(f'{path}:{number_}: an exception is "file:test<TAB>reason"')
            exceptions[key.strip()] = reason.strip()
    return exceptions


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    root = os.path.abspath(sys.argv[1])
    exceptions = read_exceptions(sys.argv[2] if len(sys.argv) > 2 else None)
    sources = []
    for folder, subfolders, names in os.walk(root):
        if folder == root and 'data' in subfolders:
            subfolders.remove('data')  # fixtures, this check's own among them
        subfolders.sort()
        for name in sorted(names):
            if name.endswith(SUFFIXES):
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as source:
                    sources.append((os.path.relpath(path, root).replace(os.sep, '/'), source.read()))
    # First the headers: their typed members and helpers are known to every file that may include them.
    shared = Shared()
    for relative, text in sources:
        if relative.endswith(('.h', '.hpp')):
            scan = FileScan(text)
            shared.points |= {p for p in scan.points if p.startswith('m_')}
            shared.durations |= {d for d in scan.durations if d.startswith('m_')}
            shared.helpers |= scan.helpers
            shared.milli |= {n for n in scan.milli if n in shared.helpers or n.startswith('m_')}
    used = set()
    findings = 0
    for relative, text in sources:
        scan = FileScan(text, shared)
        for line, owner, seconds, statement in scan.bounds():
            key = relative + ':' + owner
            if key in exceptions:
                used.add(key)
                continue
            findings += 1
            print(f'{relative}:{line}: {owner} bounds the wall clock at {seconds:g} s: {statement}')
    files = len(sources)
    for key in sorted(set(exceptions) - used):
        findings += 1
        print(f'exception {key} matches no wall-clock bound')
    print(f'wall-clock check: {files} files, {findings} findings')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
