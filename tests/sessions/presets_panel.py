"""The presets grid of a user filter with four presets on different preview pictures: once every thumbnail has
rendered, a click selects the third preset and Return applies it; the thumbnail the panel rendered for that
preset matches the command-line renderer's render of the same preset on the same picture, and not the render
of another preset's picture."""

import os

import parvane_session as ps

TITLE = "Presets \u2014 Parvane"


def difference(first, second):
    """The mean and the largest difference of the RGB samples of two pictures of one size."""
    width, height, channels_a, rows_a = first
    other_width, other_height, channels_b, rows_b = second
    if (width, height) != (other_width, other_height):
        raise ps.SessionError("pictures of %dx%d and %dx%d" % (width, height, other_width, other_height))
    total, largest = 0, 0
    for y in range(height):
        for x in range(width):
            for c in range(3):
                step = abs(rows_a[y][x * channels_a + c] - rows_b[y][x * channels_b + c])
                total += step
                largest = max(largest, step)
    return total / (width * height * 3), largest


def drive(session):
    program_folder = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(session.program)), "..",
                                                   "PVN", "Source", "CmdRenderer"))
    examples = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
    program = session.launch([session.program, program_folder, examples, os.path.join(session.output, "presets"),
                              "--session"], name="presets")
    window = session.wait_window(TITLE)

    with session.step("every thumbnail renders", timeout=30):
        program.wait_output(r"^thumbnails rendered$", timeout=25)
        cells = {}
        for number in range(4):
            found = program.wait_output(r"^cell %d (\d+) (\d+) (\d+) (\d+)$" % number, timeout=20)
            cells[number] = tuple(int(v) for v in found.groups())
        session.screenshot("1-grid", window)

    with session.step("click the third preset and apply it with Return"):
        x, y, width, height = cells[2]
        session.click(window, x + width // 2, y + height // 2)
        frame_x, frame_y, _, _ = window.frame_area()
        client_x, client_y, _, _ = window.client_area()
        left, top = x + client_x - frame_x, y + client_y - frame_y

        def selected(image):
            # The selected cell is framed in the selection colour (blue stronger than red) along its left edge.
            edge = [image.pixel(left + dx, top + height // 2) for dx in range(-2, 3)]
            if any(b > r + 30 for r, _, b in edge):
                return None
            return "the third cell is not drawn selected (%s)" % (edge,)
        session.wait_screenshot("2-selected", selected, window)
        session.key("Return")
        applied = program.wait_output(r"^applied: (\d+) (\S+) (\S+) (\S+) (\S+)$", timeout=10)
        program.wait_exit(timeout=10)
    number, filter_path, image, _mask, thumbnail_path = applied.groups()
    if number != "2":
        raise ps.SessionError("preset %s was applied, not preset 2" % number)

    with session.step("the panel's render is the command-line renderer's render of that preset", timeout=60):
        renderer = os.path.join(program_folder, "pvn-cmdrenderer")
        thumbnail = ps.read_png(thumbnail_path)
        reference = ps.render_with_cmdrenderer(session, renderer, filter_path, os.path.join(program_folder, image),
                                              os.path.join(session.output, "reference.png"), preset=2, gamma="2.2")
        mean, largest = difference(thumbnail, reference)
        print("preset 2 against the renderer: mean %.3f, largest %d" % (mean, largest))
        # The thumbnail is dithered by under one level.
        if mean > 0.5 or largest > 2:
            raise ps.SessionError("the panel's render differs: mean %.3f, largest %d" % (mean, largest))
        other = ps.render_with_cmdrenderer(session, renderer, filter_path,
                                          os.path.join(program_folder, image.replace("4Ladybug", "3Kingfisher")),
                                          os.path.join(session.output, "other.png"), preset=1, gamma="2.2")
        other_mean, _ = difference(thumbnail, other)
        if other_mean < 10:
            raise ps.SessionError("another preset's picture is as close (mean %.3f against %.3f)" % (other_mean, mean))


ps.run_session(drive)
