"""The filter editor's "Save Image As..." (Alt+S): a library filter opened with Ctrl+E, its rendered preview saved
under a name typed without extension, over a file of that name with ".png" that is there already, and the PNG
Options window that follows over the editor confirmed with Return. The picture is written as name.png, replacing
the old file, and matches the command-line renderer's render of the filter. Copy Image in the Edit menu then puts
the picture on the system clipboard, where another program finds it as PNG and as OpenEXR, and Paste Image takes it
back as the source picture, rendered anew."""

import os
import re
import subprocess

import parvane_session as ps

STANDARD_IMAGE = "StandardImageOpaque1Lifesaver.tga"


def drive(session):
    program_folder = os.path.dirname(os.path.abspath(session.program))
    folder = os.path.join(session.home, "saved")
    os.makedirs(folder)
    target = os.path.join(folder, "picture.png")
    with open(target, "w") as file:
        file.write("an older picture")
    program, window, filter_list = ps.open_main_window(session, responses=["file " + os.path.join(folder, "picture")])

    with session.step("choose the first filter and open the editor", timeout=90):
        name, library_path = ps.choose_first_filter(session, program, window, filter_list)
        start = len(program.lines)
        session.key("ctrl+e")
        editor = session.wait_window("Filter Editor - " + name, timeout=20)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)

    with session.step("Alt+S saves the picture as picture.png", timeout=60):
        start = len(program.lines)
        session.key("alt+s")
        options = session.wait_window("PNG Options", timeout=20)
        session.screenshot("1-png-options", options)
        session.key("Return")
        saved = program.wait_output(r"^editor image saved: (.*)$", timeout=40, start=start)
        if saved.group(1) != target:
            raise ps.SessionError("the picture went to %s, not %s" % (saved.group(1), target))
        with open(target, "rb") as file:
            if file.read(8) != b"\x89PNG\r\n\x1a\n":
                raise ps.SessionError("%s is no PNG file" % target)
        left = sorted(os.listdir(folder))
        if left != ["picture.png"]:
            raise ps.SessionError("the folder holds %s" % left)
        session.screenshot("2-saved", editor)

    with session.step("the renderer's render of the filter matches the saved picture", timeout=120):
        image_path = os.path.join(program_folder, "Previews", STANDARD_IMAGE)
        output = os.path.join(session.home, "reference.png")
        tasks = os.path.join(session.home, "tasks.xml")
        with open(tasks, "w", encoding="utf-8") as file:
            file.write('<?xml version="1.0" encoding="utf-8"?>\n<Tasks>\n\t<Task>\n\t\t<Image value="%s" width="0" '
                       'height="0"/>\n\t\t<Selection value=""/>\n\t\t<Result path="%s" format="PNG"/>\n'
                       '\t\t<Filter value="%s"/>\n\t\t<Preset value="0"/>\n\t</Task>\n</Tasks>\n'
                       % (image_path, output, library_path))
        result = subprocess.run([os.environ["PVN_CMDRENDERER"], tasks], env=session.environment(),
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0 or not os.path.exists(output):
            raise ps.SessionError("the renderer failed: %s %s" % (result.stdout, result.stderr))
        compared = subprocess.run([os.environ["PVN_IMGCMP"], target, output], capture_output=True, text=True,
                                  timeout=60)
        if compared.returncode != 0:
            raise ps.SessionError("the saved picture differs from the renderer's: %s %s"
                                  % (compared.stdout, compared.stderr))

    # The Edit menu's title in the menu bar, and its items below it (the look is pinned, so they stay put).
    edit_menu, copy_image, paste_image = (59, 11), (109, 176), (109, 199)
    with session.step("Copy Image puts the picture on the system clipboard", timeout=60):
        start = len(program.lines)
        session.click(editor, *edit_menu)
        session.screenshot("3-edit-menu")
        session.click(editor, *copy_image)
        program.wait_output(r"^editor image copied$", timeout=40, start=start)
        # Another program sees the picture offered as PNG and as OpenEXR.
        copied_path = os.path.join(session.home, "copied.png")
        reader = session.launch([os.environ["PVN_CLIPBOARD_TOOL"], "get", "image/png", copied_path],
                                name="clipboard-get")
        if reader.wait_exit(timeout=15) != 0:
            raise ps.SessionError("the clipboard holds no image/png: %s" % reader.lines)
        types = {line[5:] for line in reader.lines if line.startswith("type ")}
        if not {"image/png", "image/x-exr"} <= types:
            raise ps.SessionError("the clipboard offers %s" % sorted(types))

    with session.step("Paste Image takes it back from the clipboard as the source picture", timeout=60):
        start = len(program.lines)
        session.click(editor, *edit_menu)
        session.click(editor, *paste_image)
        program.wait_output(r"^editor image loaded$", timeout=40, start=start)
        # The rendering of the pasted picture, not one that ended before it came.
        loaded = next(i for i in range(start, len(program.lines)) if program.lines[i] == "editor image loaded")
        program.wait_output(r"^editor preview rendered$", timeout=60, start=loaded + 1)
        session.screenshot("4-pasted", editor)

    start = len(program.lines)
    session.key("ctrl+w")
    program.wait_output(r"^editor closed: not saved$", timeout=20, start=start)
    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


if __name__ == "__main__":
    ps.run_session(drive)
