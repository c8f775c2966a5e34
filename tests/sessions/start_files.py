"""A start that cannot have everything it asks for: a runtime folder too deep for the request channel's socket, a
filter file too long to read, one whose extension is written in capitals (not a filter file to the program:
extensions are compared exactly) and a third one, given as start arguments. The window comes up without the channel
(the reason is logged once); the long file's failure is told over the window once it is on screen and ends the
dispatch of the start arguments, so the third file is not opened and nothing is added to My Filters."""

import glob
import os
import shutil

import parvane_session as ps

EXAMPLE_FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters",
                              "FlatColor.pvxml")
TITLE = "Parvane 10.0"
CHANNEL_LOG = "The program runs without its request channel: Request channel: socket path too long"


def drive(session):
    home = session.home
    # With "parvane/ParvaneRequests" the socket's path is well over the 107 bytes a local socket's name may hold.
    runtime = os.path.join(home, "runtime-" + "d" * 40, "e" * 40)
    os.makedirs(runtime, mode=0o700)
    big = os.path.join(home, "big.pvxml")
    with open(big, "wb") as file:
        file.truncate(4 << 30)
    shutil.copy(EXAMPLE_FILTER, os.path.join(home, "A.PVXML"))
    shutil.copy(EXAMPLE_FILTER, os.path.join(home, "b.pvxml"))

    program = session.launch([session.program, "big.pvxml", "A.PVXML", "b.pvxml"], env={"XDG_RUNTIME_DIR": runtime},
                             name="parvane")
    with session.step("the long file is told over the main window already on screen", timeout=40):
        alert = session.wait_window("Parvane", timeout=30)
        if not session.has_window(TITLE):
            raise ps.SessionError("the message about the long file shows before the main window")
        session.screenshot("long-file-told", alert)
        session.key("Return")
        session.wait_until(lambda: not session.has_window("Parvane"), "the message to close")
    with session.step("the window comes up, the dispatch having ended at the long file", timeout=40):
        window = session.wait_window(TITLE, timeout=30)
        program.wait_output(r"^library loaded: ", timeout=20)
        session.screenshot("started-without-channel", window)
    with session.step("Ctrl+Q ends the program as ever", timeout=30):
        session.key("ctrl+q")
        if program.wait_exit(timeout=20) != 0:
            raise ps.SessionError("the program did not end with 0")
    with session.step("no file was added to My Filters", timeout=10):
        folder = os.path.join(home, "data", "Parvane 10", "My Filters")
        added = [name for name in os.listdir(folder) if name.lower().endswith(".pvxml")] if os.path.isdir(folder) else []
        if added:
            raise ps.SessionError("My Filters holds %s" % added)
    with session.step("the missing channel is logged once", timeout=10):
        logs = glob.glob(os.path.join(home, "cache", "**", "*.log"), recursive=True)
        text = "".join(open(path, encoding="utf-8", errors="replace").read() for path in logs)
        if text.count(CHANNEL_LOG) != 1:
            raise ps.SessionError("the log tells of the channel %d times (logs: %s)" % (text.count(CHANNEL_LOG), logs))


ps.run_session(drive)
