"""Pictures for the journeys and the independent checks of what the program saved: a picture larger than the
reduced preview written fast, the command-line renderer's picture of a filter over it, pvn-imgcmp's comparison of
two files and a picture file's type and size read from its header."""

import operator
import os
import struct
import subprocess

import journey

ps = journey.ps

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "filters")
# The largest difference of one level of eight bits, as pvn-imgcmp counts it.
ONE_LEVEL = "0.0042"


def photo(path, width, height, variant=0):
    """A picture whose every row and column differ, written fast: one row of colours, each row's green its own;
    pictures of another variant differ in every point. Returns it (a parvane_session.Image)."""
    base = bytearray(v for x in range(width) for v in (40 + x * 170 // width, 0, (x * 7 + 50 * variant) % 200 + 30))
    rows = []
    for y in range(height):
        row = bytearray(base)
        row[1::3] = bytes([40 + y * 170 // height]) * width
        rows.append(bytes(row))
    picture = ps.Image(width, height, rows)
    picture.save(path)
    return picture


def reduced(picture, factor):
    """The picture made factor times smaller, each point the mean of the factor x factor points it stands for: what
    a preview smaller than the picture shows."""
    width, height = picture.width // factor, picture.height // factor
    area = factor * factor
    rows = []
    for y in range(height):
        row = bytearray(3 * width)
        for channel in range(3):
            sums = [area // 2] * width
            for source in picture.rows[factor * y:factor * y + factor]:
                for dx in range(factor):
                    sums = list(map(operator.add, sums, source[3 * dx + channel::3 * factor][:width]))
            row[channel::3] = bytes(value // area for value in sums)
        rows.append(bytes(row))
    return ps.Image(width, height, rows)


def render(session, filter_path, picture, output, preset=0, size=(0, 0)):
    """The renderer's picture of the filter's preset over the picture (None: a white canvas of size, width and
    height), a TIFF where the output's name ends in .tif (lossless and quick to write at large sizes), else a PNG;
    its pixels are left to compare()."""
    kind = "TIF" if output.endswith(".tif") else "PNG"
    tasks = os.path.join(session.output, "renderer-tasks.xml")
    with open(tasks, "w", encoding="utf-8") as file:
        file.write('<?xml version="1.0" encoding="utf-8"?>\n<Tasks><Task><Image value="%s" width="%d" height="%d"/>'
                   '<Selection value=""/><Result path="%s" format="%s"/><Filter value="%s"/><Preset value="%d"/>'
                   '</Task></Tasks>\n' % (picture or "", size[0], size[1], output, kind, filter_path, preset))
    result = subprocess.run([os.environ["PVN_CMDRENDERER"], tasks], env=session.environment(), capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0 or not os.path.exists(output):
        raise ps.SessionError("the renderer failed: %s %s" % (result.stdout, result.stderr))


def compare(first, second, *limits):
    """pvn-imgcmp's verdict on two picture files of one size (any format the program reads)."""
    result = subprocess.run([os.environ["PVN_IMGCMP"], *limits, first, second], capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0:
        raise ps.SessionError("%s differs from %s: %s %s" % (first, second, result.stdout, result.stderr))


def size_and_type(path):
    """The picture file's type and size, read from its header."""
    with open(path, "rb") as file:
        head = file.read(1 << 16)
    if head.startswith(b"\x89PNG\r\n\x1a\n"):
        return "png", struct.unpack(">II", head[16:24])
    if head.startswith(b"\xff\xd8"):
        at = 2
        while at + 9 < len(head):
            marker, length = head[at + 1], struct.unpack(">H", head[at + 2:at + 4])[0]
            if marker in (0xC0, 0xC1, 0xC2):
                height, width = struct.unpack(">HH", head[at + 5:at + 9])
                return "jpg", (width, height)
            at += 2 + length
        raise ps.SessionError("%s has no frame header" % path)
    if head[:4] in (b"II*\0", b"MM\0*"):
        order = "<" if head[:2] == b"II" else ">"
        # The first directory may follow the strips at the end of the file.
        with open(path, "rb") as file:
            file.seek(struct.unpack(order + "I", head[4:8])[0])
            count = struct.unpack(order + "H", file.read(2))[0]
            entries = file.read(12 * count)
        sizes = {}
        for i in range(count):
            tag, kind, _, value = struct.unpack(order + "HHI4s", entries[12 * i:12 * i + 12])
            if tag in (256, 257):
                sizes[tag] = struct.unpack(order + ("H" if kind == 3 else "I"), value[:2 if kind == 3 else 4])[0]
        return "tif", (sizes.get(256), sizes.get(257))
    if head.startswith(b"\x76\x2f\x31\x01"):
        at = head.find(b"dataWindow\0box2i\0")
        x0, y0, x1, y1 = struct.unpack("<iiii", head[at + 21:at + 37])
        return "exr", (x1 - x0 + 1, y1 - y0 + 1)
    raise ps.SessionError("%s is of no known type" % path)


def expect_file(path, kind, size):
    """Fails unless the file is a picture of that type and size."""
    found, found_size = size_and_type(path)
    if (found, tuple(found_size)) != (kind, tuple(size)):
        raise ps.SessionError("%s is a %s file of %s, not a %s file of %s" % (path, found, found_size, kind, size))


def expect_rendered(session, saved, filter_path, picture, folder, exr=None):
    """Each saved file (a type's name to its path: png, tif, jpg) is the renderer's picture of the filter over the
    picture: PNG and TIFF within one level, JPEG within its loss; an OpenEXR file (exr) is read back through the
    renderer's pass-through filter, since it keeps linear light. Returns the reference's path."""
    reference = os.path.join(folder, "reference.tif")
    render(session, filter_path, picture, reference)
    for kind in ("png", "tif"):
        if kind in saved:
            compare(saved[kind], reference, "--max", ONE_LEVEL, "--mean", "0.001")
    if "jpg" in saved:
        compare(saved["jpg"], reference, "--max", "0.2", "--mean", "0.02")
    if exr is not None:
        back = os.path.join(folder, "exr-read-back.tif")
        render(session, os.path.join(EXAMPLES, "ImagePassThrough.pvxml"), exr, back)
        compare(back, reference, "--max", ONE_LEVEL, "--mean", "0.001")
    return reference
