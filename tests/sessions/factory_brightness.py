"""A factory filter tweaked as a new user would: a search for "brightness" finds "Brightness and Contrast" in the
library that ships with the program; its Settings page lists Brightness, Contrast and Preserve Colour; the
Brightness knob dragged with the mouse renders the preview again, lighter; Save Image As... (Alt+S) writes the
picture, and it is the command-line renderer's picture of the same filter with Brightness at the value the knob
ended at (within one level). The preview before the drag is the renderer's picture of the filter's default
preset."""

import os
import re

import parvane_session as ps

FILTER = "Brightness and Contrast"
STANDARD_IMAGE = "StandardImageOpaque1Lifesaver.tga"
# A probe differs when a channel moved by more than this.
CHANGED = 12


def control_value(program, start, name):
    value = None
    for line in program.lines[start:]:
        found = re.match(r"^control changed: %s (\S+)$" % re.escape(name), line)
        if found:
            value = float(found.group(1))
    return value


def drive(session):
    program_folder = os.path.dirname(os.path.abspath(session.program))
    renderer = os.path.join(program_folder, "pvn-cmdrenderer")
    standard_image = os.path.join(program_folder, "Previews", STANDARD_IMAGE)
    saved = os.path.join(session.home, "brighter.png")
    program, window, filter_list = ps.open_main_window(session, responses=["file " + saved])
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    column = ps.library_left(program)
    # The side tabs fill the lower 436 points of the library column; their pages start under the tab row. The
    # Settings page's first row is the filter's first control, its value control's track from 156 to 286.
    side_top = menu + 2 + 732 - 436
    settings_tab = (column + 100, side_top + 31)
    slider_y = side_top + 73
    track = (column + 156, column + 286)
    view_left = border_x + column + 373 + 9
    preview_area = (view_left, border_y + menu + 2 + 31 + 39 - 10, border_x + client_width, border_y + client_height - 40)

    with session.step("search for brightness and choose the factory filter", timeout=90):
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.type("brightness")
        program.wait_output(r"^search results: brightness: [1-9]", timeout=15)
        # The results stand 52 points apart; the filter is among the first few.
        for row in range(4):
            # The results show their first filter chosen already: a click on it chooses nothing new.
            start = ps.search_choice_start(program, len(program.lines)) if row == 0 else len(program.lines)
            session.click(window, filter_list[0] + 80, filter_list[1] + 26 + 52 * row)
            selected = program.wait_output(r"^filter selected: (.*) from (.*)$", timeout=10, start=start)
            if selected.group(1) == FILTER:
                break
        else:
            raise ps.SessionError("%s is not among the first results of the search" % FILTER)
        filter_path = selected.group(2)
        program.wait_output(r"^preview rendered: %s$" % re.escape(FILTER), timeout=60, start=start)

    with session.step("the Settings page lists the controls and the preview is the default preset's", timeout=90):
        session.click(window, *settings_tab)
        before = session.wait_screenshot("1-settings", lambda image: None if image.dark_pixels(
            border_x + track[0], border_y + slider_y - 8, 50, 16) > 10 else "no slider row", window)
        # Three rows of names left of the controls, 23 points apart.
        for row in range(3):
            if before.dark_pixels(border_x + column + 20, border_y + slider_y - 8 + 23 * row, 110, 16) < 10:
                raise ps.SessionError("no name on row %d of the Settings page" % (row + 1))
        reference = ps.render_with_cmdrenderer(session, renderer, filter_path, standard_image,
                                               os.path.join(session.output, "renderer-default.png"))
        offset, mismatches = ps.picture_mismatches(before, reference, preview_area)
        if len(mismatches) > 361 // 50:
            raise ps.SessionError("the first preview differs from the renderer's at %d points" % len(mismatches))
        probe_points = [(offset[0] + 512 * i // 8, offset[1] + 512 * j // 8) for i in range(1, 8) for j in range(1, 8)]
        probes_before = [before.pixel(*point) for point in probe_points]

    with session.step("drag Brightness to the right and wait for the new preview", timeout=60):
        left, right = track
        start = len(program.lines)
        # The default Brightness 0 stands in the middle of the control's range.
        session.drag(window, (left + (right - left) // 2, slider_y), (left + int(0.85 * (right - left)), slider_y))
        program.wait_output(r"^control changed: brightness ", timeout=10, start=start)
        value = control_value(program, start, "brightness")
        if not 0.6 < value <= 1.0:
            raise ps.SessionError("Brightness ended at %r after the drag" % value)
        session.wait_until(lambda: any(line.startswith("preview rendered: ") for line in program.lines[
            max(i for i, line in enumerate(program.lines) if line.startswith("control changed: ")):]),
            "the preview after the last change", timeout=30)
        after = session.screenshot("2-brighter", window)
        probes_after = [after.pixel(*point) for point in probe_points]
        lighter = sum(1 for a, b in zip(probes_before, probes_after) if sum(b) > sum(a) + CHANGED)
        if lighter < len(probe_points) // 2:
            raise ps.SessionError("the preview did not follow: %d of %d probes are lighter" % (lighter, len(probe_points)))

    with session.step("Save Image As... writes the renderer's picture at the slider's value", timeout=120):
        start = len(program.lines)
        session.key("alt+s")
        session.wait_window("PNG Options", timeout=20)
        session.key("Return")
        told = program.wait_output(r"^image saved: (.*)$", timeout=60, start=start).group(1)
        if told != saved:
            raise ps.SessionError("the picture went to %s, not %s" % (told, saved))
        with open(filter_path, encoding="utf-8") as file:
            text = file.read()
        # The slider's own value and its entry in the default preset; the other presets keep theirs.
        pattern, replacement = r'(<SliderControl id="brightness">.*?<Value value=")[^"]*"', r'\g<1>%.17g"' % value
        components, presets = text.split("<Presets>", 1)
        default, others = presets.split("</DefaultPreset>", 1)
        components, in_components = re.subn(pattern, replacement, components, count=1, flags=re.S)
        default, in_default = re.subn(pattern, replacement, default, count=1, flags=re.S)
        if (in_components, in_default) != (1, 1):
            raise ps.SessionError("the filter file holds no Brightness slider with a default")
        changed = components + "<Presets>" + default + "</DefaultPreset>" + others
        at_value = os.path.join(session.home, "brightness-at-value.pvxml")
        with open(at_value, "w", encoding="utf-8") as file:
            file.write(changed)
        expected = ps.render_with_cmdrenderer(session, renderer, at_value, standard_image,
                                              os.path.join(session.output, "renderer-brighter.png"))
        got = ps.read_png(saved)
        if got[:2] != expected[:2]:
            raise ps.SessionError("the saved picture is %dx%d, the renderer's %dx%d" % (got[0], got[1], *expected[:2]))
        width, height, channels, rows = got
        _, _, expected_channels, expected_rows = expected
        worst = max(abs(rows[y][channels * x + c] - expected_rows[y][expected_channels * x + c])
                    for y in range(height) for x in range(width) for c in range(3))
        print("saved picture against the renderer's: at most %d levels apart" % worst)
        if worst > 1:
            raise ps.SessionError("the saved picture differs from the renderer's by %d levels" % worst)

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


if __name__ == "__main__":
    ps.run_session(drive)
