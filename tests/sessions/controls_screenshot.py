"""The control library's screenshot program driven as a user would: type into the first text
field, open the File menu with its Alt mnemonic, choose File > Open (answered by the session's
responder) and quit with Ctrl+Q; the program reads the typed text back."""

import re

import parvane_session as ps

TITLE = "Soft Glow — Parvane"


def drive(session):
    program = session.launch([session.program, "--session"], responses=["file /tmp/session-chosen.pvf"])
    window = session.wait_window(TITLE)
    field = tuple(int(v) for v in program.wait_output(r"^control name-field (\d+) (\d+) (\d+) (\d+)$").groups())

    with session.step("look at the window under the window manager"):
        frame_x, frame_y, frame_width, frame_height = window.frame_area()
        client_x, client_y, client_width, client_height = window.client_area()
        if client_y - frame_y < 10:
            raise ps.SessionError("the window has no title bar (frame %s, client %s)"
                                  % (window.frame_area(), window.client_area()))
        session.screenshot("window", window)

    with session.step("type into the first text field"):
        session.click_rect(window, field)
        session.key("ctrl+a")
        session.type("Night sky")
        shot = session.screenshot("typed", window)
        # The text area of the field (left of its end, inside its border) shows the typed text.
        left, top = field[0] + (client_x - frame_x), field[1] + (client_y - frame_y)
        if shot.dark_pixels(left + 4, top + 4, 70, field[3] - 8) < 20:
            raise ps.SessionError("no text in the field's area of the screenshot")

    with session.step("open the File menu with Alt+F"):
        mark = len(program.lines)
        session.key("alt+f")
        found = program.wait_output(r"^menu opened: File (\d+) (\d+) (\d+) (\d+)$", timeout=5, start=mark)
        x, y, width, height = (int(v) for v in found.groups())
        # The menu lies below the bar: a light menu whose first item is highlighted (opened from
        # the keyboard) and whose second item shows its title and, on the right, its shortcut.
        if not (client_y <= y <= client_y + 40):
            raise ps.SessionError("the menu opened at y %d, not under the menu bar at %d" % (y, client_y))

        def menu_drawn(shot):
            light = shot.pixel(x + width - 6, y + height // 2)
            if ps._luminance(light) < 200:
                return "the menu's area is not a light menu (%s)" % (light,)
            r, g, b = shot.pixel(x + 8, y + 10)
            if b < r + 60:
                return "the first item is not highlighted (%s)" % ((r, g, b),)
            if shot.dark_pixels(x + 4, y + 27, width // 2, 18) < 15:
                return "no title in the second item of the menu"
            if shot.dark_pixels(x + width // 2, y + 27, width // 2 - 4, 18) < 15:
                return "no shortcut in the second item of the menu"
            return None
        session.wait_screenshot("file-menu", menu_drawn)
        session.key("Escape")

    with session.step("choose File > Open, answered by the responder"):
        mark = len(program.lines)
        session.key("ctrl+o")
        program.wait_output(r"^opened: /tmp/session-chosen\.pvf$", timeout=5, start=mark)

    with session.step("quit with Ctrl+Q and read the typed text back"):
        session.key("ctrl+q")
        typed = program.wait_output(r"^text name-field: (.*)$", timeout=5).group(1)
        if typed != "Night sky":
            raise ps.SessionError("the field holds %r, not the typed 'Night sky'" % typed)
        code = program.wait_exit(timeout=5)
        if code != 0:
            raise ps.SessionError("the program ended with code %d" % code)


if __name__ == "__main__":
    ps.run_session(drive)
