"""Projects and export in the main window as a user works with them: a new project closes the image tab and gets two
artboards; the first opens its filter box, takes a library filter from the tree and imports it with Filter > Import
into Project..., the second takes the project's copy from its filter box; File > Export... writes the two artboard
tabs into a folder, each a picture of the tab's size; the project is saved with Ctrl+S, closed from the File menu
(which leaves a fresh image tab) and opened again with Ctrl+O, which closes that tab and brings back both artboards
and their tabs; with the second artboard's tab closed, a click on its row shows it in the first one's tab."""

import os
import re
import shutil

import parvane_session as ps

PROJECT_TITLE = "* Untitled Project - Parvane 10.0"
FILE_MENU = (20, 9)
FILTER_MENU = (202, 9)
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters", "engine",
                       "classes", "SliderControl.pvxml")
# The artboards menu button, 26 points left of the artboards column's right edge, in the column's title row.
ARTBOARDS_MENU = (-9 - 26, 41)
# While an artboard chooses its filter the tree starts with the project (its title and its folder), then the
# library's title, its first folder and that folder's first sub-folder, the one an image tab starts with: the
# fifth row, from the library column's left and the filter list's top.
LIBRARY_FIRST_FOLDER = (112, 96)


def drive(session):
    project = os.path.join(session.home, "proj")
    folder = os.path.join(session.home, "exported")
    os.makedirs(folder)
    program, window, _ = ps.open_main_window(
        session, responses=["file " + folder, "file " + project, "file " + project + ".pvproj", "button Don't Save"])

    def file_menu(*keys):
        # The pointer first leaves the menu's title: a click needs a move.
        session.move(window, FILE_MENU[0] + 10, FILE_MENU[1] + 300)
        session.click(window, *FILE_MENU)
        session.key(*keys)

    def choose_row(index, start):
        # The library column moves right when the project's artboards column comes.
        start = ps.row_choice_start(program, index, start)
        filter_list = ps.filter_list_at(program, window)
        session.click(window, filter_list[0] + 80, filter_list[1] + 26 + 52 * index)
        program.wait_output(r"^filter selected: ", timeout=10, start=start)
        program.wait_output(r"^preview rendered: ", timeout=60, start=start)

    with session.step("choose a filter for the image tab", timeout=60):
        choose_row(0, len(program.lines))

    with session.step("File > New Project closes the image tab and unfolds the artboards column", timeout=60):
        start = len(program.lines)
        file_menu("Down", "Return")
        session.wait_window(PROJECT_TITLE)
        session.wait_until(lambda: "tab closed" in program.lines[start:], "the image tab to close")
        # The artboards column unfolds beside the library column.
        column = ps.library_left(program, start)
        if column == 0:
            raise ps.SessionError("the artboards column did not unfold for the project")
        filter_list = ps.filter_list_at(program, window)
        library_folder = re.match(r"^category selected: (.*)$",
                                  [line for line in program.lines if line.startswith("category selected: ")
                                   and line != "category selected: " + ps.LIBRARY_ROOT][0]).group(1)

    def new_artboard(index, start):
        session.move(window, column + ARTBOARDS_MENU[0], ARTBOARDS_MENU[1] + 200 + index)
        session.click(window, column + ARTBOARDS_MENU[0], ARTBOARDS_MENU[1])
        session.key("Down", "Return")
        session.wait_window("New Artboard")
        # Create is the dialog's default button; the name and size are the dialog's own.
        session.key("Return")
        program.wait_output(r"^tab activated: Artboard 0%d$" % index, timeout=10, start=start)
        session.wait_window(PROJECT_TITLE)
        # The artboard's filter box stands where the library was; a click opens the library to choose from.
        session.click(window, filter_list[0] - 9 - 150 - 9 + 100, filter_list[1] - 39 + 30)
        program.wait_output(r"^choosing a filter for Artboard 0%d$" % index, timeout=10, start=start)

    with session.step("the first artboard takes a library filter with Filter > Import into Project...", timeout=90):
        start = len(program.lines)
        new_artboard(1, start)
        # The choice starts on the project's empty folder; the user goes to the library's folder in the tree.
        session.click(window, column + LIBRARY_FIRST_FOLDER[0], filter_list[1] + LIBRARY_FIRST_FOLDER[1])
        program.wait_output(r"^category selected: %s$" % re.escape(library_folder), timeout=10, start=start)
        choose_row(0, start)
        session.screenshot("1-choosing", window)
        start = len(program.lines)
        session.move(window, FILTER_MENU[0] + 10, FILTER_MENU[1] + 300)
        session.click(window, *FILTER_MENU)
        # Up from the opened menu starts at its last item: Render Channels, Anti-Aliasing, Import into Project...
        session.key("Up", "Up", "Up", "Return")
        imported = program.wait_output(r"^imported into the project: (.*)$", timeout=30, start=start).group(1)

    with session.step("the second artboard takes the project's copy from its filter box", timeout=90):
        start = len(program.lines)
        new_artboard(2, start)
        # The choice opens on the project's folder, which lists the copy.
        choose_row(0, start)
        # "Select this Filter" is the bottom row under the list.
        session.click(window, filter_list[0] + 90, filter_list[1] + 224)
        program.wait_output(r"^artboard filter: %s$" % re.escape(imported), timeout=10, start=start)
        session.screenshot("1-two-artboards", window)

    with session.step("File > Export... writes the two artboard tabs into a folder", timeout=90):
        start = len(program.lines)
        file_menu("Up", "Up", "Up", "Return")
        dialog = session.wait_window("Export")
        # "All tabs" is the tab list's first entry.
        session.click(dialog, 110, 20)
        session.key("Home", "Return")
        session.wait_screenshot("4-export", lambda image: None if image.dark_pixels(20, 60, 400, 150) > 200
                                else "no rows in the export list", dialog)
        # Export... is the default button; the folder comes from the save panel.
        session.key("Return")
        program.wait_output(r"^exported 2 files$", timeout=60, start=start)
        written = sorted(os.listdir(folder))
        if len(written) != 2:
            raise ps.SessionError("the folder holds %s" % written)
        sizes = sorted(ps.read_png(os.path.join(folder, name))[:2] for name in written if name.endswith(".png"))
        if sizes != [(600, 600), (600, 600)]:
            raise ps.SessionError("the exported pictures are %s (%s)" % (sizes, written))

    with session.step("Ctrl+S saves the project, Close Project closes its tabs and opens an image tab", timeout=60):
        session.key("ctrl+s")
        session.wait_window("proj.pvproj - Parvane 10.0")
        if not os.path.isfile(project + ".pvproj"):
            raise ps.SessionError("no project file: %s" % os.listdir(session.home))
        start = len(program.lines)
        # Up from the opened menu starts at its last item: Quit, Save Image As..., Export..., Close Project.
        file_menu("Up", "Up", "Up", "Up", "Return")
        session.wait_window("Parvane 10.0")
        session.wait_until(lambda: program.lines[start:].count("tab closed") == 2, "both artboard tabs to close")
        program.wait_output(r"^tab activated: Image\d*$", timeout=10, start=start)
        # The artboards column folds away with the project.
        if ps.library_left(program, start) != 0:
            raise ps.SessionError("the artboards column stayed after Close Project")
        session.screenshot("2-closed", window)

    with session.step("Ctrl+O opens the project again with both artboards", timeout=90):
        start = len(program.lines)
        session.key("ctrl+o")
        session.wait_window("proj.pvproj - Parvane 10.0")
        # Opening unpacks the project and renders both artboards: slow on a machine busy with other tests.
        program.wait_output(r"^tab activated: Artboard 01$", timeout=30, start=start)
        program.wait_output(r"^tab activated: Artboard 02$", timeout=30, start=start)
        client_x, client_y, _, client_height = window.client_area()
        frame_x, frame_y, _, _ = window.frame_area()
        border_x, border_y = client_x - frame_x, client_y - frame_y
        menu = client_height - 734

        def two_rows(image):
            # The artboards list under the column's title: rows of 68 points, each with the artboard's name right
            # of its 64-point thumbnail.
            for row in range(2):
                if image.dark_pixels(border_x + 10 + 76, border_y + menu + 2 + 39 + 68 * row + 8, 100, 20) < 20:
                    return "artboard row %d shows no name" % row
            # The second artboard's canvas, with its filter, fills the middle of the view over its grey.
            if image.pixel(border_x + 914, border_y + menu + 2 + 377) == image.pixel(border_x + 650, border_y + menu + 2 + 377):
                return "the artboard's canvas is not shown yet"
            return None
        session.wait_screenshot("3-reopened", two_rows, window, timeout=10)

    with session.step("Ctrl+W closes Artboard 02's tab; a click on its row shows it in the tab that is left",
                      timeout=90):
        start = len(program.lines)
        session.key("ctrl+w")
        program.wait_output(r"^tab activated: Artboard 01$", timeout=10, start=start)
        start = len(program.lines)
        # The second row, right of its thumbnail.
        session.click(window, 10 + 76 + 20, menu + 2 + 39 + 68 + 20)
        program.wait_output(r"^tab activated: Artboard 02$", timeout=10, start=start)
        program.wait_output(r"^preview rendered: ", timeout=60, start=start)
        if "tab closed" in program.lines[start:]:
            raise ps.SessionError("a tab closed when the artboard was shown in the active one")

        def one_tab(image):
            # Where a second tab would stand the strip keeps its dark ground: no tab's light face.
            x, y = border_x + 830, border_y + menu + 2 + 8
            light = sum(1 for i in range(0, 60, 3) for j in range(0, 12, 3) if sum(image.pixel(x + i, y + j)) > 3 * 170)
            if light > 10:
                return "a second tab stands beside the first"
            if image.pixel(border_x + 914, border_y + menu + 2 + 377) == image.pixel(border_x + 650, border_y + menu + 2 + 377):
                return "the artboard's canvas is not shown yet"
            return None
        session.wait_screenshot("3-shown-in-the-tab", one_tab, window, timeout=10)

    # The tabs changed since the opening: the question's Don't Save ends the program.
    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")

    # A filter of the user's own: added to Favorites, renamed in the list and deleted.
    data = os.path.join(session.home, "data", "Parvane 10")
    shutil.copy(EXAMPLE, os.path.join(data, "My Filters", "Slider.pvxml"))
    program, window, filter_list = ps.open_main_window(session, responses=["button Ok"])
    client_height = window.client_area()[3]
    menu = client_height - 734
    column = ps.library_left(program)

    with session.step("find the filter in My Filters and add it to Favorites", timeout=60):
        # A search shows the tree's lower part, where My Filters is.
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.type("SliderControl")
        program.wait_output(r"^search results: SliderControl: 1$", timeout=15)
        start = len(program.lines)
        session.click(window, column + 92, menu + 2 + 39 + 5 * 20 + 14 + 10)
        program.wait_output(r"^category selected: My Filters$", timeout=10, start=start)
        name, path = ps.choose_first_filter(session, program, window, filter_list, start=start)
        if name != "SliderControl":
            raise ps.SessionError("My Filters shows %s first" % name)
        favorites = os.path.join(data, "Favorites.xml")
        before = open(favorites, encoding="utf-8").read() if os.path.exists(favorites) else ""
        session.move(window, FILTER_MENU[0] + 10, FILTER_MENU[1] + 300)
        session.click(window, *FILTER_MENU)
        session.key("Down", "Return")
        session.wait_until(lambda: os.path.exists(favorites) and open(favorites, encoding="utf-8").read() != before,
                           "Favorites.xml to change")
        session.screenshot("5-favorite-added", window)

    with session.step("the list menu's Rename... renames the filter in the list", timeout=30):
        start = len(program.lines)
        # One filter of My Filters: "Add to Favorites", "Locate File", "Rename...", "Delete...", then the rest.
        # Away from where the next step clicks the row: a pointer already there does not move for that click.
        session.click(window, filter_list[0] + 60, filter_list[1] + 26, button=3)
        session.wait_until(lambda: session._popups(), "the list menu to open")
        session.key("Down", "Down", "Down", "Return")
        session.key("ctrl+a")
        session.type("Bright Slider")
        session.key("Return")
        # The file takes the new name too.
        path = program.wait_output(r"^filter renamed: Bright Slider in (.*)$", timeout=10, start=start).group(1)
        if os.path.basename(path) != "Bright Slider.pvxml" or not os.path.isfile(path):
            raise ps.SessionError("the renamed filter is at %s" % path)
        session.screenshot("6-renamed", window)

    with session.step("Delete removes the filter's file after the question", timeout=30):
        # Delete is the list's key: the list takes the keys again with a click on the renamed row.
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        session.key("Delete")
        session.wait_until(lambda: not os.path.exists(path), "the filter's file to go")
        left = [name for name in os.listdir(os.path.join(data, "My Filters")) if name.endswith(".pvxml")]
        if left:
            raise ps.SessionError("My Filters still holds %s" % left)
        client_x, client_y, _, _ = window.client_area()
        frame_x, frame_y, _, _ = window.frame_area()
        x, y = client_x - frame_x + filter_list[0] + 4, client_y - frame_y + filter_list[1] + 4

        def no_thumbnail(image):
            # The first row's thumbnail square is gone: the list's plain background (and its empty-folder text
            # further right) is left.
            colours = {image.pixel(x + i, y + j) for i in range(4, 44, 4) for j in range(4, 44, 4)}
            return None if len(colours) <= 2 else "the deleted filter is still listed"
        session.wait_screenshot("7-deleted", no_thumbnail, window, timeout=10)

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


if __name__ == "__main__":
    ps.run_session(drive)
