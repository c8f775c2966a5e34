"""Edit a library filter and come back to it: over a photo of 1600 x 1000 opened with Image > Open..., the Brightness
and Contrast filter is opened in the editor; five components of different classes are dragged from the palette's
search results onto the workspace and wired in by dragging wires from outputs to inputs (a wire held over an input
that does not take it hangs at the pointer instead of ending on the input, and let go there it connects nothing); one
component that has inputs from outside is made a group with Ctrl+G; the preview is locked on a component by the Lock
Preview check box; the mouse wheel zooms the workspace out at the pointer; the window made wider by its corner keeps
the graph where it is. "Save Filter" stores the copy under a new name. After the program ends and starts again, the
copy opens in the editor with its graph where it was saved, the lock ticked and the locked preview rendered; the file
holds the graph as it was wired, the group and the lock; and the main window's result of the copy over the photo,
saved with Save Image As..., has the photo's size and the command-line renderer's pixels within one level."""

import os
import re
import xml.etree.ElementTree as ElementTree

import journey
import parvane_session as ps
import pictures

IMAGE_MENU = (106, 9)
FILTER = "Brightness and Contrast"
NAME = "Punch Rework"
WIDTH, HEIGHT = 1600, 1000

# Points of the editor's picture (with its title bar), in the pinned look at the size the window opens with.
# The workspace: right of the preview column, under the tool strip, left of the palette.
WORKSPACE = (395, 85, 772, 725)
# The palette's search field and the first row of what it finds.
PALETTE_SEARCH = (878, 92)
FIRST_FOUND = (852, 421)
# The Lock Preview check box over the preview, and the Ungroup button over the workspace.
LOCK_BOX = (195, 57, 10, 10)
UNGROUP = (670, 56, 56, 12)
# The filter's own adjustment's output and the result's input once the graph is fitted beside the palette.
ADJUST_OUTPUT = (636, 320)
RESULT_SOURCE = (680, 299)


class Box:
    """A component dragged from the palette: what the palette is searched for, where the top left corner of its
    box is dropped, and whether its box is one of the wide ones."""

    def __init__(self, word, drop, wide=False):
        self.word, self.drop, self.wide = word, drop, wide

    def row(self, index):
        """A point of its index-th input's row: rows of 8 points under the title bar."""
        return (self.drop[0] + 16, self.drop[1] + 14 + 8 * index)

    def label(self, index):
        """Where the row's label stands, right-aligned left of the box's picture: (x from, x to, y)."""
        return (self.drop[0] + 4, self.drop[0] + (43 if self.wide else 27), self.row(index)[1])

    def output(self):
        """About where its output connector is: at its right side, level with its picture."""
        return (self.drop[0] + (99 if self.wide else 84), self.drop[1] + 35)

    def connector(self, index):
        """Just left of the box at its index-th input's row, where a wire that the input takes ends."""
        return (self.drop[0] - 4, self.row(index)[1])

    def title(self):
        """A point of its title bar right of the caption."""
        return (self.drop[0] + 60, self.drop[1] + 4)


# Below the filter's own image -> adjustment -> result row and the column of its controls under the image.
DESATURATE = Box("Desaturate", (420, 545))
INVERT = Box("Invert", (540, 545))
NOISE = Box("Perlin Noise", (420, 625), wide=True)
BLEND = Box("Blend (Processing)", (660, 545), wide=True)
GAMMA = Box("Gamma", (660, 635))


def near(points, point, by=3):
    """Whether one of the points is within a few points of the point on both axes."""
    return any(abs(x - point[0]) <= by and abs(y - point[1]) <= by for x, y in points)


def is_title(colour):
    # The light green of a component box's title bar.
    r, g, b = colour
    return g > 200 and g - r > 60 and g - b > 70


def under_grey(image, x, y, width):
    """Whether most points just above a row are grey: the workspace over a title bar, where a thumbnail's green
    patch lies under more of the thumbnail's own colours."""
    return sum(1 for i in range(width) if max(image.pixel(x + i, y - 1)) - min(image.pixel(x + i, y - 1)) < 40) \
        >= 2 * width // 3


def box_tops(image):
    """The top left corners of the component boxes' title bars on the workspace, top to bottom."""
    tops = []
    left, top, right, bottom = WORKSPACE
    for y in range(top, bottom):
        for x in range(left, right):
            # A rounded corner starts a bar on two rows. A bar spans its box (some 36 points wide a notch out,
            # 70 at zoom 1) under the grey workspace, where a thumbnail's green patch is narrower or lies in its
            # picture.
            if is_title(image.pixel(x, y)) and not is_title(image.pixel(x - 1, y)) and \
                    not is_title(image.pixel(x, y - 1)) and all(is_title(image.pixel(x + i, y)) for i in range(1, 24)) \
                    and all(is_title(image.pixel(x, y + j)) for j in range(1, 4)) and under_grey(image, x, y, 24) \
                    and not near(tops, (x, y), 2):
                tops.append((x, y))
    return tops


def dark_label(image, label):
    """How many points of an input's label are dark: the label of a connected input is drawn black, that of an
    input without a wire light grey or red."""
    left, right, y = label
    return sum(1 for x in range(left, right) for j in range(y - 3, y + 4) if max(image.pixel(x, j)) < 170)


def wire_pixels(image, point, by=4):
    """How many points near the point are of a wire's green, left of a box (its own connectors lie inside it)."""
    x, y = point
    return sum(1 for i in range(x - by, x + by) for j in range(y - 4, y + 5)
               if image.pixel(i, j)[1] > 150 and image.pixel(i, j)[1] - image.pixel(i, j)[0] > 50 and
               image.pixel(i, j)[1] - image.pixel(i, j)[2] > 50)


def dark_pixels(image, area, below=100):
    x, y, width, height = area
    return sum(1 for i in range(x, x + width) for j in range(y, y + height) if max(image.pixel(i, j)) < below)


def green_dot(image, expected):
    """The middle of the green connector near the expected place."""
    dots = [(x, y) for x in range(expected[0] - 6, expected[0] + 7) for y in range(expected[1] - 6, expected[1] + 7)
            if image.pixel(x, y)[1] > 150 and image.pixel(x, y)[0] < 110 and image.pixel(x, y)[2] < 110]
    if len(dots) < 4:
        raise ps.SessionError("no connector near %s" % (expected,))
    return (sum(x for x, _ in dots) // len(dots), sum(y for _, y in dots) // len(dots))


# The preview's picture sampled on a grid: below the notice over its top, above and below the "Locked to" caption
# in its middle.
PREVIEW_GRID = [(x, y) for x in range(100, 285, 12) for y in (150, 158, 166, 226, 234, 242, 250)]


def preview_samples(image):
    """The preview's picture on the grid, as luminances."""
    return [ps._luminance(image.pixel(x, y)) for x, y in PREVIEW_GRID]


def locked_preview(image):
    """What is wrong with the preview as the locked desaturation shows it: a grey picture of the photo's light and
    shade."""
    colours = [image.pixel(x, y) for x, y in PREVIEW_GRID]
    if any(max(colour) - min(colour) > 12 for colour in colours):
        return "the preview is not grey"
    shades = preview_samples(image)
    return None if max(shades) - min(shades) > 80 else "the preview shows no picture"


def source(component, point):
    """The source an input of a component's element names, or None."""
    element = component.find(point)
    return None if element is None else element.get("source")


def check_wiring(text, library_ids):
    """Fails unless the saved filter holds the graph as the drags made it, the group and the lock."""
    root = ElementTree.fromstring(text)
    top = {element.get("id"): element for element in root.find("Components")}
    group_classes = {group.get("name") for group in root.iter("MapGroup")}
    groups = [name for name, element in top.items() if element.tag in group_classes]
    new = {element.tag: name for name, element in top.items() if name not in library_ids and name not in groups}
    if sorted(new) != ["Blend6", "Desaturate4", "Gamma2", "PerlinNoise2"] or len(groups) != 1:
        raise ps.SessionError("the copy's new components are %s and groups %s" % (sorted(new), groups))
    group = top[groups[0]]
    inner = {element.tag: element for element in root.find("Groups/Group[@id='%s']/Components" % group.tag)}
    if "Invert2" not in inner:
        raise ps.SessionError("the group holds %s, not the inversion" % sorted(inner))
    desaturate, blend, noise = top[new["Desaturate4"]], top[new["Blend6"]], top[new["PerlinNoise2"]]
    wires = {"the result": (source(top["result"], "Source"), new["Gamma2"]),
             "the gamma": (source(top[new["Gamma2"]], "Source"), new["Blend6"]),
             "the blend's foreground": (source(blend, "Foreground"), groups[0]),
             "the blend's background": (source(blend, "Background"), "adjust"),
             "the blend's opacity": (source(blend, "Opacity"), new["PerlinNoise2"]),
             "the desaturation": (source(desaturate, "Source"), "adjust"),
             "the group's inputs": ([element.get("source") for element in group if element.get("source")],
                                    [new["Desaturate4"]]),
             "the inversion in the group": (source(inner["Invert2"], "Source"), inner["ColorMapControl"].get("id")),
             "the group's result": (source(inner["MapGroupResult"], "Source"), inner["Invert2"].get("id")),
             "the noise's profile": (source(noise, "OctaveCurve"), None)}
    wrong = ["%s takes %s, not %s" % (what, found, expected) for what, (found, expected) in wires.items()
             if found != expected]
    if wrong:
        raise ps.SessionError("the copy is wired otherwise: " + "; ".join(wrong))
    lock = root.find("FilterEditor/LockPreview")
    if lock is None or lock.find("Locked").get("value") != "true" or \
            lock.find("LockedComponent").get("name") != new["Desaturate4"]:
        raise ps.SessionError("the copy does not keep the preview locked on the desaturation")


def open_photo(session, program, window, source):
    mark = len(program.lines)
    session.move(window, IMAGE_MENU[0] + 300, IMAGE_MENU[1] + 300)
    session.click(window, *IMAGE_MENU)
    session.key("Down", "Down", "Return")
    program.wait_output(r"^image loaded: %s$" % re.escape(source), timeout=30, start=mark)


def find(session, program, window, word, expected, shown=None):
    """Searches the library for a word, chooses the first filter found and waits for its preview; returns its
    file. With shown (the filter's name and file, shown since the start), the row found keeps it: its preview is
    the one rendered since the output line shown[2]."""
    _, _, _, client_height = window.client_area()
    session.click(window, ps.library_left(program) + 68 + 100, client_height - 734 + 2 + 9 + 10)
    session.type(word)
    program.wait_output(r"^search results: %s: [1-9]" % re.escape(word), timeout=15)
    mark = len(program.lines)
    filter_list = ps.filter_list_at(program, window)
    if shown is not None:
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        chosen, path, mark = shown
    else:
        chosen, path = ps.choose_first_filter(session, program, window, filter_list)
    if chosen != expected:
        raise ps.SessionError("the first filter found for %s is %s" % (word, chosen))
    program.wait_output(r"^preview rendered: %s$" % re.escape(expected), timeout=60, start=mark)
    return path


class Editor:
    """The filter editor's window, taking points of its picture (with the title bar)."""

    def __init__(self, session, title):
        self.session = session
        self.window = session.wait_window(title, timeout=20)
        client_x, client_y, self.width, self.height = self.window.client_area()
        frame_x, frame_y, _, _ = self.window.frame_area()
        self.left, self.top = client_x - frame_x, client_y - frame_y

    def at(self, x, y):
        return (x - self.left, y - self.top)

    def click(self, x, y):
        self.session.click(self.window, *self.at(x, y))

    def move(self, x, y):
        self.session.move(self.window, *self.at(x, y))

    def drag(self, start, end):
        self.session.drag(self.window, self.at(*start), self.at(*end), steps=10)

    def press(self, point):
        """Presses the left button at the point and moves a little: a drag has begun."""
        x, y = self.window.to_screen(*self.at(*point))
        self.session.run(["xdotool", "mousemove", "--sync", str(x), str(y), "sleep", "0.1", "mousedown", "1",
                          "sleep", "0.2", "mousemove", "--sync", str(x - 10), str(y + 10)], "press at %s" % (point,))

    def hold_over(self, point):
        """Moves the pressed pointer to the point (through a point beside it, as a hand does)."""
        x, y = self.window.to_screen(*self.at(*point))
        self.session.run(["xdotool", "mousemove", "--sync", str(x + 6), str(y - 12), "sleep", "0.05", "mousemove",
                          "--sync", str(x), str(y)], "hold over %s" % (point,))

    def shot(self, name, check=None, timeout=10):
        if check is None:
            return self.session.screenshot(name, self.window)
        return self.session.wait_screenshot(name, check, self.window, timeout=timeout)


def drive(trip):
    session = trip.session
    folder = os.path.join(session.home, "pictures")
    os.makedirs(folder)
    trip.allow(folder)
    source = os.path.join(folder, "photo.png")
    pictures.photo(source, WIDTH, HEIGHT)
    result = os.path.join(folder, "result.png")
    program, window, _ = ps.open_main_window(session, responses=["file " + source])

    with session.step("open the photo, and the filter in the editor", timeout=90):
        open_photo(session, program, window, source)
        library_path = find(session, program, window, "punch", FILTER)
        mark = len(program.lines)
        session.key("ctrl+e")
        editor = Editor(session, "Filter Editor - " + FILTER)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=mark)
        # C shows the palette; "Zoom to Fit" lays the graph out beside it.
        editor.click(700, 300)
        session.key("c")
        editor.click(532, 62)
        editor.shot("1-fitted", lambda image: None if len(box_tops(image)) == 3 else "the graph is not laid out yet")

    with session.step("five components dragged from what the palette finds", timeout=60):
        for index, box in enumerate((DESATURATE, INVERT, NOISE, BLEND, GAMMA)):
            editor.click(*PALETTE_SEARCH)
            session.key("ctrl+a")
            session.type(box.word)
            editor.drag(FIRST_FOUND, box.drop)
            # Away from the box, so that the pointer is not in the picture.
            editor.move(700, 200 + 10 * index)
            editor.shot("2-dropped-%d" % index, lambda image: None if near(box_tops(image), box.drop) else
                        "no box at %s yet" % (box.drop,))

    # Each wire from an output to an input's row: the adjustment feeds the desaturation and the blend's
    # background, the desaturation the inversion, which is the blend's foreground with the noise as its opacity;
    # the blend feeds the gamma.
    wires = ((ADJUST_OUTPUT, DESATURATE, 0), (DESATURATE.output(), INVERT, 0), (INVERT.output(), BLEND, 0),
             (ADJUST_OUTPUT, BLEND, 1), (NOISE.output(), BLEND, 2), (BLEND.output(), GAMMA, 0))
    with session.step("each new component wired in by a wire dragged from an output to an input", timeout=60):
        for index, (output, box, row) in enumerate(wires):
            image = editor.shot("3-wire-%d" % index)
            if dark_label(image, box.label(row)) > 0:
                raise ps.SessionError("the input at %s has a wire before it is drawn" % (box.row(row),))
            editor.drag(green_dot(image, output), box.row(row))
            editor.move(700, 150 + 10 * index)
            editor.shot("3-wired-%d" % index, lambda image: None if dark_label(image, box.label(row)) > 5
                        else "the input at %s has no wire" % (box.row(row),))
        # The gamma's output takes the result's input from the adjustment.
        image = editor.shot("3-wire-6")
        editor.drag(green_dot(image, GAMMA.output()), RESULT_SOURCE)
        editor.move(700, 140)

    with session.step("a wire let go on an input that does not take it connects nothing", timeout=30):
        # Held over the noise's colour it ends on that input, which takes it; over the noise's Profile, which takes
        # a curve and not the desaturation's picture, it ends at the pointer, and let go there it connects nothing
        # (the file shows it).
        image = editor.shot("4-refused-before")
        editor.press(green_dot(image, DESATURATE.output()))
        editor.hold_over(NOISE.row(0))
        editor.shot("4-over-colour", lambda image: None if wire_pixels(image, NOISE.connector(0)) > 8
                    else "the wire does not end on the noise's colour input")
        editor.hold_over(NOISE.row(9))

        def hangs(image):
            if wire_pixels(image, NOISE.row(9), 12) <= 8:
                return "the wire's end is not at the pointer yet"
            return None if wire_pixels(image, NOISE.connector(9)) == 0 else "the wire ends on the noise's Profile"
        editor.shot("4-over-profile", hangs)
        session.run(["xdotool", "mouseup", "1"], "let go")
        editor.move(700, 130)

    with session.step("the inversion alone made a group with Ctrl+G", timeout=30):
        editor.click(*INVERT.title())
        session.key("ctrl+g")
        editor.move(700, 120)
        editor.shot("5-grouped", lambda image: None if dark_pixels(image, UNGROUP, 120) > 10
                    else "Ungroup is not enabled for the new group")

    with session.step("Lock Preview's check box locks the preview on the desaturation", timeout=60):
        # The preview shows the selected desaturation already: the lock keeps its picture, with no new render.
        editor.click(*DESATURATE.title())
        editor.click(LOCK_BOX[0] + 5, LOCK_BOX[1] + 5)
        editor.move(700, 110)
        editor.shot("6-locked", lambda image: locked_preview(image) or
                    (None if dark_pixels(image, LOCK_BOX) > 6 else "Lock Preview is not ticked"))

    with session.step("a notch of the wheel zooms the workspace out at the pointer", timeout=30):
        before = box_tops(editor.shot("7-before-wheel"))
        editor.move(600, 250)
        session.run(["xdotool", "click", "5"], "a notch down")
        editor.move(700, 100)

        def spread(tops):
            return max(x for x, _ in tops) - min(x for x, _ in tops)
        # The boxes half their size and draw together.
        saved_view = box_tops(editor.shot(
            "7-zoomed", lambda image: None if len(box_tops(image)) == len(before) and
            spread(box_tops(image)) < 0.6 * spread(before) else "the boxes kept their size"))

    with session.step("the window made wider by its corner keeps the graph where it is", timeout=30):
        frame_x, frame_y, frame_width, frame_height = editor.window.frame_area()
        client_x, client_y, _, _ = editor.window.client_area()
        corner = (frame_x + frame_width - 3 - client_x, frame_y + frame_height - 3 - client_y)
        session.drag(editor.window, corner, (corner[0] + 140, corner[1] + 6), steps=10)
        session.wait_until(lambda: editor.window.client_area()[2] > editor.width + 100, "the window to widen")
        editor = Editor(session, "Filter Editor - %s*" % FILTER)
        editor.move(700, 90)
        as_left = editor.shot("7-wider", lambda image: locked_preview(image) or (
            None if box_tops(image) == saved_view else "the boxes are at %s, before at %s" % (box_tops(image),
                                                                                             saved_view)))

    with session.step("Save Filter asks for a new name and stores the copy", timeout=90):
        mark = len(program.lines)
        session.click(editor.window, editor.width - 134, editor.height - 23)
        session.wait_window("Save Filter", timeout=20)
        session.key("ctrl+a")
        session.type(NAME)
        session.key("Return")
        saved_path = program.wait_output(r"^editor saved: (.*)$", timeout=20, start=mark).group(1)
        program.wait_output(r"^editor closed: saved$", timeout=20, start=mark)
        program.wait_output(r"^preview rendered: %s$" % re.escape(NAME), timeout=60, start=mark)
        with open(saved_path, encoding="utf-8") as file:
            saved_text = file.read()
        with open(library_path, encoding="utf-8") as file:
            library_ids = {element.get("id") for element in ElementTree.fromstring(file.read()).find("Components")}
        check_wiring(saved_text, library_ids)
    trip.quit(program, window)

    program, window, _ = ps.open_main_window(session, responses=["file " + source, "file " + result])
    with session.step("after a new start the copy opens in the editor as it was saved", timeout=120):
        # The start brings back the copy, the filter left last time in My Filters.
        restored = ps.restored_filter(program)
        mark = len(program.lines)
        open_photo(session, program, window, source)
        path = find(session, program, window, "rework", NAME, shown=restored + (mark,))
        if path != saved_path:
            raise ps.SessionError("found %s, saved %s" % (path, saved_path))
        mark = len(program.lines)
        session.key("ctrl+e")
        editor = Editor(session, "Filter Editor - " + NAME)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=mark)
        editor.move(700, 100)

        def as_saved(image):
            # Every box where it was saved (not an empty workspace), the lock ticked with the box enabled (its
            # label black) to take it off, the locked preview rendered as when the editor was left.
            tops = box_tops(image)
            if len(tops) != len(saved_view) or not all(near(tops, top, 1) for top in saved_view):
                return "the boxes are at %s, saved at %s" % (tops, saved_view)
            if dark_pixels(image, LOCK_BOX) <= 6 or dark_pixels(image, (LOCK_BOX[0] + 16, LOCK_BOX[1], 60, 11)) < 20:
                return "Lock Preview is not ticked and enabled"
            shades = preview_samples(image)
            if sum(abs(a - b) for a, b in zip(shades, preview_samples(as_left))) > 3 * len(shades):
                return "the preview differs from the locked preview before the save"
            return locked_preview(image)
        editor.shot("8-reopened", as_saved)
        with open(saved_path, encoding="utf-8") as file:
            if file.read() != saved_text:
                raise ps.SessionError("opening the copy in the editor changed its file")
        # Cancel, at the window's lower right, closes it with nothing changed.
        mark = len(program.lines)
        session.click(editor.window, editor.width - 45, editor.height - 23)
        program.wait_output(r"^editor closed: not saved$", timeout=20, start=mark)

    with session.step("the copy's result saved with Save Image As... is the renderer's", timeout=120):
        journey.save_image_as(session, program, result)
        pictures.expect_file(result, "png", (WIDTH, HEIGHT))
        pictures.expect_rendered(session, {"png": result}, saved_path, source, folder)
    trip.quit(program, window)


journey.run_journey(drive)
