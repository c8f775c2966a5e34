"""The filter library download window against the loopback test service: "Download More Filters" from the main
window, a category picked, the popular filters first, a search, a filter's preview stepped through its presets,
a download, and the downloaded filter chosen in the main window's library."""


import parvane_session as ps

TITLE = "Parvane 10.0"
LIBRARY = "Filter Library"
# The library window's "View" menu title in its client area (the menu bar is part of it).
VIEW_MENU = (148, 9)


def drive(session):
    url, ca = ps.start_library_service(session)
    hue_shift, red_bricks, checkers = (ps.library_presets(*served) for served in (
        ps.HUE_SHIFT_PRESETS, ps.RED_BRICKS_PRESETS, ps.CHECKERS_PRESETS))
    ps.use_library_service(session, url)
    ps.use_library_window(session)
    # The library's first answer tells that its category structure changed.
    program = session.launch([session.program], name="parvane", env={"SSL_CERT_FILE": ca},
                             responses=["button Ok", "button Ok"])
    window = session.wait_window(TITLE, timeout=30)
    ps.open_first_category(session, program, window)
    menu = window.client_area()[3] - 734
    filter_list = ps.filter_list_at(program, window)
    ps.choose_first_filter(session, program, window, filter_list)
    client_x, client_y, _, _ = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y
    with session.step("Download More Filters opens the library window, connected", timeout=40):
        # The "Filter Library" link at the top right of the image area.
        session.move(window, 1050 - border_x, 92 - border_y)
        session.click(window, 1063 - border_x, 92 - border_y)
        program.wait_output(r"^library window connected: 5 categories$", timeout=30)
        library = session.wait_window(LIBRARY, timeout=10)
        # Recent filters first: the first category's newest filter is selected and previewed.
        program.wait_output(r"^library filters listed: Colour: 2$", timeout=10)
        program.wait_output("^library preview rendered: Hue Shift, preset 1 of %d$" % hue_shift, timeout=20)
        session.screenshot("1-connected", library)

    # The library window may be larger than its 940 x 734 points: the lists grow, the preview keeps to the right
    # and the buttons to the bottom. Its menu bar is as high as the main window's.
    _, _, lw, lh = library.client_area()
    top = menu

    with session.step("pick the second category", timeout=20):
        mark = len(program.lines)
        session.click(library, 12 + 60, top + 46 + 8)
        session.key("Down")
        program.wait_output(r"^library filters listed: Patterns: 2$", timeout=10, start=mark)
        program.wait_output("^library preview rendered: (Checkers, preset 1 of %d|Red Bricks, preset 1 of %d)$" % (checkers, red_bricks), timeout=20, start=mark)
        session.screenshot("2-category", library)

    with session.step("popular filters first", timeout=20):
        # View > Popular Filters First: "Red Bricks", ranked highest, comes first.
        mark = len(program.lines)
        session.click(library, VIEW_MENU[0], VIEW_MENU[1])
        session.key("Down", "Down", "Return")
        program.wait_output("^library preview rendered: Red Bricks, preset 1 of %d$" % red_bricks, timeout=20, start=mark)
        session.screenshot("3-popular", library)

    with session.step("search, preview the result and step through its presets", timeout=40):
        mark = len(program.lines)
        session.click(library, 114 + 100, top + 12 + 11)
        session.type("hue")
        # Return in the search box searches (the menu's Enter would otherwise add the selected filter).
        session.key("Return")
        program.wait_output(r"^library filters listed: Search: 1$", timeout=15, start=mark)
        program.wait_output("^library preview rendered: Hue Shift, preset 1 of %d$" % hue_shift, timeout=20, start=mark)
        session.screenshot("4-search", library)
        # A click on the preview shows the next preset.
        mark = len(program.lines)
        session.click(library, lw - 12 - 333 + 165, top + 46 + 165)
        program.wait_output("^library preview rendered: Hue Shift, preset 2 of %d$" % hue_shift, timeout=20, start=mark)
        session.screenshot("5-second-preset", library)

    with session.step("download the filter", timeout=40):
        mark = len(program.lines)
        # "Add to Downloads", then "Download".
        session.click(library, 200 + 75, lh - 84 + 10 + 12)
        session.click(library, lw - 10 - 37, lh - 36 + 12)
        program.wait_output(r"^library download ended: done$", timeout=30, start=mark)
        session.wait_until(lambda: not session.has_window(LIBRARY), "the library window to close", timeout=10)

    with session.step("the downloaded filter is in the main window's library", timeout=40):
        # The library now holds what the service lists and shows the new filter's category, "Colour".
        program.wait_output(r"^category selected: Colour$", timeout=20, start=mark)
        # The category shows its first filter selected, perhaps before this line is read: its selection counts
        # from the category's line on, and the click on that row keeps it.
        mark = program.lines.index("category selected: Colour", mark) + 1
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        program.wait_output(r"^filter selected: Hue turned by 60 degrees from .*/Library_7102-1\.pvxml$", timeout=10,
                            start=mark)
        program.wait_output(r"^preview rendered: Hue turned by 60 degrees$", timeout=20, start=mark)
        session.screenshot("6-in-library", window)
    session.key("ctrl+q")
    program.wait_exit(timeout=30)


ps.run_session(drive)
