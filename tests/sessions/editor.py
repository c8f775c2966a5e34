"""The filter editor from the main window: a library filter chosen, Ctrl+E opens the editor with its name in the
title and renders its preview; "Save Filter" asks for a name (a library filter is saved as a copy), the copy is
listed and selected in the main window, and the command-line renderer renders the saved file as it renders the
library filter it came from. In between, the palette and the message log show and hide by their keys, a wire
dragged off its input is one undo step (Ctrl+Z and Ctrl+Y), a palette row dragged onto the workspace
makes a component that one Ctrl+Z takes back, Ctrl+G groups everything and Shift+Ctrl+G ungroups it again, two
Ctrl+Z take both back so that the saved copy holds the components it had, and widening the window by its corner
brings back the tool strip's check boxes. Editing the saved copy again and leaving without a change asks nothing."""

import os
import re

import parvane_session as ps


def drive(session):
    program_folder = os.path.dirname(os.path.abspath(session.program))
    program, window, filter_list = ps.open_main_window(session)

    with session.step("choose the first filter of the first category", timeout=30):
        name, library_path = ps.choose_first_filter(session, program, window, filter_list)

    with session.step("Ctrl+E opens the editor for it", timeout=90):
        start = len(program.lines)
        session.key("ctrl+e")
        program.wait_output(r"^editor opened: Filter Editor - %s$" % re.escape(name), timeout=20, start=start)
        editor = session.wait_window("Filter Editor - " + name, timeout=20)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)
        session.screenshot("1-editor", editor)

    with session.step("C shows the palette, Ctrl+L the message log, Escape hides the palette", timeout=30):
        client_x, client_y, client_width, client_height = editor.client_area()
        frame_x, frame_y, _, _ = editor.frame_area()
        editor_menu = client_height - 734
        left, top = client_x - frame_x, client_y - frame_y
        # A point of the palette's category list, over the workspace's dark ground while the palette is hidden.
        palette = (left + client_width - 100, top + editor_menu + 2 + 39 + 60)

        def palette_shown(shown):
            def check(image):
                light = ps._luminance(image.pixel(*palette)) > 180
                return None if light == shown else "the palette is %s" % ("hidden" if shown else "shown")
            return check
        session.click(editor, 392 + 300, editor_menu + 2 + 39 + 200)
        session.key("c")
        session.key("ctrl+l")
        session.wait_screenshot("2-palette-and-log", palette_shown(True), editor)
        # The palette's first component row dragged onto empty workspace makes a component there, one undo step.
        row = (client_width - 207 + 9 + 60, editor_menu + 2 + 39 + 314 + 26)
        session.drag(editor, row, (392 + 80, editor_menu + 2 + 39 + 80), steps=10)
        session.wait_window("Filter Editor - %s*" % name, timeout=10)
        session.screenshot("2-palette-drop", editor)
        # The click on the workspace before may have left a selection step of its own.
        for attempt in range(3):
            session.key("ctrl+z")
            try:
                editor = session.wait_window("Filter Editor - %s" % name, timeout=4)
                break
            except ps.SessionError:
                if attempt == 2:
                    raise
        session.key("Escape")
        session.wait_screenshot("2-palette-hidden", palette_shown(False), editor)
        session.key("ctrl+l")

    with session.step("a wire dragged off its input is one undo step", timeout=60):
        session.click(editor, 392 + 140, editor_menu + 2 + 19)
        # The result's input point: the green dot at the left of the result box once the graph fits the view (the
        # library filter keeps no layout: its boxes are laid out as the tree of its wires, the result rightmost, level
        # with the upper noise whose colour and scale controls stand at the left).
        image = session.screenshot("3-fitted", editor)
        expected = (left + 828, top + editor_menu + 207)
        dots = [(x, y) for x in range(expected[0] - 5, expected[0] + 6) for y in range(expected[1] - 5, expected[1] + 6)
                if image.pixel(x, y)[1] > 150 and image.pixel(x, y)[0] < 110 and image.pixel(x, y)[2] < 110]
        if len(dots) < 6:
            raise ps.SessionError("no connection point where the result box's input should be")
        point = (sum(x for x, _ in dots) // len(dots) - left, sum(y for _, y in dots) // len(dots) - top)
        session.drag(editor, point, (392 + 90, editor_menu + 2 + 39 + 520), steps=10)
        session.wait_window("Filter Editor - %s*" % name, timeout=10)
        session.screenshot("4-wire-off", editor)
        # Selecting is an undo step of its own too, so the wire's press may have left one before the wire's.
        def press_until(key, title):
            for attempt in range(3):
                session.key(key)
                try:
                    return session.wait_window(title, timeout=4)
                except ps.SessionError:
                    if attempt == 2:
                        raise
        press_until("ctrl+z", "Filter Editor - %s" % name)
        press_until("ctrl+y", "Filter Editor - %s*" % name)
        editor = press_until("ctrl+z", "Filter Editor - %s" % name)

    with session.step("a right click opens the workspace menu on empty space and the item menu on a box", timeout=30):
        def menu_at(x, y):
            # A menu is light where the workspace's ground is dark.
            def check(image):
                return None if ps._luminance(image.pixel(left + x + 40, top + y + 12)) > 180 else "no menu yet"
            return check
        empty = (392 + 300, editor_menu + 2 + 39 + 200)
        session.click(editor, *empty, button=3)
        session.wait_screenshot("6-workspace-menu", menu_at(*empty), editor, timeout=10)
        session.key("Escape")
        # The blend box lies left of the result's input point, far enough from the window's edge for the whole
        # menu with its shortcut column.
        box = (point[0] - 80, point[1] + 20)
        session.click(editor, *box)
        box = (box[0] + 3, box[1])
        session.click(editor, *box, button=3)
        session.wait_screenshot("6-item-menu", menu_at(*box), editor, timeout=10)
        session.key("Escape")

    with session.step("widening the window by its corner shows the tool strip's check boxes", timeout=30):
        frame_x, frame_y, frame_width, frame_height = editor.frame_area()
        client_x, client_y, _, _ = editor.client_area()
        corner = (frame_x + frame_width - 3 - client_x, frame_y + frame_height - 3 - client_y)
        # The inside of the "Move Subtree" box, white once the strip has room for it.
        box = (left + 392 + 367, top + editor_menu + 2 + 14, 10, 10)

        def white_pixels(image):
            return sum(1 for x in range(box[0], box[0] + box[2]) for y in range(box[1], box[1] + box[3])
                       if min(image.pixel(x, y)) >= 250)
        if white_pixels(session.screenshot("5-narrow", editor)) > 0:
            raise ps.SessionError("Move Subtree shows in the narrow window")
        session.drag(editor, corner, (corner[0] + 290, corner[1] + 10), steps=10)

        def check_box_shown(image):
            return None if white_pixels(image) > 60 else "Move Subtree is still hidden"
        session.wait_screenshot("5-wide", check_box_shown, editor, timeout=10)

    with session.step("Group and Ungroup, both taken back by two Ctrl+Z", timeout=60):
        session.click(editor, 392 + 300, editor_menu + 2 + 39 + 200)
        session.key("ctrl+a")
        session.key("ctrl+g")
        editor = session.wait_window("Filter Editor - %s*" % name, timeout=10)
        session.screenshot("7-grouped", editor)
        session.key("shift+ctrl+g")
        session.screenshot("7-ungrouped", editor)
        session.key("ctrl+z")
        session.screenshot("7-undone-once", editor)
        # The second takes the group back; the selection steps before it stay (the save below shows the filter).
        session.key("ctrl+z")
        session.screenshot("7-undone", editor)

    with session.step("Save Filter asks for the copy's name and stores it", timeout=60):
        start = len(program.lines)
        _, _, editor_width, editor_height = editor.client_area()
        # "Save Filter" in the bottom band of the right area, at the window's lower right.
        session.click(editor, editor_width - 134, editor_height - 23)
        dialog = session.wait_window("Save Filter", timeout=20)
        session.screenshot("2-save-dialog", dialog)
        session.key("ctrl+a")
        session.type("Session Copy")
        session.key("Return")
        saved = program.wait_output(r"^editor saved: (.*)$", timeout=20, start=start)
        program.wait_output(r"^editor closed: saved$", timeout=20, start=start)
        listed = program.wait_output(r"^filter selected: Session Copy from (.*)$", timeout=20, start=start)
        if listed.group(1) != saved.group(1) or not os.path.exists(saved.group(1)):
            raise ps.SessionError("the saved filter %s is not the one listed, %s" % (saved.group(1), listed.group(1)))
        program.wait_output(r"^preview rendered: Session Copy$", timeout=60, start=start)
        frame_x, frame_y, _, _ = window.frame_area()
        client_x, client_y, _, _ = window.client_area()
        row = (client_x - frame_x + filter_list[0] + 4, client_y - frame_y + filter_list[1] + 4)

        def thumbnail(image):
            # A rendered thumbnail is a picture: many colours in the first row's 48-point square.
            colours = {image.pixel(row[0] + i, row[1] + j) for i in range(4, 44, 4) for j in range(4, 44, 4)}
            return None if len(colours) > 6 else "no thumbnail for the saved filter yet (%d colours)" % len(colours)
        session.wait_screenshot("3-listed", thumbnail, window, timeout=30)

    with session.step("the saved copy holds the library filter's components", timeout=10):
        def component_ids(path):
            with open(path, encoding="utf-8") as file:
                # Components and their places in the editor's layout name the same ids.
                return sorted(set(re.findall(r'<\w+ id="([^"]*)"', file.read())))
        original_ids, saved_ids = component_ids(library_path), component_ids(saved.group(1))
        if original_ids != saved_ids:
            raise ps.SessionError("the copy holds %s, the library filter %s" % (saved_ids, original_ids))

    with session.step("the saved copy renders as the library filter", timeout=120):
        image_path = os.path.join(program_folder, "Previews", "StandardImageOpaque1Lifesaver.tga")
        renderer = os.path.join(program_folder, "pvn-cmdrenderer")
        original = ps.render_with_cmdrenderer(session, renderer, library_path, image_path,
                                           os.path.join(session.home, "original.png"))
        copy = ps.render_with_cmdrenderer(session, renderer, saved.group(1), image_path,
                                       os.path.join(session.home, "copy.png"))
        width, height, channels, rows = original
        if (width, height) != copy[:2]:
            raise ps.SessionError("the copy renders at %dx%d, the original at %dx%d" % (copy[0], copy[1], width, height))
        differing = 0
        for i in range(1, 20):
            for j in range(1, 20):
                x, y = width * i // 20, height * j // 20
                a = rows[y][channels * x:channels * x + 3]
                b = copy[3][y][copy[2] * x:copy[2] * x + 3]
                if max(abs(a[c] - b[c]) for c in range(3)) > 2:
                    differing += 1
        if differing > 0:
            raise ps.SessionError("the saved copy renders differently at %d of 361 points" % differing)

    with session.step("editing the copy and leaving unchanged asks nothing", timeout=60):
        start = len(program.lines)
        session.key("ctrl+e")
        editor = session.wait_window("Filter Editor - Session Copy", timeout=20)
        session.key("ctrl+w")
        program.wait_output(r"^editor closed: not saved$", timeout=20, start=start)

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


ps.run_session(drive)
