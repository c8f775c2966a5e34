"""The Settings page of the main window driven as a user would: a filter of the user's own with one slider is
found by a search and chosen, the slider's knob is dragged, and the re-rendered preview is compared point by point
with the command-line renderer's picture of the same filter at the value the slider ended at. Then "Next Variant"
twice gives two different pictures and "Back" once shows the first variant again."""

import os
import re
import shutil

import parvane_session as ps

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters", "engine",
                       "classes", "SliderControl.pvxml")
STANDARD_IMAGE = "StandardImageOpaque1Lifesaver.tga"


def last_value(program, start, name):
    value = None
    for line in program.lines[start:]:
        found = re.match(r"^control changed: %s (\S+)$" % re.escape(name), line)
        if found:
            value = float(found.group(1))
    return value


def drive(session):
    program_folder = os.path.dirname(os.path.abspath(session.program))
    folder = os.path.join(session.home, "data", "Parvane 10", "My Filters")
    os.makedirs(folder)
    shutil.copy(EXAMPLE, os.path.join(folder, "Slider.pvxml"))
    program, window, filter_list = ps.open_main_window(session)
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    column = ps.library_left(program)
    # The side tabs fill the lower 436 points of the library column; their pages start under the tab row.
    side_top = menu + 2 + 732 - 436
    settings_tab = (column + 100, side_top + 31)
    # The page's first row is the filter's slider (its track from 156 to 286), the randomize row below the
    # fixed rows (Back from 156, Next Variant from 210).
    slider_y = side_top + 73
    track = (column + 156, column + 286)
    back_button, next_button = (column + 180, side_top + 217), (column + 262, side_top + 217)
    view_left = border_x + column + 373 + 9
    preview_area = (view_left, border_y + menu + 2 + 31 + 39 - 10, border_x + client_width, border_y + client_height - 40)

    with session.step("search the filter, choose it and open the Settings page", timeout=90):
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.type("SliderControl")
        program.wait_output(r"^search results: SliderControl: 1$", timeout=15)
        start = len(program.lines)
        _, filter_path = ps.choose_first_filter(session, program, window, filter_list)
        program.wait_output(r"^preview rendered: ", timeout=60, start=start)
        session.click(window, *settings_tab)
        session.wait_screenshot("1-settings", lambda image: None if image.dark_pixels(
            border_x + column + 100, border_y + slider_y - 8, 50, 16) > 10 else "no slider row", window)

    with session.step("drag the slider's knob to the left and wait for the new preview", timeout=60):
        # The knob stands at the filter's value 0.8 of the track.
        left, right = track
        start = len(program.lines)
        session.drag(window, (left + int(0.8 * (right - left)), slider_y), (left + int(0.35 * (right - left)), slider_y))
        program.wait_output(r"^control changed: slider ", timeout=10, start=start)
        value = last_value(program, start, "slider")
        if not 0.2 < value < 0.6:
            raise ps.SessionError("the slider ended at %r after the drag" % value)
        # The last change's render: the preview reports once no change is left.
        session.wait_until(lambda: any(line.startswith("preview rendered: ") for line in program.lines[
            max(i for i, line in enumerate(program.lines) if line.startswith("control changed: ")):]),
            "the preview after the last change", timeout=30)
        shot = session.screenshot("2-dragged", window)

    with session.step("the preview shows what the renderer renders at the slider's value", timeout=90):
        with open(filter_path, encoding="utf-8") as file:
            text = file.read()
        changed = re.sub(r'(<SliderControl id="slider">.*?<Value value=")[^"]*"', r'\g<1>%.17g"' % value, text,
                         flags=re.S)
        if changed == text:
            raise ps.SessionError("the filter file holds no slider value")
        reference_filter = os.path.join(session.home, "slider-at-value.pvxml")
        with open(reference_filter, "w", encoding="utf-8") as file:
            file.write(changed)
        reference = ps.render_with_cmdrenderer(session, os.path.join(program_folder, "pvn-cmdrenderer"),
                                               reference_filter, os.path.join(program_folder, "Previews", STANDARD_IMAGE),
                                               os.path.join(session.home, "reference.png"))
        offset, mismatches = ps.picture_mismatches(shot, reference, preview_area)
        print("slider at %r; picture at %s; %d of 361 probes differ" % (value, offset, len(mismatches)))
        if len(mismatches) > 361 // 50:
            raise ps.SessionError("the preview differs from the renderer at %d points, first %s"
                                  % (len(mismatches), mismatches[:3]))
        # The picture at the filter's own value is another one: the comparison sees the slider's change.
        original = ps.render_with_cmdrenderer(session, os.path.join(program_folder, "pvn-cmdrenderer"), filter_path,
                                              os.path.join(program_folder, "Previews", STANDARD_IMAGE),
                                              os.path.join(session.home, "original.png"))
        _, unchanged = ps.picture_mismatches(shot, original, preview_area)
        if len(unchanged) < 361 // 4:
            raise ps.SessionError("the preview still looks like the filter's own value (%d points differ)"
                                  % len(unchanged))

    def variant(name, button):
        start = len(program.lines)
        session.click(window, *button)
        program.wait_output(r"^preview rendered: ", timeout=30, start=start)
        # The pointer leaves the button, so that the next click is a move and a press again.
        session.move(window, button[0], button[1] + 40)
        image = session.screenshot(name, window)
        return [image.pixel(*point) for point in probe_points]

    # Points of the preview's picture (512 points square from the offset found above).
    probe_points = [(offset[0] + 512 * i // 8, offset[1] + 512 * j // 8) for i in range(1, 8) for j in range(1, 8)]

    with session.step("Next Variant twice gives two pictures, Back once the first again", timeout=90):
        first = variant("3-variant-1", next_button)
        second = variant("4-variant-2", next_button)
        back = variant("5-back", back_button)
        if first == second:
            raise ps.SessionError("the second variant shows the same picture as the first")
        if back != first:
            raise ps.SessionError("Back does not show the first variant again")

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


if __name__ == "__main__":
    ps.run_session(drive)
