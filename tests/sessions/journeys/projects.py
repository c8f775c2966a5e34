"""Journey: projects. File > New Project closes the picture's tab and gets two artboards of 1200 x 800 (larger than the reduced preview) and
900 x 640, sizes typed into the New Artboard window; each opens its filter box, takes a library filter (the first
from the tree, the second, which works on its picture, found by a search) and imports it with Filter > Import into
Project..., View > Rename Tabs... names both artboards, the Imported Images window imports two pictures of 1200 x 800, and
the second artboard's Artboard Properties... put the first picture on it. Ctrl+S saves the project where the user
chose, Close Project closes it, the program ends and starts again, and Ctrl+O opens the project: both artboards come
back under their new names with their filters, and the Imported Images window lists both pictures. The project file
on disk holds the same, each picture at its size with its pixels; File > Export... of the reopened project writes
each artboard at its size with the command-line renderer's pixels of its filter over its picture (the blank canvas,
or the imported picture), within one level."""

import os
import re
import zipfile
import xml.etree.ElementTree as ElementTree

import journey
import pictures

ps = journey.ps

PROJECT_TITLE = "* Untitled Project - Parvane 10.0"
FILE_MENU = (20, 9)
VIEW_MENU = (156, 9)
FILTER_MENU = (202, 9)
# The artboards menu button, 26 points left of the artboards column's right edge, in the column's title row.
ARTBOARDS_MENU = (-9 - 26, 41)
# While an artboard chooses its filter the tree starts with the project (its title and its folder), then the
# library's title, its first folder and that folder's first sub-folder, the one an image tab starts with: the
# fifth row, from the library column's left and the filter list's top.
LIBRARY_FIRST_FOLDER = (112, 96)
NAMES = ("Sunset", "Night Sky")
# The artboards' sizes, typed into the New Artboard window (which offers the last size it made).
ARTBOARD_SIZES = ((1200, 800), (900, 640))
# Where the Artboard Properties window's "Imported Image:" choice is: under "Blank Image:" on the Background Source
# page, which starts 66 points down the window.
IMPORTED_IMAGE = (16 + 30, 66 + 56 + 10)
PICTURES = ("Brick.png", "Grass.png")
WIDTH, HEIGHT = 1200, 800
# The tour's pictures wait for finished renders; the journey's checks do not all need them.
TOUR = bool(os.environ.get("PARVANE_TOUR_DIR"))


def drive(trip):
    session = trip.session
    folder = os.path.join(session.home, "projects")
    pictures_folder = os.path.join(session.home, "pictures")
    os.makedirs(folder)
    os.makedirs(pictures_folder)
    trip.allow(folder)
    # The journey's own pictures, which the program only reads: checked unchanged at the end.
    trip.allow(pictures_folder)
    project_file = os.path.join(folder, "trip.pvproj")
    chosen = []
    for index, name in enumerate(PICTURES):
        chosen.append(os.path.join(pictures_folder, name))
        pictures.photo(chosen[-1], WIDTH, HEIGHT, variant=index)
    originals = [open(path, "rb").read() for path in chosen]
    exported = os.path.join(session.home, "exported")
    os.makedirs(exported)
    trip.allow(exported)
    # The import panel and its note of what was imported, and the save panel of the first Ctrl+S, in turn.
    program, window, _ = ps.open_main_window(
        session, responses=["files " + " ".join(chosen), "button Ok", "file " + project_file])
    # The clicks below count from the window's bottom: it has its whole height first.
    session.wait_until(lambda: window.client_area()[3] >= 734, "the main window's full height")

    def menu(place, *keys):
        # The pointer first leaves the menu's title: a click needs a move.
        session.move(window, place[0] + 10, place[1] + 300)
        session.click(window, *place)
        session.key(*keys)

    def choose_row(index, start):
        """Clicks a row of the filter list (the library column moves with the artboards column); the filter's name
        and file. Neither the import nor the artboard's choice waits for the render."""
        start = ps.row_choice_start(program, index, start)
        filter_list = ps.filter_list_at(program, window)
        session.click(window, filter_list[0] + 80, filter_list[1] + 26 + 52 * index)
        return program.wait_output(r"^filter selected: (.*) from (.*)$", timeout=10, start=start).groups()

    def imported_rows(count, shot):
        """Opens the Imported Images window, optionally imports, waits for count rows of names and closes it."""
        # Imported Images... at the artboards column's lower right, 9 points in from its edge (the column ends a
        # splitter of 9 left of the library column).
        session.click(window, ps.library_left(program) - 9 - 9 - 61, window.client_area()[3] - 27)
        images = session.wait_window("Imported Images")
        if shot == "imported":
            # Import... at the window's top right; the panel's answer is the two pictures.
            session.click(images, 398, 20)
        frame_x, frame_y, _, _ = images.frame_area()
        client_x, client_y, _, _ = images.client_area()
        dx, dy = client_x - frame_x, client_y - frame_y

        def rows(image):
            # Rows of 68 points in the list under the buttons, each with the picture's name right of its thumbnail.
            for row in range(count):
                if image.dark_pixels(dx + 10 + 90, dy + 34 + row * 68 + 8, 200, 68 - 16) < 20:
                    return "row %d shows no name" % row
            if image.dark_pixels(dx + 10 + 90, dy + 34 + count * 68 + 8, 200, 68 - 16) >= 20:
                return "more than %d rows" % count
            return None
        session.wait_screenshot(shot, rows, images, timeout=15)
        session.click(images, 551, 327)
        session.wait_until(lambda: not session.has_window("Imported Images"), "the Imported Images window to close")

    with session.step("File > New Project unfolds the artboards column", timeout=60):
        start = len(program.lines)
        # The library's files of the imported filters, by name, for the renderer.
        library = dict([choose_row(0, start)])
        library_folder = re.match(r"^category selected: (.*)$",
                                  [line for line in program.lines if line.startswith("category selected: ")
                                   and line != "category selected: " + ps.LIBRARY_ROOT][0]).group(1)
        start = len(program.lines)
        menu(FILE_MENU, "Down", "Return")
        session.wait_window(PROJECT_TITLE)
        session.wait_until(lambda: "tab closed" in program.lines[start:], "the picture's tab to close")
        column = ps.library_left(program, start)
        if column == 0:
            raise ps.SessionError("the artboards column did not unfold for the project")

    filters = {}
    with session.step("two artboards, each importing a library filter from its filter box", timeout=90):
        imported = []
        for index in (1, 2):
            start = len(program.lines)
            session.move(window, column + ARTBOARDS_MENU[0], ARTBOARDS_MENU[1] + 200 + index)
            session.click(window, column + ARTBOARDS_MENU[0], ARTBOARDS_MENU[1])
            session.key("Down", "Return")
            session.wait_window("New Artboard")
            # From the name field, past the Blank Image choice, to the width and the height fields.
            session.key("Tab", "Tab", "ctrl+a")
            session.type(str(ARTBOARD_SIZES[index - 1][0]))
            session.key("Tab", "ctrl+a")
            session.type(str(ARTBOARD_SIZES[index - 1][1]))
            # Create is the dialog's default button; the name is the dialog's own.
            session.key("Return")
            program.wait_output(r"^tab activated: Artboard 0%d$" % index, timeout=10, start=start)
            session.wait_window(PROJECT_TITLE)
            # The artboard's filter box stands where the library was; a click opens the library to choose from,
            # on the project's folder.
            filter_list = ps.filter_list_at(program, window)
            session.click(window, filter_list[0] - 9 - 150 - 9 + 100, filter_list[1] - 39 + 30)
            program.wait_output(r"^choosing a filter for Artboard 0%d$" % index, timeout=10, start=start)
            if index == 1:
                # The first artboard takes the first filter of the library's folder the picture's tab showed.
                session.click(window, column + LIBRARY_FIRST_FOLDER[0], filter_list[1] + LIBRARY_FIRST_FOLDER[1])
                program.wait_output(r"^category selected: %s$" % re.escape(library_folder), timeout=10, start=start)
            else:
                # The second a filter that works on the picture it is given, found by a search.
                session.click(window, column + 68 + 100, window.client_area()[3] - 734 + 2 + 9 + 10)
                session.type("punch")
                program.wait_output(r"^search results: punch: [1-9]", timeout=15, start=start)
            name, path = choose_row(0, start)
            library[name] = path
            start = len(program.lines)
            # Up from the opened menu starts at its last item: Render Channels, Anti-Aliasing, Import into Project...
            menu(FILTER_MENU, "Up", "Up", "Up", "Return")
            imported.append(program.wait_output(r"^imported into the project: (.*)$", timeout=30,
                                                start=start).group(1))
            if imported[-1] != name:
                raise ps.SessionError("Artboard 0%d chose %s and imported %s" % (index, name, imported[-1]))
            # The import then selects the project's copy, a moment after it tells of the import: the next
            # artboard's choice counts only the lines after that.
            program.wait_output(r"^filter selected: %s from " % re.escape(name), timeout=10, start=start)
            filters["Artboard 0%d" % index] = name
        if imported[0] == imported[1]:
            raise ps.SessionError("both imports took %s" % imported[0])
        if TOUR:
            # The tour's picture shows the second artboard rendered.
            program.wait_output(r"^preview rendered: %s$" % re.escape(name), timeout=60, start=start)
        session.screenshot("1-two-artboards", window)
        trip.tour("project-two-artboards", "A project holds artboards side by side, each with its own filter: "
                  "the list on the left switches between them.", window)

    with session.step("View > Rename Tabs... names both artboards", timeout=30):
        # New Tab, Rename Tabs... (Duplicate Tab between them is off on an artboard's tab, and the keys pass it by)
        menu(VIEW_MENU, "Down", "Down", "Return")
        dialog = session.wait_window("Rename Tabs")
        # One field per tab in tab order (New Project closed the picture's tab), 25 points apart inside the framed
        # list.
        for row, name in ((0, NAMES[0]), (1, NAMES[1])):
            session.click(dialog, 77, 27 + 25 * row)
            session.key("ctrl+a")
            session.type(name)
        session.screenshot("2-rename-tabs", dialog)
        session.key("Return")
        session.wait_until(lambda: not session.has_window("Rename Tabs"), "the Rename Tabs window to close")
        filters = {NAMES[0]: filters["Artboard 01"], NAMES[1]: filters["Artboard 02"]}

    with session.step("the Imported Images window imports two pictures into the project", timeout=40):
        imported_rows(2, "imported")

    with session.step("Properties... puts the first imported picture on the second artboard", timeout=40):
        start = len(program.lines)
        session.move(window, column + ARTBOARDS_MENU[0], ARTBOARDS_MENU[1] + 203)
        session.click(window, column + ARTBOARDS_MENU[0], ARTBOARDS_MENU[1])
        # Up from the opened menu starts at its last item, Properties... for the one selected artboard.
        session.key("Up", "Return")
        dialog = session.wait_window("Artboard Properties")
        session.click(dialog, *IMPORTED_IMAGE)
        session.screenshot("4-imported-image", dialog)
        # Its list offers the first imported picture; Ok is the default button.
        session.key("Return")
        session.wait_until(lambda: not session.has_window("Artboard Properties"), "the window to close")
        program.wait_output(r"^image loaded: ", timeout=30, start=start)
    # What each artboard shows: its blank canvas of the size typed, or its picture at the picture's size.
    canvases = {NAMES[0]: (None, ARTBOARD_SIZES[0]), NAMES[1]: (chosen[0], (WIDTH, HEIGHT))}

    with session.step("Ctrl+S saves the project where the user chose", timeout=30):
        session.key("ctrl+s")
        session.wait_window("trip.pvproj - Parvane 10.0")
        with zipfile.ZipFile(project_file) as archive:
            description = ElementTree.fromstring(archive.read("project.xml"))
            entries = archive.namelist()
        stored, sizes = {}, {}
        for artboard in description.iter("Artboard"):
            name = artboard.find("Name").get("value")
            stored[name] = artboard.find("FilterID").get("value")
            source = artboard.find("Source")
            sizes[name] = (int(source.find("Width").get("value")), int(source.find("Height").get("value")))
        if sorted(stored) != sorted(NAMES) or any(not value for value in stored.values()) or \
                len(set(stored.values())) != 2:
            raise ps.SessionError("the project file holds the artboards %s" % stored)
        if sizes != {name: size for name, (_, size) in canvases.items()}:
            raise ps.SessionError("the project file's artboards are of %s" % sizes)
        images = [image.find("DisplayName").get("value") for image in description.iter("Image")]
        if sorted(images) != list(PICTURES):
            raise ps.SessionError("the project file holds the images %s" % images)
        stored_images = [entry for entry in entries if entry.startswith("Images/")]
        if len(stored_images) != 2:
            raise ps.SessionError("the project file's entries are %s" % entries)
        # Each picture is kept whole: at its size, with its pixels.
        unpacked = os.path.join(trip.temporary, "unpacked")
        with zipfile.ZipFile(project_file) as archive:
            kept = [archive.extract(entry, unpacked) for entry in stored_images]
        for original in chosen:
            matched = []
            for path in kept:
                try:
                    pictures.expect_file(path, "png", (WIDTH, HEIGHT))
                    pictures.compare(path, original, "--max", "0")
                    matched.append(path)
                except ps.SessionError:
                    continue
            if len(matched) != 1:
                raise ps.SessionError("the project file holds %s of %s" % (matched or "no copy", original))
        leftover = sorted(set(os.listdir(folder)) - {"trip.pvproj"})
        if leftover:
            raise ps.SessionError("the save left %s beside the project" % leftover)

    with session.step("Close Project closes both artboards", timeout=30):
        start = len(program.lines)
        # Up from the opened menu starts at its last item: Quit, Save Image As..., Export..., Close Project.
        menu(FILE_MENU, "Up", "Up", "Up", "Up", "Return")
        session.wait_window("Parvane 10.0")
        session.wait_until(lambda: program.lines[start:].count("tab closed") == 2, "both artboard tabs to close")
        if ps.library_left(program, start) != 0:
            raise ps.SessionError("the artboards column stayed after Close Project")

    with session.step("Ctrl+Q ends the program, which starts again; a plain second start is refused", timeout=60):
        trip.quit(program, window)
        # The open panel of Ctrl+O and the export's folder panel, in turn.
        program, window, _ = ps.open_main_window(session, responses=["file " + project_file, "file " + exported])
        session.wait_until(lambda: window.client_area()[3] >= 734, "the main window's full height")
        trip.second_start()

    with session.step("Ctrl+O opens the project again with its artboards, names and filters", timeout=90):
        start = len(program.lines)
        session.key("ctrl+o")
        session.wait_window("trip.pvproj - Parvane 10.0", timeout=60)
        # Each artboard's tab, once activated, shows its filter (loaded as its preview is refreshed).
        for name in NAMES:
            program.wait_output(r"^tab activated: %s$" % re.escape(name), timeout=60, start=start)
        program.wait_output(r"^filter selected: (.*) from ", timeout=60,
                            start=max(index for index, line in enumerate(program.lines)
                                      if line == "tab activated: %s" % NAMES[-1]))
        shown, tab = {}, None
        for line in program.lines[start:]:
            found = re.match(r"^tab activated: (.*)$", line)
            if found:
                tab = found.group(1) if found.group(1) in NAMES else None
                if tab is not None:
                    shown.setdefault(tab, None)
            found = re.match(r"^filter selected: (.*) from ", line)
            if found and tab is not None and shown[tab] is None:
                shown[tab] = found.group(1)
        if shown != filters:
            raise ps.SessionError("the reopened artboards show %s, before the save %s" % (shown, filters))
        client_x, client_y, _, client_height = window.client_area()
        frame_x, frame_y, _, _ = window.frame_area()
        border_x, border_y = client_x - frame_x, client_y - frame_y
        top = client_height - 734 + 2

        def two_rows(image):
            # The artboards list under the column's title: rows of 68 points, each with the artboard's name right
            # of its 64-point thumbnail.
            for row in range(2):
                if image.dark_pixels(border_x + 10 + 76, border_y + top + 39 + 68 * row + 8, 100, 20) < 20:
                    return "artboard row %d shows no name" % row
            # The active artboard's canvas, with its filter, fills the middle of the view over its grey.
            if image.pixel(border_x + 914, border_y + top + 377) == image.pixel(border_x + 650, border_y + top + 377):
                return "the artboard's canvas is not shown yet"
            return None
        session.wait_screenshot("3-reopened", two_rows, window, timeout=15)
        # The finished render is painted over the whole canvas: a picture of many colours in its middle.
        program.wait_output(r"^preview rendered: %s$" % re.escape(filters[NAMES[1]]), timeout=60, start=start)

        def painted(image):
            colours = {image.pixel(border_x + 800 + 8 * i, border_y + top + 300 + 8 * j)
                       for i in range(30) for j in range(30)}
            return None if len(colours) > 50 else "the canvas shows %d colours" % len(colours)
        session.wait_screenshot("3-reopened-rendered", painted, window, timeout=10)
        trip.tour("project-reopened", "Open the saved project again with Ctrl+O: its artboards come back with "
                  "their names and filters.", window)

    with session.step("the reopened project lists both imported pictures", timeout=30):
        imported_rows(2, "4-reopened-images")

    with session.step("File > Export... writes each reopened artboard with the renderer's pixels", timeout=120):
        start = len(program.lines)
        # Up from the opened menu starts at its last item: Quit, Save Image As..., Export...
        menu(FILE_MENU, "Up", "Up", "Up", "Return")
        dialog = session.wait_window("Export")
        # "All tabs" is the tab list's first entry; Export... is the default button, the folder the panel's answer.
        session.click(dialog, 110, 20)
        session.key("Home", "Return")
        session.wait_screenshot("5-export", lambda image: None if image.dark_pixels(20, 60, 400, 150) > 200
                                else "no rows in the export list", dialog)
        session.key("Return")
        program.wait_output(r"^exported \d+ files$", timeout=90, start=start)
        for name, (picture, size) in canvases.items():
            written = os.path.join(exported, name + ".png")
            if not os.path.isfile(written):
                raise ps.SessionError("the export wrote %s" % sorted(os.listdir(exported)))
            pictures.expect_file(written, "png", size)
            reference = os.path.join(trip.temporary, name + " reference.tif")
            pictures.render(session, library[filters[name]], picture, reference, size=(0, 0) if picture else size)
            pictures.compare(written, reference, "--max", pictures.ONE_LEVEL, "--mean", "0.001")

    with session.step("Ctrl+Q ends the program; the imported pictures are untouched", timeout=30):
        trip.quit(program, window)
        if sorted(os.listdir(pictures_folder)) != sorted(os.path.basename(path) for path in chosen) or \
                [open(path, "rb").read() for path in chosen] != originals:
            raise ps.SessionError("the imported pictures' folder changed: %s" % os.listdir(pictures_folder))


journey.run_journey(drive)
