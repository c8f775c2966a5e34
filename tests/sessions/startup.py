"""The desktop program from the desktop: registration with ".SFR", a start in a fresh home, files and links of
later starts handed to the running instance (a library filter downloaded from the loopback test service), backup,
restore with the restart, and Ctrl+Q."""

import glob
import os
import re
import shutil
import stat
import struct
import sys

import parvane_session as ps

EXAMPLE_FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters",
                              "FlatColor.pvxml")


TITLE = "Parvane 10.0"
RUNNING = "Cannot run Parvane \u2013 the program is already running."
TOOLS_MENU = (250, 10)


def shared_tmp_entries():
    return set(glob.glob("/tmp/Parvane 10*"))


def drive(session):
    home = session.home
    # The session's TMPDIR.
    tmp = os.path.join(home, "tmp")
    env = {}
    data = os.path.join(home, "data", "Parvane 10")
    backup = os.path.join(home, "settings.pvbak")
    marker = os.path.join(data, "session-marker.txt")
    shared_before = shared_tmp_entries()

    with session.step(".SFR makes the program the handler of its links and files", timeout=60):
        program = session.launch([session.program, ".SFR"], env=env, name="register")
        if program.wait_exit(timeout=50) != 0:
            raise ps.SessionError(".SFR did not end with 0")
        handler = session.run(["xdg-mime", "query", "default", "x-scheme-handler/parvane"], "query the link handler")
        if handler.strip() != "parvane.desktop":
            raise ps.SessionError("the link handler is %r" % handler.strip())
        if os.path.exists(data):
            raise ps.SessionError(".SFR created the data folder")

    # The online library is the loopback test service; its first list tells that its categories are new and that
    # the filters of the program's own library are not in it.
    url, ca = ps.start_library_service(session)
    ps.use_library_service(session, url)
    env["SSL_CERT_FILE"] = ca
    first = session.launch([session.program], env=env, name="first",
                           responses=["button Ok", "button Ok", "file %s" % backup, "file %s" % backup, "button Ok"])
    window = session.wait_window(TITLE)
    session.wait_screenshot("main-window", lambda image: None if image.dark_pixels(0, 0, 400, 300) > 100
                            else "no picture in the window", window)

    with session.step("later starts hand over a filter file and a link", timeout=30):
        before = len(first.lines)
        filter_file = os.path.join(home, "a.pvxml")
        shutil.copy(EXAMPLE_FILTER, filter_file)
        second = session.launch([session.program, "a.pvxml"], env=env, name="second")
        if second.wait_exit(timeout=15) != 0:
            raise ps.SessionError("the second start did not end with 0")
        # A start with nothing to hand over, as from the desktop entry, is refused with the running message and
        # ends; the running instance gets no request from it.
        plain = session.launch([session.program], env=env, name="plain-second", responses=["button Ok"])
        if plain.wait_exit(timeout=15) != 0:
            raise ps.SessionError("the second start without a file did not end with 0")
        # Its standard error, where the session's answers are told.
        with open(os.path.join(session.output, "plain-second.log"), encoding="utf-8", errors="replace") as log:
            told = log.read()
        if ("session responder: message '%s': button 0" % RUNNING) not in told:
            raise ps.SessionError("the second start without a file did not tell that the program runs: %r"
                                  % told[-400:])
        opener = session.launch(["xdg-open", "parvane://open-7202"], env=env, name="xdg-open")
        if opener.wait_exit(timeout=15) != 0:
            raise ps.SessionError("xdg-open did not end with 0")
        # The handed-over file joins the library and is selected; the library filter is not in this library: it
        # is downloaded from the online library and selected.
        first.wait_output(r"^filter selected: Flat colour from .*My Filters", timeout=10, start=before)
        first.wait_output(r"^filter selected: CheckerDefault from .*Library_7202", timeout=20, start=before)
        first.wait_output(r"^preview rendered: CheckerDefault$", timeout=20, start=before)
    session.screenshot("requests-received", window)

    with session.step("back up the data folder", timeout=30):
        with open(marker, "w") as file:
            file.write("before")
        # The filter library keeps the version of the data folder; without the library window (not part of this
        # program yet) the session writes it as the library would.
        os.makedirs(os.path.join(data, "System"), exist_ok=True)
        with open(os.path.join(data, "System", "Version"), "wb") as file:
            file.write(struct.pack("<ii", 10, 8))
        # Tools, the sixth menu of the bar (the fonts are pinned, so it has its place): Updates, Filter Updates,
        # the backup, then the restore.
        session.click(window, TOOLS_MENU[0], TOOLS_MENU[1])
        session.key("Down", "Down", "Down", "Return")
        first.wait_output(r"^backup written: ", timeout=20)
        with open(marker, "w") as file:
            file.write("after")

    with session.step("restore it: the program ends and starts again", timeout=60):
        window = session.wait_window(TITLE)
        # Another point than before: the pointer must move for the click to be sent.
        session.click(window, TOOLS_MENU[0] + 3, TOOLS_MENU[1] + 1)
        session.key("Down", "Down", "Down", "Down", "Return")
        first.wait_output(r"^restore unpacked: ", timeout=20)
        if first.wait_exit(timeout=20) != 0:
            raise ps.SessionError("the restoring instance did not end with 0")
        session.wait_until(lambda: open(marker).read() == "before", "the restored data folder", timeout=10)
        window = session.wait_window(TITLE, timeout=20)
        session.screenshot("after-restart", window)

    with session.step("Ctrl+Q quits and the settings and the window's place are kept", timeout=30):
        frame = window.frame_area()
        session.key("ctrl+q")
        session.wait_until(lambda: not subprocess_window_exists(session), "the restarted window to close", timeout=15)
        # The window goes first; the program then shuts down (its library and search index too) and writes its
        # settings last.
        for name in ("Preferences.xml", "Options.xml"):
            session.wait_until(lambda: os.path.exists(os.path.join(data, name)), "%s to be written" % name, timeout=15)
        with open(os.path.join(data, "Preferences.xml"), encoding="utf-8") as file:
            preferences = file.read()
        if "BrowserWindow" not in preferences or "Rectangle" not in preferences:
            raise ps.SessionError("the window's place is not in Preferences.xml")
        private = [entry for entry in os.listdir(tmp) if entry.startswith("Parvane 10-")]
        if not private or stat.S_IMODE(os.lstat(os.path.join(tmp, private[0])).st_mode) != 0o700:
            raise ps.SessionError("no private temporary folder in TMPDIR: %s" % os.listdir(tmp))
        if shared_tmp_entries() - shared_before:
            raise ps.SessionError("something was made under a shared /tmp path: %s" % (shared_tmp_entries() - shared_before))


def subprocess_window_exists(session):
    import subprocess
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Parvane 10\\.0$"], env=session.environment(),
                            capture_output=True, text=True)
    return bool(result.stdout.split())


ps.run_session(drive)
