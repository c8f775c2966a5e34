"""The window layer's screenshot program under the window manager: its window has a title bar,
and its custom view shows the drawn half and, through the clip region, the window behind the
clipped half."""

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


if __name__ == "__main__":
    ps.run_session(drive)
