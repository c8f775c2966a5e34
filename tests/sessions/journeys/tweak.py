"""Journey: tweak a filter. In the main window a filter of the user's own with a slider, a colour and a curve
control ("Tweak.pvxml" beside this script) is found by a search and chosen; on its Settings page the slider is
dragged, the colour is picked in the colour picker (and picked again and cancelled), the curve's middle point is
dragged in the curve editor, undone and redone there; two presets are applied on the Presets page; the randomizer
makes a variant, goes back and forward again. After every step the program's "preview rendered" line is awaited
and points of the preview are probed: the picture changes with each change and comes back with each step back.
The preview of the last preset, which the randomizer's Back returns to, is compared with the command-line
renderer's picture of that preset."""

import os
import re
import shutil

import journey
import parvane_session as ps

FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Tweak.pvxml")
STANDARD_IMAGE = "StandardImageOpaque1Lifesaver.tga"
# A probe differs when one of its channels moved by more than this; a picture rendered again from the same
# settings is the same picture up to the display's rounding.
CHANGED = 12
SAME = 3


def drive(trip):
    session = trip.session
    renderer = os.environ["PVN_CMDRENDERER"]
    previews = os.path.join(os.path.dirname(os.path.abspath(session.program)), "Previews", STANDARD_IMAGE)
    folder = os.path.join(session.home, "data", "Parvane 10", "My Filters")
    os.makedirs(folder)
    shutil.copy(FILTER, os.path.join(folder, "Tweak.pvxml"))
    program, window, filter_list = ps.open_main_window(session)
    client_x, client_y, client_width, client_height = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    menu = client_height - 734
    column = ps.library_left(program)
    # The side tabs fill the lower 436 points of the library column; their pages start under the tab row.
    side_top = menu + 2 + 732 - 436
    presets_tab, settings_tab = (column + 32, side_top + 31), (column + 100, side_top + 31)
    # The Settings page: the filter's controls in the filter's order (slider, colour, curve) 23 points apart,
    # the fixed rows and the randomizer's row.
    slider_y, track = side_top + 73, (column + 156, column + 286)
    color_swatch, curve_thumbnail = (column + 174, side_top + 96), (column + 164, side_top + 119)
    back_button, next_button = (column + 180, side_top + 263), (column + 262, side_top + 263)
    # The Presets page: cells of 90 points from the page's left, the default preset first.
    preset_cells = [(column + 55 + 90 * number, side_top + 129) for number in range(3)]
    view_left = border_x + column + 373 + 9
    preview_area = (view_left, border_y + menu + 2 + 31 + 39 - 10, border_x + client_width, border_y + client_height - 40)

    shots = {}

    def render_after(start, what):
        """Waits for the preview that follows the last change since start."""
        def done():
            lines = program.lines[start:]
            changes = [i for i, line in enumerate(lines) if line.startswith("control changed: ")]
            return any(line.startswith("preview rendered: ") for line in lines[changes[-1] + 1 if changes else 0:])
        session.wait_until(done, "the preview after %s" % what, timeout=30)

    def probe(name, dialog=None):
        """The preview's pixels at the probe points; None where the dialog covers them."""
        image = shots[name] = session.screenshot(name, window)
        frame = window.frame_area()
        covered = lambda x, y: False
        if dialog is not None:
            left, top, width, height = dialog.frame_area()
            left, top = left - frame[0], top - frame[1]
            covered = lambda x, y: left <= x < left + width and top <= y < top + height
        return [None if covered(*point) else image.pixel(*point) for point in probe_points]

    def differing(first, second, tolerance):
        pairs = [(a, b) for a, b in zip(first, second) if a is not None and b is not None]
        return sum(1 for a, b in pairs if max(abs(a[c] - b[c]) for c in range(3)) > tolerance), len(pairs)

    def expect_changed(before, after, what):
        moved, compared = differing(before, after, CHANGED)
        print("%s: %d of %d probes changed" % (what, moved, compared))
        if moved < max(4, compared // 8):
            raise ps.SessionError("the preview hardly changed after %s (%d of %d probes)" % (what, moved, compared))

    def expect_same(expected, got, what):
        moved, _ = differing(expected, got, SAME)
        if moved:
            raise ps.SessionError("the preview is not the one of %s again (%d probes differ)" % (what, moved))

    with session.step("search the filter, choose it and open the Settings page", timeout=60):
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        session.type("Tweak")
        program.wait_output(r"^search results: Tweak: 1$", timeout=15)
        start = len(program.lines)
        _, filter_path = ps.choose_first_filter(session, program, window, filter_list)
        program.wait_output(r"^preview rendered: Tweak$", timeout=30, start=start)
        session.click(window, *settings_tab)
        shot = session.wait_screenshot("1-settings", lambda image: None if image.dark_pixels(
            border_x + track[0], border_y + slider_y - 8, 50, 16) > 10 else "no slider row", window)
        reference = ps.render_with_cmdrenderer(session, renderer, filter_path, previews,
                                               os.path.join(session.output, "renderer-default.png"))
        offset, mismatches = ps.picture_mismatches(shot, reference, preview_area)
        if len(mismatches) > 361 // 50:
            raise ps.SessionError("the first preview differs from the renderer's at %d points" % len(mismatches))
        probe_points = [(offset[0] + 512 * i // 8, offset[1] + 512 * j // 8) for i in range(1, 8) for j in range(1, 8)]
        chosen = probe("1-settings")

    with session.step("drag the slider's knob and wait for the new preview", timeout=30):
        left, right = track
        start = len(program.lines)
        session.drag(window, (left + int(0.8 * (right - left)), slider_y), (left + int(0.35 * (right - left)), slider_y))
        program.wait_output(r"^control changed: slider ", timeout=10, start=start)
        render_after(start, "the slider's drag")
        dragged = probe("2-slider")
        expect_changed(chosen, dragged, "the slider's drag")
        trip.tour("tweak-slider", "Drag a slider on the Settings page and the preview follows.", window)

    with session.step("pick a colour in the colour picker and keep it with OK", timeout=30):
        start = len(program.lines)
        session.click(window, *color_swatch)
        picker = session.wait_window("Color Picker")
        # The hue strip right of the plane, then a point of the plane (client points of the picker).
        session.click(picker, 296, 95)
        session.click(picker, 230, 50)
        program.wait_output(r"^control changed: color$", timeout=10, start=start)
        render_after(start, "the picked colour")
        expect_changed(dragged, probe("3-picker", picker), "the picked colour")
        session.click(picker, 464, 23)
        session.wait_until(lambda: not session.has_window("Color Picker"), "the colour picker closed", timeout=10)
        colored = probe("4-picked")

    with session.step("pick another colour and cancel: the kept colour comes back", timeout=30):
        start = len(program.lines)
        session.click(window, *color_swatch)
        picker = session.wait_window("Color Picker")
        session.click(picker, 60, 220)
        program.wait_output(r"^control changed: color$", timeout=10, start=start)
        render_after(start, "the other colour")
        expect_changed(colored, probe("5-other-colour", picker), "the other colour")
        start = len(program.lines)
        session.key("Escape")
        session.wait_until(lambda: not session.has_window("Color Picker"), "the colour picker closed", timeout=10)
        program.wait_output(r"^control changed: color$", timeout=10, start=start)
        render_after(start, "the cancelled colour")
        expect_same(colored, probe("6-cancelled"), "the kept colour")

    with session.step("drag the curve's middle point in the curve editor, undo and redo there", timeout=40):
        start = len(program.lines)
        session.click(window, *curve_thumbnail)
        editor = session.wait_window("Curve Editor")
        # The curve area maps 0..1 to 280 points from (127, 356) of the editor's client area, y upwards; the
        # middle point stands at (0.5, 0.9).
        point = (127 + 140, 356 - 252)
        session.drag(editor, point, (point[0] + 30, point[1] + 150), steps=10)
        program.wait_output(r"^control changed: curve$", timeout=10, start=start)
        render_after(start, "the curve's drag")
        curved = probe("7-curve", editor)
        expect_changed(colored, curved, "the curve's drag")
        trip.tour("tweak-curve-editor", "Drag a point in the curve editor to reshape the curve.", window)
        start = len(program.lines)
        session.key("ctrl+z")
        program.wait_output(r"^control changed: curve$", timeout=10, start=start)
        render_after(start, "undoing the curve's drag")
        expect_same(colored, probe("8-curve-undone", editor), "the curve before its drag")
        start = len(program.lines)
        session.key("ctrl+shift+z")
        program.wait_output(r"^control changed: curve$", timeout=10, start=start)
        render_after(start, "redoing the curve's drag")
        expect_same(curved, probe("9-curve-redone", editor), "the dragged curve")
        session.key("Return")
        session.wait_until(lambda: not session.has_window("Curve Editor"), "the curve editor closed", timeout=10)
        curved = probe("10-curve-kept")

    def apply_preset(number, name):
        start = len(program.lines)
        session.click(window, *preset_cells[number])
        session.key("Return")
        program.wait_output(r"^preview rendered: Tweak$", timeout=20, start=start)
        return probe(name)

    with session.step("apply two presets on the Presets page", timeout=30):
        session.click(window, *presets_tab)
        first_preset = apply_preset(1, "11-preset-1")
        expect_changed(curved, first_preset, "the first preset")
        trip.tour("tweak-presets", "The Presets page shows each preset on your picture; choose one to use it.",
                  window)
        second_preset = apply_preset(2, "12-preset-2")
        expect_changed(first_preset, second_preset, "the second preset")

    trip.second_start()

    def randomize(name, button):
        start = len(program.lines)
        session.click(window, *button)
        program.wait_output(r"^preview rendered: ", timeout=20, start=start)
        # The pointer leaves the button, so that the next click is a move and a press again.
        session.move(window, button[0], button[1] + 40)
        return probe(name)

    with session.step("randomize, go back and forward again", timeout=40):
        session.click(window, *settings_tab)
        variant = randomize("13-variant", next_button)
        expect_changed(second_preset, variant, "Next Variant")
        expect_same(second_preset, randomize("14-back", back_button), "the second preset")
        # Back at the preset: its picture is the renderer's picture of that preset.
        reference = ps.render_with_cmdrenderer(session, renderer, filter_path, previews,
                                               os.path.join(session.output, "renderer-preset-2.png"), preset=2)
        _, mismatches = ps.picture_mismatches(shots["14-back"], reference, preview_area)
        print("preset 2 against the renderer: %d of 361 probes differ" % len(mismatches))
        if len(mismatches) > 361 // 50:
            raise ps.SessionError("the preview differs from the renderer's preset 2 at %d points, first %s"
                                  % (len(mismatches), mismatches[:3]))
        expect_same(variant, randomize("15-forward", next_button), "the variant")

    trip.quit(program, window)


if __name__ == "__main__":
    journey.run_journey(drive)
