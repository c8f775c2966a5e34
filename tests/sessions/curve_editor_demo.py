"""The curve editor window under a window manager: dragging the middle point of an example filter's
curve moves it, Ctrl+Z puts it back exactly and Ctrl+Shift+Z moves it again. After every change the
demo writes the curve's points into the temporary HOME, which is read back here."""

import os

import parvane_session as ps

FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters", "engine",
                      "classes", "CurveControl.pvxml")


def points(path):
    with open(path, encoding="utf-8") as text:
        return [tuple(float(v) for v in line.split()) for line in text if line.strip()]


def drive(session):
    path = os.path.join(session.home, "points.txt")
    program = session.launch([session.program, FILTER, "--points-file", path])
    window = session.wait_window("Curve Editor")
    with session.step("read where the middle point is"):
        seen = program.wait_output(r"^point 1 (-?\d+) (-?\d+)$", timeout=15)
        x, y = int(seen.group(1)), int(seen.group(2))
        session.wait_until(lambda: os.path.exists(path), "the points file", timeout=10)
        start = points(path)
        session.screenshot("start", window)

    with session.step("drag the middle point"):
        session.drag(window, (x, y), (x + 40, y + 50), steps=10)
        session.wait_until(lambda: points(path)[1][0] > start[1][0] + 0.05 and points(path)[1][1] < start[1][1] - 0.05,
                           "the point moved right and down (it is at %s)" % (points(path)[1],), timeout=10)
        moved = points(path)
        session.screenshot("dragged", window)

    with session.step("undo the drag"):
        session.key("ctrl+z")
        session.wait_until(lambda: points(path)[1] == start[1],
                           "the point back at %s (it is at %s)" % (start[1], points(path)[1]), timeout=10)
        session.screenshot("undone", window)

    with session.step("redo the drag"):
        session.key("ctrl+shift+z")
        session.wait_until(lambda: points(path)[1] == moved[1],
                           "the point at %s again (it is at %s)" % (moved[1], points(path)[1]), timeout=10)
        session.screenshot("redone", window)

    with session.step("close with OK"):
        session.key("Return")
        program.wait_output(r"^closed ok$", timeout=10)
        program.wait_exit(timeout=10)


if __name__ == "__main__":
    ps.run_session(drive, screen="1280x900x24")
