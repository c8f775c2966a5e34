"""The filter editor on "Bias Curve" from the factory library, chosen by a search: the Bias box's thumbnail and,
once the box is clicked, the preview show the curve's plot (light blue under the curve, white above it), not a
black square. On the root's "Filter Controls" the Settings page opens: its size is locked, Seamless Tiling is
ticked and the preview tiles the picture into its margins, framed by the border that Show Border takes off and
back. A script component made from the palette cannot tile: the box turns off (and the tiling with it); deleted
again, the box comes back. "Save Filter" stores a copy whose file keeps the size lock and the seamless setting."""

import re

import parvane_session as ps

LIGHT_BLUE = (183, 201, 239)


def is_light_blue(colour):
    return all(abs(colour[i] - LIGHT_BLUE[i]) <= 8 for i in range(3))


def luminance(colour):
    return ps._luminance(colour)


MAP_HEADER = (128, 218, 117)


def drive(session):
    program, window, filter_list = ps.open_main_window(session)

    with session.step("a search finds Bias Curve and chooses it", timeout=40):
        start = len(program.lines)
        session.key("ctrl+f")
        session.type("bias curve")
        program.wait_output(r"^search results: bias curve: [1-9]", timeout=15, start=start)
        name, library_path = ps.choose_first_filter(session, program, window, filter_list)
        if name != "Bias Curve":
            raise ps.SessionError("the search chose %r" % name)

    with session.step("Ctrl+E opens the editor, whose Bias box shows the curve", timeout=90):
        start = len(program.lines)
        session.key("ctrl+e")
        program.wait_output(r"^editor opened: Filter Editor - Bias Curve$", timeout=20, start=start)
        editor = session.wait_window("Filter Editor - Bias Curve", timeout=20)
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)
        client_x, client_y, client_width, client_height = editor.client_area()
        frame_x, frame_y, _, _ = editor.frame_area()
        # Client points to the window's picture (with its frame); the menu bar above the 734 of the layout.
        dx, dy = client_x - frame_x, client_y - frame_y
        menu = client_height - 734
        workspace = (392, menu + 2 + 39, client_width - 392, client_height - 45 - (menu + 2 + 39))
        preview = (10, menu + 2 + 39 + 2, 363, 230)

        def blue_in(image, area):
            x, y, width, height = area
            return [(px, py) for px in range(x, x + width) for py in range(y, y + height)
                    if is_light_blue(image.pixel(px + dx, py + dy))]

        def thumbnail_drawn(image):
            blue = blue_in(image, workspace)
            return None if len(blue) > 300 else "no curve in the workspace (%d light blue points)" % len(blue)
        image = session.wait_screenshot("1-bias-box", thumbnail_drawn, editor, timeout=30)
        blue = blue_in(image, workspace)
        left, top = min(x for x, _ in blue), min(y for _, y in blue)
        right, bottom = max(x for x, _ in blue), max(y for _, y in blue)
        dark = sum(1 for x in range(left, right + 1) for y in range(top, bottom + 1)
                   if luminance(image.pixel(x + dx, y + dy)) < 40)
        if dark * 10 > (right - left + 1) * (bottom - top + 1):
            raise ps.SessionError("the Bias box's thumbnail is dark: %d dark points" % dark)
        box = ((left + right) // 2, (top + bottom) // 2)

        def filter_controls_button(image):
            """The root's "Filter Controls" button, under the rightmost map box (the Result box) of the view."""
            x0, y0, width, height = workspace
            green = [(x, y) for x in range(x0, x0 + width, 2) for y in range(y0, y0 + height, 2)
                     if all(abs(image.pixel(x + dx, y + dy)[i] - MAP_HEADER[i]) <= 10 for i in range(3))]
            if not green:
                raise ps.SessionError("no map box in the workspace")
            right = max(x for x, _ in green)
            top = min(y for x, y in green if x >= right - 4)
            return right - 40, top + 74

        def settled_button(name):
            """The button once the view stands still: the same place in two pictures in turn."""
            found = filter_controls_button(session.screenshot(name, editor))
            for _ in range(20):
                session.wait_until(lambda: True, "a turn of the window")
                again = filter_controls_button(session.screenshot(name, editor))
                if again == found:
                    return found
                found = again
            raise ps.SessionError("the workspace's view does not settle")

        tabs = (70, menu + 319, 60, 14)
        # The Settings page lists the filter's six controls above the rendering settings: the size's row and
        # Seamless Tiling's stand this much lower than on a page without controls.
        below_controls = 170

        def settings_page(image):
            # The side tabs (Presets, Settings, About) over the page, where the item's settings were.
            return image.dark_pixels(tabs[0] + dx, tabs[1] + dy, tabs[2], tabs[3]) > 20
        # A line across the preview's lower left margin, under the notices: one ground colour around the picture
        # until it tiles.
        margin = [(x, preview[1] + 200) for x in range(preview[0] + 4, preview[0] + 100, 4)]

        def margin_levels(image):
            return len({luminance(image.pixel(x + dx, y + dy)) // 8 for x, y in margin})
        if margin_levels(image) > 2:
            raise ps.SessionError("the preview's margin is no plain ground before tiling")

    with session.step("a click on the box shows the curve's plot in the preview", timeout=60):
        start = len(program.lines)
        session.click(editor, *box)
        program.wait_output(r"^editor preview rendered$", timeout=30, start=start)

        def plot_drawn(image):
            count = len(blue_in(image, preview))
            return None if count > 3000 else "no plot in the preview (%d light blue points)" % count
        session.wait_screenshot("2-plot", plot_drawn, editor, timeout=20)

    with session.step("the root's Filter Controls open the Settings page; the size is locked", timeout=30):
        session.click(editor, *settled_button("3-before-settings"))
        label = (60, menu + below_controls + 401, 95, 16)

        def settings_shown(image):
            return None if settings_page(image) and image.dark_pixels(label[0] + dx, label[1] + dy, label[2], label[3]) > 30 \
                else "no Seamless Tiling box on the Settings page"
        session.wait_screenshot("3-settings", settings_shown, editor, timeout=10)
        before = session.screenshot("3-size-unlocked", editor)
        # The size's caption is its lock.
        session.click(editor, 119, menu + below_controls + 360)

        def size_locked(image):
            changed = sum(1 for x in range(20, 150) for y in range(menu + below_controls + 352, menu + below_controls + 370)
                          if image.pixel(x + dx, y + dy) != before.pixel(x + dx, y + dy))
            return None if changed > 10 else "the size's caption does not show its lock"
        session.wait_screenshot("4-size-locked", size_locked, editor, timeout=10)

    with session.step("Seamless Tiling tiles the preview into its margins", timeout=60):
        start = len(program.lines)
        session.click(editor, 159, menu + below_controls + 409)
        program.wait_output(r"^editor preview rendered$", timeout=30, start=start)

        def tiled(image):
            # The margin left of the picture repeats the ramp: many grey levels where the ground had one.
            levels = margin_levels(image)
            return None if levels > 5 else "the margins are not tiled (%d grey levels)" % levels
        bordered = session.wait_screenshot("5-tiled", tiled, editor, timeout=20)

    with session.step("the tiled view frames the picture: Show Border (Ctrl+B) takes the frame off and back", timeout=30):
        x0, y0, width, height = preview

        def framing(image):
            """The preview's points that differ from the bordered picture."""
            return sum(1 for x in range(x0, x0 + width) for y in range(y0, y0 + height)
                       if image.pixel(x + dx, y + dy) != bordered.pixel(x + dx, y + dy))
        session.key("ctrl+b")
        # The frame's four sides and the shadow beside two of them: hundreds of points.
        session.wait_screenshot("5-no-border", lambda image: None if framing(image) > 300
                                else "the border did not go (%d points changed)" % framing(image), editor, timeout=10)
        session.key("ctrl+b")
        session.wait_screenshot("5-border", lambda image: None if framing(image) == 0
                                else "the border did not come back (%d points differ)" % framing(image), editor,
                                timeout=10)

    with session.step("a script from the palette turns Seamless Tiling off; deleted, it comes back", timeout=90):
        check_box = (153, menu + below_controls + 403, 14, 14)

        def box_ticked(ticked):
            # The box's check mark: dark points inside its white square.
            def check(image):
                if not settings_page(image):
                    return "the Settings page does not show"
                marked = image.dark_pixels(check_box[0] + dx, check_box[1] + dy, check_box[2], check_box[3], below=90) > 6
                return None if marked == ticked else "Seamless Tiling is %s" % ("ticked" if marked else "not ticked")
            return check
        session.key("ctrl+f")
        session.type("map script")
        # The palette's first row dragged into the workspace's empty upper left, away from the other boxes.
        row = (client_width - 207 + 9 + 60, menu + 2 + 39 + 314 + 26)
        session.drag(editor, row, (392 + 80, menu + 2 + 39 + 80), steps=10)
        # The new script shows its own settings: the root's Filter Controls bring the Settings page back, where the
        # box is no longer ticked and a click does not tick it: it is disabled. Escape hides the palette, which may
        # cover the Result box.
        session.wait_until(lambda: True, "a turn of the window")
        session.key("Escape")

        def palette_hidden(image):
            # Where its rows were, right of the Result box and below the notices over the workspace.
            return None if ps._luminance(image.pixel(client_width - 100 + dx, menu + 2 + 39 + 340 + dy)) < 180 \
                else "the palette still shows"
        session.wait_screenshot("6-script-added", palette_hidden, editor, timeout=10)
        session.click(editor, *settled_button("6-script-added"))
        session.wait_screenshot("7-untiled", box_ticked(False), editor, timeout=20)
        session.click(editor, check_box[0] + 7, check_box[1] + 7)
        # The pointer off the box, whose check mark it would cover.
        session.move(editor, check_box[0] + 120, check_box[1] + 60)
        session.wait_until(lambda: True, "a turn of the window")
        image = session.screenshot("8-box-disabled", editor)
        if box_ticked(False)(image) is not None:
            raise ps.SessionError("Seamless Tiling took a click while a script is in the filter")
        if image.dark_pixels(label[0] + dx, label[1] + dy, label[2], label[3]) > 10:
            raise ps.SessionError("the Seamless Tiling caption does not show the box off")
        # Ctrl+Z takes the click on Filter Controls back, the script is the selection again, and Delete deletes it:
        # the box is ticked again (the filter asked for tiling all along) and the preview tiles.
        session.key("ctrl+z")
        session.key("Delete")
        session.click(editor, *settled_button("9-script-deleted"))
        session.move(editor, check_box[0] + 120, check_box[1] + 60)
        session.wait_screenshot("10-ticked-again", box_ticked(True), editor, timeout=20)
        session.wait_screenshot("11-tiled-again", tiled, editor, timeout=30)

    with session.step("Save Filter stores a copy that keeps the lock and the tiling", timeout=60):
        start = len(program.lines)
        session.click(editor, client_width - 134, client_height - 23)
        dialog = session.wait_window("Save Filter", timeout=20)
        session.key("ctrl+a")
        session.type("Bias Tiled")
        session.key("Return")
        saved = program.wait_output(r"^editor saved: (.*)$", timeout=20, start=start).group(1)
        program.wait_output(r"^editor closed: saved$", timeout=20, start=start)
        with open(saved, encoding="utf-8") as file:
            text = file.read()
        locks = re.search(r"<Locks>.*?</Locks>", text, re.S)
        if locks is None or not re.search(r'<Settings size="true"', locks.group(0)):
            raise ps.SessionError("the saved filter lost the size lock: %s" % (locks.group(0) if locks else "no locks"))
        # The library filter's components (the curve, the gradient, the result and their controls) and no script;
        # its own settings and its default preset's tiled.
        def component_ids(filter_text):
            components = re.search(r"<Components>(.*?)</Components>", filter_text, re.S)
            return sorted(set(re.findall(r'^\t\t<\w+ id="([^"]*)"', components.group(1), re.M))) if components else []
        with open(library_path, encoding="utf-8") as file:
            library_ids = component_ids(file.read())
        ids = component_ids(text)
        if ids != library_ids or not {"curve", "gradient", "result"} <= set(ids):
            raise ps.SessionError("the saved filter holds the components %s, the library filter %s" % (ids, library_ids))
        # The filter's own settings come first, then its default preset's; the named presets keep their own.
        settings = re.findall(r"<Settings size_factor=[^>]*>", text)[:2]
        if len(settings) < 2 or any('seamless="true"' not in found for found in settings):
            raise ps.SessionError("the saved filter is not seamless: %s" % settings)

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


ps.run_session(drive)
