"""The file dialogs as a person meets them in the main window, shown for real: Open Project is titled with its
command, the others with the product's name; each lists the types of its files with "All Files" last and starts
in the folder where the last panel was. Then the keyboard: the PNG Options dialog that follows the save, Options, Export and a new
project's New Artboard are walked with Tab, and every stop shows where the focus is (the dialog's picture changes
at every Tab); the quit leaves the new project unsaved."""

import os
import re

import parvane_session as ps

# The menu bar's titles (the fonts are pinned, so each has its place).
FILE_MENU = (20, 9)
IMAGE_MENU = (105, 9)
TOOLS_MENU = (250, 10)
# The title of a panel whose dialog has none of its own: the product's name.
PANEL = "Parvane"
SHOWN = r"panel '%s' shown in '([^']*)': types((?: \[[^\]]*\])*); chosen \[([^\]]*)\]"


def read_log(session):
    with open(os.path.join(session.output, "parvane.log"), encoding="utf-8", errors="replace") as log:
        return log.read()


def wait_panel(session, title, start):
    """The panel's own report once it is on screen: its folder, its type list and the chosen type."""
    found = []

    def reported():
        text = read_log(session)[start:]
        match = re.search(SHOWN % re.escape(title), text)
        if match:
            found.append(match)
        return bool(match)

    session.wait_until(reported, "the panel '%s' on screen" % title, timeout=10)
    match = found[-1]
    types = re.findall(r"\[([^\]]*)\]", match.group(2))
    return match.group(1), types, match.group(3)


def drive(session):
    pictures = os.path.join(session.home, "Pictures")
    os.makedirs(pictures)
    program, window, filter_list = ps.open_main_window(
        session, responses=["show", "show", "show", "show", "button Don't Save"])
    ps.choose_first_filter(session, program, window, filter_list)
    program.wait_output(r"^preview rendered: ", timeout=30)

    with session.step("Open Project is titled by its command and lists project files, then all files"):
        mark = len(read_log(session))
        session.key("ctrl+o")
        panel = session.wait_window("Open Project")
        folder, types, chosen = wait_panel(session, "Open Project", mark)
        if types != ["Parvane Project (*.pvproj)", "All Files (*)"] or chosen != types[0]:
            raise ps.SessionError("the project panel lists %s, chosen %r" % (types, chosen))
        session.screenshot("open-project", panel)
        session.key("Escape")
        session.wait_until(lambda: not session.has_window("Open Project"), "the panel closes")

    with session.step("Save Image As lists every image type; the name typed there is saved"):
        mark = len(read_log(session))
        session.key("alt+s")
        panel = session.wait_window(PANEL)
        folder, types, chosen = wait_panel(session, PANEL, mark)
        expected = ["PNG", "JPEG", "OpenEXR", "PFM", "BMP", "TIFF", "TGA"]
        if sorted(types) != sorted(expected) or chosen != "PNG":
            raise ps.SessionError("the save panel lists %s, chosen %r" % (types, chosen))
        session.screenshot("save-image-as", panel)
        session.key("ctrl+a")
        session.type(os.path.join(pictures, "first.png"))
        session.key("Return")

    options = session.wait_window("PNG Options")
    with session.step("Tab walks PNG Options and the focus is seen at every stop"):
        ps.tab_walk(session, "png-options", options, 16)
        session.key("Return")
        program.wait_output(r"^image saved: ", timeout=60)

    def menu(place, *keys):
        # The pointer first leaves the menu's title: a click needs a move.
        session.move(window, place[0] + 10, place[1] + 300)
        session.click(window, *place)
        session.key(*keys)

    with session.step("Tab walks Options and the focus is seen at every stop"):
        # Options is the Tools menu's last item.
        menu(TOOLS_MENU, "Up", "Return")
        ps.tab_walk(session, "options", session.wait_window("Options"), 10)
        session.key("Escape")
        session.wait_until(lambda: not session.has_window("Options"), "Options closes")

    with session.step("Tab walks Export and the focus is seen at every stop"):
        # Up from the opened File menu: Quit, Save Image As..., Export...
        menu(FILE_MENU, "Up", "Up", "Up", "Return")
        ps.tab_walk(session, "export", session.wait_window("Export"), 10)
        session.key("Escape")
        session.wait_until(lambda: not session.has_window("Export"), "Export closes")

    with session.step("Image > Open... is titled with the product's name and lists image files, then all files"):
        mark = len(read_log(session))
        # Open... is the Image menu's second item.
        menu(IMAGE_MENU, "Down", "Down", "Return")
        panel = session.wait_window(PANEL)
        folder, types, chosen = wait_panel(session, PANEL, mark)
        if "PNG (*.png)" not in types or types[-1] != "All Files (*)" or chosen != types[0]:
            raise ps.SessionError("the image panel lists %s, chosen %r" % (types, chosen))
        session.screenshot("open-image", panel)
        session.key("Escape")
        session.wait_until(lambda: not session.has_window(PANEL), "the panel closes")

    with session.step("the next image panel starts in the folder of the last image saved"):
        mark = len(read_log(session))
        session.key("alt+s")
        session.wait_window(PANEL)
        folder, _, _ = wait_panel(session, PANEL, mark)
        if os.path.realpath(folder) != os.path.realpath(pictures):
            raise ps.SessionError("the panel starts in %r, not in %r" % (folder, pictures))
        session.key("Escape")
        session.wait_until(lambda: not session.has_window(PANEL), "the panel closes")

    with session.step("Tab walks New Artboard of a new project and the focus is seen at every stop"):
        start = len(program.lines)
        # New Project... is the File menu's first item.
        menu(FILE_MENU, "Down", "Return")
        session.wait_window("* Untitled Project - Parvane 10.0")
        column = ps.library_left(program, start)
        # The artboards menu button, 26 points left of the artboards column's right edge, in its title row.
        menu((column - 9 - 26, 41), "Down", "Return")
        ps.tab_walk(session, "new-artboard", session.wait_window("New Artboard"), 10)
        session.key("Escape")
        session.wait_until(lambda: not session.has_window("New Artboard"), "New Artboard closes")

    session.key("ctrl+q")
    program.wait_exit(timeout=20)


ps.run_session(drive)
