"""Save a photo: a new user opens a 4000 x 3000 photo with Image > Open..., finds a filter, and saves the result
with Save Image As... (Alt+S) as PNG, JPEG, TIFF and OpenEXR. The preview is reduced, the files are not: each has
the photo's size and equals the command-line renderer's picture of the same filter over the same photo (PNG and
TIFF within one level, JPEG within its loss, OpenEXR read back through the renderer)."""

import os
import re

import journey
import parvane_session as ps
import pictures

IMAGE_MENU = (106, 9)
FILTER = "Brightness and Contrast"
WIDTH, HEIGHT = 4000, 3000
OPTIONS = {"png": "PNG Options", "jpg": "JPEG Options", "tif": "TIFF Options", "exr": "OpenEXR Options"}


def drive(trip):
    session = trip.session
    folder = os.path.join(session.home, "pictures")
    os.makedirs(folder)
    trip.allow(folder)
    source = os.path.join(folder, "photo.png")
    pictures.photo(source, WIDTH, HEIGHT)
    saved = {kind: os.path.join(folder, "result." + kind) for kind in OPTIONS}
    program, window, filter_list = ps.open_main_window(
        session, responses=["file " + source] + ["file " + saved[kind] for kind in OPTIONS])
    _, _, _, client_height = window.client_area()
    menu = client_height - 734
    column = ps.library_left(program)

    with session.step("Image > Open... the photo", timeout=60):
        mark = len(program.lines)
        session.move(window, IMAGE_MENU[0] + 300, IMAGE_MENU[1] + 300)
        session.click(window, *IMAGE_MENU)
        session.key("Down", "Down", "Return")
        program.wait_output(r"^image loaded: %s$" % re.escape(source), timeout=30, start=mark)

    with session.step("find a filter and choose it", timeout=90):
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.type("punch")
        program.wait_output(r"^search results: punch: [1-9]", timeout=15)
        mark = len(program.lines)
        chosen, filter_path = ps.choose_first_filter(session, program, window, filter_list)
        if chosen != FILTER:
            raise ps.SessionError("the first result is %s" % chosen)
        program.wait_output(r"^preview rendered: %s$" % re.escape(FILTER), timeout=60, start=mark)
        session.screenshot("1-filtered", window)

    for kind, title in OPTIONS.items():
        with session.step("Save Image As... writes the result as %s" % kind.upper(), timeout=120):
            journey.save_image_as(session, program, saved[kind], title, timeout=90)

    with session.step("each file has the photo's size and the renderer's pixels", timeout=240):
        for kind, path in saved.items():
            pictures.expect_file(path, kind, (WIDTH, HEIGHT))
        pictures.expect_rendered(session, {kind: saved[kind] for kind in ("png", "tif", "jpg")}, filter_path, source,
                                 folder, exr=saved["exr"])
    trip.quit(program, window)


journey.run_journey(drive)
