"""Edit the graph: a library filter opened in the editor with Ctrl+E; an Invert dragged from the component
palette onto the result's input takes that input, and a wire from the blend's output feeds it; a noise deleted
with Delete comes back with Ctrl+Z. "Save Filter" asks for a new name and stores the copy among the user's own
filters, where the main window lists it with a rendered thumbnail. The file holds the new component wired in
between; after the program ends and starts again the filter is listed again, its file is byte for byte what the
save wrote, and its result saved with Save Image As... has the size and the pixels of the command-line renderer's
picture of that file over the same picture. In the editor again, a deletion saved with Ctrl+S changes the file, and
Ctrl+Z and Ctrl+S give back its bytes."""

import os
import re

import journey
import parvane_session as ps
import pictures

NAME = "Burnt Invert"
# The picture the program shows a filter on until the user opens one of their own.
STANDARD_IMAGE = "StandardImageOpaque1Lifesaver.tga"
# How much wider than it opens the editor is made, so that the graph fits beside the palette at its full size.
WIDER = 140


def is_red(colour):
    # The small text of an input that must be connected, drawn light red over white.
    return colour[0] > 200 and colour[0] - colour[1] > 50 and abs(colour[1] - colour[2]) < 20


def thumbnail_check(row):
    def check(image):
        # A rendered thumbnail is a picture: many colours in the row's 48-point square.
        colours = {image.pixel(row[0] + i, row[1] + j) for i in range(4, 44, 4) for j in range(4, 44, 4)}
        return None if len(colours) > 6 else "no thumbnail for the saved filter yet (%d colours)" % len(colours)
    return check


def mean_colour(image, row):
    points = [image.pixel(row[0] + i, row[1] + j) for i in range(4, 44, 4) for j in range(4, 44, 4)]
    return tuple(sum(point[c] for point in points) / len(points) for c in range(3))


def first_row(window, filter_list):
    frame_x, frame_y, _, _ = window.frame_area()
    client_x, client_y, _, _ = window.client_area()
    return (client_x - frame_x + filter_list[0] + 4, client_y - frame_y + filter_list[1] + 4)


def drive(trip):
    session = trip.session
    program, window, filter_list = ps.open_main_window(session)

    with session.step("choose the first filter and open it in the editor with Ctrl+E", timeout=90):
        name, library_path = ps.choose_first_filter(session, program, window, filter_list)
        library_thumbnail = session.wait_screenshot("0-library", thumbnail_check(first_row(window, filter_list)),
                                                    window, timeout=30)
        library_colour = mean_colour(library_thumbnail, first_row(window, filter_list))
        start = len(program.lines)
        session.key("ctrl+e")
        editor = session.wait_window("Filter Editor - " + name, timeout=20)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)
        client_x, client_y, editor_width, editor_height = editor.client_area()
        frame_x, frame_y, _, _ = editor.frame_area()
        left, top = client_x - frame_x, client_y - frame_y
        menu = editor_height - 734

        def at(x, y):
            """A point of the window's picture (with its title bar) in client coordinates."""
            return (x - left, y - top)

        # C shows the component palette; the window made wider by its corner gives the workspace beside it room for
        # the whole graph at its full size, and "Zoom to Fit" lays the graph out there.
        session.click(editor, 392 + 300, menu + 2 + 39 + 200)
        session.key("c")
        frame_x, frame_y, frame_width, frame_height = editor.frame_area()
        corner = (frame_x + frame_width - 3 - client_x, frame_y + frame_height - 3 - client_y)
        session.drag(editor, corner, (corner[0] + WIDER, corner[1]), steps=10)
        session.wait_until(lambda: editor.client_area()[2] >= editor_width + WIDER - 2, "the editor to widen")
        client_x, client_y, editor_width, editor_height = editor.client_area()
        session.click(editor, 392 + 140, menu + 2 + 19)
        # The pinned look lays the graph out the same way every time: the result box's green title bar right of
        # the blend's, the two noises left of it, their colour and scale controls at the left.
        def fitted(image):
            for x, y in ((850, 243), (740, 243), (620, 243), (620, 367)):
                r, g, b = image.pixel(x, y)
                if not (g > 180 and r < 160 and b < 160):
                    return "no box title at %d, %d" % (x, y)
            return None
        session.wait_screenshot("1-fitted", fitted, editor, timeout=10)

    with session.step("drag Invert from the palette onto the workspace", timeout=30):
        # The palette's Invert row, dropped on empty space below the blend, right of the controls: the box's corner at the drop point.
        drop = (700, 580)
        session.drag(editor, at(852 + WIDER, 629), at(*drop), steps=10)
        editor = session.wait_window("Filter Editor - %s*" % name, timeout=10)
        session.move(editor, *at(200, 600))
        label = (drop[0] + 8, drop[1] + 12, 22, 8)

        def red_label(image):
            return sum(1 for x in range(label[0], label[0] + label[2]) for y in range(label[1], label[1] + label[3])
                       if is_red(image.pixel(x, y)))
        # Its "Source" is red: an input that must be connected.
        session.wait_screenshot("2-invert-added", lambda image: None if red_label(image) > 10
                                else "no unconnected input on the new component", editor, timeout=10)

    def green_dot(image, expected):
        """The middle of the green connector near the expected place."""
        dots = [(x, y) for x in range(expected[0] - 6, expected[0] + 7) for y in range(expected[1] - 6, expected[1] + 7)
                if image.pixel(x, y)[1] > 150 and image.pixel(x, y)[0] < 110 and image.pixel(x, y)[2] < 110]
        if len(dots) < 4:
            raise ps.SessionError("no connector near %s" % (expected,))
        return (sum(x for x, _ in dots) // len(dots), sum(y for _, y in dots) // len(dots))

    with session.step("wire it in: the blend feeds it and it feeds the result", timeout=60):
        # A wire is drawn from a box's output connector (at its right side) to an input's row.
        image = session.screenshot("2-before-wires", editor)
        session.drag(editor, at(*green_dot(image, (766, 273))), at(drop[0] + 16, drop[1] + 15), steps=10)
        session.move(editor, *at(200, 610))
        image = session.wait_screenshot("3-fed", lambda image: None if red_label(image) == 0
                                        else "the new component's input is still unconnected", editor, timeout=10)
        start = len(program.lines)
        session.drag(editor, at(*green_dot(image, (drop[0] + 85, drop[1] + 37))), at(806, 252), steps=10)
        session.move(editor, *at(200, 600))
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)
        session.screenshot("3-connected", editor)

    with session.step("delete the lower noise and take it back with Ctrl+Z", timeout=30):
        def noise_shown(shown):
            def check(image):
                r, g, b = image.pixel(600, 398)
                brown = r > 90 and r > b + 30
                return None if brown == shown else "the lower noise is %s" % ("gone" if shown else "still there")
            return check
        session.click(editor, *at(620, 367))
        session.key("Delete")
        session.move(editor, *at(200, 600))
        session.wait_screenshot("4-deleted", noise_shown(False), editor, timeout=10)
        session.key("ctrl+z")
        session.move(editor, *at(200, 610))
        session.wait_screenshot("5-undone", noise_shown(True), editor, timeout=10)
        trip.tour("edit-graph", "In the filter editor, drag a component from the palette onto the graph and wire "
                  "it in; Delete removes a component and Ctrl+Z brings it back.", editor)

    with session.step("Save Filter asks for a new name and stores the copy", timeout=90):
        start = len(program.lines)
        session.click(editor, editor_width - 134, editor_height - 23)
        dialog = session.wait_window("Save Filter", timeout=20)
        session.key("ctrl+a")
        session.type(NAME)
        trip.tour("save-filter", "Save Filter asks for the new filter's name; a copy of a library filter goes to "
                  "your own filters.", dialog)
        session.key("Return")
        saved_path = program.wait_output(r"^editor saved: (.*)$", timeout=20, start=start).group(1)
        with open(saved_path, "rb") as file:
            saved_bytes = file.read()
        program.wait_output(r"^editor closed: saved$", timeout=20, start=start)
        listed = program.wait_output(r"^filter selected: %s from (.*)$" % re.escape(NAME), timeout=20, start=start)
        if listed.group(1) != saved_path:
            raise ps.SessionError("the saved filter %s is not the one listed, %s" % (saved_path, listed.group(1)))
        program.wait_output(r"^preview rendered: %s$" % re.escape(NAME), timeout=60, start=start)

    with session.step("the file holds the new component wired between the blend and the result", timeout=10):
        text = saved_bytes.decode("utf-8")
        fed = re.search(r'<Result id="result">\s*<Source source="([^"]+)"', text)
        invert = re.search(r'<(\w+) id="%s">\s*<Source source="blend"' % re.escape(fed.group(1) if fed else ""), text)
        if not fed or not invert or "Invert" not in invert.group(1):
            raise ps.SessionError("the result is fed by %s, not by an Invert fed by the blend" %
                                  (fed.group(1) if fed else "nothing"))
        with open(library_path, encoding="utf-8") as file:
            original = set(re.findall(r'<\w+ id="([^"]*)"', file.read()))
        kept = set(re.findall(r'<\w+ id="([^"]*)"', text))
        if kept != original | {fed.group(1)}:
            raise ps.SessionError("the copy holds %s, the library filter %s" % (sorted(kept), sorted(original)))

    with session.step("Custom Filters lists it with a fresh thumbnail", timeout=40):
        if "My Filters" not in saved_path:
            raise ps.SessionError("the copy went to %s, not among the user's own filters" % saved_path)
        row = first_row(window, filter_list)

        def fresh(image):
            # The thumbnail of the saved graph, not the library filter's: the Invert turned it light.
            problem = thumbnail_check(row)(image)
            if problem is None and sum(abs(a - b) for a, b in zip(mean_colour(image, row), library_colour)) < 60:
                return "the thumbnail looks like the library filter's"
            return problem
        session.wait_screenshot("6-listed", fresh, window, timeout=30)
        trip.tour("custom-filters", "The saved filter waits in Custom Filters, with a thumbnail of its own.", window)

    trip.second_start()
    trip.quit(program, window)

    folder = os.path.join(session.home, "pictures")
    os.makedirs(folder)
    trip.allow(folder)
    result = os.path.join(folder, "burnt.png")
    program, window, filter_list = ps.open_main_window(session, responses=["file " + result])
    with session.step("after a new start the filter is shown and found again, its file unchanged", timeout=60):
        # The start brings back the filter the user left in My Filters.
        start = 0
        found, path = ps.restored_filter(program)
        if (found, path) != (NAME, saved_path):
            raise ps.SessionError("the start showed %s from %s" % (found, path))
        _, _, _, client_height = window.client_area()
        session.click(window, ps.library_left(program) + 68 + 100, client_height - 734 + 2 + 9 + 10)
        # A word of its name that no library filter holds.
        session.type("burnt")
        program.wait_output(r"^search results: burnt: 1$", timeout=15)
        # Its row, the one search result, keeps it shown.
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        with open(path, "rb") as file:
            if file.read() != saved_bytes:
                raise ps.SessionError("%s changed after the save" % path)
        session.wait_screenshot("7-found-again", thumbnail_check(first_row(window, filter_list)), window, timeout=30)

    with session.step("the saved filter renders in the program as the renderer renders its file", timeout=120):
        program.wait_output(r"^preview rendered: %s$" % re.escape(NAME), timeout=60, start=start)
        journey.save_image_as(session, program, result)
        standard = os.path.join(os.path.dirname(os.path.abspath(session.program)), "Previews", STANDARD_IMAGE)
        reference = pictures.expect_rendered(session, {"png": result}, path, standard, folder)
        pictures.expect_file(result, "png", pictures.size_and_type(reference)[1])

    with session.step("in the editor, a deletion saved and undone saves the file's bytes again", timeout=90):
        start = len(program.lines)
        session.key("ctrl+e")
        editor = session.wait_window("Filter Editor - " + NAME, timeout=20)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)
        client_x, client_y, _, _ = editor.client_area()
        frame_x, frame_y, _, _ = editor.frame_area()

        def saved_now(mark):
            told = program.wait_output(r"^editor saved: (.*)$", timeout=20, start=mark).group(1)
            if told != path:
                raise ps.SessionError("the editor saved %s, not %s" % (told, path))
            with open(path, "rb") as file:
                return file.read()
        # The graph keeps its layout: the lower noise's title bar where it was dropped before.
        session.click(editor, 620 - (client_x - frame_x), 367 - (client_y - frame_y))
        session.key("Delete")
        editor = session.wait_window("Filter Editor - %s*" % NAME, timeout=10)
        mark = len(program.lines)
        session.key("ctrl+s")
        if saved_now(mark) == saved_bytes:
            raise ps.SessionError("the deletion did not change the file")
        editor = session.wait_window("Filter Editor - " + NAME, timeout=10)
        session.key("ctrl+z")
        editor = session.wait_window("Filter Editor - %s*" % NAME, timeout=10)
        mark = len(program.lines)
        session.key("ctrl+s")
        if saved_now(mark) != saved_bytes:
            raise ps.SessionError("after the undo the editor saved other bytes than the file had")
        editor = session.wait_window("Filter Editor - " + NAME, timeout=10)
        # Cancel, at the window's lower right, closes it with nothing left to save.
        mark = len(program.lines)
        _, _, editor_width, editor_height = editor.client_area()
        session.click(editor, editor_width - 45, editor_height - 23)
        program.wait_output(r"^editor closed: ", timeout=20, start=mark)
    trip.quit(program, window)


journey.run_journey(drive)
