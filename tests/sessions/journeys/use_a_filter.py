"""Use a filter: a picture dragged from a file manager onto the preview is not taken (the window takes dropped
filter files and projects only); opened with Image > Open... it is, and a library filter found by a search is chosen
and renders over it; the preview shows, point by point, what the command-line renderer renders with the
same filter, picture and preset. A second picture, of 1200 x 800 (larger than the reduced preview), opened with
Image > Open... through the file chooser is rendered and compared the same way at the preview's reduced size, and
Save Image As... (Alt+S) writes it as PNG at its full size, with the renderer's pixels within one level. A second
start while it runs hands over; Ctrl+Q ends it."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey  # noqa: E402
import parvane_session as ps  # noqa: E402
import pictures  # noqa: E402

IMAGE_MENU = (106, 9)
FILTER = "Brightness and Contrast"


def gradient(width, height, colour):
    """A picture whose every point has its own colour, so that it is found in a screenshot at one offset only."""
    rows = [bytes(v for x in range(width) for v in colour(x * 255 // (width - 1), y * 255 // (height - 1)))
            for y in range(height)]
    return ps.Image(width, height, rows)


def drive(trip):
    session = trip.session
    renderer = os.environ["PVN_CMDRENDERER"]
    folder = os.path.join(trip.temporary, "Pictures")
    os.makedirs(folder)
    dropped_path, opened_path = os.path.join(folder, "dropped.png"), os.path.join(folder, "opened.png")
    # Mid tones, so that the filter's added contrast keeps the points apart.
    gradient(320, 240, lambda x, y: (64 + x // 2, 64 + y // 2, 150)).save(dropped_path)
    opened = pictures.photo(opened_path, 1200, 800)
    # The preview of a picture larger than the view is rendered at half its size.
    opened_preview = os.path.join(folder, "opened-preview.png")
    pictures.reduced(opened, 2).save(opened_preview)
    saved = os.path.join(folder, "saved.png")
    trip.allow(saved)

    # No filter is chosen yet: the preview shows the picture itself until the search below.
    responses = ["file " + dropped_path, "file " + opened_path, "file " + saved]
    program, window, filter_list = ps.open_main_window(session, responses=responses, open_category=False)
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    column = ps.library_left(program)
    # The documents lie right of the library column (373 and a splitter of 9) up to the window's edge.
    view_left = border_x + column + 373 + 9
    area = (view_left, border_y + menu + 2 + 31 + 39 - 10, border_x + client_width, border_y + client_height - 40)

    def shows(reference, shot_name):
        """The preview at actual size shows the reference picture (width, height, channels, rows) point by
        point."""
        # A small picture is fitted to the view; Ctrl+Alt+0 shows its actual pixels. The pointer leaves the
        # picture (two moves: a pointer already at a point reports no move for --sync).
        session.key("ctrl+alt+0")
        session.move(window, 130, 410)
        session.move(window, 120, 400)

        # At actual size the picture stands in the middle of the view: the search keeps near it.
        width, height = reference[0], reference[1]
        middle = ((area[0] + area[2]) // 2, (area[1] + area[3]) // 2)
        near = (middle[0] - width // 2 - 48, middle[1] - height // 2 - 48, middle[0] + width // 2 + 48,
                middle[1] + height // 2 + 48)

        def matches(shot):
            try:
                _, mismatches = ps.picture_mismatches(shot, reference, near)
            except ps.SessionError as error:
                return str(error)
            return None if len(mismatches) <= 361 // 50 else "the preview differs at %d of 361 points, first %s" \
                % (len(mismatches), mismatches[:3])
        session.wait_screenshot(shot_name, matches, window, timeout=10)

    def shows_rendered(picture_path, shot_name, mark, shown_path=None):
        """The preview rendered after the mark equals the renderer's picture of the filter's first preset over the
        picture (or over shown_path, the picture as the reduced preview shows it)."""
        session.wait_until(lambda: any(line == "preview rendered: " + FILTER for line in program.lines[mark:]),
                           "the preview of %s" % os.path.basename(picture_path), timeout=30)
        shows(ps.render_with_cmdrenderer(session, renderer, filter_path, shown_path or picture_path,
                                         os.path.join(trip.temporary, "reference.png")), shot_name)

    with session.step("a picture dragged from the file manager onto the preview is not taken", timeout=40):
        source = session.launch([os.environ["PVN_DRAG_SOURCE"], dropped_path], name="drag-source")
        source_window = session.wait_window("Drag Source")
        # Over the library column's side pages, so that the drop lands on the preview.
        session.run(["xdotool", "windowmove", "--sync", source_window.id, "20", "500"], "move the drag source")
        (x0, y0), (x1, y1) = source_window.to_screen(80, 60), window.to_screen(900, 400)
        argv = ["xdotool", "mousemove", "--sync", str(x0), str(y0), "sleep", "0.2", "mousedown", "1", "sleep", "0.3"]
        for i in range(1, 13):
            argv += ["mousemove", str(x0 + (x1 - x0) * i // 12), str(y0 + (y1 - y0) * i // 12), "sleep", "0.1"]
        session.run(argv + ["sleep", "0.3", "mouseup", "1"], "drag the file onto the preview")
        source.wait_output(r"^drop ignored$", timeout=10)
        if source.wait_exit(timeout=10) != 0:
            raise ps.SessionError("the drag source did not end with 0")

    with session.step("Image > Open... opens the picture", timeout=40):
        # Image's second item is Open... The pointer first leaves the menu's title: a click needs a move.
        mark = len(program.lines)
        session.move(window, IMAGE_MENU[0] + 300, IMAGE_MENU[1] + 300)
        session.click(window, *IMAGE_MENU)
        session.key("Down", "Down", "Return")
        program.wait_output(r"^image loaded: %s$" % re.escape(dropped_path), timeout=20, start=mark)
        # No filter yet: the preview shows the picture as it is.
        shows(ps.read_png(dropped_path), "1-dropped")
        trip.tour("use-a-filter-picture", "Open a picture with Image > Open...: it becomes the picture the filters "
                  "work on.", window)

    with session.step("find a filter and choose it", timeout=40):
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.type("punch")
        program.wait_output(r"^search results: punch: [1-9]", timeout=15)
        mark = len(program.lines)
        chosen, filter_path = ps.choose_first_filter(session, program, window, filter_list)
        if chosen != FILTER:
            raise ps.SessionError("the first result is %s" % chosen)

    with session.step("the preview of the first picture is the renderer's picture", timeout=60):
        shows_rendered(dropped_path, "2-filtered", mark)
        trip.tour("use-a-filter-applied", "Choose a filter and the preview shows it on your picture, exactly as "
                  "it will be saved.", window)

    trip.second_start()

    with session.step("Image > Open... a second picture: the filter renders over it", timeout=60):
        # Image's second item is Open... The pointer first leaves the menu's title: a click needs a move.
        mark = len(program.lines)
        session.move(window, IMAGE_MENU[0] + 300, IMAGE_MENU[1] + 300)
        session.click(window, *IMAGE_MENU)
        session.key("Down", "Down", "Return")
        program.wait_output(r"^image loaded: %s$" % re.escape(opened_path), timeout=20, start=mark)
        shows_rendered(opened_path, "3-opened", mark, opened_preview)

    with session.step("Save Image As... writes the large picture's result at its full size", timeout=90):
        journey.save_image_as(session, program, saved)
        pictures.expect_file(saved, "png", (opened.width, opened.height))
        pictures.expect_rendered(session, {"png": saved}, filter_path, opened_path, trip.temporary)

    trip.quit(program, window)


journey.run_journey(drive)
