"""First start: a fresh account registers the program with the desktop (".SFR") and starts it from its desktop
entry as a desktop does; the factory library shows its categories, and the first one opened shows its filters with
thumbnails; two more categories are browsed, a word is searched, and Help > Parvane Help opens the help page of the
window in the user's browser (here a stand-in for xdg-open that writes what it was asked to open). A second start
while it runs hands over; Ctrl+Q ends it."""

import os
import re
import shlex
import stat
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey  # noqa: E402
import parvane_session as ps  # noqa: E402

TITLE = "Parvane 10.0"
HELP_MENU = (296, 9)


def desktop_command(entry_path):
    """The Exec line of a desktop entry as a launcher runs it without files: split by the entry's quoting
    rules, its field codes removed."""
    with open(entry_path, encoding="utf-8") as file:
        text = file.read()
    found = re.search(r"^Exec=(.*)$", text, re.M)
    if not found:
        raise ps.SessionError("%s has no Exec line" % entry_path)
    argv = []
    for argument in shlex.split(found.group(1)):
        if re.fullmatch(r"%[fFuUdDnNickvm]", argument):
            continue
        argv.append(argument.replace("%%", "%"))
    return argv


def browser_stand_in(trip):
    """A folder for the front of PATH with an xdg-open that writes its arguments to a file, and that file (both in
    the private temporary folder)."""
    tools = os.path.join(trip.temporary, "bin")
    os.makedirs(tools, exist_ok=True)
    opened = os.path.join(trip.temporary, "opened.txt")
    with open(os.path.join(tools, "xdg-open"), "w") as file:
        file.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % opened)
    os.chmod(os.path.join(tools, "xdg-open"), stat.S_IRWXU)
    return tools, opened


def drive(trip):
    session = trip.session
    tools, opened = browser_stand_in(trip)

    with session.step("register with the desktop", timeout=40):
        register = session.launch([session.program, ".SFR"], name="register")
        if register.wait_exit(timeout=30) != 0:
            raise ps.SessionError(".SFR did not end with 0")
        entry = os.path.join(session.home, "data", "applications", "parvane.desktop")
        argv = desktop_command(entry)
        if os.path.realpath(argv[0]) != os.path.realpath(session.program) or len(argv) != 1:
            raise ps.SessionError("the desktop entry starts %s" % argv)

    program = session.launch(argv, name="parvane", env={"PATH": tools + ":" + os.environ["PATH"]}, responses=[])
    window = session.wait_window(TITLE, timeout=30)
    loaded = program.wait_output(r"^library loaded: (\d+) library filters$", timeout=30)
    if int(loaded.group(1)) < 50:
        raise ps.SessionError("only %s library filters at the first start" % loaded.group(1))
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    column = ps.library_left(program)
    tree = (column + 9, menu + 2 + 39)
    filter_list = ps.filter_list_at(program, window)
    # The documents lie right of the library column (373 and a splitter of 9).
    view_left = border_x + column + 373 + 9
    view_middle = column + 373 + 9 + (client_width - (column + 373 + 9)) // 2

    def names_in_list(image):
        return image.dark_pixels(border_x + filter_list[0] + 58, border_y + filter_list[1] + 4, 120, 40)

    with session.step("the factory library shows its categories; the first, opened, shows thumbnails", timeout=40):
        first = ps.open_first_category(session, program, window)

        def thumbnails(image):
            # A thumbnail is a picture: many colours in each of the first two rows' 48-point squares.
            for row in range(2):
                x, y = border_x + filter_list[0] + 4, border_y + filter_list[1] + 4 + row * 52
                colours = {image.pixel(x + i, y + j) for i in range(4, 44, 4) for j in range(4, 44, 4)}
                if len(colours) <= 6:
                    return "no thumbnail in row %d yet (%d colours)" % (row + 1, len(colours))
            if names_in_list(image) <= 30:
                return "no filter name in the list"
            # The built-in picture fills the preview down to its lower part, not the background only.
            background = image.pixel(view_left + 5, border_y + menu + 2 + 450)
            filled = sum(1 for x in range(-150, 150, 30)
                         if image.pixel(border_x + view_middle + x, border_y + menu + 2 + 560) != background)
            return None if filled >= 8 else "the preview's picture is not complete yet"
        session.wait_screenshot("1-library", thumbnails, window, timeout=25)
        # The pointer rests on the side pages, away from the picture.
        session.move(window, 200, 600)
        trip.tour("first-start-library", "At the first start the library shows its filters by category: pick a "
                  "category on the left, and each filter shows a thumbnail of what it does.", window)

    with session.step("browse two other categories", timeout=30):
        seen = [first]
        # The tree's rows: Library Filters, Textures, then the texture categories (Noises, Patterns, ...).
        for row in (3, 5):
            mark = len(program.lines)
            session.click(window, tree[0] + 60, tree[1] + row * 20 + 10)
            name = program.wait_output(r"^category selected: (.*)$", timeout=10, start=mark).group(1)
            if name in seen:
                raise ps.SessionError("the click on row %d selected %s again" % (row, name))
            seen.append(name)
            session.wait_screenshot("2-category-%d" % row, lambda image: None if names_in_list(image) > 30
                                    else "no filter name in the list", window, timeout=15)

    trip.second_start()

    with session.step("search a word", timeout=30):
        mark = len(program.lines)
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.type("bricks")
        program.wait_output(r"^search results: bricks: [1-9]", timeout=15, start=mark)
        session.wait_screenshot("3-search", lambda image: None if names_in_list(image) > 30
                                else "no result in the list", window, timeout=15)
        trip.tour("first-start-search", "Type a word in the search box above the library to find the filters "
                  "that match it.", window)

    with session.step("Help > Parvane Help opens the help's index page", timeout=30):
        session.move(window, HELP_MENU[0] + 10, HELP_MENU[1] + 300)
        session.click(window, *HELP_MENU)
        session.wait_until(lambda: session._popups(), "the Help menu to open")
        session.screenshot("4-help-menu")
        trip.tour("first-start-help", "Choose Help > Parvane Help to open the help's contents, which lead to every "
                  "window's page: it opens in your web browser.", window)
        # Parvane Help is the menu's first item.
        session.key("Down")
        session.key("Return")
        session.wait_until(lambda: not session._popups(), "the Help menu to close")
        session.wait_until(lambda: os.path.exists(opened), "the browser to be asked", timeout=10)
        asked = open(opened, encoding="utf-8").read().split()
        if len(asked) != 1 or not asked[0].startswith("file://"):
            raise ps.SessionError("the browser was asked to open %s" % asked)
        page = urllib.parse.unquote(asked[0][len("file://"):])
        if not page.endswith("/Help/index.html") or not os.path.isfile(page):
            raise ps.SessionError("Parvane Help opened %s, not the help's index page" % page)

    trip.quit(program, window)


journey.run_journey(drive)
