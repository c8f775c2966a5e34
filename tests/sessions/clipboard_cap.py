"""Ctrl+V in the main window while another program offers a selection far over the clipboard's 256 MiB cap (1 GiB
said to be a PNG picture, in an incremental transfer): the paste is refused with the clipboard's message and the
transfer ends before its end, whether its first answer announces the whole size (nothing is read) or a small one
(reading stops once past the cap). The window still answers afterwards."""

import os

import parvane_session as ps

CAP = 256 << 20
OFFERED = 1 << 30
MESSAGE = "session responder: message 'Clipboard does not have the image with suitable format.'"


def messages_shown(session):
    """How many times the program's standard error tells the clipboard's message was shown."""
    with open(os.path.join(session.output, "parvane.log"), encoding="utf-8", errors="replace") as log:
        return log.read().count(MESSAGE)


def drive(session):
    owner_program = os.environ["PVN_SELECTION_OWNER"]
    program, window, filter_list = ps.open_main_window(session, responses=["button Ok", "button Ok"])
    ps.choose_first_filter(session, program, window, filter_list)
    program.wait_output(r"^preview rendered: ", timeout=30)
    cases = [("announced whole", OFFERED, lambda sent: sent == 0),
             ("announced small", 0, lambda sent: CAP < sent < CAP + (8 << 20))]
    for number, (name, announced, stopped) in enumerate(cases):
        with session.step("a paste of 1 GiB %s is refused" % name, timeout=60):
            owner = session.launch([owner_program, "image/png", str(OFFERED), str(announced)],
                                   name="selection-owner-%d" % number)
            owner.wait_output(r"^selection offered$", timeout=10)
            shown = messages_shown(session)
            session.key("ctrl+v")
            session.wait_until(lambda: messages_shown(session) > shown, "the clipboard's message", timeout=40)
            ended = owner.wait_output(r"^transfer ended: (\d+) of (\d+) bytes sent$", timeout=20)
            sent = int(ended.group(1))
            if not stopped(sent):
                raise ps.SessionError("the transfer %s sent %d of %d bytes" % (name, sent, OFFERED))
            session.screenshot("%d-refused-%s" % (number + 1, name.replace(" ", "-")), window)
    with session.step("the window still answers: the filter list takes a click", timeout=30):
        mark = len(program.lines)
        session.click(window, filter_list[0] + 80, filter_list[1] + 26 + 52)
        program.wait_output(r"^filter selected: ", timeout=10, start=mark)
    session.key("ctrl+q")
    program.wait_exit(timeout=30)


ps.run_session(drive)
