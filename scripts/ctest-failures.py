#!/usr/bin/env python3
"""Prints, for each test that failed in a build tree's last ctest run, the lines of its output that say why
(failures, errors, a session's failed step), else its last lines. CI shows only the end of the log, where the
summary names the failed tests but not their reasons."""
import pathlib
import re
import sys

WHY = re.compile(r"Failure|FAILED|[Ee]rror|session failed|Expected|Which is|Sanitizer|Assertion|terminate", re.I)
MOST = 12


def failures(log_text):
    name, output, collecting = None, [], False
    for line in log_text.splitlines():
        if re.match(r"^\d+/\d+ Test: ", line):
            name, output, collecting = line.split(": ", 1)[1], [], False
        elif line == "Output:":
            collecting = None
        elif collecting is None and line.startswith("-----"):
            collecting = True
        elif line == "<end of output>":
            collecting = False
        elif collecting:
            output.append(line)
        if line.startswith("Test Failed") and name is not None:
            yield name, output
            name = None


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build")
    log = build / "Testing" / "Temporary" / "LastTest.log"
    if not log.is_file():
        print("ctest-failures: no %s" % log)
        return
    for name, output in failures(log.read_text(errors="replace")):
        why = [line for line in output if WHY.search(line)]
        shown = (why or output)[-MOST:]
        print("---- %s" % name)
        for line in shown:
            print("   " + line[:300])


if __name__ == "__main__":
    main()
