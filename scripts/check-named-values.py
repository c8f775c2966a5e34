#!/usr/bin/env python3
"""Checks that a value whose kind has names is written by its name: no `case <number>:` and no comparison with a
bare number on such a value.

Usage: scripts/check-named-values.py [SOURCE_ROOT]   (the repository root by default; reads SOURCE_ROOT/PVN/Source
and SOURCE_ROOT/Zelk/Source)

A value is known by the last name in its expression (`category->get_type()` by get_type, `settings.mode` by
mode; a cast is seen through; a value ending in size, length or count is a count and never has names). In a
file, a value has names when
  - a header of the tree declares it with an enumeration's type (a variable, member, parameter or function of
    that type) and no file declares it with a number's type, or
  - the file or its own header (same name, .h) declares it with an enumeration's type, or
  - the file compares it with an enumerator (`x == Kind::Open`, `x != CATEGORY_PROJECT`) or switches on it with
    an enumerator's label,
and the file does not declare it with a number's type. An enumeration whose type name is also a class's in the
tree, or a bare word such as Type or Mode, gives no names this way.

Reported: `case <number>:` in a switch on such a value or in a switch with a named label (an enumerator or an
upper-case constant); `==` and `!=` between such a value and a number; `<`, `<=`, `>`, `>=` (a range check) only
for a value the file or its own header declares with an enumeration's type. A switch or comparison on a plain
number that the code does not name (a count, a protocol's or a file format's number) is not reported, nor the
labels of a switch nested in a reported one. Comments and string literals are skipped. Prints each finding as
file:line and exits with 1 on a finding.
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp')
FOLDERS = ('PVN/Source', 'Zelk/Source')

ENUM = re.compile(r'\benum\s+(?:class\s+|struct\s+)?(\w+)?\s*(?::\s*[\w:\s]+?)?\{([^{}]*)\}')
CONSTANT = re.compile(r'\b(?:constexpr|const)\s+(?:static\s+)?(?:std::)?\w+\s+([A-Z][A-Z0-9_]+)\s*=\s*-?\w+')
DEFINE = re.compile(r'^\s*#\s*define\s+([A-Z][A-Z0-9_]+)\s+-?\d', re.MULTILINE)
CLASS = re.compile(r'(?<!enum)\s(?:class|struct)\s+(\w+)\s*(?:final\s*)?[:{;]')
SWITCH = re.compile(r'\bswitch\s*\(')
CASE = re.compile(r'\bcase\s+([^:;]+?)\s*:(?!:)')
NUMBER = re.compile(r'^-?(?:0x[0-9a-fA-F]+|\d+)[uUlL]*$')
OPERATOR = r'(==|!=|<=|>=|<|>)'
# A value's expression ending in a name, with an optional empty call: `a.b`, `p->get_kind()`, `x`.
VALUE = r'((?:[A-Za-z_]\w*\s*(?:\.|->|::)\s*)*[A-Za-z_]\w*)(\s*\(\s*\))?'
LITERAL = r'(-?(?:0x[0-9a-fA-F]+|\d+)[uUlL]*)(?![\w.])'
VALUE_THEN_NUMBER = re.compile(VALUE + r'\s*' + OPERATOR + r'\s*' + LITERAL)
NUMBER_THEN_VALUE = re.compile(r'(?<![\w.)\]])' + LITERAL + r'\s*' + OPERATOR + r'\s*' + VALUE)
NAME_COMPARISON = re.compile(VALUE + r'\s*(?:==|!=)\s*((?:\w+::)*[A-Z]\w*)\b(?!\s*[(<:])')
REVERSED_NAME_COMPARISON = re.compile(r'(?<![\w.])((?:\w+::)*[A-Z]\w*)\s*(?:==|!=)\s*' + VALUE)
# Names that carry no value of their own: the last name of a cast or a conversion is the value inside it.
NOT_VALUES = {'static_cast', 'int', 'unsigned', 'this', 'nullptr', 'true', 'false', 'return', 'std', 'uint32_t',
              'int32_t', 'uint16_t', 'uint8_t', 'int64_t', 'uint64_t', 'size_t', 'const'}
# A value ending in one of these is a count, whatever the names before it.
COUNTS = {'size', 'length', 'count', 'empty', 'sizeof'}
GENERIC_TYPES = {'Type', 'Kind', 'Mode', 'State', 'Result', 'Status', 'Flags'}


def blank(text):
    """The text with comments, string and character literals replaced by spaces (lines kept)."""
    out = []
    i = 0
    length = len(text)
    while i < length:
        c = text[i]
        if text.startswith('//', i):
            end = text.find('\n', i)
            end = length if end < 0 else end
            out.append(' ' * (end - i))
            i = end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = length if end < 0 else end + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:end]))
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            delimiter_end = text.find('(', i + 2)
            closing = ')' + text[i + 2:delimiter_end] + '"'
            end = text.find(closing, delimiter_end)
            end = length if end < 0 else end + len(closing)
            out.append(re.sub(r'[^\n]', ' ', text[i:end]))
            i = end
        elif c in '"\'':
            if c == "'" and 0 < i < length - 1 and text[i - 1].isdigit() and text[i + 1].isalnum():  # 1'000
                out.append(' ')
                i += 1
                continue
            j = i + 1
            while j < length and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            closed = j < length and text[j] == c
            out.append(c + ' ' * (min(j, length) - i - 1) + (c if closed else ''))
            i = j + 1 if closed else j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def last_name(expression):
    names = [name for name in re.findall(r'[A-Za-z_]\w*', re.sub(r'\w+_cast\s*<[^<>]*>', ' ', expression))
             if name not in NOT_VALUES]
    return names[-1] if names and names[-1] not in COUNTS else None


def closing_parenthesis(text, start):
    depth = 0
    for index in range(start, len(text)):
        if text[index] == '(':
            depth += 1
        elif text[index] == ')':
            depth -= 1
            if depth == 0:
                return index
    return -1


def switches(text):
    """Each switch: (subject, [(label, offset)]) with the labels of its own body, a nested switch's left out."""
    found = []
    pending = {}  # the offset of a switch body's opening brace: the switch's index in found
    for match in SWITCH.finditer(text):
        close_at = closing_parenthesis(text, match.end() - 1)
        body_start = text.find('{', close_at) if close_at >= 0 else -1
        if body_start >= 0:
            pending[body_start] = len(found)
            found.append((text[match.end():close_at], []))
    stack = []  # per open brace: the switch it opens, or None
    for token in re.finditer(r'[{}]|\bcase\b', text):
        if token.group() == '{':
            stack.append(pending.get(token.start()))
        elif token.group() == '}':
            if stack:
                stack.pop()
        else:
            owner = next((entry for entry in reversed(stack) if entry is not None), None)
            case = CASE.match(text, token.start())
            if owner is not None and case:
                found[owner][1].append((case.group(1).strip(), token.start()))
    return found


def read_sources(root):
    sources = []
    for folder in FOLDERS:
        for directory, _, files in sorted(os.walk(os.path.join(root, folder))):
            for file_name in sorted(files):
                if file_name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(directory, file_name)
                    with open(path, encoding='utf-8', errors='replace') as source:
                        sources.append((os.path.relpath(path, root).replace(os.sep, '/'), blank(source.read())))
    return sources


def collect_names(sources):
    """The enumerations' type names, their enumerators, and the enumerators with the named constants."""
    enum_types = set()
    enumerators = set()
    for _, text in sources:
        for match in ENUM.finditer(text):
            if match.group(1):
                enum_types.add(match.group(1))
            for enumerator in match.group(2).split(','):
                name = enumerator.split('=')[0].strip()
                if re.fullmatch(r'[A-Za-z_]\w*', name):
                    enumerators.add(name)
    named = set(enumerators)
    classes = set()
    for _, text in sources:
        classes.update(CLASS.findall(text))
        named.update(CONSTANT.findall(text))
        named.update(DEFINE.findall(text))
    # A type name that is also a class's somewhere says nothing of a value declared with it.
    return enum_types - classes, enumerators, named


def is_name(label, named):
    tail = label.split('::')[-1].strip()
    return tail in named and not NUMBER.match(label)


INTEGER_DECLARATION = re.compile(
    r'(?<![\w:])(?:std::)?(?:u?int(?:8|16|32|64)?_t|int|unsigned|long|short|size_t|char|wchar_t|bool|double|float|'
    r'auto)\b\s*[&*]?\s+([a-z_]\w*)\s*[;=,)({\[]')


def valued_names(sources, enum_types, enumerators):
    """The names whose values have names, per file: the tree's (declared in a header with an enumeration's type
    and nowhere with a number's type), the file's and its header's own (declared there with an enumeration's
    type), and the names the file compares or switches with an enumerator; less the names the file declares with
    a number's type. Also, per file, the names the file or its header declares with an enumeration's type."""
    types = '|'.join(sorted(re.escape(t) for t in enum_types if t not in GENERIC_TYPES))
    declaration = re.compile(r'(?<![\w:])(?:\w+::)*(?:' + types + r')\b\s*[&*]?\s+(?:\w+::)*([a-z_]\w*)\s*[;=,)({\[]')
    numeric = {}
    declared = {}
    learned = {}
    for path, text in sources:
        numeric[path] = set(INTEGER_DECLARATION.findall(text))
        declared[path] = set(declaration.findall(text))
        names = set()
        for match in NAME_COMPARISON.finditer(text):
            if is_name(match.group(3), enumerators):
                names.add(last_name(match.group(1)))
        for match in REVERSED_NAME_COMPARISON.finditer(text):
            if is_name(match.group(1), enumerators):
                names.add(last_name(match.group(2)))
        for subject, labels in switches(text):
            if any(is_name(label, enumerators) for label, _ in labels):
                names.add(last_name(subject))
        learned[path] = names
    all_numeric = set().union(*numeric.values())
    tree = set()
    for path in declared:
        if path.endswith(('.h', '.hpp')):
            tree |= declared[path] - all_numeric
    values = {}
    typed = {}
    for path in declared:
        own_header = os.path.splitext(path)[0] + '.h'
        typed[path] = (declared[path] | declared.get(own_header, set())) - numeric[path] - NOT_VALUES
        values[path] = (tree | typed[path] | learned[path]) - numeric[path] - NOT_VALUES - {None}
    return values, typed


def line_of(text, offset):
    return text.count('\n', 0, offset) + 1


def findings_of(sources, values, typed, named):
    """Case labels and equality comparisons with a number on a value that has names; order comparisons (a range
    check) only on a value that the file or its header declares with an enumeration's type."""
    findings = []
    for path, text in sources:
        for subject, labels in switches(text):
            name = last_name(subject)
            if name in values[path]:
                why = f'on {name}, which has names'
            elif any(is_name(label, named) for label, _ in labels):
                why = 'beside named labels'
            else:
                continue
            for label, offset in labels:
                if NUMBER.match(label):
                    findings.append((path, line_of(text, offset), f'case {label}: {why}'))
        comparisons = [(match, match.group(1), match.group(3), match.group(4)) for match in
                       VALUE_THEN_NUMBER.finditer(text)]
        comparisons += [(match, match.group(3), match.group(2), match.group(1)) for match in
                        NUMBER_THEN_VALUE.finditer(text)]
        for match, value, operator, number in comparisons:
            name = last_name(value)
            if name is None or text[:match.start()].rstrip().endswith(('template', '<')):
                continue
            kinds = values[path] if operator in ('==', '!=') else typed[path]
            if name in kinds:
                findings.append((path, line_of(text, match.start()), f'{name} {operator} {number}: {name} has names'))
    return sorted(set(findings))


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    sources = read_sources(root)
    enum_types, enumerators, named = collect_names(sources)
    values, declared = valued_names(sources, enum_types, enumerators)
    findings = findings_of(sources, values, declared, named)
    for path, number, what in findings:
        print(f'{path}:{number}: {what}')
    print(f'named-values check: {len(sources)} files, {len(findings)} findings')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
