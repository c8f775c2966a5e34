"""The filter editor's "Save Image As..." (Alt+S) of a filter whose script raises an error ("FailingScript.pvxml"
beside this script): the preview's render fails, and the save, chosen while the preview still shows the failure,
confirmed in the PNG Options window, does not wait in "Rendering..." for a picture that never comes. It tells
"The image could not be saved because the rendering was not completed successfully.", writes no file and leaves
the editor working: Ctrl+W closes it."""

import os
import shutil

import parvane_session as ps

FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "FailingScript.pvxml")
NOT_SAVED = "The image could not be saved because the rendering was not completed successfully."


def told(session, text):
    """Whether the program's log (its standard error, where the session's answers are told) names the message."""
    with open(os.path.join(session.output, "parvane.log"), encoding="utf-8", errors="replace") as log:
        return any(("message '%s'" % text) in line for line in log)


def drive(session):
    filters = os.path.join(session.home, "data", "Parvane 10", "My Filters")
    os.makedirs(filters)
    shutil.copy(FILTER, os.path.join(filters, "FailingScript.pvxml"))
    folder = os.path.join(session.home, "saved")
    os.makedirs(folder)
    program, window, filter_list = ps.open_main_window(session,
                                                       responses=["file " + os.path.join(folder, "picture.png")])

    with session.step("a search finds Kaboom and chooses it", timeout=40):
        start = len(program.lines)
        session.key("ctrl+f")
        session.type("Kaboom")
        program.wait_output(r"^search results: Kaboom: 1$", timeout=15, start=start)
        name, _ = ps.choose_first_filter(session, program, window, filter_list)
        if name != "Kaboom":
            raise ps.SessionError("the search chose %r" % name)

    with session.step("Ctrl+E opens the editor, whose preview fails", timeout=60):
        start = len(program.lines)
        session.key("ctrl+e")
        program.wait_output(r"^editor opened: Filter Editor - Kaboom$", timeout=20, start=start)
        editor = session.wait_window("Filter Editor - Kaboom", timeout=20)
        # The message log opens on the script's error: the preview shows the failure before the save.
        _, _, width, height = editor.client_area()
        session.wait_screenshot("1-failed", lambda image: None if image.dark_pixels(0, height - 60, width, 60) > 40
                                else "no message log", editor, timeout=30)

    with session.step("Save Image As tells the failure and ends without a file", timeout=60):
        start = len(program.lines)
        session.key("alt+s")
        options = session.wait_window("PNG Options", timeout=20)
        session.key("Return")
        session.wait_until(lambda: not session.has_window("PNG Options"), "the options window to close", timeout=10)
        session.wait_until(lambda: told(session, NOT_SAVED), "the message that the image was not saved", timeout=30)
        session.wait_until(lambda: not session.has_window("Parvane"), "the end of the \"Rendering...\" wait", timeout=10)
        session.screenshot("2-not-saved", editor)
        if os.listdir(folder):
            raise ps.SessionError("the folder holds %s" % sorted(os.listdir(folder)))
        if any(line.startswith("editor image saved") for line in program.lines[start:]):
            raise ps.SessionError("the editor says it saved the picture")

    with session.step("the editor still answers: Ctrl+W closes it", timeout=30):
        start = len(program.lines)
        session.key("ctrl+w")
        program.wait_output(r"^editor closed: not saved$", timeout=20, start=start)
    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


if __name__ == "__main__":
    ps.run_session(drive)
