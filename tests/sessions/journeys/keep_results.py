"""Keep results: a 1200 x 800 picture (larger than the reduced preview) opened under the pass-through filter is
saved with Save Image As... (Alt+S) as PNG, JPEG and OpenEXR, the type picked by the name as a user picks it in the
type list; each file has the picture's size and the command-line renderer's pixels of the same filter over the
same picture (PNG within one level, JPEG within its loss, OpenEXR read back through the renderer). Copy Image
(Ctrl+C) puts the reduced preview on the clipboard, and after View > Preview Size > Actual the full-size result,
which another program reads with the renderer's pixels; Paste Image (Ctrl+V) in a new tab (Ctrl+T) shows it there.
Then the lit surface, whose result has several channels, over a second picture larger than the preview in two tabs:
File > Export... writes two channels of each into a folder, each file of that picture's size with the renderer's
pixels of that channel within one level."""

import os
import re
import shutil

import journey
import parvane_session as ps
import pictures

IMAGE_MENU = (106, 9)
VIEW_MENU = (156, 9)
ROW_HEIGHT = 52
WIDTH, HEIGHT = 1200, 800
SECOND_WIDTH, SECOND_HEIGHT = 900, 640


def drive(trip):
    session = trip.session
    folder = os.path.join(session.home, "pictures")
    exported = os.path.join(folder, "exported")
    os.makedirs(exported)
    trip.allow(folder)
    source = os.path.join(folder, "source.png")
    picture = pictures.photo(source, WIDTH, HEIGHT)
    shown = pictures.reduced(picture, 2)
    user_filters = os.path.join(session.home, "data", "Parvane 10", "My Filters")
    os.makedirs(user_filters)
    shutil.copy(os.path.join(pictures.EXAMPLES, "ImagePassThrough.pvxml"),
                os.path.join(user_filters, "PassThrough.pvxml"))
    shutil.copy(os.path.join(pictures.EXAMPLES, "LitSurface.pvxml"), os.path.join(user_filters, "LitSurface.pvxml"))
    saved = {kind: os.path.join(folder, "result." + kind) for kind in ("png", "jpg", "exr")}
    # The lit surface's channels are rendered at full size for the export; the picture is larger than the reduced
    # preview, so that the export's full-size render is what is checked.
    second = os.path.join(folder, "second.png")
    pictures.photo(second, SECOND_WIDTH, SECOND_HEIGHT)
    responses = ["file " + source] + ["file " + saved[kind] for kind in ("png", "jpg", "exr")] + \
        ["file " + second, "file " + exported]
    program, window, filter_list = ps.open_main_window(session, responses=responses)
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    column = ps.library_left(program)
    # The documents lie right of the library column (373 and a splitter of 9) up to the window's edge.
    view = (border_x + column + 373 + 9, border_y + menu + 2 + 31 + 39 - 10, border_x + client_width,
            border_y + client_height - 40)

    def find(word):
        typed = len(program.lines)
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.key("ctrl+a")
        session.type(word)
        program.wait_output(r"^search results: %s: [1-9]" % re.escape(word), timeout=15, start=typed)
        clicked = len(program.lines)
        ps.choose_first_filter(session, program, window, filter_list)
        # The click takes the focus from the search field, which commits the search: its answer rebuilds the tree
        # and the list, so keys meant for the list wait for it.
        program.wait_output(r"^search results: %s: [1-9]" % re.escape(word), timeout=15, start=clicked)
        program.wait_output(r"^preview rendered: ", timeout=60, start=clicked)

    def shows_picture(shot_name, rendered=True):
        """The view shows the picture: the preview rendered after it loaded, or, in a tab without a filter, the
        picture itself; at half its size, as the preview of a picture larger than the view is reduced."""
        loaded = max(i for i, line in enumerate(program.lines) if line.startswith("image loaded: "))
        if rendered:
            session.wait_until(lambda: any(line.startswith("preview rendered: ") for line in program.lines[loaded:]),
                               "the preview of the new picture", timeout=30)
        session.move(window, 130, 410)
        session.move(window, 120, 400)

        def matches(shot):
            try:
                _, mismatches = ps.picture_mismatches(shot, (shown.width, shown.height, 3, shown.rows), view, 12)
            except ps.SessionError as error:
                return str(error)
            return None if len(mismatches) <= 361 // 50 else "the preview differs at %d of 361 points, first %s" \
                % (len(mismatches), mismatches[:3])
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
            tour = None
            if kind == "png":
                def tour(options):
                    trip.tour("save-image", "Save Image As... takes a name and a file type, then the type's options: "
                              "for PNG its channel depth, transparency and compression.", options)
            journey.save_image_as(session, program, saved[kind], title, timeout=30, on_options=tour)
    pass_through = os.path.join(pictures.EXAMPLES, "ImagePassThrough.pvxml")
    with session.step("each saved file has the picture's size and the renderer's pixels", timeout=90):
        for kind, path in saved.items():
            pictures.expect_file(path, kind, (WIDTH, HEIGHT))
        reference = pictures.expect_rendered(session, {"png": saved["png"], "jpg": saved["jpg"]}, pass_through,
                                             source, folder, exr=saved["exr"])

    def copy(name):
        """Ctrl+C, and another program's read of the clipboard's PNG into the file name in the folder."""
        mark = len(program.lines)
        session.key("ctrl+c")
        program.wait_output(r"^image copied$", timeout=30, start=mark)
        copied = os.path.join(folder, name)
        reader = session.launch([os.environ["PVN_CLIPBOARD_TOOL"], "get", "image/png", copied], name="clipboard-get")
        if reader.wait_exit(timeout=15) != 0:
            raise ps.SessionError("the clipboard holds no image/png: %s" % reader.lines)
        return copied

    with session.step("Ctrl+C copies the reduced preview; at actual size, the whole result", timeout=90):
        # The preview is reduced: the copy is too (the program says so in a notice).
        pictures.expect_file(copy("copied-reduced.png"), "png", (shown.width, shown.height))
        # View > Preview Size > Actual (Up from the opened menu starts at its last item, Find Filters...).
        mark = len(program.lines)
        session.move(window, VIEW_MENU[0] + 10, VIEW_MENU[1] + 300)
        session.click(window, *VIEW_MENU)
        session.key("Up", "Up", "Right", "Return")
        program.wait_output(r"^preview rendered: ", timeout=60, start=mark)
        copied = copy("copied.png")
        pictures.expect_file(copied, "png", (WIDTH, HEIGHT))
        pictures.compare(copied, reference, "--max", pictures.ONE_LEVEL, "--mean", "0.001")

    with session.step("Ctrl+T opens a new tab and Ctrl+V pastes the copy into it", timeout=60):
        mark = len(program.lines)
        session.key("ctrl+t")
        program.wait_output(r"^tab activated: (Image1)$", timeout=20, start=mark)
        mark = len(program.lines)
        session.key("ctrl+v")
        program.wait_output(r"^image loaded: ", timeout=20, start=mark)
        # A new tab has no filter yet: it shows the pasted picture as it is.
        shows_picture("2-pasted", rendered=False)

    # Each key down the list loads a factory surface and starts its preview: a loaded machine takes its time.
    with session.step("the lit surface over a second picture in two tabs", timeout=180):
        # The first tab has been kept in its files; the pasted tab opens a second picture, takes the lit surface and
        # is duplicated.
        mark = len(program.lines)
        session.move(window, IMAGE_MENU[0] + 300, IMAGE_MENU[1] + 300)
        session.click(window, *IMAGE_MENU)
        session.key("Down", "Down", "Return")
        program.wait_output(r"^image loaded: %s$" % re.escape(second), timeout=20, start=mark)
        find("lit surface")
        # The search lists its hits by name, the factory's surfaces among them: the arrow keys go down the list to
        # the lit surface, a filter of the user's.
        for _ in range(30):
            mark = len(program.lines)
            session.key("Down")
            selected = program.wait_output(r"^filter selected: (.*) from ", timeout=30, start=mark)
            if selected.group(1) == "Lit surface":
                break
        program.wait_output(r"^preview rendered: Lit surface$", timeout=60, start=mark)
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
        for name in names:
            pictures.expect_file(os.path.join(exported, name), "png", (SECOND_WIDTH, SECOND_HEIGHT))
        # Each file is the renderer's picture of its channel: the lit surface with that channel's map type (the
        # result 0, albedo 10, normal 4, height 15).
        with open(os.path.join(pictures.EXAMPLES, "LitSurface.pvxml"), encoding="utf-8") as file:
            lit_surface = file.read()
        for name, map_type in (("Image1.png", 0), ("Image1-albedo.png", 10), ("Image2-norm.png", 4),
                               ("Image2-height.png", 15)):
            channel = os.path.join(trip.temporary, "channel %d.pvxml" % map_type)
            with open(channel, "w", encoding="utf-8") as file:
                file.write(lit_surface.replace('map_type="0"', 'map_type="%d"' % map_type, 1))
            reference = os.path.join(trip.temporary, "channel %d.tif" % map_type)
            pictures.render(session, channel, second, reference)
            pictures.compare(os.path.join(exported, name), reference, "--max", pictures.ONE_LEVEL, "--mean", "0.001")
    trip.quit(program, window)


journey.run_journey(drive)
