"""The user's filters and settings kept in a backup as a user keeps them: Tools > "Backup Filters and Settings..."
writes the archive, a filter of the user's is deleted, Tools > "Restore Filters and Settings..." brings the archive
back; the program ends, starts again by itself, and its library holds the deleted filter again. Then, with no
responder, the restore's panel and its question as a person meets them: the question is walked with Tab, every
stop shows where the focus is, and Escape leaves the data as it was."""

import os
import struct

import parvane_session as ps

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters", "engine",
                       "classes", "SliderControl.pvxml")
TOOLS_MENU = (250, 10)
SEARCH = "SliderControl"


def drive(session):
    data = os.path.join(session.home, "data", "Parvane 10")
    user_filters = os.path.join(data, "My Filters")
    filter_file = os.path.join(user_filters, "Slider.pvxml")
    os.makedirs(user_filters)
    with open(EXAMPLE, "rb") as source, open(filter_file, "wb") as target:
        target.write(source.read())
    backup = os.path.join(session.home, "mine.pvbak")
    # The save panel, the delete question, the open panel and the restore question, in turn. The restarted program
    # reads the script again from its start but shows no dialog.
    program, window, _ = ps.open_main_window(
        session, responses=["file " + backup, "button Ok", "file " + backup, "button Ok"])

    def tools_menu(downs, shift):
        # The pointer moves first: a click at the point it already is at is not sent.
        session.move(window, TOOLS_MENU[0] + shift, TOOLS_MENU[1] + 300)
        session.click(window, TOOLS_MENU[0] + shift, TOOLS_MENU[1])
        session.key(*(["Down"] * downs + ["Return"]))

    def show_user_filter(mark):
        """Searches the filter, opens My Filters and selects its first filter; returns the name."""
        menu = window.client_area()[3] - 734
        left = ps.library_left(program)
        session.click(window, left + 68 + 100, menu + 2 + 9 + 10)
        session.key("ctrl+a")
        session.type(SEARCH)
        program.wait_output(r"^search results: %s: 1$" % SEARCH, timeout=15, start=mark)
        # A search shows the tree's lower part, where My Filters is.
        start = len(program.lines)
        session.click(window, left + 92, menu + 2 + 39 + 5 * 20 + 14 + 10)
        program.wait_output(r"^category selected: My Filters$", timeout=10, start=start)
        return ps.choose_first_filter(session, program, window, ps.filter_list_at(program, window), start=start)

    with session.step("the user's filter is in My Filters", timeout=40):
        name, _ = show_user_filter(0)
        if name != SEARCH:
            raise ps.SessionError("My Filters shows %s first" % name)
        session.screenshot("1-user-filter", window)

    with session.step("Tools > Backup Filters and Settings... writes the archive", timeout=30):
        # Without the library window (not part of this program yet) the session stamps the data folder's version
        # as the library does.
        os.makedirs(os.path.join(data, "System"), exist_ok=True)
        with open(os.path.join(data, "System", "Version"), "wb") as file:
            file.write(struct.pack("<ii", 10, 8))
        start = len(program.lines)
        # Updates, Filter Updates, the backup, then the restore.
        tools_menu(3, 0)
        program.wait_output(r"^backup written: ", timeout=20, start=start)
        if not os.path.isfile(backup) or os.path.getsize(backup) == 0:
            raise ps.SessionError("no archive at %s" % backup)

    with session.step("Delete removes the filter after the question", timeout=30):
        # The filter row of My Filters takes the keys.
        filter_list = ps.filter_list_at(program, window)
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        session.key("Delete")
        session.wait_until(lambda: not os.path.exists(filter_file), "the filter's file to go")
        session.screenshot("2-deleted", window)

    with session.step("Tools > Restore Filters and Settings...: the program ends and starts again", timeout=60):
        start = len(program.lines)
        tools_menu(4, 3)
        program.wait_output(r"^restore unpacked: ", timeout=20, start=start)
        if program.wait_exit(timeout=20) != 0:
            raise ps.SessionError("the restoring program did not end with 0")
        # The new program writes to the same output: its library and its first category.
        program.wait_output(r"^library loaded: ", timeout=30, start=start)
        program.wait_output(r"^category selected: ", timeout=20, start=start)
        window = session.wait_window("Parvane 10.0", timeout=20)
        session.screenshot("3-restarted", window)

    with session.step("the restored library holds the deleted filter again", timeout=40):
        if not os.path.isfile(filter_file):
            raise ps.SessionError("My Filters holds %s" % os.listdir(user_filters))
        name, _ = show_user_filter(start)
        if name != SEARCH:
            raise ps.SessionError("My Filters shows %s first after the restore" % name)
        session.screenshot("4-filter-back", window)

    with session.step("Ctrl+Q ends the restarted program", timeout=30):
        session.key("ctrl+q")
        # The restarted program holds the output open until it has ended.
        session.wait_until(lambda: not program._reader.is_alive(), "the restarted program to end", timeout=25)

    # The program again, its dialogs shown to the session's real keys.
    program, window, _ = ps.open_main_window(session)
    with session.step("the restore question is walked with Tab and the focus is seen at every stop", timeout=40):
        start = len(program.lines)
        tools_menu(4, 3)
        # The panel and the question after it are both titled with the product's name.
        panel = session.wait_window("Parvane")
        # The panel's name field has the focus.
        session.type(backup)
        session.key("Return")
        session.wait_until(lambda: panel.id not in session.visible_windows("Parvane"), "the panel to close", timeout=10)
        question = session.wait_window("Parvane")
        ps.tab_walk(session, "restore-question", question, 4)
        session.key("Escape")
        session.wait_until(lambda: not session.has_window("Parvane"), "the question to close", timeout=10)
        if any(line.startswith("restore unpacked: ") for line in program.lines[start:]):
            raise ps.SessionError("Escape at the restore question restored the backup")
        if not os.path.isfile(filter_file):
            raise ps.SessionError("My Filters holds %s after the question was declined" % os.listdir(user_filters))
    session.key("ctrl+q")
    program.wait_exit(timeout=20)


ps.run_session(drive)
