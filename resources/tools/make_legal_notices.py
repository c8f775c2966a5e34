#!/usr/bin/env python3
"""Writes the legal notices of the packages a program links, for the About box.

Usage: make_legal_notices.py OUTPUT PROGRAM [STATIC_FILE ...]

The packages are those that hold the shared libraries the program loads (ldd) and those that hold the
static libraries named after it. For each, the Debian copyright file (/usr/share/doc/<package>/copyright)
gives the copyright lines and the names of the licences; the full text of a licence goes with it where the
licence asks for its text to accompany the program (the permissive ones). The GNU licences and the others
Debian keeps in /usr/share/common-licenses are named with that path.

The output has one record a line, a key and a value separated by a tab:
    package <name>, version <text>, copyright <line>, license <name>, license-text <name> followed by
    text <line> records and an end record, source <copyright file>.
A package whose licence cannot be named fails the run.
"""

import os
import re
import subprocess
import sys

# Licences whose texts Debian keeps beside the system, and the GNU family by prefix.
COMMON_LICENSES = "/usr/share/common-licenses"
REFERENCED = re.compile(r"^(L?GPL|AGPL|GFDL|Apache|MPL|Artistic|CC0|CC-BY)", re.IGNORECASE)
# The longest share of copyright lines kept per package; the file holds the rest.
MAXIMUM_COPYRIGHT_LINES = 12


def run(arguments):
    return subprocess.run(arguments, check=False, capture_output=True, text=True).stdout


def merged_forms(path):
    """The path as given, resolved, and where the merged /usr moved it."""
    forms = [path, os.path.realpath(path)]
    for form in list(forms):
        if form.startswith("/usr/lib/"):
            forms.append(form[len("/usr"):])
        elif form.startswith("/lib/"):
            forms.append("/usr" + form)
    return forms


def packages_of(paths):
    """The packages that hold the files, asked of dpkg in one call; a file of no package is left out."""
    forms = sorted({form for path in paths for form in merged_forms(path)})
    found = {}
    for line in run(["dpkg-query", "-S"] + forms).splitlines():
        names, _, path = line.partition(": ")
        if not names or names.startswith("diversion"):
            continue
        found.setdefault(path.strip(), names.split(",")[0].strip().split(":")[0])
    packages = set()
    for path in paths:
        for form in merged_forms(path):
            if form in found:
                packages.add(found[form])
                break
    return packages


def linked_packages(program, static_files):
    libraries = []
    for line in run(["ldd", program]).splitlines():
        match = re.search(r"=>\s+(/\S+)", line) or re.match(r"\s*(/\S+)", line)
        if match:
            libraries.append(match.group(1))
    return sorted(packages_of(libraries + list(static_files)))


def version_of(package):
    return run(["dpkg-query", "-W", "-f=${Version}", package]).strip()


def paragraphs(text):
    """The paragraphs of a machine-readable copyright file as lists of (field, value lines)."""
    result = []
    for block in re.split(r"\n\s*\n", text):
        fields = []
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and fields:
                fields[-1][1].append(line[1:])
            elif ":" in line:
                name, _, value = line.partition(":")
                fields.append((name.strip().lower(), [value.strip()]))
        if fields:
            result.append(fields)
    return result


def field(paragraph, name):
    for key, lines in paragraph:
        if key == name:
            return lines
    return None


def licence_text(lines):
    """The text of a License field after its first line: "." lines are blank ones."""
    return ["" if line.strip() == "." else line.rstrip() for line in lines[1:]]


def split_names(expression):
    return [name for name in re.split(r"\s+(?:or|and)\s+|,\s*", expression) if name]


def machine_readable(text):
    entries = paragraphs(text)
    copyrights, names, texts = [], [], {}
    for paragraph in entries:
        license_lines = field(paragraph, "license")
        if license_lines is None:
            continue
        name = license_lines[0]
        body = licence_text(license_lines)
        if field(paragraph, "files") is not None:
            for line in field(paragraph, "copyright") or []:
                line = line.strip()
                if line and line not in copyrights:
                    copyrights.append(line)
            if name and name not in names:
                names.append(name)
            if body and name:
                texts.setdefault(name, body)
        elif name and body:
            texts.setdefault(name, body)
    return copyrights, names, texts


# Older free-form copyright files: the licence named by the words it is written in.
FREE_FORM_NAMES = [
    ("GCC RUNTIME LIBRARY EXCEPTION", "GPL-3+ with GCC Runtime Library Exception"),
    ("GNU Lesser General Public License", "LGPL"),
    ("GNU Library General Public License", "LGPL"),
    ("Apache License", "Apache-2.0"),
    ("GNU General Public License", "GPL"),
    ("Permission is hereby granted, free of charge", "Expat"),
    ("Redistribution and use in source and binary forms", "BSD"),
    ("Permission to use, copy, modify", "MIT-style permission notice"),
]


def free_form(text):
    copyrights = []
    for line in text.splitlines():
        line = line.strip()
        if re.match(r"^(Copyright|\(C\)|©)", line, re.IGNORECASE) and line not in copyrights:
            copyrights.append(line)
    flowing = " ".join(text.split()).lower()
    names = [name for words, name in FREE_FORM_NAMES if words.lower() in flowing]
    # The words name the licences the file speaks of, not which file is under which: the file goes with them.
    body = [line.rstrip() for line in text.splitlines()]
    return copyrights, names, {FREE_FORM_TEXT: body} if names else {}


FREE_FORM_TEXT = "Debian copyright file"


def needs_text(name):
    base = name.split()[0]
    if REFERENCED.match(base):
        return False
    return not os.path.exists(os.path.join(COMMON_LICENSES, base))


def describe(package, output, shown_texts):
    path = "/usr/share/doc/%s/copyright" % package
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            text = stream.read()
    except OSError:
        text = ""
    if text.startswith("Format:"):
        copyrights, names, texts = machine_readable(text)
    else:
        copyrights, names, texts = free_form(text)
    names = [name for index, name in enumerate(names) if name and name not in names[:index]]
    if not names:
        sys.exit("make_legal_notices: no licence named for the package %s (%s)" % (package, path))
    output.append(("package", package))
    output.append(("version", version_of(package)))
    for line in copyrights[:MAXIMUM_COPYRIGHT_LINES]:
        output.append(("copyright", line))
    if len(copyrights) > MAXIMUM_COPYRIGHT_LINES:
        output.append(("copyright", "and others (%d more lines in the copyright file)" %
                       (len(copyrights) - MAXIMUM_COPYRIGHT_LINES)))
    wanted = []
    for name in names:
        output.append(("license", name))
        wanted.extend(single for single in split_names(name) if single not in wanted and needs_text(single))
    if FREE_FORM_TEXT in texts:
        wanted = [FREE_FORM_TEXT]
    for single in wanted:
        body = texts.get(single)
        if not body:
            continue
        # A text that an earlier package brought (the libraries of one source package) is named, not repeated.
        key = (single, "\n".join(body))
        output.append(("license-text", single))
        if key in shown_texts:
            output.append(("text", "The same text as for %s above." % shown_texts[key]))
        else:
            shown_texts[key] = package
            output.extend(("text", line) for line in body)
        output.append(("end", ""))
    output.append(("source", path))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    target, program, static_files = sys.argv[1], sys.argv[2], sys.argv[3:]
    packages = linked_packages(program, static_files)
    if not packages:
        sys.exit("make_legal_notices: no package found for %s" % program)
    records = []
    shown_texts = {}
    for package in packages:
        describe(package, records, shown_texts)
    temporary = target + ".tmp"
    with open(temporary, "w", encoding="utf-8") as stream:
        for key, value in records:
            stream.write("%s\t%s\n" % (key, value.replace("\t", " ").replace("\r", "")))
    os.replace(temporary, target)


if __name__ == "__main__":
    main()
