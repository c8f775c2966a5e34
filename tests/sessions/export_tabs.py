"""The export dialog driven as a user would: two tabs render the lit surface example with two channels each; Ctrl+E
opens the dialog, "All tabs" lists the four rows, each tab's second channel is switched to TIFF, the options form
of every format is opened from a row's "..." button, and the export goes into a folder that already holds one of
the names (the overwrite is accepted). Every file is read back and compared with the command-line renderer's picture
of the same filter and channel."""

import os
import re
import subprocess

import parvane_session as ps

TITLE = "Documents — Parvane"
TAB = 150
ROW_HEIGHT = 52
FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters", "LitSurface.pvxml")


def control(program, name, start=0):
    found = program.wait_output(r"^control %s (-?\d+) (-?\d+) (\d+) (\d+)$" % name, timeout=10, start=start)
    return tuple(int(v) for v in found.groups())


def choose_entry(session, window, rect, moves):
    """Opens a drop-down list with a click and moves its highlight by the keys before taking the entry."""
    session.click_rect(window, rect)
    session.key(*(moves + ["Return"]))


def reference(session, map_type, output):
    """The renderer's picture of the example with its preset set to the channel (map type)."""
    with open(FILTER, encoding="utf-8") as file:
        text = file.read()
    filter_path = os.path.join(session.home, "channel-%d.pvxml" % map_type)
    with open(filter_path, "w", encoding="utf-8") as file:
        file.write(re.sub(r'map_type="\d+"', 'map_type="%d"' % map_type, text))
    tasks = os.path.join(session.home, "channel-%d.xml" % map_type)
    with open(tasks, "w", encoding="utf-8") as file:
        file.write('<?xml version="1.0" encoding="utf-8"?>\n<Tasks>\n\t<Task>\n\t\t<Image value="" width="480" '
                   'height="360"/>\n\t\t<Selection value=""/>\n\t\t<Result path="%s" format="PNG"/>\n'
                   '\t\t<Filter value="%s"/>\n\t\t<Preset value="0"/>\n\t</Task>\n</Tasks>\n' % (output, filter_path))
    result = subprocess.run([os.environ["PVN_CMDRENDERER"], tasks], env=session.environment(), capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0 or not os.path.exists(output):
        raise ps.SessionError("the renderer failed: %s %s" % (result.stdout, result.stderr))


def drive(session):
    folder = os.path.join(session.home, "exported")
    os.makedirs(folder)
    # The first tab's first channel (no suffix) as PNG: a file of that name is there already.
    with open(os.path.join(folder, "Image.png"), "w") as file:
        file.write("old")
    program = session.launch([session.program, "--lit"], responses=["file " + folder, "button Overwrite"])
    window = session.wait_window(TITLE)
    left, top, _, height = (int(v) for v in program.wait_output(r"^strip (\d+) (\d+) (\d+) (\d+)$").groups())

    with session.step("open two tabs and let them render", timeout=90):
        channels = {}
        for count in range(2):
            mark = len(program.lines)
            session.click(window, left + TAB * count + 12, top + height // 2)
            found = program.wait_output(r"^channels: ([^,]+), (\d+) (\S+), (\d+) (\S+)$", timeout=20, start=mark)
            channels[found.group(1)] = [(int(found.group(2)), found.group(3)), (int(found.group(4)), found.group(5))]
        for name in channels:
            program.wait_output(r"^rendered: %s$" % re.escape(name), timeout=60)
        if sorted(channels) != ["Image", "Image1"]:
            raise ps.SessionError("the tabs are %s" % sorted(channels))

    with session.step("open the export dialog and list all tabs"):
        mark = len(program.lines)
        session.key("ctrl+e")
        dialog = session.wait_window("Export")
        tabs = control(program, "export-tabs", mark)
        first_format = control(program, "row0-format", mark)
        first_options = control(program, "row0-options", mark)
        export_button = control(program, "export", mark)
        # The active tab is chosen; "All tabs" is the first entry.
        choose_entry(session, dialog, tabs, ["Home"])

        def row(rect, index):
            return (rect[0], rect[1] + ROW_HEIGHT * index, rect[2], rect[3])

    with session.step("switch each tab's second channel to TIFF and open the options forms"):
        for index in (1, 3):
            # PNG is the first entry, TIFF the sixth.
            choose_entry(session, dialog, row(first_format, index), ["Down"] * 5)
        def look_at_options(index, title, name):
            session.click_rect(dialog, row(first_options, index))
            options = session.wait_window(title)
            session.wait_screenshot("options-" + name, lambda shot: None if shot.dark_pixels(10, 30, 200, 50) > 50
                                    else "no texts in the %s" % title, options)
            session.key("Escape")
            session.wait_window("Export")
        look_at_options(0, "PNG Options", "png")
        look_at_options(1, "TIFF Options", "tiff")
        # The other formats' forms from the first row, which goes back to PNG afterwards.
        for entry, title, name in ((1, "JPEG Options", "jpeg"), (2, "OpenEXR Options", "exr"),
                                   (4, "BMP Options", "bmp"), (6, "TGA Options", "tga")):
            choose_entry(session, dialog, row(first_format, 0), ["Home"] + ["Down"] * entry)
            look_at_options(0, title, name)
        choose_entry(session, dialog, row(first_format, 0), ["Home"])

        def four_rows(shot):
            frame_x, frame_y, _, _ = dialog.frame_area()
            client_x, client_y, _, _ = dialog.client_area()
            dx, dy = client_x - frame_x, client_y - frame_y
            for index in range(4):
                if shot.dark_pixels(dx + 100, dy + first_format[1] + ROW_HEIGHT * index, 300, 20) < 20:
                    return "row %d shows no name" % index
            return None
        session.wait_screenshot("export", four_rows, dialog)

    with session.step("export into the folder and accept the overwrite", timeout=60):
        mark = len(program.lines)
        session.click_rect(dialog, export_button)
        program.wait_output(r"^export done$", timeout=40, start=mark)
        exported = [re.match(r"^exported: (.*) channel (\d+) tab (.*)$", line) for line in program.lines[mark:]]
        exported = [(found.group(1), int(found.group(2)), found.group(3)) for found in exported if found]

    with session.step("read every file back and compare it with the renderer's picture", timeout=120):
        expected = set()
        for name, pairs in channels.items():
            for index, (_, suffix) in enumerate(pairs):
                expected.add(name + ("" if suffix == "-" else suffix) + (".tif" if index == 1 else ".png"))
        written = set(os.listdir(folder))
        if written != expected or len(exported) != 4:
            raise ps.SessionError("the folder holds %s, exported %s; expected %s" % (sorted(written), exported,
                                                                                       sorted(expected)))
        references = {}
        for path, map_type, _ in exported:
            if map_type not in references:
                references[map_type] = os.path.join(session.home, "reference-%d.png" % map_type)
                reference(session, map_type, references[map_type])
            result = subprocess.run([os.environ["PVN_IMGCMP"], path, references[map_type]], capture_output=True,
                                    text=True, timeout=60)
            if result.returncode != 0:
                raise ps.SessionError("%s differs from the renderer's picture: %s %s" % (path, result.stdout,
                                                                                         result.stderr))


if __name__ == "__main__":
    ps.run_session(drive)
