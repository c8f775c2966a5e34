"""How quickly the main window answers real X input while a large preview renders: a 4096 x 4096 picture opened with
Image > Open... (answered by the responder; previewed reduced, as by default) and the first filter chosen, then,
while it renders, a click on another side tab and Down in the category tree. Each is timed from the key to the
first picture of the screen that shows its effect, read from the X server's framebuffer as fast as it can be read.
The times are printed; the bound is only a guard against a window that hangs, since a machine busy with other
programs lengthens every answer: bench/interaction/WindowLatency.cpp holds the 50 ms target and docs/latency.md the
times."""

import os
import struct
import time
import zlib

import parvane_session as ps

SIDE = 4096
BOUND = 5.0
IMAGE_MENU = (105, 10)
# The side tabs and the panel under them, in the main window's client area at the session's window size.
SETTINGS_TAB = (98, 352)
SIDE_PANEL = (10, 375, 360, 330)


def write_picture(path):
    """An RGB PNG of SIDE x SIDE pixels: a horizontal ramp, the same in every row."""
    row = b"\x00" + bytes(v for x in range(SIDE) for v in (x % 256, (x // 16) % 256, 90))
    data = zlib.compress(row * SIDE, 1)

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIDE, SIDE, 8, 2, 0, 0, 0))
                   + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def area(image, box):
    return image.crop(*box).rows


def drive(session):
    picture = os.path.join(session.home, "large.png")
    write_picture(picture)
    program, window, filter_list = ps.open_main_window(session, responses=["file " + picture])
    frame_x, frame_y, _, _ = window.frame_area()
    client_x, client_y, _, _ = window.client_area()

    def on_screen(x, y, width, height):
        """A box of the window's client area in screen coordinates."""
        return (client_x + x, client_y + y, width, height)

    with session.step("open the large picture and choose a filter", timeout=60):
        start = len(program.lines)
        session.click(window, *IMAGE_MENU)
        session.key("Down", "Down", "Return")
        program.wait_output(r"^image loaded: ", timeout=40, start=start)
        ps.choose_first_filter(session, program, window, filter_list)

    def time_answer(name, keys, box, click=None):
        """Seconds from the keys (or the click) to the first screen whose box differs from the one before them."""
        before = area(session._screen(name), box)
        started = time.monotonic()
        if click is not None:
            session.click(window, *click)
        else:
            session.key(*keys)
        while time.monotonic() - started < 30:
            shown = area(session._screen(name), box)
            if shown != before:
                return time.monotonic() - started
        raise ps.SessionError("%s: the window did not show the effect within 30 s" % name)

    answers = {}
    # The side tabs first, while they show the chosen filter: a category chosen in the tree shows its first row,
    # which may be a folder with no properties.
    with session.step("a click on the Settings tab shows the filter's settings", timeout=30):
        panel_box = on_screen(*SIDE_PANEL)
        answers["tab"] = time_answer("tab", None, panel_box, click=SETTINGS_TAB)
        session.screenshot("tab", window)

    with session.step("Down in the category tree shows the next category's filters", timeout=30):
        tree_x = filter_list[0] - 150 - 9
        session.click(window, tree_x + 60, filter_list[1] + 5)
        time.sleep(0.2)
        list_box = on_screen(filter_list[0], filter_list[1], 300, 200)
        answers["category"] = time_answer("category", ["Down"], list_box)
        session.screenshot("category", window)

    print("answers: " + ", ".join("%s %.0f ms" % (name, seconds * 1000) for name, seconds in answers.items()))
    slow = [name for name, seconds in answers.items() if seconds > BOUND]
    if slow:
        raise ps.SessionError("answers over %d ms: %s" % (BOUND * 1000, answers))


if __name__ == "__main__":
    ps.run_session(drive)
