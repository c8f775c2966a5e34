"""The mouse wheel over the filter editor's workspace, as real X wheel clicks (buttons 4 and 5): a notched wheel zooms
the graph at the pointer, so two notches down make the component boxes smaller around the pointer and two notches
up bring them back to their size."""

import re

import parvane_session as ps


def bright_pixels(image, area):
    """How many pixels of the area are light (the component boxes on the workspace's dark ground)."""
    x, y, width, height = area
    count = 0
    for row in range(y, y + height, 2):
        for column in range(x, x + width, 2):
            if ps._luminance(image.pixel(column, row)) > 170:
                count += 1
    return count


def drive(session):
    program, window, filter_list = ps.open_main_window(session)

    with session.step("choose the first filter of the first category", timeout=30):
        name, _ = ps.choose_first_filter(session, program, window, filter_list)

    with session.step("Ctrl+E opens the editor for it", timeout=90):
        start = len(program.lines)
        session.key("ctrl+e")
        program.wait_output(r"^editor opened: Filter Editor - %s$" % re.escape(name), timeout=20, start=start)
        editor = session.wait_window("Filter Editor - " + name, timeout=20)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)

    client_x, client_y, client_width, client_height = editor.client_area()
    frame_x, frame_y, _, _ = editor.frame_area()
    editor_menu = client_height - 734
    left, top = client_x - frame_x, client_y - frame_y
    # The workspace: right of the preview column, below the tool strip, left of the side panels.
    workspace = (left + 392 + 10, top + editor_menu + 2 + 39 + 10, 420, 560)
    pointer = (392 + 200, editor_menu + 2 + 39 + 260)

    with session.step("the graph is shown", timeout=30):
        before = session.wait_screenshot(
            "1-workspace", lambda image: None if bright_pixels(image, workspace) > 200 else "no boxes on the workspace",
            editor)
        shown = bright_pixels(before, workspace)

    with session.step("two notches down zoom out at the pointer", timeout=30):
        session.move(editor, *pointer)
        # The wheel's notches where the pointer is (a move to the same place would wait for a motion).
        session.run(["xdotool", "click", "5", "sleep", "0.3", "click", "5"], "two notches down")
        session.wait_screenshot(
            "2-zoomed-out",
            lambda image: None if bright_pixels(image, workspace) < shown * 0.7
            else "the boxes kept their size (%d of %d light pixels)" % (bright_pixels(image, workspace), shown),
            editor)

    with session.step("two notches up zoom back in", timeout=30):
        session.run(["xdotool", "click", "4", "sleep", "0.3", "click", "4"], "two notches up")
        session.wait_screenshot(
            "3-zoomed-back",
            lambda image: None if abs(bright_pixels(image, workspace) - shown) < shown * 0.15
            else "the boxes did not come back (%d of %d light pixels)" % (bright_pixels(image, workspace), shown),
            editor)

    with session.step("leave the editor unchanged and the program", timeout=30):
        start = len(program.lines)
        session.key("ctrl+w")
        program.wait_output(r"^editor closed: not saved$", timeout=20, start=start)
        session.key("ctrl+q")
        if program.wait_exit(timeout=20) != 0:
            raise ps.SessionError("parvane did not end with 0")


ps.run_session(drive)
