"""The main window at a new user's first start on the shipped library: the library's categories, the first one
opened with its thumbnails, a click on another category, a search typed into the search box, a filter chosen from the results, and
its preview compared point by point with the command-line renderer's picture of the same filter on the same built-in
image."""

import os
import re

import parvane_session as ps

def drive(session):
    program_folder = os.path.dirname(os.path.abspath(session.program))
    program = session.launch([session.program], name="parvane")
    window = session.wait_window("Parvane 10.0", timeout=30)
    loaded = program.wait_output(r"^library loaded: (\d+) library filters$", timeout=30)
    if int(loaded.group(1)) < 50:
        raise ps.SessionError("only %s library filters at the first start" % loaded.group(1))
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    # Screenshots hold the window with its frame: client points move by the frame's border.
    border_x, border_y = client_x - frame_x, client_y - frame_y

    # The library column (at the left edge while no project is open); its tree and list lie under the search row
    # (39) in the filters area. The documents take the rest of the width right of it (373 and a splitter of 9).
    # The menu bar lies above the window's own area of 734 points.
    menu = client_height - 734
    column = ps.library_left(program)
    view_width = client_width - (column + 373 + 9)
    tree = (column + 9, menu + 2 + 39)
    filter_list = (column + 9 + 150 + 9, menu + 2 + 39)

    with session.step("the library's categories, the first one opened shows its filters with thumbnails", timeout=60):
        first = ps.open_first_category(session, program, window)
        # A thumbnail is a picture: many colours in the first row's 48-point square.
        def thumbnails(image):
            x, y = border_x + filter_list[0] + 4, border_y + filter_list[1] + 4
            colours = {image.pixel(x + i, y + j) for i in range(4, 44, 4) for j in range(4, 44, 4)}
            return None if len(colours) > 6 else "no thumbnail in the first row yet (%d colours)" % len(colours)
        session.wait_screenshot("1-first-category", thumbnails, window, timeout=20)

    with session.step("click another category", timeout=30):
        # The rows of the tree: Library Filters, Textures, then its categories.
        session.click(window, tree[0] + 60, tree[1] + 3 * 20 + 10)
        program.wait_output(r"^category selected: (?!%s$)" % re.escape(first), timeout=10)
        session.wait_screenshot("2-category", lambda image: None if image.dark_pixels(
            border_x + filter_list[0] + 58, border_y + filter_list[1] + 4, 120, 40) > 30 else "no filter name in the list", window, timeout=20)

    with session.step("the pointer over a category row lights the row", timeout=20):
        # The sixth row, not the selected one; its top line is background beside the name.
        probe = (border_x + tree[0] + 100, border_y + tree[1] + 5 * 20 + 1)
        unlit = session.screenshot("2a-before-hover", window).pixel(*probe)
        session.move(window, tree[0] + 100, tree[1] + 5 * 20 + 10)
        session.wait_screenshot("2b-hover", lambda image: None if image.pixel(*probe) != unlit
                                else "the row under the pointer is not lit (%s)" % (image.pixel(*probe),), window)

    with session.step("type a search and see the results after the pause", timeout=30):
        # The first row's name: the category's first filter before the search, the first result after it.
        first_name = (border_x + filter_list[0] + 58, border_y + filter_list[1] + 4, 120, 40)
        before = session.screenshot("3a-before-search", window).crop(*first_name).rows
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.type("voronoi")
        program.wait_output(r"^search results: voronoi: [1-9]", timeout=15)
        session.wait_screenshot("3-search", lambda image: None if image.dark_pixels(*first_name) > 30 and image.crop(
            *first_name).rows != before else "the list does not show the results", window, timeout=20)

    with session.step("select the first result and wait for its preview", timeout=90):
        # The results show their first filter chosen already: the click on it chooses nothing new, and the choice
        # is the one made with the results.
        start = ps.search_choice_start(program, len(program.lines))
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        selected = program.wait_output(r"^filter selected: (.*) from (.*)$", timeout=10, start=start)
        program.wait_output(r"^preview rendered: " + re.escape(selected.group(1)) + "$", timeout=60, start=start)
        shot = session.screenshot("4-preview", window)

    with session.step("the preview shows what the renderer renders", timeout=120):
        filter_path = selected.group(2)
        image_path = os.path.join(program_folder, "Previews", "StandardImageOpaque1Lifesaver.tga")
        reference = ps.render_with_cmdrenderer(session, os.path.join(program_folder, "pvn-cmdrenderer"), filter_path,
                                            image_path, os.path.join(session.home, "reference.png"))
        view_left = border_x + column + 373 + 9
        area = (view_left, border_y + menu + 2 + 31 + 39 - 10, view_left + view_width, border_y + client_height - 40)
        offset = ps.find_picture(shot, reference, area)
        if offset is None:
            raise ps.SessionError("the picture was not found in the preview")
        width, height, channels, rows = reference
        mismatches, probes = [], 0
        for i in range(1, 20):
            for j in range(1, 20):
                x, y = width * i // 20, height * j // 20
                probes += 1
                got = shot.pixel(offset[0] + x, offset[1] + y)
                want = tuple(rows[y][channels * x + c] for c in range(3))
                if max(abs(got[c] - want[c]) for c in range(3)) > 12:
                    mismatches.append(((x, y), got, want))
        print("picture at %s; %d of %d probes differ" % (offset, len(mismatches), probes))
        if len(mismatches) > probes // 50:
            raise ps.SessionError("the preview differs from the renderer at %d of %d points, first %s"
                                  % (len(mismatches), probes, mismatches[:3]))

    with session.step("Ctrl+[ goes back to the category before", timeout=20):
        # The search rebuilt the tree, which starts its history again: a category chosen in the tree is the one
        # to come back from.
        start = len(program.lines)
        session.click(window, tree[0] + 60, tree[1] + 3 * 20 + 10)
        other = program.wait_output(r"^category selected: (?!'voronoi'$)(.*)$", timeout=10, start=start).group(1)
        start = len(program.lines)
        session.key("ctrl+bracketleft")
        program.wait_output(r"^category selected: (?!%s$)" % re.escape(other), timeout=10, start=start)

    with session.step("duplicate the tab: the copy renders the same filter", timeout=90):
        start = len(program.lines)
        session.key("ctrl+d")
        program.wait_output(r"^tab activated: Image1$", timeout=10, start=start)
        program.wait_output(r"^preview rendered: ", timeout=60, start=start)
        session.screenshot("5-duplicated-tab", window)

    with session.step("close both tabs", timeout=30):
        start = len(program.lines)
        session.key("ctrl+w")
        program.wait_output(r"^tab activated: Image$", timeout=10, start=start)
        session.key("ctrl+w")
        program.wait_output(r"^tab closed$", timeout=10, start=program.lines.index("tab closed", start) + 1)
        session.screenshot("6-no-tabs", window)

    with session.step("the link of the empty view opens a new tab with the built-in image", timeout=30):
        # The empty view's link "Open a new tab.", centred 100 points below the tab row.
        start = len(program.lines)
        view_middle = column + 373 + 9 + view_width // 2
        session.click(window, view_middle + 50, menu + 2 + 100 + 6)
        program.wait_output(r"^tab activated: Image$", timeout=10, start=start)
        view_left = border_x + column + 373 + 9

        def whole_picture(image):
            # The source image fills the preview down to its lower part, not the background only.
            background = image.pixel(view_left + 5, border_y + menu + 2 + 450)
            filled = sum(1 for x in range(-150, 150, 30)
                         if image.pixel(border_x + view_middle + x, border_y + menu + 2 + 560) != background)
            return None if filled >= 8 else "the picture is not complete yet"
        session.wait_screenshot("7-new-tab", whole_picture, window, timeout=20)

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


ps.run_session(drive)
