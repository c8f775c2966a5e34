"""The input editor of the dialogs' gallery driven as a user would: "New Input..." adds an integer slider named
Levels, its display name is then changed to one that breaks a rule so that the balloon shows under the field (a
window without a frame, which the window manager leaves undecorated, run over the editor until Escape closes it),
the name is corrected and the editor confirmed; the gallery writes the inputs it got back into the session's HOME, and the
session reads them back."""

import os
import re

import parvane_session as ps

EDITOR = "Input Editor"
ADD = "Add New Input"
EDITOR_OK = (367, 329)
ADD_OK = (47, 287)


def window_size(info):
    return tuple(int(re.search(r"^\s*%s: (\d+)$" % key, info, re.M).group(1)) for key in ("Width", "Height"))


def balloon_windows(session):
    """What xwininfo tells of each shown top-level window that has a shape of its own, with the sizes of the
    window manager's frame and of the window it holds."""
    listing = session.run(["xwininfo", "-root", "-children"], "list the windows")
    found = []
    for match in re.finditer(r"^\s+(0x[0-9a-f]+) ", listing, re.M):
        info = session.run(["xwininfo", "-shape", "-id", match.group(1)], "look at a window")
        if "IsViewable" not in info or "Window shape extents" not in info:
            continue
        inner = [window_size(session.run(["xwininfo", "-id", child.group(1)], "look at a window"))
                 for child in re.finditer(r"^\s+(0x[0-9a-f]+) ",
                                          session.run(["xwininfo", "-children", "-id", match.group(1)],
                                                      "list a window's children"), re.M)]
        found.append((window_size(info), inner))
    return found


def drive(session):
    program_folder = os.path.join(os.path.dirname(os.path.dirname(session.program)), "PVN", "Source", "CmdRenderer")
    program = session.launch([session.program, program_folder, os.path.join(session.home, "shots"), "input-editor"])
    window = session.wait_window(EDITOR)
    new_input = tuple(int(v) for v in program.wait_output(r"^control new-input (\d+) (\d+) (\d+) (\d+)$").groups())
    field = tuple(int(v) for v in program.wait_output(r"^control display-name (\d+) (\d+) (\d+) (\d+)$").groups())
    session.screenshot("editor", window)

    with session.step("add an integer slider named Levels"):
        session.click_rect(window, new_input)
        add = session.wait_window(ADD)
        session.type("Levels")
        # The list of types follows the name: the fifth row is "Integer Slider".
        session.key("Tab", "Down", "Down", "Down", "Down")
        session.screenshot("add-new-input", add)
        session.click(add, *ADD_OK)

    with session.step("break a rule of the display name and see the balloon"):
        window = session.wait_window(EDITOR)
        session.click_rect(window, field)
        session.key("ctrl+a")
        session.type("2 Levels")
        session.key("Return")
        client_x, client_y, _, _ = window.client_area()
        # The balloon's body lies below the field's left end; its text is dark on the light body.
        left, top = client_x + field[0] - 50, client_y + field[1] + field[3] + 20

        def balloon(shot):
            if shot.dark_pixels(left, top, 300, 24) < 40:
                return "no message below the display name at %d, %d" % (left, top)
            return None
        session.wait_screenshot("balloon", balloon)
        # The balloon is a window shaped by its outline, which the window manager shows without a frame of its
        # own: the manager's window is no larger than the balloon's.
        shaped = balloon_windows(session)
        if not shaped:
            raise ps.SessionError("the balloon has no shape of its own")
        for outer, inner in shaped:
            if inner and outer not in inner:
                raise ps.SessionError("the balloon is framed: %s around %s" % (outer, inner))
        # The balloon has the keyboard: Escape closes it, and no shaped window is left.
        session.key("Escape")
        session.wait_until(lambda: not balloon_windows(session), "the balloon closed by Escape")
        session.screenshot("closed", window)
        # Back in the editor, whose field has the keyboard again, the name is corrected: no balloon comes back.
        session.key("ctrl+a")
        session.type("Levels")
        session.key("Return")
        session.screenshot("corrected", window)
        if balloon_windows(session):
            raise ps.SessionError("a balloon shows for the corrected name")
    with session.step("confirm and read the inputs back"):
        session.click(window, *EDITOR_OK)
        saved = program.wait_output(r"^saved: (.*)$", timeout=10).group(1)
        program.wait_exit(timeout=10)
        with open(saved, encoding="utf-8") as file:
            lines = [line.split(" ", 4) for line in file.read().splitlines()]
        names = [line[0] for line in lines]
        if "LEVELS" not in names:
            raise ps.SessionError("no input LEVELS among %s" % names)
        name, kind, minimum, maximum, caption = lines[names.index("LEVELS")]
        if (kind, minimum, maximum, caption) != ("1", "1", "10", "Levels"):
            raise ps.SessionError("the new input came back as %s" % lines[names.index("LEVELS")])


ps.run_session(drive)
