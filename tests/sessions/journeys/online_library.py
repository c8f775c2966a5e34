"""Online library, against the loopback test service: the user makes a new filter from one of their own in the
filter editor (Save Filter As...), whose file the command-line renderer renders as the one it was made from; a
filter is downloaded from the Filter Library window and used on the picture (the preview shows what the
command-line renderer renders of the downloaded file); the new filter goes to the library through the Submit
Wizard, and the service tells what it received. A plain second start is refused with the running message; Ctrl+Q
ends the program."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey  # noqa: E402
import pictures  # noqa: E402

ps = journey.ps

TITLE = "Parvane 10.0"
LIBRARY = "Filter Library"
WIZARD = "Submit Wizard"
# The user's own filter from before (a slider of its own), and the new filter made from it.
EXAMPLE = os.path.join(os.environ["PVN_EXAMPLES_DIR"], "filters", "engine", "classes", "SliderControl.pvxml")
OWN = "Sketch Contrast"
COPY = "Journey Contrast"
FILTER_MENU = (203, 10)
# The wizard's Next button and the controls of its pages (client points).
NEXT = (397, 296)
ACCEPT_BOX = (88, 245)
LOGIN_EDIT = (190, 84)
PASSWORD_EDIT = (190, 109)


def start_service(session):
    service = session.launch([os.environ["PVN_LIBRARY_SERVICE"], "--library", os.environ["PVN_EXAMPLES_DIR"]],
                             name="library-service")
    url = service.wait_output(r"^URL (\S+)$", timeout=10).group(1)
    ca = service.wait_output(r"^CA (\S+)$", timeout=10).group(1)
    return service, url, ca


def write_own_filter(session):
    """The filter the user made earlier in My Filters: the example with a name of its own and its slider titled."""
    folder = os.path.join(session.home, "data", "Parvane 10", "My Filters")
    os.makedirs(folder, exist_ok=True)
    with open(EXAMPLE, encoding="utf-8") as file:
        text = file.read()
    text = text.replace('name-en="SliderControl"', 'name-en="%s"' % OWN, 1)
    text = text.replace('<SliderControl id="slider">', '<SliderControl id="slider">\n\t\t\t<Name value-en="Contrast"/>', 1)
    with open(os.path.join(folder, "SketchContrast.pvxml"), "w", encoding="utf-8") as file:
        file.write(text)


def search(session, program, window, column, menu, filter_list, word, name):
    """Types the word in the search box and chooses the one filter found, the one named."""
    mark = len(program.lines)
    session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
    session.key("ctrl+a")
    session.type(word)
    program.wait_output(r"^search results: %s: 1$" % word, timeout=15, start=mark)
    session.click(window, filter_list[0] + 80, filter_list[1] + 26)
    return program.wait_output(r"^filter selected: (%s) from (.*)$" % re.escape(name), timeout=10, start=mark)


def next_page(session, program, wizard, title, timeout=20):
    """Next (the pointer comes from above, so that the click is sent), then the page with the title."""
    mark = len(program.lines)
    session.move(wizard, NEXT[0], NEXT[1] - 40)
    session.click(wizard, *NEXT)
    program.wait_output(r"^submit wizard page: %s$" % re.escape(title), timeout=timeout, start=mark)


def drive(trip):
    session = trip.session
    program_folder = os.path.dirname(session.program)
    service, url, ca = start_service(session)
    ps.use_library_service(session, url)
    ps.use_library_window(session)
    write_own_filter(session)
    # The library's first answer tells that its category structure changed.
    program = session.launch([session.program], name="parvane", env={"SSL_CERT_FILE": ca},
                             responses=["button Ok", "button Ok"])
    window = session.wait_window(TITLE, timeout=30)
    program.wait_output(r"^library loaded: ", timeout=30)
    program.wait_output(r"^category selected: ", timeout=20)
    filter_list = ps.filter_list_at(program, window)
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    column = ps.library_left(program)

    with session.step("the filter editor makes a new filter from the user's own: Save Filter As...", timeout=60):
        own = search(session, program, window, column, menu, filter_list, "Sketch", OWN).group(2)
        mark = len(program.lines)
        session.key("ctrl+e")
        editor = session.wait_window("Filter Editor - " + OWN, timeout=20)
        program.wait_output(r"^editor preview rendered$", timeout=30, start=mark)
        session.key("ctrl+shift+s")
        session.wait_window("Save Filter", timeout=20)
        session.key("ctrl+a")
        session.type(COPY)
        session.key("Return")
        copy = program.wait_output(r"^editor saved: (.*/%s\.pvxml)$" % COPY, timeout=20, start=mark).group(1)
        # "Save Filter" at the editor's lower right saves it and closes the editor.
        _, _, editor_width, editor_height = editor.client_area()
        session.click(editor, editor_width - 134, editor_height - 23)
        program.wait_output(r"^editor closed: saved$", timeout=20, start=mark)
        program.wait_output(r"^filter selected: %s from " % COPY, timeout=20, start=mark)
        # The new file renders as the filter it was made from.
        standard = os.path.join(program_folder, "Previews", "StandardImageOpaque1Lifesaver.tga")
        rendered = [os.path.join(trip.temporary, name + ".png") for name in ("own", "copy")]
        pictures.render(session, own, standard, rendered[0])
        pictures.render(session, copy, standard, rendered[1])
        pictures.compare(rendered[1], rendered[0], "--max", pictures.ONE_LEVEL, "--mean", "0.001")

    with session.step("the Filter Library link opens the library window with the newest filters", timeout=40):
        session.move(window, 1050 - border_x, 92 - border_y)
        session.click(window, 1063 - border_x, 92 - border_y)
        program.wait_output(r"^library window connected: 5 categories$", timeout=30)
        library = session.wait_window(LIBRARY, timeout=10)
        program.wait_output(r"^library filters listed: Colour: 2$", timeout=10)
        program.wait_output("^library preview rendered: Hue Shift, preset 1 of %d$" % ps.library_presets(*ps.HUE_SHIFT_PRESETS), timeout=20)
        trip.tour("filter-library", "With \"Use the built-in library browser\" chosen in Tools > Options > Online, "
                  "the Filter Library link above the preview opens the online library window (otherwise the "
                  "library's web page): pick a category, look at a filter's presets, add it to the downloads.",
                  library)

    with session.step("download the filter and choose it in the main window's library", timeout=40):
        _, _, library_width, library_height = library.client_area()
        mark = len(program.lines)
        # "Add to Downloads", then "Download".
        session.click(library, 200 + 75, library_height - 84 + 10 + 12)
        session.click(library, library_width - 10 - 37, library_height - 36 + 12)
        program.wait_output(r"^library download ended: done$", timeout=30, start=mark)
        session.wait_until(lambda: not session.has_window(LIBRARY), "the library window to close", timeout=10)
        # The window keeps the user's filter chosen; the search finds the new one. ("turned" would also find
        # filters of the factory library that this service does not offer: the first connection moved them to
        # My Filters.)
        mark = len(program.lines)
        selected = search(session, program, window, column, menu, filter_list, "60", "Hue turned by 60 degrees")
        program.wait_output(r"^preview rendered: Hue turned by 60 degrees$", timeout=20, start=mark)
        shot = session.screenshot("1-downloaded-in-use", window)

    with session.step("the preview shows what the renderer renders of the downloaded file", timeout=60):
        trip.allow(os.path.join(session.home, "tasks.xml"))
        reference = ps.render_with_cmdrenderer(session, os.environ["PVN_CMDRENDERER"], selected.group(2),
                                               os.path.join(program_folder, "Previews", "StandardImageOpaque1Lifesaver.tga"),
                                               os.path.join(trip.temporary, "reference.png"))
        view_left = border_x + column + 373 + 9
        area = (view_left, border_y + menu + 2 + 31 + 39 - 10, border_x + client_width, border_y + client_height - 40)
        offset, mismatches = ps.picture_mismatches(shot, reference, area)
        print("downloaded filter's preview at %s; %d of 361 probes differ" % (offset, len(mismatches)))
        if len(mismatches) > 361 // 50:
            raise ps.SessionError("the preview differs from the renderer at %d of 361 points, first %s"
                                  % (len(mismatches), mismatches[:3]))

    with session.step("find the new filter; Filter > Submit To Library... opens the wizard on it", timeout=30):
        search(session, program, window, column, menu, filter_list, "Journey", COPY)
        # A filter is submitted from its own folder of "Custom Filters": Filter > Locate Category (the second
        # item) shows it there.
        mark = len(program.lines)
        session.move(window, FILTER_MENU[0], FILTER_MENU[1] + 300)
        session.click(window, *FILTER_MENU)
        session.key("Down", "Down", "Return")
        program.wait_output(r"^category selected: [^']", timeout=10, start=mark)
        mark = len(program.lines)
        session.move(window, FILTER_MENU[0], FILTER_MENU[1] + 300)
        session.click(window, *FILTER_MENU)
        # "Submit To Library...", the menu's seventh item (below its separator).
        session.click(window, FILTER_MENU[0] + 70, FILTER_MENU[1] + 163)
        wizard = session.wait_window(WIZARD, timeout=15)
        program.wait_output(r"^submit wizard page: Welcome to Submit Wizard$", timeout=10, start=mark)

    with session.step("accept the agreement, log in, a new filter in the first category", timeout=40):
        next_page(session, program, wizard, "Parvane\u2122 Upload License Agreement")
        session.click(wizard, *ACCEPT_BOX)
        next_page(session, program, wizard, "Log in with your account of the Parvane web site")
        session.click(wizard, *LOGIN_EDIT)
        session.type("tester")
        session.click(wizard, *PASSWORD_EDIT)
        session.type("secret")
        next_page(session, program, wizard, "New filter or update?")
        next_page(session, program, wizard, "Choose the category for %s" % COPY)
        next_page(session, program, wizard, "Review and edit the filter info, if necessary")
        trip.tour("submit-wizard", "Filter > Submit To Library... walks you through sending your own filter to the "
                  "Filter Library: agreement, login, category, then the filter's description.", wizard)

    with session.step("the pictures render; the filter is submitted", timeout=60):
        mark = len(program.lines)
        session.move(wizard, NEXT[0], NEXT[1] - 40)
        session.click(wizard, *NEXT)
        program.wait_output(r"^submit wizard rendered: 9 images$", timeout=30, start=mark)
        next_page(session, program, wizard, "Ready to submit")
        next_page(session, program, wizard, "Submit successful")
        session.screenshot("2-submitted", wizard)
        found = service.wait_output(r"^submitted: new family \d+ version 1 category \d+ images (\d+) name (.*) notes",
                                    timeout=5)
        if found.group(2) != COPY or int(found.group(1)) < 9:
            raise ps.SessionError("the service received %r" % found.group(0))

    with session.step("Finish closes the wizard", timeout=20):
        session.move(wizard, NEXT[0], NEXT[1] - 40)
        session.click(wizard, *NEXT)
        session.wait_until(lambda: not session.has_window(WIZARD), "the wizard to close", timeout=10)

    trip.second_start()
    trip.quit(program, window)
    service.process.terminate()
    service.wait_exit(timeout=10)


journey.run_journey(drive)
