"""Keep results: a picture opened under the pass-through filter is saved with Save Image As... (Alt+S) as PNG,
JPEG and OpenEXR, the type picked by the name as a user picks it in the type list, and each file read back;
Copy Image (Ctrl+C) puts the result on the clipboard, where another program reads it, and Paste Image (Ctrl+V)
in a new tab (Ctrl+T) shows it there. Then the lit surface, whose result has several channels, in two tabs:
File > Export... writes two channels of each into a folder, each file read back."""

import os
import re
import shutil
import subprocess

import journey
import parvane_session as ps

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "filters")
IMAGE_MENU = (106, 9)
ROW_HEIGHT = 52


def gradient(width, height):
    """A picture whose every point has its own colour, so that it is found in a screenshot at one offset only."""
    rows = [bytes(v for x in range(width) for v in (x * 255 // (width - 1), y * 255 // (height - 1), 128))
            for y in range(height)]
    return ps.Image(width, height, rows)


def same_as(picture, path, tolerance=3):
    """Whether the PNG file holds the picture."""
    width, height, channels, rows = ps.read_png(path)
    if (width, height) != (picture.width, picture.height):
        raise ps.SessionError("%s is %d x %d" % (path, width, height))
    for y in range(0, height, 5):
        for x in range(0, width, 5):
            got = tuple(rows[y][channels * x + c] for c in range(3))
            if max(abs(a - b) for a, b in zip(got, picture.pixel(x, y))) > tolerance:
                raise ps.SessionError("%s differs at %s: %s, not %s" % (path, (x, y), got, picture.pixel(x, y)))


def compare(first, second, *limits):
    """pvn-imgcmp's verdict on two picture files (any format the program reads)."""
    result = subprocess.run([os.environ["PVN_IMGCMP"], *limits, first, second], capture_output=True, text=True,
                            timeout=60)
    if result.returncode != 0:
        raise ps.SessionError("%s differs from %s: %s %s" % (first, second, result.stdout, result.stderr))


def drive(trip):
    session = trip.session
    folder = os.path.join(session.home, "pictures")
    exported = os.path.join(folder, "exported")
    os.makedirs(exported)
    trip.allow(folder)
    picture = gradient(200, 160)
    source = os.path.join(folder, "source.png")
    picture.save(source)
    user_filters = os.path.join(session.home, "data", "Parvane 10", "My Filters")
    os.makedirs(user_filters)
    shutil.copy(os.path.join(EXAMPLES, "ImagePassThrough.pvxml"), os.path.join(user_filters, "PassThrough.pvxml"))
    shutil.copy(os.path.join(EXAMPLES, "LitSurface.pvxml"), os.path.join(user_filters, "LitSurface.pvxml"))
    saved = {kind: os.path.join(folder, "result." + kind) for kind in ("png", "jpg", "exr")}
    responses = ["file " + source] + ["file " + saved[kind] for kind in ("png", "jpg", "exr")] + ["file " + exported]
    program, window, filter_list = ps.open_main_window(session, responses=responses)
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    column = ps.library_left(program)
    # The documents lie right of the library column (373 and a splitter of 9) up to the window's edge.
    view = (border_x + column + 373 + 9, border_y + menu + 2 + 31 + 39 - 10, border_x + client_width,
            border_y + client_height - 40)

    def find(word, count=None):
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.key("ctrl+a")
        session.type(word)
        program.wait_output(r"^search results: %s: [1-9]" % re.escape(word), timeout=15)
        mark = len(program.lines)
        ps.choose_first_filter(session, program, window, filter_list)
        program.wait_output(r"^preview rendered: ", timeout=60, start=mark)

    def shows_picture(shot_name, rendered=True):
        """The view shows the picture at its actual pixels: the preview rendered after it loaded, or, in a tab
        without a filter, the picture itself."""
        loaded = max(i for i, line in enumerate(program.lines) if line.startswith("image loaded: "))
        if rendered:
            session.wait_until(lambda: any(line.startswith("preview rendered: ") for line in program.lines[loaded:]),
                               "the preview of the new picture", timeout=30)
        session.key("ctrl+alt+0")
        session.move(window, 130, 410)
        session.move(window, 120, 400)

        def matches(shot):
            try:
                _, mismatches = ps.picture_mismatches(shot, (picture.width, picture.height, 3, picture.rows), view, 3)
            except ps.SessionError as error:
                return str(error)
            return None if not mismatches else "the preview differs at %d points" % len(mismatches)
        return session.wait_screenshot(shot_name, matches, window, timeout=10)

    with session.step("the pass-through filter over a picture opened with Image > Open...", timeout=90):
        find("pass-through")
        mark = len(program.lines)
        session.move(window, IMAGE_MENU[0] + 300, IMAGE_MENU[1] + 300)
        session.click(window, *IMAGE_MENU)
        session.key("Down", "Down", "Return")
        program.wait_output(r"^image loaded: %s$" % re.escape(source), timeout=20, start=mark)
        shot = shows_picture("1-opened")
        # The notice that a default picture is used has gone with it: the view's grey where its box was.
        if min(shot.pixel(view[0] + 270, 150)) > 200:
            raise ps.SessionError("the notice of the default picture is still shown")

    for kind, title in (("png", "PNG Options"), ("jpg", "JPEG Options"), ("exr", "OpenEXR Options")):
        with session.step("Save Image As... writes the result as %s" % kind.upper(), timeout=60):
            mark = len(program.lines)
            session.key("alt+s")
            options = session.wait_window(title)
            if kind == "png":
                trip.tour("save-image", "Save Image As... takes a name and a file type, then the type's options: "
                          "for PNG its channel depth, transparency and compression.", options)
            session.key("Return")
            told = program.wait_output(r"^image saved: (.*)$", timeout=30, start=mark).group(1)
            if told != saved[kind]:
                raise ps.SessionError("the picture went to %s, not %s" % (told, saved[kind]))
            session.wait_window("Parvane 10.0")
    with session.step("each saved file reads back as the picture", timeout=60):
        same_as(picture, saved["png"])
        with open(saved["jpg"], "rb") as file:
            if file.read(3) != b"\xff\xd8\xff":
                raise ps.SessionError("%s is no JPEG file" % saved["jpg"])
        with open(saved["exr"], "rb") as file:
            if file.read(4) != b"\x76\x2f\x31\x01":
                raise ps.SessionError("%s is no OpenEXR file" % saved["exr"])
        # JPEG loses a little.
        compare(saved["jpg"], saved["png"], "--max", "0.2", "--mean", "0.02")
        # OpenEXR keeps linear light: the command-line renderer reads it back through the same filter into a PNG.
        back = os.path.join(folder, "exr-read-back.png")
        trip.allow(os.path.join(session.home, "tasks.xml"))
        ps.render_with_cmdrenderer(session, os.environ["PVN_CMDRENDERER"], os.path.join(EXAMPLES, "ImagePassThrough.pvxml"),
                                   saved["exr"], back)
        same_as(picture, back)

    with session.step("Ctrl+C copies the result and another program reads it", timeout=60):
        mark = len(program.lines)
        session.key("ctrl+c")
        program.wait_output(r"^image copied$", timeout=30, start=mark)
        copied = os.path.join(folder, "copied.png")
        reader = session.launch([os.environ["PVN_CLIPBOARD_TOOL"], "get", "image/png", copied], name="clipboard-get")
        if reader.wait_exit(timeout=15) != 0:
            raise ps.SessionError("the clipboard holds no image/png: %s" % reader.lines)
        same_as(picture, copied)

    with session.step("Ctrl+T opens a new tab and Ctrl+V pastes the copy into it", timeout=60):
        mark = len(program.lines)
        session.key("ctrl+t")
        program.wait_output(r"^tab activated: (Image1)$", timeout=20, start=mark)
        mark = len(program.lines)
        session.key("ctrl+v")
        program.wait_output(r"^image loaded: ", timeout=20, start=mark)
        # A new tab has no filter yet: it shows the pasted picture as it is.
        shows_picture("2-pasted", rendered=False)

    with session.step("the lit surface in two tabs", timeout=90):
        # The first tab has been kept in its files; the pasted tab takes the lit surface and is duplicated.
        find("lit surface")
        mark = len(program.lines)
        session.key("ctrl+d")
        program.wait_output(r"^tab activated: (Image2)$", timeout=20, start=mark)
        program.wait_output(r"^preview rendered: Lit surface$", timeout=60, start=mark)
        session.screenshot("3-two-tabs", window)

    with session.step("File > Export... with two channels of each tab", timeout=60):
        session.move(window, 300, 300)
        session.click(window, 20, 9)
        session.key("Up", "Up", "Up", "Return")
        dialog = session.wait_window("Export")
        dx, dy = (a - b for a, b in zip(dialog.client_area()[:2], dialog.frame_area()[:2]))

        def inside(x, y):
            """A point of the dialog's picture (with its title bar) in client coordinates."""
            return (x - dx, y - dy)
        # The tab list's first entry is "All tabs"; None clears every row's check.
        session.click(dialog, *inside(110, 39))
        session.key("Home", "Return")
        session.click(dialog, *inside(288, 39))
        # The first tab's lit rows follow its one pass-through row: its result and albedo.
        for row in (1, 2):
            session.click(dialog, *inside(29, 85 + row * ROW_HEIGHT))
        # At the end of the rows, the second tab's normal and height channels.
        sx, sy = dialog.to_screen(*inside(300, 200))
        session.run(["xdotool", "mousemove", "--sync", str(sx), str(sy), "click", "--repeat", "40", "--delay", "20",
                     "5"], "scroll the rows to the end")
        for y in (118, 170):
            session.click(dialog, *inside(29, y))
        session.move(dialog, *inside(300, 380))
        trip.tour("export", "File > Export... writes the channels you tick, of one tab or of all, each in its own "
                  "format.", dialog)
        mark = len(program.lines)
        session.click(dialog, *inside(513, 372))
        program.wait_output(r"^exported 4 files$", timeout=60, start=mark)

    with session.step("the exported files read back", timeout=30):
        names = sorted(os.listdir(exported))
        if names != ["Image1-albedo.png", "Image1.png", "Image2-height.png", "Image2-norm.png"]:
            raise ps.SessionError("the export wrote %s" % names)
        pictures = {}
        for name in names:
            width, height, channels, rows = ps.read_png(os.path.join(exported, name))
            if (width, height) != (picture.width, picture.height):
                raise ps.SessionError("%s is %d x %d" % (name, width, height))
            pictures[name] = rows
        if pictures["Image2-norm.png"] == pictures["Image2-height.png"]:
            raise ps.SessionError("the normal and height channels are the same picture")
    trip.quit(program, window)


journey.run_journey(drive)
