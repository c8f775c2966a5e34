"""The filter library window against a misbehaving server: a TLS proxy with its own certificate authority in front
of the loopback test service. "Download More Filters" with the proxy showing a certificate for another name, then
answering garbage, an answer nested too deep (both on a connection the proxy keeps open) and one cut short: each
ends with its message in words (answered by the responder), no library window stays, and the main window goes on
answering. With the proxy passing the service through, the library window connects."""

import os

import hostile_proxy
import parvane_session as ps

TITLE = "Parvane 10.0"
LIBRARY = "Filter Library"
UNREADABLE = "The server's answer could not be read. Please try again later."
CASES = [
    ("wrong-name", "The server's certificate does not match its name. Please try again later."),
    ("garbage", UNREADABLE),
    ("too-deep", UNREADABLE),
    ("short", UNREADABLE),
]


def responder_lines(session):
    with open(os.path.join(session.output, "parvane.log"), encoding="utf-8", errors="replace") as log:
        return [line for line in log.read().splitlines() if line.startswith("session responder: message '")]


def drive(session):
    url, service_ca = ps.start_library_service(session)
    proxy = hostile_proxy.HostileProxy(os.path.join(session.home, "proxy"), url, service_ca)
    ps.use_library_service(session, proxy.url)
    responses = ["button Cancel"] * len(CASES) + ["button Ok", "button Ok"]
    program = session.launch([session.program], name="parvane", env={"SSL_CERT_FILE": proxy.ca}, responses=responses)
    window = session.wait_window(TITLE, timeout=30)
    program.wait_output(r"^library loaded: ", timeout=30)
    program.wait_output(r"^category selected: ", timeout=20)
    filter_list = ps.filter_list_at(program, window)
    client_x, client_y, _, _ = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y

    def open_library():
        # The "Filter Library" link at the top right of the image area.
        session.move(window, 1050 - border_x, 92 - border_y)
        session.click(window, 1063 - border_x, 92 - border_y)

    for number, (mode, message) in enumerate(CASES):
        with session.step("the server in mode %s: its message, and the main window goes on" % mode, timeout=60):
            proxy.set_mode(mode)
            seen = len(responder_lines(session))
            open_library()
            session.wait_until(lambda: len(responder_lines(session)) > seen, "a message", timeout=40)
            shown = responder_lines(session)[seen]
            if not shown.startswith("session responder: message '%s'" % message):
                raise ps.SessionError("mode %s (%d requests): %s, not the message %r"
                                      % (mode, proxy.requests_seen(), shown, message))
            if mode != "wrong-name" and proxy.requests_seen() == 0:
                raise ps.SessionError("mode %s: the program sent no request" % mode)
            session.wait_until(lambda: not session.has_window(LIBRARY), "no library window", timeout=10)
            mark = len(program.lines)
            session.click(window, filter_list[0] + 80, filter_list[1] + 26 + 52 * (number % 2))
            program.wait_output(r"^filter selected: ", timeout=10, start=mark)
            session.screenshot("%d-%s" % (number + 1, mode), window)

    with session.step("the server passed through: the library window connects", timeout=60):
        proxy.set_mode("pass")
        mark = len(program.lines)
        open_library()
        program.wait_output(r"^library window connected: 5 categories$", timeout=40, start=mark)
        library = session.wait_window(LIBRARY, timeout=10)
        session.screenshot("%d-connected" % (len(CASES) + 1), library)
        # The window manager's close (Alt+F4) closes the library window.
        session.key("alt+F4")
        session.wait_until(lambda: not session.has_window(LIBRARY), "the library window to close", timeout=10)
    session.key("ctrl+q")
    program.wait_exit(timeout=30)


ps.run_session(drive)
