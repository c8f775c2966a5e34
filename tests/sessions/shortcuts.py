"""The main window's own keyboard in one run, each key checked by what it does: Escape closes the notice over the
preview, Z and H choose the zoom and the hand tool while the preview has the keys, Ctrl+R flips Show Original and
Ctrl+B leaves Show Border of a render that is not seamless, Ctrl+=, Ctrl+-, Ctrl+0 and Ctrl+Alt+0 zoom, Space and
Ctrl held over the preview pan and zoom, Ctrl+1 to Ctrl+8 choose the anti-aliasing, Ctrl+C and Ctrl+V copy and paste
the picture, Alt+S saves it, Ctrl+T, Ctrl+D and Ctrl+W open, duplicate and close tabs, Ctrl+F searches, Ctrl+[ and
Ctrl+] go back and forward, Ctrl+Up and Ctrl+Down go to the parent category and into the current item, Ctrl+L shows
the filter's file, Ctrl+S and Ctrl+O save and open a project, Ctrl+E and Ctrl+N open the filter editor."""

import os
import re
import stat
import subprocess

import parvane_session as ps

TITLE = "Parvane 10.0"
FILE_MENU = (20, 9)


def drive(session):
    home = session.home
    # The desktop's file manager, as the program asks it over the session bus, writes what it was asked to show.
    tools = os.path.join(home, "bin")
    os.makedirs(tools)
    revealed = os.path.join(home, "revealed.txt")
    with open(os.path.join(tools, "dbus-send"), "w") as file:
        file.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' % revealed)
    os.chmod(os.path.join(tools, "dbus-send"), stat.S_IRWXU)
    saved = os.path.join(home, "saved.png")
    project = os.path.join(home, "proj")
    program = session.launch([session.program], name="parvane", env={"PATH": tools + ":" + os.environ["PATH"]},
                             responses=["file " + saved, "file " + project, "file " + project + ".pvproj"])
    window = session.wait_window(TITLE, timeout=30)
    first_category = ps.open_first_category(session, program, window)
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    # Screenshots hold the frame: client points move by its border.
    bx, by = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    # No project is open: the library column is at the window's left, the documents right of it.
    column = ps.library_left(program)
    filter_list = ps.filter_list_at(program, window)
    docs = column + 373 + 9
    # The row over the preview: the three tools, Actual Pixels, Show Border and Show Original (client points).
    tools_row = (docs + 10, menu + 2 + 31 + 4, 80, 20)
    show_border = (docs + 197, menu + 2 + 31 + 8, 12, 12)
    show_original = (docs + 287, menu + 2 + 31 + 8, 12, 12)
    view = (docs + 4, menu + 2 + 31 + 39 + 4, client_width - docs - 18, client_height - menu - 2 - 31 - 39 - 70)

    def mark():
        return len(program.lines)

    def region(image, rect, step=2):
        x, y, width, height = rect
        return [image.pixel(bx + x + i, by + y + j) for j in range(0, height, step) for i in range(0, width, step)]

    def shot(name):
        return session.screenshot(name, window)

    def wait_change(name, rect, before, what):
        return session.wait_screenshot(name, lambda image: None if region(image, rect) != before
                                       else "%s did not change" % what, window)

    def picture_box(image):
        """Left, top, right and bottom of what the preview shows over its grey background."""
        x0, y0, width, height = view
        background = image.pixel(bx + x0, by + y0)
        columns = [x for x in range(x0, x0 + width, 2)
                   if any(image.pixel(bx + x, by + y) != background for y in range(y0, y0 + height, 8))]
        rows = [y for y in range(y0, y0 + height, 2)
                if any(image.pixel(bx + x, by + y) != background for x in range(x0, x0 + width, 8))]
        return (columns[0], rows[0], columns[-1], rows[-1]) if columns and rows else None

    def wait_box(name, check, what):
        def test(image):
            box = picture_box(image)
            return None if box is not None and check(box) else "%s (the picture lies at %s)" % (what, box)
        return picture_box(session.wait_screenshot(name, test, window))

    with session.step("choose a filter and wait for its preview", timeout=60):
        start = ps.row_choice_start(program, 0, mark())
        ps.choose_first_filter(session, program, window, filter_list, start=start)
        program.wait_output(r"^preview rendered: ", timeout=40, start=start)

    with session.step("Escape closes the notice over the preview", timeout=20):
        notice = (docs + 20, menu + 2 + 31 + 39 + 20, 400, 30)
        before = region(shot("01-notice"), notice)
        session.key("Escape")
        wait_change("02-notice-closed", notice, before, "the notice")

    with session.step("Z chooses the zoom tool, H the hand tool, while the preview has the keys", timeout=20):
        # A click with the hand tool gives the preview the keys and moves nothing; the tree and the list would
        # take a letter to jump to an entry of that initial.
        session.click(window, view[0] + view[2] // 2, view[1] + view[3] // 2)
        start = mark()
        hand = region(shot("03-hand-tool"), tools_row)
        session.key("z")
        zoom = region(wait_change("04-zoom-tool", tools_row, hand, "the tool row"), tools_row)
        session.key("h")
        session.wait_screenshot("05-hand-tool-again", lambda image: None if region(image, tools_row) == hand
                                else "the hand tool is not chosen again", window)
        if zoom == hand:
            raise ps.SessionError("Z chose no other tool")
        if any(line.startswith("filter selected: ") for line in program.lines[start:]):
            raise ps.SessionError("a letter chose a filter in the list")
        # The chosen filter's row takes the keys again (at another point than before: the pointer must move for
        # the click to be sent).
        session.click(window, filter_list[0] + 100, filter_list[1] + 30)

    with session.step("Ctrl+R flips Show Original; Ctrl+B leaves Show Border of a render that is not seamless",
                      timeout=40):
        # The first filter does not render seamlessly: Show Border is not offered. Ctrl+B goes first, so that
        # the screen that shows Ctrl+R's flip shows what Ctrl+B did too.
        before = shot("06-border-and-original-before")
        border, original = region(before, show_border), region(before, show_original)
        session.key("ctrl+b")
        session.key("ctrl+r")
        flipped = wait_change("07-original-flipped", show_original, original, "Show Original")
        if region(flipped, show_border) != border:
            raise ps.SessionError("Ctrl+B changed Show Border of a render that is not seamless")
        session.key("ctrl+r")
        session.wait_screenshot("08-original-back", lambda image: None if region(image, show_original) == original
                                else "Show Original is not back", window)

    with session.step("Ctrl+=, Ctrl+-, Ctrl+0 and Ctrl+Alt+0 zoom the preview", timeout=40):
        fit = picture_box(shot("09-fit"))
        if fit is None:
            raise ps.SessionError("no picture in the preview")
        width = fit[2] - fit[0]
        session.key("ctrl+equal")
        wait_box("10-zoomed-in", lambda box: box[2] - box[0] > width + 20, "Ctrl+= did not zoom in")
        session.key("ctrl+0")
        wait_box("11-fit", lambda box: box == fit, "Ctrl+0 did not fit the picture")
        session.key("ctrl+minus")
        wait_box("12-zoomed-out", lambda box: box[2] - box[0] < width - 20, "Ctrl+- did not zoom out")
        session.key("ctrl+alt+0")
        # The built-in picture fits the view at its actual size.
        wait_box("13-actual-pixels", lambda box: box == fit, "Ctrl+Alt+0 did not show the actual pixels")

    with session.step("Ctrl held over the preview zooms by a click, Space held pans by a drag", timeout=40):
        middle = (view[0] + (fit[0] + fit[2]) // 2 - view[0], (fit[1] + fit[3]) // 2)
        session.move(window, middle[0] + 5, middle[1] + 5)
        session.run(["xdotool", "keydown", "ctrl", "sleep", "0.3", "click", "1", "sleep", "0.2", "keyup", "ctrl"],
                    "Ctrl and a click")
        wait_box("14-ctrl-click", lambda box: box[2] - box[0] > width + 20, "the click did not zoom in")
        before = region(shot("15-zoomed"), view, 16)
        session.run(["xdotool", "keydown", "space", "sleep", "0.3"], "hold Space")
        try:
            session.drag(window, (middle[0], middle[1]), (middle[0] + 120, middle[1] + 60))
        finally:
            session.run(["xdotool", "keyup", "space"], "let Space go")
        session.wait_screenshot("16-panned", lambda image: None if region(image, view, 16) != before
                                else "the drag did not pan the picture", window)
        session.key("ctrl+0")
        wait_box("17-fit-again", lambda box: box == fit, "Ctrl+0 did not fit the picture again")

    with session.step("Ctrl+2 and Ctrl+1 choose the anti-aliasing: the preview renders again", timeout=90):
        # The end of the render strip's progress bar: full once the preview is rendered.
        bar_end = (docs + 299, client_height - 24, 2, 2)
        full = region(shot("18-rendered"), bar_end, 1)
        for key, name in (("ctrl+2", "19-five-samples"), ("ctrl+1", "20-no-anti-aliasing")):
            session.key(key)
            # The changed settings start the render anew; it ends full again.
            wait_change(name, bar_end, full, "the render's progress after %s" % key)
            session.wait_screenshot(name + "-rendered", lambda image: None if region(image, bar_end, 1) == full
                                    else "the render after %s did not end" % key, window, timeout=40)

    with session.step("Ctrl+C copies the picture, Ctrl+V pastes it back", timeout=40):
        start = mark()
        session.key("ctrl+c")
        program.wait_output(r"^image copied$", timeout=20, start=start)
        start = mark()
        session.key("ctrl+v")
        program.wait_output(r"^image loaded: ClipboardImage$", timeout=20, start=start)

    with session.step("Alt+S saves the picture", timeout=40):
        start = mark()
        session.key("alt+s")
        # The format's options come after the save panel; their default button saves.
        session.wait_window("PNG Options")
        session.key("Return")
        program.wait_output(r"^image saved: %s$" % re.escape(saved), timeout=30, start=start)
        if ps.read_png(saved)[:2] != (512, 512):
            raise ps.SessionError("the saved picture is not the image's size")
        window = session.wait_window(TITLE)

    with session.step("Ctrl+T opens a tab, Ctrl+D duplicates it, Ctrl+W closes both", timeout=40):
        start = mark()
        session.key("ctrl+t")
        opened = program.wait_output(r"^tab activated: (?!Image$)(.*)$", timeout=10, start=start).group(1)
        start = mark()
        session.key("ctrl+d")
        copy = program.wait_output(r"^tab activated: (?!%s$)(.*)$" % re.escape(opened), timeout=10, start=start)
        shot("21-three-tabs")
        start = mark()
        session.key("ctrl+w")
        program.wait_output(r"^tab activated: %s$" % re.escape(opened), timeout=10, start=start)
        start = mark()
        session.key("ctrl+w")
        program.wait_output(r"^tab activated: Image$", timeout=10, start=start)
        if copy.group(1) == "Image":
            raise ps.SessionError("the duplicate took the first tab's name")

    with session.step("Ctrl+F types into the search box; a result is chosen", timeout=40):
        start = mark()
        session.key("ctrl+f")
        session.type("voronoi")
        program.wait_output(r"^search results: voronoi: [1-9]", timeout=15, start=start)
        start = mark()
        ps.choose_first_filter(session, program, window, filter_list)
        shot("22-search")

    with session.step("Ctrl+L shows the chosen filter's file", timeout=20):
        session.key("ctrl+l")
        session.wait_until(lambda: os.path.exists(revealed), "the file manager to be asked")
        asked = open(revealed).read()
        if "org.freedesktop.FileManager1.ShowItems" not in asked or "Library" not in asked:
            raise ps.SessionError("the file manager was asked %r" % asked)

    with session.step("Ctrl+E edits the chosen filter, Ctrl+N starts a new one", timeout=90):
        for key in ("ctrl+e", "ctrl+n"):
            start = mark()
            session.key(key)
            opened = program.wait_output(r"^editor opened: (.*)$", timeout=20, start=start).group(1)
            editor = session.wait_window(opened, timeout=20)
            session.screenshot("26-editor-%s" % key[-1], editor)
            session.key("ctrl+w")
            program.wait_output(r"^editor closed: ", timeout=20, start=start)
            session.wait_window(window.title)

    with session.step("Ctrl+[ goes back a category, Ctrl+] forward again", timeout=20):
        # The search rebuilt the tree, which starts its history again: a category chosen in the tree is the one
        # to come back from. The list takes the keys again after the editor (the pointer moves: a click where it
        # is is not sent).
        start = mark()
        session.click(window, column + 9 + 80, menu + 2 + 39 + 3 * 20 + 10)
        other = program.wait_output(r"^category selected: (?!'voronoi'$)(.*)$", timeout=10, start=start).group(1)
        session.click(window, filter_list[0] + 90, filter_list[1] + 30)
        start = mark()
        session.key("ctrl+bracketleft")
        back = program.wait_output(r"^category selected: (?!%s$)(.*)$" % re.escape(other), timeout=10,
                                   start=start).group(1)
        start = mark()
        session.key("ctrl+bracketright")
        program.wait_output(r"^category selected: (?!%s$)" % re.escape(back), timeout=10, start=start)

    with session.step("Ctrl+Up goes to the parent category, Ctrl+Down into the current item", timeout=20):
        # A library category of the tree, which the search has scrolled to its lower part.
        start = mark()
        session.click(window, column + 9 + 80, menu + 2 + 39 + 2 * 20 + 10)
        child = program.wait_output(r"^category selected: (.*)$", timeout=10, start=start).group(1)
        start = mark()
        session.key("ctrl+Up")
        parent = program.wait_output(r"^category selected: (?!%s$)(.*)$" % re.escape(child), timeout=10,
                                     start=start).group(1)
        shot("23-parent-category")
        # The parent lists its categories; the first becomes the current item.
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        start = mark()
        session.key("ctrl+Down")
        program.wait_output(r"^category selected: (?!%s$)" % re.escape(parent), timeout=10, start=start)
        shot("24-into-current-item")

    def file_menu(shift):
        # The pointer moves first (a click where it is is not sent); the keys wait for the open menu.
        session.move(window, FILE_MENU[0] + 10 + shift, FILE_MENU[1] + 300)
        session.click(window, FILE_MENU[0] + shift, FILE_MENU[1])
        session.wait_until(lambda: session._popups(), "the File menu to open")

    with session.step("Ctrl+S saves a new project, Ctrl+O opens it again", timeout=60):
        file_menu(0)
        session.key("Down", "Return")
        session.wait_window("* Untitled Project - " + TITLE)
        session.key("ctrl+s")
        session.wait_window("proj.pvproj - " + TITLE)
        # File > Close Project, the sixth item (the keys would skip the items disabled while the preview renders).
        file_menu(2)
        session.click(window, FILE_MENU[0] + 55, FILE_MENU[1] + 140)
        session.wait_window(TITLE)
        session.key("ctrl+o")
        window = session.wait_window("proj.pvproj - " + TITLE)
        shot("25-project-opened")

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


ps.run_session(drive)
