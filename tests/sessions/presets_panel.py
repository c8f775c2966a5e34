"""The presets grid of a user filter with four presets on different preview pictures: once every thumbnail has
rendered, a click selects the third preset and Return applies it; the thumbnail the panel rendered for that
preset matches the command-line renderer's render of the same preset on the same picture, and not the render
of another preset's picture."""

import os
import struct
import subprocess
import zlib

import parvane_session as ps

TITLE = "Presets \u2014 Parvane"


def read_png(path):
    """The RGB(A) pixels of an 8-bit PNG file: (width, height, channels, rows of bytes)."""
    with open(path, "rb") as file:
        data = file.read()
    position, idat = 8, b""
    width = height = channels = 0
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            if depth != 8 or color not in (2, 6):
                raise ps.SessionError("%s: a PNG of depth %d and colour type %d" % (path, depth, color))
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def render_preset(session, renderer, filter_path, number, image_path, output):
    tasks = os.path.join(session.home, "presets-tasks.xml")
    with open(tasks, "w", encoding="utf-8") as file:
        file.write('<?xml version="1.0" encoding="utf-8"?>\n<Tasks>\n\t<GlobalSettings>\n\t\t<Gamma>\n'
                   '\t\t\t<GammaValue value="2.2"/>\n\t\t\t<GammaCorrection value="true"/>\n\t\t</Gamma>\n'
                   '\t</GlobalSettings>\n\t<Task>\n\t\t<Image value="%s" width="0" height="0"/>\n'
                   '\t\t<Selection value=""/>\n\t\t<Result path="%s" format="PNG"/>\n\t\t<Filter value="%s"/>\n'
                   '\t\t<Preset value="%d"/>\n\t</Task>\n</Tasks>\n'
                   % (image_path, output, filter_path, number))
    result = subprocess.run([renderer, tasks], env=session.environment(), capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or not os.path.exists(output):
        raise ps.SessionError("the renderer failed: %s %s" % (result.stdout, result.stderr))
    return read_png(output)


def difference(first, second):
    """The mean and the largest difference of the RGB samples of two pictures of one size."""
    width, height, channels_a, rows_a = first
    other_width, other_height, channels_b, rows_b = second
    if (width, height) != (other_width, other_height):
        raise ps.SessionError("pictures of %dx%d and %dx%d" % (width, height, other_width, other_height))
    total, largest = 0, 0
    for y in range(height):
        for x in range(width):
            for c in range(3):
                step = abs(rows_a[y][x * channels_a + c] - rows_b[y][x * channels_b + c])
                total += step
                largest = max(largest, step)
    return total / (width * height * 3), largest


def drive(session):
    program_folder = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(session.program)), "..",
                                                   "PVN", "Source", "CmdRenderer"))
    examples = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
    program = session.launch([session.program, program_folder, examples, os.path.join(session.output, "presets"),
                              "--session"], name="presets")
    window = session.wait_window(TITLE)

    with session.step("every thumbnail renders", timeout=30):
        program.wait_output(r"^thumbnails rendered$", timeout=25)
        cells = {}
        for number in range(4):
            found = program.wait_output(r"^cell %d (\d+) (\d+) (\d+) (\d+)$" % number, timeout=2)
            cells[number] = tuple(int(v) for v in found.groups())
        session.screenshot("1-grid", window)

    with session.step("click the third preset and apply it with Return"):
        x, y, width, height = cells[2]
        session.click(window, x + width // 2, y + height // 2)
        frame_x, frame_y, _, _ = window.frame_area()
        client_x, client_y, _, _ = window.client_area()
        left, top = x + client_x - frame_x, y + client_y - frame_y

        def selected(image):
            # The selected cell's margin takes the selection colour (blue stronger than red).
            r, g, b = image.pixel(left + 1, top + height // 2)
            return None if b > r + 30 else "the third cell is not drawn selected (%s)" % ((r, g, b),)
        session.wait_screenshot("2-selected", selected, window)
        session.key("Return")
        applied = program.wait_output(r"^applied: (\d+) (\S+) (\S+) (\S+) (\S+)$", timeout=10)
        program.wait_exit(timeout=10)
    number, filter_path, image, _mask, thumbnail_path = applied.groups()
    if number != "2":
        raise ps.SessionError("preset %s was applied, not preset 2" % number)

    with session.step("the panel's render is the command-line renderer's render of that preset", timeout=60):
        renderer = os.path.join(program_folder, "pvn-cmdrenderer")
        thumbnail = read_png(thumbnail_path)
        reference = render_preset(session, renderer, filter_path, 2, os.path.join(program_folder, image),
                                  os.path.join(session.output, "reference.png"))
        mean, largest = difference(thumbnail, reference)
        print("preset 2 against the renderer: mean %.3f, largest %d" % (mean, largest))
        # The thumbnail is dithered by under one level.
        if mean > 0.5 or largest > 2:
            raise ps.SessionError("the panel's render differs: mean %.3f, largest %d" % (mean, largest))
        other = render_preset(session, renderer, filter_path, 1,
                              os.path.join(program_folder, image.replace("4Ladybug", "3Kingfisher")),
                              os.path.join(session.output, "other.png"))
        other_mean, _ = difference(thumbnail, other)
        if other_mean < 10:
            raise ps.SessionError("another preset's picture is as close (mean %.3f against %.3f)" % (other_mean, mean))


ps.run_session(drive)
