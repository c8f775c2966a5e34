"""The small dialogs of the dialogs gallery driven by real keys: the blank image dialog refuses a size that is
too large with its message and stays open, then takes a valid one; the About box ignores Shift+Escape and
closes with Escape; a small panorama typed into the HDRI import is imported and listed by the storage."""

import os
import time

import parvane_session as ps


def drive(session):
    program_folder = os.path.join(os.path.dirname(os.path.dirname(session.program)), "PVN", "Source", "CmdRenderer")
    program = session.launch([session.program, program_folder, os.path.join(session.output, "gallery"), "--session"])

    window = session.wait_window("Blank Image")
    program.wait_output(r"^control width-field ")
    with session.step("a width above 65536 is refused and the dialog stays"):
        session.key("ctrl+a")
        session.type("70000")
        session.key("Return")
        # The program answers its alerts itself and logs them.
        log = os.path.join(session.output, "parvane_dialogs_screenshot.log")
        message = "New Image: The image dimensions must not exceed 65536x65536 pixels. [Ok]"
        session.wait_until(lambda: message in open(log).read(), "the message about the size")
        session.screenshot("blank-image-too-large")
        if any(line.startswith("blank image") for line in program.lines):
            raise ps.SessionError("the dialog closed on a size that is too large")
        window = session.wait_window("Blank Image")
    with session.step("a valid width is taken"):
        session.key("ctrl+a")
        session.type("640")
        session.key("Return")
        program.wait_output(r"^blank image accepted 640 600$", timeout=10)
        # One Return, one message.
        shown = open(log).read().count(message)
        if shown != 1:
            raise ps.SessionError("the size message was shown %d times" % shown)

    about = session.wait_window("About Parvane")
    with session.step("Shift+Escape leaves the About box open, Escape closes it"):
        session.screenshot("about", about)
        mark = len(program.lines)
        session.key("shift+Escape")
        time.sleep(0.5)
        if not _visible(session, "About Parvane"):
            raise ps.SessionError("Shift+Escape closed the About box")
        session.key("Escape")
        program.wait_output(r"^about closed$", timeout=10, start=mark)

    path = program.wait_output(r"^panorama (.*)$").group(1)
    session.wait_window("HDRI Import")
    with session.step("import a small panorama"):
        session.type(path)
        session.key("Tab", "Tab")
        session.type("Session Sky")
        session.screenshot("hdri-import-filled")
        session.key("Return")
        program.wait_output(r"^imported yes listed yes name Session Sky$", timeout=60)
    program.wait_exit(timeout=20)


def _visible(session, title):
    import re
    import subprocess
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                            env=session.environment(), capture_output=True, text=True)
    return bool(result.stdout.split())


ps.run_session(drive)
