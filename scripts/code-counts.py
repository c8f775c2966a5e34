#!/ usr / bin / env python3
"""Counts what slows a newcomer down in the application's code, one figure per line, with the places behind it.

  services lookups   calls of ServicesHost::get() and DocumentServices::get() outside the program's start
                     (Startup/, Program/) - a window or service is handed what it needs instead
  bare case labels   `case <number>:` in the application and the controls - where the value has a named
                     constant or enum, the label names it
  strange members    member functions defined in an application .cpp whose class the file's name does not
                     name (FilterBrowserForm::select_filter in PreviewRendering.cpp)

Usage: scripts/code-counts.py [--list]   (--list prints every place; otherwise the files with the most)
"""
import pathlib
import re
import sys
from collections import Counter

ROOT = pathlib.Path(__file__).resolve().parent.parent
APPLICATION = ROOT / "PVN/Source/Application"
CONTROLS = ROOT / "PVN/Source/Controls"
START_FOLDERS = {"Startup", "Program"}

LOOKUP = re.compile(r"\b(ServicesHost|DocumentServices)::get\(\)")
#The lookup's own definition (at the start of a line, with its return type) is no call of it.
LOOKUP_DEFINITION = re.compile(r"^(ServicesHost|DocumentServices)& \1::get\(\)")
CASE_NUMBER = re.compile(r"^\s*case\s+-?\d+\s*:")
#A definition at the start of a line : an optional return type, then Class::member(-not a call or a
#qualified name inside a body, which is indented.
DEFINITION = re.compile(r"^(?:[\w:<>,*& ]+?\s+)?((?:\w+::)+)(~?\w+)\s*\(")
NAMESPACES = {"std", "Zelk", "PVN", "PVNLib", "PVNCommon", "Controls"}


def sources(folder):
    return sorted(p for p in folder.rglob("*.cpp") if p.is_file())


def relative(path):
    return str(path.relative_to(ROOT))


def services_lookups():
    places = []
    for path in sources(ROOT / "PVN/Source"):
        parts = path.relative_to(APPLICATION).parts if APPLICATION in path.parents else ()
        if parts and parts[0] in START_FOLDERS:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if LOOKUP.search(line) and not line.lstrip().startswith("//") and not LOOKUP_DEFINITION.match(line):
                places.append(f"{relative(path)}:{number}")
    return places


def bare_case_labels():
    places = []
    for folder in (APPLICATION, CONTROLS):
        for path in sources(folder):
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                if CASE_NUMBER.match(line):
                    places.append(f"{relative(path)}:{number}")
    return places


def strange_members():
    places = []
    for path in sources(APPLICATION):
        stem = path.stem
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = DEFINITION.match(line)
            if not match or line.startswith((" ", "\t", "#", "//")):
                continue
            chain = [name for name in match.group(1).split("::") if name and name not in NAMESPACES]
#A nested class lives in the file of its outer class's name joined to its own (FilterControlsRow).
            if not chain or stem in ("".join(chain), chain[-1]):
                continue
            owner = "::".join(chain)
            places.append(f"{relative(path)}:{number}: {owner}::{match.group(2)}")
    return places


def report(title, places, listing):
    print(f"{title}: {len(places)}")
    if listing:
        for place in places:
            print(f"  {place}")
        return
    files = Counter(place.split(":")[0] for place in places)
    for file, count in files.most_common(5):
        print(f"  {count:4d}  {file}")


def main(argv):
    listing = "--list" in argv
    report("services lookups outside the start", services_lookups(), listing)
    report("bare case labels", bare_case_labels(), listing)
    report("members defined outside their class's file", strange_members(), listing)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
