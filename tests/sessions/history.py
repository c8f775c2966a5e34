"""History of the filters looked at: three filters of the first library category are chosen in turn with the mouse,
then History > Today is chosen in the category tree with the keyboard. Today lists all three (the third one was
left when Today showed its first entry), and after Quit the history file holds the three of them."""

import os
import re
import xml.etree.ElementTree as ElementTree

import parvane_session as ps

ROW = 52  # the filter list's row height: 48 and the spacing


def drive(session):
    program, window, filter_list = ps.open_main_window(session)
    client_x, client_y, _, _ = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    bx, by = client_x - frame_x, client_y - frame_y
    tree = (ps.library_left(program) + 9, filter_list[1])

    def list_row_has_text(image, row):
        # The row's name, right of its thumbnail.
        return image.dark_pixels(bx + filter_list[0] + 58, by + filter_list[1] + row * ROW + 6, 100, 20) > 20

    browsed = []
    with session.step("choose three filters of the first category in turn", timeout=90):
        for row in range(3):
            start = ps.row_choice_start(program, row, len(program.lines))
            session.click(window, filter_list[0] + 80, filter_list[1] + row * ROW + 26)
            chosen = program.wait_output(r"^filter selected: (.*) from (.*)$", timeout=15, start=start)
            browsed.append((chosen.group(1), chosen.group(2)))
        if len({name for name, _ in browsed}) != 3:
            raise ps.SessionError("three rows gave %s" % browsed)
        session.screenshot("1-three-browsed", window)

    with session.step("go to History > Today with the keyboard", timeout=60):
        # The tree's first row takes the focus; End goes to the last root (Searches), Up to the entry above it:
        # History when it is folded, else its last period.
        start = len(program.lines)
        session.click(window, tree[0] + 60, tree[1] + 10)
        program.wait_output(r"^category selected: ", timeout=10, start=start)
        start = len(program.lines)
        session.key("End")
        program.wait_output(r"^category selected: Searches$", timeout=10, start=start)
        start = len(program.lines)
        session.key("Up")
        above = program.wait_output(r"^category selected: (.*)$", timeout=10, start=start).group(1)
        if above == "History":
            keys = ["Right", "Right"]
        elif above == "Older Entries":
            keys = ["Up", "Up", "Up"]
        else:
            raise ps.SessionError("above Searches is %r" % above)
        start = len(program.lines)
        for key in keys:
            session.key(key)
        program.wait_output(r"^category selected: Today$", timeout=10, start=start)
        # Today shows its first entry: the third filter is left and joins the group.
        program.wait_output(r"^filter selected: ", timeout=15, start=start)

    with session.step("Today lists the three filters", timeout=30):
        def three_rows(image):
            rows = [list_row_has_text(image, row) for row in range(4)]
            return None if rows == [True, True, True, False] else "rows with a name: %s" % rows
        session.wait_screenshot("2-today", three_rows, window, timeout=15)

    with session.step("quit: the history file holds the three", timeout=30):
        session.key("ctrl+q")
        program.wait_exit(timeout=20)
        found = []
        for folder, _, files in os.walk(session.home):
            if "Recent.xml" in files:
                found.append(os.path.join(folder, "Recent.xml"))
        if len(found) != 1:
            raise ps.SessionError("history files: %s" % found)
        entries = ElementTree.parse(found[0]).getroot().findall("Filter")
        print("history entries: %s" % [entry.get("path") for entry in entries])
        if len(entries) != 3:
            raise ps.SessionError("the history file holds %d entries" % len(entries))


ps.run_session(drive)
