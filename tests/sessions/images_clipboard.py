"""Pictures in and out of the main window as a user moves them, over a filter that shows its source picture as it
is: a PNG file opened with Image > Open..., another dragged from a second program onto the preview and not taken (the
window takes dropped filter files and projects only), a PNG put on the system clipboard by another program and
pasted with Ctrl+V, the result copied with Ctrl+C and read back by that program as image/png, the result saved with Alt+S as
PNG and, in a second start whose last format is JPEG, as JPG; both saved files opened again."""

import os
import re
import shutil

import parvane_session as ps

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters",
                       "ImagePassThrough.pvxml")
IMAGE_MENU = (106, 9)


def gradient(width, height, colour):
    """A picture whose every point has its own colour, so that it is found in a screenshot at one offset only."""
    rows = [bytes(v for x in range(width) for v in colour(x * 255 // (width - 1), y * 255 // (height - 1)))
            for y in range(height)]
    return ps.Image(width, height, rows)


def as_reference(image):
    return image.width, image.height, 3, image.rows


def drive(session):
    clipboard_tool = os.environ["PVN_CLIPBOARD_TOOL"]
    folder = os.path.join(session.home, "pictures")
    os.makedirs(folder)
    opened = gradient(200, 160, lambda x, y: (x, y, 128))
    pasted = gradient(180, 140, lambda x, y: (255 - y, 96, x))
    dropped = gradient(150, 190, lambda x, y: (y, 255 - x, 200))
    opened_path, pasted_path = os.path.join(folder, "opened.png"), os.path.join(folder, "pasted.png")
    dropped_path = os.path.join(folder, "dropped.png")
    dropped.save(dropped_path)
    opened.save(opened_path)
    pasted.save(pasted_path)
    saved_png, saved_jpg = os.path.join(folder, "saved.png"), os.path.join(folder, "saved.jpg")
    user_filters = os.path.join(session.home, "data", "Parvane 10", "My Filters")
    os.makedirs(user_filters)
    shutil.copy(EXAMPLE, os.path.join(user_filters, "PassThrough.pvxml"))

    def start(responses, name):
        program, window, filter_list = ps.open_main_window(session, responses=responses)
        client_x, client_y, client_width, client_height = window.client_area()
        frame_x, frame_y, _, _ = window.frame_area()
        border_x, border_y = client_x - frame_x, client_y - frame_y
        menu = client_height - 734
        # The documents lie right of the library column (373 and a splitter of 9) up to the window's edge.
        column = ps.library_left(program)
        view_left = border_x + column + 373 + 9
        area = (view_left, border_y + menu + 2 + 31 + 39 - 10, border_x + client_width, border_y + client_height - 40)
        with session.step("%s: find the pass-through filter and choose it" % name, timeout=90):
            session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
            session.type("pass-through")
            program.wait_output(r"^search results: pass-through: [1-9]", timeout=15)
            mark = len(program.lines)
            chosen, _ = ps.choose_first_filter(session, program, window, filter_list)
            if chosen != "Image pass-through":
                raise ps.SessionError("the first result is %s" % chosen)
            program.wait_output(r"^preview rendered: ", timeout=60, start=mark)
        return program, window, area

    def shows(program, window, area, picture, shot_name, mark, tolerance=3, allowed=0):
        """Waits for the preview rendered after the picture loaded (after the mark) and compares it point by
        point."""
        program.wait_output(r"^image loaded: ", timeout=20, start=mark)
        loaded = max(i for i, line in enumerate(program.lines) if line.startswith("image loaded: "))
        session.wait_until(lambda: any(line.startswith("preview rendered: ") for line in program.lines[loaded:]),
                           "the preview of the new picture", timeout=30)
        # The preview fits a small picture into the view; Ctrl+Alt+0 shows its actual pixels. The pointer leaves
        # the picture.
        session.key("ctrl+alt+0")
        # (Two moves: a pointer already at a point never reports the move that xdotool's --sync waits for.)
        session.move(window, 130, 410)
        session.move(window, 120, 400)

        def matches(shot):
            try:
                _, mismatches = ps.picture_mismatches(shot, as_reference(picture), area, tolerance)
            except ps.SessionError as error:
                return str(error)
            return None if len(mismatches) <= allowed else "the preview differs at %d points, first %s" % (
                len(mismatches), mismatches[:3])
        session.wait_screenshot(shot_name, matches, window, timeout=10)

    def open_image(program, window):
        # Image's second item is Open... The pointer first leaves the menu's title: a click needs a move.
        session.move(window, IMAGE_MENU[0] + 300, IMAGE_MENU[1] + 300)
        session.click(window, *IMAGE_MENU)
        session.key("Down", "Down", "Return")

    def save_image(program, window, options_title, expected, leave_field=False):
        mark = len(program.lines)
        session.key("alt+s")
        session.wait_window(options_title)
        # Return in a number field keeps the typed value there; a user leaves the field with Tab, and Return then
        # presses the window's default button.
        if leave_field:
            session.key("Tab")
        session.key("Return")
        saved = program.wait_output(r"^image saved: (.*)$", timeout=30, start=mark)
        if saved.group(1) != expected:
            raise ps.SessionError("the picture went to %s, not %s" % (saved.group(1), expected))
        session.wait_window("Parvane 10.0")

    program, window, area = start(["file " + opened_path, "file " + os.path.join(folder, "saved")], "first start")

    with session.step("Image > Open... shows the chosen PNG", timeout=60):
        mark = len(program.lines)
        open_image(program, window)
        program.wait_output(r"^image loaded: %s$" % re.escape(opened_path), timeout=20, start=mark)
        shows(program, window, area, opened, "1-opened", mark)

    with session.step("a PNG dragged from another program onto the preview is not taken", timeout=60):
        source = session.launch([os.environ["PVN_DRAG_SOURCE"], dropped_path], name="drag-source")
        source_window = session.wait_window("Drag Source")
        # Beside the preview, over the library column's side pages, so that the drop lands on the view.
        session.run(["xdotool", "windowmove", "--sync", source_window.id, "20", "500"], "move the drag source")
        (x0, y0), (x1, y1) = source_window.to_screen(80, 60), window.to_screen(900, 400)
        argv = ["xdotool", "mousemove", "--sync", str(x0), str(y0), "sleep", "0.2", "mousedown", "1", "sleep", "0.3"]
        for i in range(1, 13):
            argv += ["mousemove", str(x0 + (x1 - x0) * i // 12), str(y0 + (y1 - y0) * i // 12), "sleep", "0.1"]
        mark = len(program.lines)
        session.run(argv + ["sleep", "0.3", "mouseup", "1"], "drag the file onto the preview")
        source.wait_output(r"^drop ignored$", timeout=10)
        if source.wait_exit(timeout=10) != 0:
            raise ps.SessionError("the drag source did not end with 0")
        if any(line.startswith("image loaded: ") for line in program.lines[mark:]):
            raise ps.SessionError("the dropped picture was opened")

    with session.step("Ctrl+V pastes the PNG another program put on the clipboard", timeout=60):
        offer = session.launch([clipboard_tool, "put", "image/png", pasted_path], name="clipboard-put")
        offer.wait_output(r"^clipboard offered$", timeout=10)
        mark = len(program.lines)
        session.key("ctrl+v")
        shows(program, window, area, pasted, "3-pasted", mark)

    with session.step("Ctrl+C copies the result, read back as image/png", timeout=60):
        mark = len(program.lines)
        session.key("ctrl+c")
        program.wait_output(r"^image copied$", timeout=30, start=mark)
        copied_path = os.path.join(session.home, "copied.png")
        reader = session.launch([clipboard_tool, "get", "image/png", copied_path], name="clipboard-get")
        if reader.wait_exit(timeout=15) != 0:
            raise ps.SessionError("the clipboard holds no image/png: %s" % reader.lines)
        types = sorted(line[5:] for line in reader.lines if line.startswith("type image/"))
        if types != ["image/png", "image/x-exr"]:
            raise ps.SessionError("the clipboard offers the image types %s" % types)
        width, height, channels, rows = ps.read_png(copied_path)
        if (width, height) != (pasted.width, pasted.height):
            raise ps.SessionError("the copy is %d x %d" % (width, height))
        for y in range(0, height, 7):
            for x in range(0, width, 7):
                got = tuple(rows[y][channels * x + c] for c in range(3))
                if max(abs(a - b) for a, b in zip(got, pasted.pixel(x, y))) > 3:
                    raise ps.SessionError("the copy differs at %s: %s, not %s" % ((x, y), got, pasted.pixel(x, y)))

    with session.step("Alt+S saves the result as PNG", timeout=60):
        save_image(program, window, "PNG Options", saved_png)
        width, height, channels, rows = ps.read_png(saved_png)
        if (width, height) != (pasted.width, pasted.height):
            raise ps.SessionError("the saved picture is %d x %d" % (width, height))

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")

    # The save dialog starts at the last format used; a user would pick JPEG in its type list.
    options = os.path.join(session.home, "data", "Parvane 10", "FileFormatOptions.xml")
    with open(options, encoding="utf-8") as file:
        text = file.read()
    changed = re.sub(r'(<DefaultFormat value=")PNG"', r'\1JPG"', text)
    if changed == text:
        raise ps.SessionError("the last format is not PNG: %s" % text[:300])
    with open(options, "w", encoding="utf-8") as file:
        file.write(changed)

    program, window, area = start(["file " + saved_png, "file " + os.path.join(folder, "saved"),
                                   "file " + saved_jpg], "second start")

    with session.step("the saved PNG opens again", timeout=60):
        mark = len(program.lines)
        open_image(program, window)
        program.wait_output(r"^image loaded: %s$" % re.escape(saved_png), timeout=20, start=mark)
        shows(program, window, area, pasted, "4-png-reopened", mark)

    with session.step("Alt+S saves it as JPG, which opens again", timeout=90):
        save_image(program, window, "JPEG Options", saved_jpg, leave_field=True)
        with open(saved_jpg, "rb") as file:
            if file.read(3) != b"\xff\xd8\xff":
                raise ps.SessionError("%s is no JPEG file" % saved_jpg)
        mark = len(program.lines)
        open_image(program, window)
        program.wait_output(r"^image loaded: %s$" % re.escape(saved_jpg), timeout=20, start=mark)
        # A lossy format: close, not equal.
        shows(program, window, area, pasted, "5-jpg-reopened", mark, tolerance=24, allowed=361 // 50)

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


if __name__ == "__main__":
    ps.run_session(drive)
