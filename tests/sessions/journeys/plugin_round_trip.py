"""Plug-in round trip: the test host loads the plug-in library and filters its document through the real program
in host mode. The program's window shows the host's picture; a filter is chosen with a click and Apply hands the
result back. The host's document changes inside its selection only, where it equals the command-line renderer's
picture of the same filter and preset over the same document. A plain second start while the host runs is refused
with the running message, the host-mode window stays, and it ends with 0; once the host has ended, no process, FIFO
or socket is left."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey  # noqa: E402

ps = journey.ps

TITLE = "Parvane 10.0"
WIDTH, HEIGHT = 240, 160
# The host's selection: left, top, right, bottom (right and bottom outside it).
SELECTION = (60, 40, 180, 120)


def drive(trip):
    session = trip.session
    out = os.path.join(trip.temporary, "host")
    os.makedirs(out)
    # The plug-in starts the program beside its own file: a copy of the library with the program beside it.
    installed = os.path.join(trip.temporary, "plugin")
    os.makedirs(installed)
    library = os.path.join(installed, os.path.basename(os.environ["PVN_PLUGIN_LIBRARY"]))
    shutil.copyfile(os.environ["PVN_PLUGIN_LIBRARY"], library)
    os.symlink(os.path.abspath(session.program), os.path.join(installed, "parvane"))
    with session.step("the host filters its document: the program comes up in host mode", timeout=45):
        host = session.launch([os.environ["PVN_TESTHOST"], library, "--out", out,
                               "--runs", "interactive", "--mode", "rgb8", "--size", str(WIDTH), str(HEIGHT),
                               "--selection"] + [str(side) for side in SELECTION],
                              name="testhost", env={"PARVANE_PLUGIN_CONNECT_TIMEOUT": "30"})
        # The program started by the plug-in writes to the host's standard output.
        window = session.wait_window(TITLE, timeout=30)
        ps.open_first_category(session, host, window)
        filter_list = ps.filter_list_at(host, window)

    with session.step("choose a filter: the preview shows it over the host's picture", timeout=40):
        name, filter_path = ps.choose_first_filter(session, host, window, filter_list)
        host.wait_output(r"^preview rendered: %s$" % name, timeout=30)
        trip.tour("host-mode", "Started from a host editor, Parvane shows the host's picture: choose a filter and "
                  "press Apply to hand the result back.", window)

    with session.step("a plain second start while the host runs is refused with the running message", timeout=70):
        # A guard against a hang only: on a loaded machine the second program takes a while to start.
        trip.second_start(timeout=60)
        if not session.has_window(TITLE):
            raise ps.SessionError("the host-mode window went away")

    with session.step("Apply hands the result to the host, which ends", timeout=40):
        _, _, width, height = window.client_area()
        # Apply, left of Cancel at the bottom right of the documents area.
        session.click(window, width - 124, height - 27)
        code = host.wait_exit(timeout=30)
        if code != 0:
            raise ps.SessionError("the test host ended with %s" % code)
        report = "\n".join(host.lines)
        for fact in ("call interactive 5 0", "resources ok", "host-state unchanged"):
            if fact not in host.lines:
                raise ps.SessionError("the host reports no %r: %s" % (fact, report[-600:]))

    with session.step("only the selection changed, as the renderer renders the filter", timeout=40):
        with open(os.path.join(out, "before.bin"), "rb") as file:
            before = file.read()
        with open(os.path.join(out, "after.bin"), "rb") as file:
            after = file.read()
        if len(before) != WIDTH * HEIGHT * 3 or len(after) != len(before):
            raise ps.SessionError("the host's document has %d and %d bytes" % (len(before), len(after)))
        picture = os.path.join(trip.temporary, "document.png")
        # The renderer's task list, which the helper writes in HOME.
        trip.allow(os.path.join(session.home, "tasks.xml"))
        ps.Image(WIDTH, HEIGHT, [before[y * WIDTH * 3:(y + 1) * WIDTH * 3] for y in range(HEIGHT)]).save(picture)
        _, _, channels, rows = ps.render_with_cmdrenderer(session, os.environ["PVN_CMDRENDERER"], filter_path, picture,
                                                          os.path.join(trip.temporary, "rendered.png"), preset=0)
        left, top, right, bottom = SELECTION
        outside, worst, changed = [], 0, 0
        for y in range(HEIGHT):
            for x in range(WIDTH):
                at = (y * WIDTH + x) * 3
                if not (left <= x < right and top <= y < bottom):
                    if after[at:at + 3] != before[at:at + 3]:
                        outside.append((x, y))
                    continue
                changed += after[at:at + 3] != before[at:at + 3]
                worst = max(worst, max(abs(rows[y][channels * x + c] - after[at + c]) for c in range(3)))
        print("%s over the selection: %d of %d pixels changed, at most %d apart from the renderer"
              % (name, changed, (right - left) * (bottom - top), worst))
        if outside:
            raise ps.SessionError("%d pixels outside the selection changed, first %s" % (len(outside), outside[:3]))
        if changed < (right - left) * (bottom - top) // 2:
            raise ps.SessionError("only %d pixels of the selection changed" % changed)
        # Both write 8-bit samples from the same render: at most the conversion's rounding apart.
        if worst > 1:
            raise ps.SessionError("the selection differs from the renderer's picture by up to %d" % worst)


journey.run_journey(drive)
