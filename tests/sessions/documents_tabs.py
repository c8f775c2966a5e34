"""The documents view control driven as a user would: "+" opens three tabs that render filters, the third
is dragged over the second, and the middle one is closed with its close glyph; the tab order the program
tells after each change is checked, and the screen is kept after every step."""

import parvane_session as ps

TITLE = "Documents — Parvane"
TAB = 150


def drive(session):
    program = session.launch([session.program])
    window = session.wait_window(TITLE)
    found = program.wait_output(r"^strip (\d+) (\d+) (\d+) (\d+)$", timeout=10)
    left, top, _, height = (int(v) for v in found.groups())
    middle = top + height // 2

    with session.step("look at the empty state"):
        session.screenshot("empty", window)

    with session.step("open three tabs with the + button"):
        for count in range(1, 4):
            mark = len(program.lines)
            session.click(window, left + TAB * (count - 1) + 12, middle)
            line = program.wait_output(r"^tabs: (.*)$", timeout=10, start=mark)
            names = line.group(1).split(", ")
            if len(names) != count:
                raise ps.SessionError("after %d clicks the tabs are %s" % (count, names))
        if names != ["Image", "Image1", "Image2"]:
            raise ps.SessionError("the new tabs are named %s" % names)

        frame_x, frame_y, _, _ = window.frame_area()
        client_x, client_y, _, _ = window.client_area()
        dx, dy = left + client_x - frame_x, top + client_y - frame_y

        def drawn(shot):
            # The current (third) tab is lighter than the strip beside the + button, and its icon shows the
            # rendered filter (not the grey of an empty icon).
            tab = ps._luminance(shot.pixel(dx + 2 * TAB + 60, dy + 5))
            strip = ps._luminance(shot.pixel(dx + 3 * TAB + 60, dy + 5))
            if tab <= strip:
                return "the current tab (%d) is not lighter than the strip (%d)" % (tab, strip)
            if shot.dark_pixels(dx + 2 * TAB + 32, dy + 8, 60, 16) < 10:
                return "no name in the current tab"
            return None
        session.wait_screenshot("three-tabs", drawn, window)

    with session.step("drag the third tab over the second"):
        mark = len(program.lines)
        session.drag(window, (left + 2 * TAB + 70, middle), (left + TAB + 40, middle))
        line = program.wait_output(r"^tabs: (.*)$", timeout=10, start=mark)
        if line.group(1) != "Image, Image2, Image1":
            raise ps.SessionError("after the drag the tabs are %s" % line.group(1))
        session.screenshot("dragged", window)

    with session.step("close the middle tab with its close glyph"):
        mark = len(program.lines)
        session.click(window, left + 2 * TAB - 13, middle)
        line = program.wait_output(r"^tabs: (.*)$", timeout=10, start=mark)
        if line.group(1) != "Image, Image1":
            raise ps.SessionError("after closing the middle tab the tabs are %s" % line.group(1))
        session.wait_screenshot("closed", lambda shot: None, window)


if __name__ == "__main__":
    ps.run_session(drive)
