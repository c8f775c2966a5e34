"""The filter library window against a misbehaving server: a TLS proxy with its own certificate authority in front
of the loopback test service. "Download More Filters" with the proxy showing a certificate for another name, then
answering garbage, an answer nested too deep (both on a connection the proxy keeps open) and one cut short: each
ends with the connection message (answered by the responder), no library window stays, and the main window goes on
answering. Then the service's answers with filter files that cannot be loaded (an entity bomb, garbage, a graph
that loops into itself): the library window connects, the preview of each file that cannot be read says it cannot
be loaded, the filter that cannot be opened is reported in a message (answered by the responder), each file is
asked for once however often its filter is selected, and the window goes on. With the proxy passing
the service through, the library window connects and previews the filter whose file was hostile before. A server
that stalls is left to the client's tests: the program's call deadline (90 s) has no setting a session could
shorten."""

import os
import time

import hostile_proxy
import parvane_session as ps

TITLE = "Parvane 10.0"
LIBRARY = "Filter Library"
UNREACHABLE = "Unable to connect to the server. Please make sure you are connected to the Internet."
CANNOT_LOAD = r"^library preview message: (?:%s): This filter cannot be loaded\. (.*)$"
SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CASES = [
    ("wrong-name", UNREACHABLE),
    ("garbage", UNREACHABLE),
    ("too-deep", UNREACHABLE),
    ("short", UNREACHABLE),
]


def responder_lines(session):
    with open(os.path.join(session.output, "parvane.log"), encoding="utf-8", errors="replace") as log:
        return [line for line in log.read().splitlines() if line.startswith("session responder: message '")]


def hostile_filters():
    """An entity bomb, bytes that are no filter, and an example filter whose blend takes its own output."""
    with open(os.path.join(SOURCES, "tests", "data", "PVNLib", "hostile", "xml_billion_laughs.xml"), "rb") as file:
        bomb = file.read()
    with open(os.path.join(SOURCES, "examples", "filters", "blends", "BlendDifference.pvxml"), "rb") as file:
        looping = file.read().replace(b'<Foreground source="cool"', b'<Foreground source="blend"', 1)
    if looping.count(b'<Foreground source="blend"') != 1:
        raise ps.SessionError("the example filter has no foreground input to loop")
    return bomb, bytes((i * 53 + 7) % 256 for i in range(2000)), looping


def drive(session):
    url, service_ca = ps.start_library_service(session)
    proxy = hostile_proxy.HostileProxy(os.path.join(session.home, "proxy"), url, service_ca)
    ps.use_library_service(session, proxy.url)
    ps.use_library_window(session)
    # The two connections' notices and the looping filter's reports (its row is shown again when its preview arrives).
    responses = ["button Cancel"] * len(CASES) + ["button Ok"] * 4
    program = session.launch([session.program], name="parvane", env={"SSL_CERT_FILE": proxy.ca}, responses=responses)
    window = session.wait_window(TITLE, timeout=30)
    ps.open_first_category(session, program, window)
    filter_list = ps.filter_list_at(program, window)
    client_x, client_y, _, _ = window.client_area()
    frame_x, frame_y, _, _ = window.frame_area()
    border_x, border_y = client_x - frame_x, client_y - frame_y

    # A filter is shown before the library window opens: the main window comes back to it after each window.
    mark = len(program.lines)
    session.click(window, filter_list[0] + 80, filter_list[1] + 26 + 52)
    program.wait_output(r"^filter selected: ", timeout=10, start=mark)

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

    bomb, garbage, looping = hostile_filters()
    # The library window's menu bar is as high as the main window's; its filter tiles, 153 by 181, start 200 from
    # its left edge and 46 below the menu bar, beside the categories.
    top = window.client_area()[3] - 734

    def tile(number):
        return 200 + 153 * number + 76, top + 46 + 90

    def cannot_load(names, mark):
        """The reason the preview gives once one of the filters named is selected; no file is asked for twice."""
        reason = program.wait_output(CANNOT_LOAD % names, timeout=20, start=mark).group(1)
        families = proxy.families_asked()
        if len(set(families)) != len(families):
            raise ps.SessionError("%s: filter files asked for %s, one more than once" % (names, families))
        return reason

    with session.step("filter files that cannot be loaded: each preview says so, each file asked for once",
                      timeout=90):
        # Colour: "Hue Shift" (7102, the newest) and "Inverted Colours" (7101); Patterns: 7201 and 7202.
        proxy.set_mode("filter", {7102: bomb, 7101: garbage, 7201: looping, 7202: looping})
        mark = len(program.lines)
        open_library()
        program.wait_output(r"^library window connected: 5 categories$", timeout=40, start=mark)
        library = session.wait_window(LIBRARY, timeout=10)
        # The first category's newest filter is selected and its file asked for: the entity bomb.
        program.wait_output(r"^library filters listed: Colour: 2$", timeout=10, start=mark)
        cannot_load("Hue Shift", mark)
        # The window paints what it has told a moment later.
        time.sleep(0.5)
        session.screenshot("%d-bomb" % (len(CASES) + 1), library)
        # The other filter of the category, then the first again: garbage, then the bomb's reason once more.
        for number, name in ((1, "Inverted Colours"), (0, "Hue Shift")):
            mark = len(program.lines)
            session.click(library, *tile(number))
            cannot_load(name, mark)
        # The second category's newest filter: a graph that loops, reported with the looping component's name.
        mark = len(program.lines)
        seen = len(responder_lines(session))
        session.click(library, 12 + 60, top + 46 + 8)
        session.key("Down")
        program.wait_output(r"^library filters listed: Patterns: 2$", timeout=10, start=mark)
        session.wait_until(lambda: len(responder_lines(session)) > seen, "the looping filter's message", timeout=20)
        reason = responder_lines(session)[seen]
        families = proxy.families_asked()
        if len(set(families)) != len(families):
            raise ps.SessionError("filter files asked for %s, one more than once" % families)
        # The engine's message as it stands: the point named with its component's object reference.
        if "Cannot connect looped component 'blend' to connection point 'Foreground', component 'blend'(<PVNLib::" \
                not in reason:
            raise ps.SessionError("the looping graph's reason is %r" % reason)
        time.sleep(0.5)
        session.screenshot("%d-looping" % (len(CASES) + 2), library)
        if not {7102, 7101} <= set(proxy.families_asked()):
            raise ps.SessionError("filter files asked for %s" % proxy.families_asked())
        # The window goes on: the window manager's close closes it, the main window lists the library again at
        # the filter shown before and answers. The service's structure has none of the installation's categories:
        # their filters are in My Filters now, the tree's second row.
        mark = len(program.lines)
        session.key("alt+F4")
        session.wait_until(lambda: not session.has_window(LIBRARY), "the library window to close", timeout=10)
        session.click(window, ps.library_left(program) + 92, top + 2 + 39 + 20 + 10)
        program.wait_output(r"^category selected: My Filters$", timeout=10, start=mark)
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        program.wait_output(r"^filter selected: .* from .*/My Filters/[^/]*\.pvxml$", timeout=10, start=mark)
        session.screenshot("%d-main-window" % (len(CASES) + 3), window)

    with session.step("the server passed through: the library window connects", timeout=60):
        proxy.set_mode("pass")
        mark = len(program.lines)
        open_library()
        program.wait_output(r"^library window connected: 5 categories$", timeout=40, start=mark)
        library = session.wait_window(LIBRARY, timeout=10)
        # The filter whose file was the entity bomb is previewed from the service's own file.
        program.wait_output("^library preview rendered: Hue Shift, preset 1 of %d$" % ps.library_presets(*ps.HUE_SHIFT_PRESETS), timeout=30, start=mark)
        session.screenshot("%d-connected" % (len(CASES) + 4), library)
        # The window manager's close (Alt+F4) closes the library window.
        session.key("alt+F4")
        session.wait_until(lambda: not session.has_window(LIBRARY), "the library window to close", timeout=10)
    session.key("ctrl+q")
    program.wait_exit(timeout=30)


ps.run_session(drive)
