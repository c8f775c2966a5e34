"""A modal dialog of the real program is painted on the screen: the Options window opened from the browser's Tools
menu shows its light background and the text of its first page, not a black rectangle."""

import parvane_session as ps

# Tools, the sixth menu of the bar (the fonts are pinned, so it has its place); Options is its last item.
TOOLS_MENU = (250, 10)


def luminance(color):
    r, g, b = color
    return (r * 299 + g * 587 + b * 114) // 1000


def drive(session):
    program = session.launch([session.program], name="parvane")
    window = session.wait_window("Parvane 10.0", timeout=30)
    program.wait_output(r"^library loaded: (\d+) library filters$", timeout=30)

    with session.step("open Options from the Tools menu"):
        session.click(window, *TOOLS_MENU)
        session.key("Up", "Return")
        dialog = session.wait_window("Options")

    with session.step("the dialog is painted", timeout=20):
        left, top, width, height = dialog.client_area()

        def painted(image):
            # The page and the button row are light; a dialog that never reached the screen is black.
            samples = [image.pixel(left + width * i // 12, top + height * j // 12)
                       for i in range(1, 12) for j in range(1, 12)]
            light = sum(1 for color in samples if luminance(color) > 180)
            if light < len(samples) * 3 // 4:
                return "only %d of %d points of the dialog are light" % (light, len(samples))
            # The first page's group title ("Preview border") in its top-left corner: dark text on the light page.
            if image.dark_pixels(left + 8, top + 40, 120, 20) < 20:
                return "no text in the first group's title"
            return None

        session.wait_screenshot("options", painted)
        session.key("Escape")
        session.wait_until(lambda: not session.run(["xwininfo", "-root", "-tree"], "list the windows").count('"Options"'),
                           "the dialog to close")


ps.run_session(drive)
