"""The lighting panel of the panels gallery driven by real X input: a light dragged on the preview moves and the
picture changes; "All Lighting Settings" copied from the menu button's menu, the environment changed in its
list and the settings pasted back bring the first picture back."""

import os

import parvane_session as ps


def _point(program, name):
    match = program.wait_output(r"^%s: (-?\d+) (-?\d+)$" % name, timeout=20)
    return int(match.group(1)), int(match.group(2))


def _close(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def drive(session):
    build = os.path.dirname(os.path.dirname(session.program))
    program_folder = os.path.join(build, "PVN", "Source", "CmdRenderer")
    examples = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "examples")
    program = session.launch([session.program, program_folder, examples, os.path.join(session.output, "gallery"),
                              "lighting-session"])
    window = session.wait_window("Lighting")
    marker = _point(program, "marker")
    ball = _point(program, "ball")
    menu = _point(program, "menu")
    environment = _point(program, "environment")
    first = program.wait_output(r"^change: (.*)$", timeout=20).group(1)

    with session.step("a dragged light moves and the picture changes"):
        before = session.wait_screenshot(
            "before", lambda image: None if image.pixel(*marker)[0] > 200 else "no light marker", window)
        start = len(program.lines)
        session.drag(window, marker, (ball[0] + 25, ball[1] + 30))
        dragged = program.wait_output(r"^change: (.*)$", timeout=10, start=start).group(1)
        if dragged == first or dragged.split()[1] == first.split()[1]:
            raise ps.SessionError("the light did not move: %s" % dragged)
        after_drag = session.wait_screenshot(
            "dragged", lambda image: None if not _close(image.pixel(*marker), before.pixel(*marker))
            else "the old marker place is unchanged", window)

    with session.step("copy all lighting settings, change the environment, paste them back"):
        # The menu button's menu: Add Light, Delete Light, Copy, Paste; Copy > All Lighting Settings is the third
        # item of its submenu.
        session.click(window, *menu)
        session.key("Down", "Down", "Down", "Right", "Down", "Down", "Return")
        # A click on the ball away from the light selects the environment, whose rows hold its list.
        session.click(window, ball[0] - 20, ball[1] - 25)
        session.wait_screenshot("environment-selected", lambda image: None if image.dark_pixels(
            environment[0] - 150, environment[1] - 8, 100, 16) > 20 else "no environment row", window)
        start = len(program.lines)
        session.click(window, *environment)
        session.key("Down", "Return")
        changed = program.wait_output(r"^change: (.*)$", timeout=10, start=start).group(1)
        if changed.split()[0] == dragged.split()[0]:
            raise ps.SessionError("the environment did not change: %s" % changed)
        session.wait_screenshot("other-environment", lambda image: None if not _close(
            image.pixel(*ball), after_drag.pixel(*ball), 2) else "the ball looks the same", window)
        start = len(program.lines)
        # With the environment selected "Delete Light" is disabled and skipped; in Paste only "All Lighting
        # Settings" is filled, so its submenu opens on it.
        session.click(window, *menu)
        session.key("Down", "Down", "Down", "Right", "Return")
        pasted = program.wait_output(r"^change: (.*)$", timeout=10, start=start).group(1)
        if pasted != dragged:
            raise ps.SessionError("the pasted settings differ: %s against %s" % (pasted, dragged))
        session.wait_screenshot("pasted", lambda image: None if _close(image.pixel(*ball), after_drag.pixel(*ball), 2)
                                else "the ball is not the one of the first environment", window)


ps.run_session(drive)
