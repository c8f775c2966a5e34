"""The main window keeps its place: ten starts in a row (plain Ctrl+Q, after a resize, after maximizing, after a
change to a smaller display) bring the frame back where it was, with the title bar on the screen."""

import re

import parvane_session as ps

TITLE = "Parvane 10.0"


def start(session, name):
    program = session.launch([session.program], name=name)
    window = session.wait_window(TITLE, timeout=30)
    # The window manager has framed the window once its extents are set.
    session.wait_until(lambda: window.frame_area() != window.client_area(), "the window's frame", timeout=10)
    return program, window


def quit_program(session, program):
    session.key("ctrl+q")
    if program.wait_exit(timeout=30) != 0:
        raise ps.SessionError("the program did not end with 0")


def maximized(session, window):
    state = session.run(["xprop", "-id", window.id, "_NET_WM_STATE"], "read the window's state")
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def toggle_maximized(session, window):
    # A double click on the title bar maximizes and restores under openbox.
    x, y, width, _ = window.frame_area()
    session.run(["xdotool", "mousemove", str(x + width // 2), str(y + 8), "click", "--repeat", "2", "--delay", "80",
                 "1"], "double-click the title bar")


def screen_size(session):
    text = session.run(["xwininfo", "-root"], "read the screen size")
    return tuple(int(re.search(r"%s:\s+(\d+)" % key, text).group(1)) for key in ("Width", "Height"))


def check_on_screen(session, frame, what):
    width, height = screen_size(session)
    x, y, w, h = frame
    if x < 0 or y < 0 or x + w > width or y + h > height:
        raise ps.SessionError("%s: the frame %s is not on the %dx%d screen" % (what, frame, width, height))


def drive(session):
    starts = 0

    def restart(expected, what):
        nonlocal starts
        starts += 1
        program, window = start(session, "start-%d" % starts)
        if expected is not None:
            # The window manager may take a moment to put the frame where the program asked.
            with ps.contextlib.suppress(ps.SessionError):
                session.wait_until(lambda: window.frame_area() == expected, "the frame at %s" % (expected,), timeout=15)
        frame = window.frame_area()
        check_on_screen(session, frame, what)
        if expected is not None and frame != expected:
            raise ps.SessionError("%s: the frame is %s, before it was %s" % (what, frame, expected))
        return program, window, frame

    with session.step("three plain restarts keep the frame", timeout=150):
        program, window, frame = restart(None, "first start")
        for _ in range(3):
            quit_program(session, program)
            program, window, frame = restart(frame, "a plain restart")

    with session.step("a resized window comes back at its new size", timeout=100):
        session.run(["xdotool", "windowsize", "--sync", window.id, "1250", "760"], "resize the window")
        session.wait_until(lambda: window.client_area()[2:] == (1250, 760), "the new size", timeout=5)
        resized = window.frame_area()
        for _ in range(2):
            quit_program(session, program)
            program, window, frame = restart(resized, "a restart after the resize")

    with session.step("a window quit maximized comes back maximized, and restores its place", timeout=100):
        toggle_maximized(session, window)
        session.wait_until(lambda: maximized(session, window), "the window to be maximized", timeout=5)
        quit_program(session, program)
        program, window, frame = restart(None, "a restart while maximized")
        session.wait_until(lambda: maximized(session, window), "the restarted window to be maximized", timeout=5)
        session.wait_screenshot("maximized", lambda image: None if image.dark_pixels(0, 20, 400, 200) < 40000
                                else "the maximized window is not drawn", window)
        toggle_maximized(session, window)
        session.wait_until(lambda: not maximized(session, window), "the window to be restored", timeout=5)
        session.wait_until(lambda: window.frame_area() == resized, "the restored window at its place (%s, was %s)"
                           % (window.frame_area(), resized), timeout=5)
        quit_program(session, program)
        program, window, frame = restart(resized, "a restart after restoring")

    with session.step("a smaller display brings the whole frame on it, and it stays there", timeout=100):
        quit_program(session, program)
        session.change_screen("1280x800x24")
        program, window, frame = restart(None, "a start on the smaller display")
        session.wait_screenshot("smaller-display", lambda image: None if image.dark_pixels(0, 0, 400, 300) < 60000
                                else "the window is not drawn")
        quit_program(session, program)
        program, window, frame = restart(frame, "a restart on the smaller display")
        quit_program(session, program)
    if starts != 10:
        raise ps.SessionError("%d starts, not 10" % starts)


if __name__ == "__main__":
    ps.run_session(drive, screen="1600x1000x24")
