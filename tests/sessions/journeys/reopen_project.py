"""Journey: a project reopened renders and exports. File > New Project, one artboard from the New Artboard window,
its filter box opens the library, a search finds Difference and Filter > Import into Project... imports it; the
Settings page takes Variation 7 and Seamless Tiling. Ctrl+S saves the project where the user chose, the program
ends and starts again, and Ctrl+O opens the project: the artboard renders at once with its settings back, and
File > Export... writes it at the artboard's size with the command-line renderer's pixels of Difference at
variation 7, seamless, over the artboard's blank canvas. Seamless Tiling ticked off is a change of the project:
File > Close Project asks to save it, and Save writes it."""

import os
import re
import zipfile
import xml.etree.ElementTree as ElementTree

import journey
import pictures

ps = journey.ps

PROJECT_TITLE = "* Untitled Project - Parvane 10.0"
FILE_MENU = (20, 9)
FILTER_MENU = (202, 9)
# The artboards menu button, 26 points left of the artboards column's right edge, in the column's title row.
ARTBOARDS_MENU = (-9 - 26, 41)
VARIATION = 7


def settings_page(program):
    """The Settings page's tab, the variation field and the Seamless Tiling box, from the library column's left and
    the window's top: on an artboard's tab the side pages stand under the artboard's filter box."""
    column = ps.library_left(program)
    return {"tab": (column + 99, 127), "variation": (column + 317, 360), "seamless": (column + 161, 384)}


def seamless_ticked(image, program, window):
    """Whether the Seamless Tiling box shows its tick: dark pixels inside the box."""
    x, y = settings_page(program)["seamless"]
    client, frame = window.client_area(), window.frame_area()
    x, y = x + client[0] - frame[0], y + client[1] - frame[1]
    return image.dark_pixels(x - 4, y - 4, 9, 9) > 3


def start_project(trip, program, window):
    """New Project, one artboard and Difference imported into it; the name of the library's file of Difference."""
    session = trip.session

    def menu(place, *keys):
        session.move(window, place[0] + 10, place[1] + 300)
        session.click(window, *place)
        session.key(*keys)

    with session.step("File > New Project and one artboard choosing its filter", timeout=60):
        start = len(program.lines)
        menu(FILE_MENU, "Down", "Return")
        session.wait_window(PROJECT_TITLE)
        column = ps.library_left(program, start)
        session.move(window, column + ARTBOARDS_MENU[0], ARTBOARDS_MENU[1] + 200)
        session.click(window, column + ARTBOARDS_MENU[0], ARTBOARDS_MENU[1])
        session.key("Down", "Return")
        session.wait_window("New Artboard")
        session.key("Return")
        program.wait_output(r"^tab activated: Artboard 01$", timeout=10, start=start)
        session.wait_window(PROJECT_TITLE)
        filter_list = ps.filter_list_at(program, window)
        session.click(window, filter_list[0] - 9 - 150 - 9 + 100, filter_list[1] - 39 + 30)
        program.wait_output(r"^choosing a filter for Artboard 01$", timeout=10, start=start)

    with session.step("a search finds Difference, which Filter > Import into Project... imports", timeout=90):
        start = len(program.lines)
        session.click(window, column + 68 + 100, window.client_area()[3] - 734 + 2 + 9 + 10)
        session.type("difference")
        program.wait_output(r"^search results: difference: [1-9]", timeout=15, start=start)
        filter_list = ps.filter_list_at(program, window)
        library = None
        for row in range(4):
            # The results show their first filter chosen already: a click on it chooses nothing new.
            clicked = ps.search_choice_start(program, len(program.lines)) if row == 0 else len(program.lines)
            session.click(window, filter_list[0] + 80, filter_list[1] + 26 + 52 * row)
            name, path = program.wait_output(r"^filter selected: (.*) from (.*)$", timeout=10, start=clicked).groups()
            if name == "Difference":
                library = path
                break
        if library is None:
            raise ps.SessionError("the search did not list Difference")
        start = len(program.lines)
        menu(FILTER_MENU, "Up", "Up", "Up", "Return")
        program.wait_output(r"^imported into the project: Difference$", timeout=30, start=start)
        program.wait_output(r"^filter selected: Difference from ", timeout=10, start=start)
        program.wait_output(r"^preview rendered: Difference$", timeout=60, start=start)
    return library


def set_variation_and_seamless(trip, program, window):
    session = trip.session
    with session.step("the Settings page takes Variation 7 and Seamless Tiling", timeout=90):
        page = settings_page(program)
        session.click(window, *page["tab"])
        session.screenshot("1-settings", window)
        start = len(program.lines)
        session.click(window, *page["variation"])
        session.key("ctrl+a")
        session.type(str(VARIATION))
        session.key("Tab")
        program.wait_output(r"^preview rendered: Difference$", timeout=60, start=start)
        start = len(program.lines)
        session.click(window, *page["seamless"])
        program.wait_output(r"^preview rendered: Difference$", timeout=60, start=start)
        session.wait_screenshot("2-seamless", lambda image: None if seamless_ticked(image, program, window)
                                else "Seamless Tiling is not ticked", window)


def saved_settings(project_file):
    """The artboard's size and the variation and seamless flag of its stored session, read from the file."""
    with zipfile.ZipFile(project_file) as archive:
        description = ElementTree.fromstring(archive.read("project.xml"))
    artboard = next(description.iter("Artboard"))
    source = artboard.find("Source")
    size = (int(source.find("Width").get("value")), int(source.find("Height").get("value")))
    settings = next(artboard.iter("Settings"))
    return size, settings.get("variation"), settings.get("seamless")


def reference_filter(library, folder, seamless):
    """The library's Difference with its first preset at variation 7, seamless or not, for the renderer."""
    with open(library, encoding="utf-8") as file:
        text = file.read()
    first = re.search(r'<Settings [^>]*variation="1" seamless="false"', text)
    if first is None:
        raise ps.SessionError("Difference's first preset has other settings")
    changed = first.group(0).replace('variation="1"', 'variation="%d"' % VARIATION).replace(
        'seamless="false"', 'seamless="%s"' % ("true" if seamless else "false"))
    path = os.path.join(folder, "Difference-%s.pvxml" % ("seamless" if seamless else "plain"))
    with open(path, "w", encoding="utf-8") as file:
        file.write(text[:first.start()] + changed + text[first.end():])
    return path


def asked(session, question):
    """How often the program's message box asked the question (its session answers are logged)."""
    with open(os.path.join(session.output, "parvane.log"), encoding="utf-8", errors="replace") as file:
        return file.read().count("session responder: message '%s'" % question)


def export_and_compare(trip, program, window, exported, library, size, seamless, shot):
    """File > Export... of all tabs into the folder the panel answers; the artboard's picture at its size with the
    renderer's pixels."""
    session = trip.session
    start = len(program.lines)
    session.move(window, FILE_MENU[0] + 10, FILE_MENU[1] + 300)
    session.click(window, *FILE_MENU)
    session.key("Up", "Up", "Up", "Return")
    dialog = session.wait_window("Export")
    session.click(dialog, 110, 20)
    session.key("Home", "Return")
    session.wait_screenshot(shot, lambda image: None if image.dark_pixels(20, 60, 400, 150) > 200
                            else "no rows in the export list", dialog)
    session.key("Return")
    program.wait_output(r"^exported 1 files$", timeout=90, start=start)
    written = os.path.join(exported, "Artboard 01.png")
    if not os.path.isfile(written):
        raise ps.SessionError("the export wrote %s" % sorted(os.listdir(exported)))
    pictures.expect_file(written, "png", size)
    reference = os.path.join(trip.temporary, "reference.png")
    pictures.render(session, reference_filter(library, trip.temporary, seamless), None, reference, size=size)
    pictures.compare(written, reference, "--max", pictures.ONE_LEVEL, "--mean", "0.001")
    os.remove(written)


def drive(trip):
    session = trip.session
    folder = os.path.join(session.home, "projects")
    exported = os.path.join(session.home, "exported")
    os.makedirs(folder)
    os.makedirs(exported)
    trip.allow(folder)
    trip.allow(exported)
    project_file = os.path.join(folder, "tiles.pvproj")
    program, window, _ = ps.open_main_window(session, responses=["file " + project_file])
    session.wait_until(lambda: window.client_area()[3] >= 734, "the main window's full height")
    library = start_project(trip, program, window)
    set_variation_and_seamless(trip, program, window)

    with session.step("Ctrl+S saves the project with the artboard's settings", timeout=30):
        session.key("ctrl+s")
        session.wait_window("tiles.pvproj - Parvane 10.0")
        size, variation, seamless = saved_settings(project_file)
        if (variation, seamless) != (str(VARIATION), "true"):
            raise ps.SessionError("the project file keeps variation %s, seamless %s" % (variation, seamless))

    with session.step("Ctrl+Q ends the program, which starts again", timeout=60):
        trip.quit(program, window)
        program, window, _ = ps.open_main_window(session, responses=["file " + project_file, "file " + exported,
                                                                       "button Save"])
        session.wait_until(lambda: window.client_area()[3] >= 734, "the main window's full height")
        trip.second_start()

    with session.step("Ctrl+O opens the project, whose artboard renders at once", timeout=90):
        start = len(program.lines)
        session.key("ctrl+o")
        session.wait_window("tiles.pvproj - Parvane 10.0", timeout=60)
        program.wait_output(r"^tab activated: Artboard 01$", timeout=30, start=start)
        program.wait_output(r"^preview rendered: Difference$", timeout=60, start=start)
        session.screenshot("3-reopened", window)

    with session.step("File > Export... writes the reopened artboard with the renderer's pixels", timeout=120):
        export_and_compare(trip, program, window, exported, library, size, True, "4-export")

    with session.step("Seamless Tiling ticked off is a change: Close Project asks, Save writes it", timeout=90):
        before = os.stat(project_file).st_mtime_ns
        start = len(program.lines)
        session.click(window, *settings_page(program)["seamless"])
        program.wait_output(r"^preview rendered: Difference$", timeout=60, start=start)
        session.wait_window("* tiles.pvproj - Parvane 10.0")
        session.move(window, FILE_MENU[0] + 10, FILE_MENU[1] + 300)
        session.click(window, *FILE_MENU)
        # Up from the opened menu starts at its last item: Quit, Save Image As..., Export..., Close Project.
        session.key("Up", "Up", "Up", "Up", "Return")
        session.wait_window("Parvane 10.0")
        session.wait_until(lambda: asked(session, "Save changes to tiles.pvproj?") == 1, "the save question")
        if os.stat(project_file).st_mtime_ns == before:
            raise ps.SessionError("Save left the project file as it was")
        if saved_settings(project_file)[1:] != (str(VARIATION), "false"):
            raise ps.SessionError("the saved project keeps variation %s, seamless %s" % saved_settings(project_file)[1:])

    with session.step("Ctrl+Q ends the program", timeout=30):
        trip.quit(program, window)


if __name__ == "__main__":
    journey.run_journey(drive)
