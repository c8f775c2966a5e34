"""A project's imported images driven as a user would: Ctrl+I opens the window, Import takes three pictures with one
of them chosen twice (the duplicate is skipped), the last picture is dragged to the top of the list, the project is
saved with Ctrl+S, and a second start of the program reopens the saved project and finds the images in that order."""

import os
import struct
import zlib

import parvane_session as ps

TITLE = "Documents — Parvane"


def write_png(path, width, height, colour):
    """A small opaque RGB picture of one colour with a dark diagonal, so that each picture is its own file."""
    rows = b""
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes((20, 20, 20)) if x == y else bytes(colour)
        rows += b"\0" + bytes(line)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                   chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def control(program, name, start=0):
    found = program.wait_output(r"^control %s (-?\d+) (-?\d+) (\d+) (\d+)$" % name, timeout=10, start=start)
    return tuple(int(v) for v in found.groups())


def drive(session):
    pictures = os.path.join(session.home, "pictures")
    os.makedirs(pictures)
    names = ["Brick.png", "Grass.png", "Sky.png"]
    for index, (name, colour) in enumerate(zip(names, [(180, 60, 40), (60, 160, 60), (90, 140, 230)])):
        write_png(os.path.join(pictures, name), 64 + 16 * index, 48, colour)
    chosen = [os.path.join(pictures, name) for name in names + names[:1]]
    program = session.launch([session.program], responses=["files " + " ".join(chosen), "button OK"])
    window = session.wait_window(TITLE)
    program.wait_output(r"^strip ", timeout=10)

    with session.step("open the imported images window and import three pictures, one of them twice"):
        mark = len(program.lines)
        session.key("ctrl+i")
        images = session.wait_window("Imported Images")
        import_button = control(program, "import", mark)
        list_area = control(program, "images-list", mark)
        line_height = int(program.wait_output(r"^line-height (\d+)$", timeout=10, start=mark).group(1))
        session.click_rect(images, import_button)
        # The duplicate's note is answered by the script; the list then draws three rows of names.
        left, top, width, _ = list_area

        def three_rows(shot):
            frame_x, frame_y, _, _ = images.frame_area()
            client_x, client_y, _, _ = images.client_area()
            dx, dy = client_x - frame_x, client_y - frame_y
            for row in range(3):
                if shot.dark_pixels(dx + left + 90, dy + top + row * line_height + 8, 200, line_height - 16) < 20:
                    return "row %d shows no name" % row
            return None
        session.wait_screenshot("imported-images", three_rows, images)

    with session.step("drag the last picture to the top"):
        x = left + width // 2
        # Selected first, beside where the drag starts: the drag's first move waits to see the pointer move.
        session.click(images, x - 40, top + 2 * line_height + line_height // 2)
        session.drag(images, (x, top + 2 * line_height + line_height // 2), (x, top + 4), steps=12)
        session.wait_screenshot("dragged", lambda shot: None, images)
        mark = len(program.lines)
        session.key("Escape")
        order = program.wait_output(r"^images: (.*)$", timeout=10, start=mark).group(1)
        expected = [os.path.splitext(name)[0] for name in (names[2], names[0], names[1])]
        shown = [os.path.splitext(name)[0] for name in order.split(", ")]
        if shown != expected:
            raise ps.SessionError("after the drag the images are %s, not %s" % (shown, expected))

    with session.step("save the project and reopen it in a second start"):
        session.wait_window(TITLE)
        mark = len(program.lines)
        session.key("ctrl+s")
        saved = program.wait_output(r"^saved: (.*)$", timeout=10, start=mark).group(1)
        reopened = session.launch([session.program, "--project", saved], name="reopened")
        again = reopened.wait_output(r"^images: (.*)$", timeout=30).group(1)
        if again != order:
            raise ps.SessionError("the reopened project holds %s, the saved one %s" % (again, order))
        reopened.wait_exit(timeout=10)


if __name__ == "__main__":
    ps.run_session(drive)
