"""The window layer's screenshot program under the window manager: its window has a title bar,
its custom view shows the drawn half and, through the clip region, the window behind the clipped
half, and a drag of the title bar moves it."""

import parvane_session as ps

RED = (255, 0, 0)
WINDOW = (0xEC, 0xEC, 0xEC)


def drive(session):
    session.launch([session.program, "--session"])
    window = session.wait_window("Window layer")
    with session.step("look at the window"):
        frame_x, frame_y, _, _ = window.frame_area()
        client_x, client_y, _, _ = window.client_area()
        if client_y - frame_y < 10:
            raise ps.SessionError("the window has no title bar")
        left, top = client_x - frame_x, client_y - frame_y

        def drawn(shot):
            for (x, y), expected in (((60, 60), RED), ((240, 140), WINDOW), ((10, 10), WINDOW)):
                seen = shot.pixel(left + x, top + y)
                if seen != expected:
                    return "pixel (%d, %d) of the client area is %s, not %s" % (x, y, seen, expected)
            return None
        session.wait_screenshot("window", drawn, window)

    with session.step("drag the window by its title bar"):
        before = window.client_area()
        session.drag(window, (150, -(client_y - frame_y) // 2), (230, 40 - (client_y - frame_y) // 2))
        # The window manager may hold back the first pixels of a move (its drag threshold, edge
        # resistance), so the window must follow the pointer closely, not to the pixel.
        def moved():
            x, y = window.client_area()[:2]
            return abs(x - before[0] - 80) <= 10 and abs(y - before[1] - 40) <= 10
        session.wait_until(moved, "the window to move by about (80, 40) from %s" % (before[:2],), timeout=10)


if __name__ == "__main__":
    ps.run_session(drive)
