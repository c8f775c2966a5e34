"""The main window at its least size, as a user shrinks it: the window manager stops at the least client of
1106 x 578 points under the menu bar the window shows, no taller. There the Lighting page of a lit filter
("Flat colour", opened from a file given at the start) still reaches its lowest rows: the wheel scrolls the page down
to "Occlusion Adjustments...", whose click opens the Occlusion Adjustments window."""

import os
import shutil

import parvane_session as ps

# A lit filter: only a filter with lighting shows the Lighting page.
LIT_FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters",
                          "FlatColor.pvxml")

TITLE = "Parvane 10.0"
# The window's own client at its start and at its least, in points.
START_CLIENT_HEIGHT = 734
LEAST_CLIENT = (1106, 578)
# The Lighting page's lowest rows once it is scrolled down, from the window's bottom (the page's): "Occlusion
# Adjustments..." 53 points above it, the Ambient Occlusion box (which offers the button) three rows above that (a
# physically based filter has no surface rows between them).
LIGHTING_TAB_X = 170
BUTTON_X = 230
BUTTON_ABOVE_BOTTOM = 53
AMBIENT_OCCLUSION_X = 145
ROW_PITCH = 23


def drive(session):
    lit = os.path.join(session.home, "Lit.pvxml")
    shutil.copy(LIT_FILTER, lit)
    program = session.launch([session.program, lit], name="parvane")
    window = session.wait_window(TITLE, timeout=30)
    program.wait_output(r"^library loaded: ", timeout=30)
    _, _, _, start_height = window.client_area()
    menu = start_height - START_CLIENT_HEIGHT

    with session.step("the window shrinks to its least client under the menu bar it shows", timeout=20):
        session.run(["xdotool", "windowsize", "--sync", window.id, "300", "200"], "shrink the window")
        session.wait_until(lambda: window.client_area()[2:] == (LEAST_CLIENT[0], LEAST_CLIENT[1] + menu),
                           "the least size %d x %d (a menu bar of %d) at %s"
                           % (LEAST_CLIENT[0], LEAST_CLIENT[1] + menu, menu, window.client_area()[2:]), timeout=10)
        session.screenshot("1-least-size", window)

    _, _, _, height = window.client_area()
    column = ps.library_left(program)
    # The side tabs end at the window's bottom, kept at 436 points by the filters area above them, which gives up the
    # height the window lost down to its least 120 under the search row (39) and above the splitter (9) of the column
    # (the window less 2).
    side_height = min(436, LEAST_CLIENT[1] - 2 - 39 - 120 - 9)
    side_top = height - side_height
    lighting_tab = (column + LIGHTING_TAB_X, side_top + 31)
    page_point = (column + 60, height - 150)
    button = (column + BUTTON_X, height - BUTTON_ABOVE_BOTTOM)
    ambient_occlusion = (column + AMBIENT_OCCLUSION_X, button[1] - 3 * ROW_PITCH)

    with session.step("the lit filter given at the start is shown; open the Lighting page", timeout=90):
        program.wait_output(r"^filter selected: Flat colour from ", timeout=30)
        program.wait_output(r"^preview rendered: Flat colour$", timeout=60)
        session.click(window, *lighting_tab)
        session.screenshot("2-lighting-page", window)

    frame_x, frame_y, _, _ = window.frame_area()
    client_x, client_y, _, _ = window.client_area()

    def window_point(point):
        """A point of the client area in a screenshot of the window (with its decorations)."""
        return point[0] + client_x - frame_x, point[1] + client_y - frame_y

    with session.step("the wheel scrolls the page down to Occlusion Adjustments..., which opens its window", timeout=40):
        session.move(window, *page_point)
        session.run(["xdotool", "click", "--repeat", "12", "--delay", "60", "5"], "turn the wheel down")
        session.screenshot("3-scrolled-down", window)
        # The button is offered with ambient occlusion on.
        session.click(window, *ambient_occlusion)
        text = window_point((button[0] - 60, button[1] - 5))
        session.wait_screenshot("4-ambient-occlusion", lambda image: None if image.dark_pixels(text[0], text[1], 120, 10) > 20
                                else "Occlusion Adjustments... is not offered (its text is grey)", window)
        session.click(window, *button)
        dialog = session.wait_window("Occlusion Adjustments", timeout=10)
        session.screenshot("5-occlusion-adjustments", dialog)
        session.key("Escape")
        session.wait_until(lambda: not session.has_window("Occlusion Adjustments"), "the window to close")

    session.key("ctrl+q")
    if program.wait_exit(timeout=20) != 0:
        raise ps.SessionError("parvane did not end with 0")


if __name__ == "__main__":
    ps.run_session(drive)
