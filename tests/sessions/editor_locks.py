"""The filter editor on a filter of the user's own whose slider is locked ("LockedSlider.pvxml" beside this
script): the Settings page shows the slider's lock. A component dropped from the palette, the slider's wire taken
off its input (the slider feeds nothing then) and drawn again leave the slider locked on the Settings page, and
"Save Filter" writes the lock into the file."""

import os
import re
import shutil

import parvane_session as ps

FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "LockedSlider.pvxml")


def drive(session):
    folder = os.path.join(session.home, "data", "Parvane 10", "My Filters")
    os.makedirs(folder)
    shutil.copy(FILTER, os.path.join(folder, "LockedSlider.pvxml"))
    program, window, filter_list = ps.open_main_window(session)

    with session.step("a search finds Locked Slider and chooses it", timeout=40):
        start = len(program.lines)
        session.key("ctrl+f")
        session.type("Locked Slider")
        program.wait_output(r"^search results: Locked Slider: 1$", timeout=15, start=start)
        name, _ = ps.choose_first_filter(session, program, window, filter_list)
        if name != "Locked Slider":
            raise ps.SessionError("the search chose %r" % name)

    with session.step("Ctrl+E opens the editor", timeout=90):
        start = len(program.lines)
        session.key("ctrl+e")
        program.wait_output(r"^editor opened: Filter Editor - Locked Slider$", timeout=20, start=start)
        editor = session.wait_window("Filter Editor - Locked Slider", timeout=20)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)
        session.wait_until(lambda: True, "a turn of the window")
        client_x, client_y, client_width, client_height = editor.client_area()
        frame_x, frame_y, _, _ = editor.frame_area()
        dx, dy = client_x - frame_x, client_y - frame_y

        def at(x, y):
            """A point of the window's picture (with its title bar) in client coordinates."""
            return (x - dx, y - dy)

    # The Settings page's first row is the slider's: its lock picture left of its caption; without the slider the
    # size's row is there, its caption greyed.
    lock_area, caption_area = (18, 398, 16, 16), (100, 398, 50, 16)

    def settings(name, locked):
        """The root's Filter Controls clicked: the Settings page with the slider locked, or with no slider row."""
        session.click(editor, *at(809, 419))
        session.move(editor, *at(200, 650))

        def check(image):
            # The caption's text, red while the slider is untitled, black once a connection named it.
            caption = image.dark_pixels(*caption_area, below=110)
            lock = image.dark_pixels(*lock_area, below=200)
            if locked is None:
                return None if caption == 0 else "the Settings page still shows the slider"
            if caption < 10:
                return "no slider row on the Settings page"
            return None if (lock > 10) == locked else "the slider is %s" % ("locked" if lock > 10 else "not locked")
        session.wait_screenshot(name, check, editor, timeout=15)

    with session.step("the root's Filter Controls show the slider locked", timeout=30):
        settings("2-locked", True)

    with session.step("a component dropped from the palette leaves the slider locked", timeout=40):
        session.click(editor, *at(700, 650))
        session.key("ctrl+f")
        session.type("invert")
        session.wait_until(lambda: True, "a turn of the window")
        row = (client_width - 207 + 9 + 60, client_height - 734 + 2 + 39 + 314 + 26)
        session.drag(editor, row, at(450, 200), steps=10)
        session.wait_until(lambda: True, "a turn of the window")
        session.key("Escape")
        session.move(editor, *at(200, 650))

        def dropped(image):
            # The new box's green title bar where it was dropped.
            r, g, b = image.pixel(490, 204)
            return None if g > 180 and r < 160 and b < 160 else "no box where the component was dropped"
        session.wait_screenshot("3-dropped", dropped, editor, timeout=10)
        settings("4-locked-after-drop", True)

    with session.step("the slider's wire taken off its input: the slider feeds nothing", timeout=30):
        # From the Brightness input's connector at the box's left side to empty space.
        session.drag(editor, at(632, 366), at(700, 600), steps=10)
        settings("5-disconnected", None)

    with session.step("the wire drawn again: the slider is locked again", timeout=30):
        # From the slider's output connector to the Brightness row.
        session.drag(editor, at(605, 456), at(680, 366), steps=10)
        settings("6-locked-after-connect", True)

    with session.step("Save Filter writes the slider locked", timeout=60):
        start = len(program.lines)
        session.click(editor, client_width - 134, client_height - 23)
        saved = program.wait_output(r"^editor saved: (.*)$", timeout=20, start=start).group(1)
        program.wait_output(r"^editor closed: saved$", timeout=20, start=start)
        with open(saved, encoding="utf-8") as file:
            text = file.read()
        locks = re.search(r"<Locks>.*?</Locks>", text, re.S)
        if locks is None or '<Control id="slider" lock="true"/>' not in locks.group(0):
            raise ps.SessionError("the saved filter lost the slider's lock: %s" % (locks.group(0) if locks else "no locks"))
        # The dropped Invert is saved with the graph, and the slider drives the brightness again.
        if not re.search(r"<Invert\d* id=", text) or '<Brightness source="slider"' not in text:
            raise ps.SessionError("the saved filter does not hold the graph as edited")

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


ps.run_session(drive)
