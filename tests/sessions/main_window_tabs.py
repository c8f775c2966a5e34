"""Tab from the main window's search field: every stop the keyboard focus passes on its way round shows where the
focus is, with pixels of its own (the focus walk of the dialogs' sessions), until the focus is back in the field:
at the first start, before any filter is chosen, and with a filter's preview shown."""

import time

import parvane_session as ps

# The stops of the window's focus order from the search field round to it again, with a few to spare.
TABS = 10


def drive(session):
    # The first start shows the library's categories, no filter yet.
    program = session.launch([session.program], name="parvane")
    window = session.wait_window("Parvane 10.0", timeout=30)
    program.wait_output(r"^library loaded: ", timeout=30)
    _, _, _, client_height = window.client_area()
    menu = client_height - 734
    column = ps.library_left(program)

    def walk(name):
        session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
        time.sleep(0.5)
        ps.tab_walk(session, name, window, TABS)

    with session.step("before a filter is chosen, every Tab stop shows the focus", timeout=180):
        walk("no-filter")
    with session.step("with a filter's preview, every Tab stop shows the focus", timeout=180):
        # The first category opened shows its first filter.
        ps.open_first_category(session, program, window)
        program.wait_output(r"^preview rendered: ", timeout=30)
        walk("filter")


ps.run_session(drive)
