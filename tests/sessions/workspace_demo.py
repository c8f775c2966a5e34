"""The workspace demo under a window manager: a box dragged by more than three points lands on the
grid, Ctrl+Z puts it back exactly and Ctrl+Shift+Z moves it again. After every change the demo writes
its layout (the filter file's "FilterEditor" item) into the temporary HOME, which is read back here."""

import os
import re

import parvane_session as ps

FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters", "groups",
                      "GroupedBlend.pvxml")


def snap(value):
    """The workspace's grid snapping: to multiples of 16, halves toward positive infinity."""
    v = int(value)
    q = abs(v) // 16 * (1 if v >= 0 else -1)
    r = abs(v) % 16
    if v > 0 and r >= 8:
        q += 1
    if v < 0 and r > 8:
        q -= 1
    return 16 * q


def position(path, item):
    with open(path, encoding="utf-8") as layout:
        text = layout.read()
    found = re.search(r'<Item id="%s">\s*<Position ([^/]*)/>' % re.escape(item), text)
    if not found:
        raise ps.SessionError("no position of '%s' in the layout" % item)
    values = dict(re.findall(r'(\w+)="(-?\d+)"', found.group(1)))
    return int(values["left"]), int(values["top"])


def drive(session):
    layout = os.path.join(session.home, "layout.xml")
    program = session.launch([session.program, FILTER, "--layout-file", layout])
    window = session.wait_window("Workspace — Parvane")
    with session.step("read where the blend box is"):
        seen = program.wait_output(r"^item blend (-?\d+) (-?\d+)$", timeout=15)
        x, y = int(seen.group(1)), int(seen.group(2))
        start = position(layout, "blend")
        session.screenshot("start", window)

    # The view mirrors x (left-to-right mode): a move to the right is a move toward smaller x.
    dx, dy = 47, 29
    moved = (snap(start[0] - dx), snap(start[1] + dy))
    with session.step("drag the blend box"):
        session.drag(window, (x, y), (x + dx, y + dy), steps=10)
        session.wait_until(lambda: position(layout, "blend") == moved,
                           "the box at %s (it is at %s)" % (moved, position(layout, "blend")), timeout=10)
        session.screenshot("dragged", window)

    with session.step("undo the move"):
        session.key("ctrl+z")
        session.wait_until(lambda: position(layout, "blend") == start,
                           "the box back at %s (it is at %s)" % (start, position(layout, "blend")), timeout=10)
        session.screenshot("undone", window)

    with session.step("redo the move"):
        session.key("ctrl+shift+z")
        session.wait_until(lambda: position(layout, "blend") == moved,
                           "the box at %s again (it is at %s)" % (moved, position(layout, "blend")), timeout=10)
        session.screenshot("redone", window)

    with session.step("close the window"):
        session.key("ctrl+q")
        program.wait_exit(timeout=10)


if __name__ == "__main__":
    ps.run_session(drive, screen="1280x900x24")
