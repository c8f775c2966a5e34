"""The filter controls panel of the panels' gallery driven as a user would: drag the slider row's knob, then
"Next Variant" twice and "Back" once; the program prints each change the panel raises. Last the About panel's
web link is clicked, and a recording opener on the path shows what the desktop was asked to open."""

import os
import re

import parvane_session as ps

TITLE = "Filter Controls"


def rect(program, name):
    found = program.wait_output(r"^control %s (-?\d+) (-?\d+) (\d+) (\d+)$" % re.escape(name))
    return tuple(int(v) for v in found.groups())


def centre(area):
    return area[0] + area[2] // 2, area[1] + area[3] // 2


def drive(session):
    here = os.path.dirname(os.path.abspath(__file__))
    programs = os.path.join(os.path.dirname(os.path.dirname(session.program)), "PVN", "Source", "CmdRenderer")
    examples = os.path.join(os.path.dirname(os.path.dirname(here)), "examples")
    output = os.path.join(session.output, "gallery")
    # The desktop's opener is a script that records the address it was given.
    opener_folder = os.path.join(session.home, "bin")
    os.makedirs(opener_folder, exist_ok=True)
    opened = os.path.join(session.home, "opened.txt")
    opener = os.path.join(opener_folder, "xdg-open")
    with open(opener, "w", encoding="utf-8") as file:
        file.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % opened)
    os.chmod(opener, 0o755)
    path = opener_folder + os.pathsep + os.environ.get("PATH", "")
    program = session.launch([session.program, programs, examples, output, "settings-session"], env={"PATH": path})
    window = session.wait_window(TITLE)
    slider = rect(program, "slider")
    edit = rect(program, "slider-edit")
    next_button = rect(program, "next")
    back_button = rect(program, "back")
    link = rect(program, "about-link")
    session.screenshot("before", window)

    with session.step("drag the slider's knob to the left"):
        # The track runs from the control's left edge to the value field; the knob stands at the value 0.8.
        left = slider[0] + 6
        right = edit[0] - 8
        y = slider[1] + slider[3] // 2
        mark = len(program.lines)
        session.drag(window, (left + int(0.8 * (right - left)), y), (left + int(0.3 * (right - left)), y))
        found = program.wait_output(r"^value changed (\d+\.\d+)$", timeout=10, start=mark)
        # The last value the drag raised is well below where it started.
        last = float(found.group(1))
        for line in program.lines[mark:]:
            matched = re.match(r"^value changed (\d+\.\d+)$", line)
            if matched:
                last = float(matched.group(1))
        if not last < 0.6:
            raise ps.SessionError("the slider ended at %.3f after the drag" % last)
        session.screenshot("dragged", window)

    with session.step("Next Variant twice, Back once"):
        mark = len(program.lines)
        session.click(window, *centre(next_button))
        program.wait_output(r"^variant 1 of 2$", timeout=10, start=mark)
        # A pointer already at the point never reports a move, which xdotool's --sync waits for.
        session.move(window, 20, 300)
        session.click(window, *centre(next_button))
        program.wait_output(r"^variant 2 of 3$", timeout=10, start=mark)
        session.click(window, *centre(back_button))
        program.wait_output(r"^variant 1 of 3$", timeout=10, start=mark)
        session.screenshot("variants", window)

    with session.step("click the About panel's web link"):
        session.click(window, link[0] + min(link[2] // 2, 20), link[1] + link[3] // 2)
        found = []

        def recorded():
            if os.path.exists(opened):
                with open(opened, encoding="utf-8") as file:
                    found[:] = file.read().split()
            return bool(found)
        session.wait_until(recorded, "the opener's record", 10)
        if found != ["https://www.example.org/ana"]:
            raise ps.SessionError("the opener was given %r" % found)
        session.screenshot("about", window)

    # The harness ends the program: its window has no menu or key of its own to close it, and the window
    # manager's Alt+F4 is not reliable on a loaded machine.


ps.run_session(drive)
