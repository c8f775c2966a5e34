"""Journey: the safety net. A new project with unsaved changes asks before it closes: Cancel keeps it open after
Close Project, No to the same question after Ctrl+Q ends the program without saving. A picture saved once is saved
again over itself with Ctrl+Q pressed while the render and the save run: the program waits or ends, and the folder
holds the whole old or the whole new picture and no temporary file. Then a copy of a library filter is saved from
the filter editor into My Filters, Tools > Backup Filters and Settings... keeps it, the copy is deleted, Tools >
Restore Filters and Settings... brings the backup back, and after the program's own restart the copy is in My
Filters again, byte for byte as the editor saved it, and renders. Each saved picture has its type and size and the
command-line renderer's pixels within one level."""

import os
import re
import time
import zlib

import journey
import pictures as picture_files

ps = journey.ps

FILE_MENU = (20, 9)
TOOLS_MENU = (250, 10)
UNTITLED = "* Untitled Project - Parvane 10.0"
QUESTION = "Save changes to the current project?"
COPY = "Safety Copy"
# The tour's pictures wait for finished renders; the journey's checks do not need them.
TOUR = bool(os.environ.get("PARVANE_TOUR_DIR"))


def whole_png(path):
    """Whether the file is one whole PNG: its signature, every chunk with its checksum, the pixels' stream complete
    and IEND last."""
    with open(path, "rb") as file:
        data = file.read()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return False
    position, idat, kind = 8, b"", b""
    while position + 12 <= len(data):
        length = int.from_bytes(data[position:position + 4], "big")
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        stored = data[position + 8 + length:position + 12 + length]
        if len(body) != length or zlib.crc32(kind + body).to_bytes(4, "big") != stored:
            return False
        if kind == b"IDAT":
            idat += body
        position += 12 + length
        if kind == b"IEND":
            break
    if kind != b"IEND" or position != len(data):
        return False
    stream = zlib.decompressobj()
    stream.decompress(idat)
    return stream.eof


def laid_out(window):
    """Waits until the main window has its whole height and stays where it is: the clicks below count from its
    bottom."""
    window.session.wait_until(lambda: window.client_area()[3] >= 734, "the main window's full height")
    window.session.settle(window)


def drive(trip):
    session = trip.session
    pictures = os.path.join(session.home, "pictures")
    backups = os.path.join(session.home, "backups")
    os.makedirs(pictures)
    os.makedirs(backups)
    trip.allow(pictures)
    trip.allow(backups)
    picture = os.path.join(pictures, "result.png")
    backup = os.path.join(backups, "mine.pvbak")

    # The close question twice: Cancel for Close Project, then Don't Save for Ctrl+Q.
    program, window, _ = ps.open_main_window(session, responses=["button Cancel", "button Don't Save"])
    laid_out(window)
    log = os.path.join(session.output, "parvane.log")

    def menu(place, keys, shift=10):
        # The pointer first leaves the menu's title: a click needs a move.
        session.move(window, place[0] + shift, place[1] + 300)
        session.click(window, *place)
        session.key(*keys)

    def asked(question):
        with open(log, encoding="utf-8", errors="replace") as file:
            return file.read().count("session responder: message '%s'" % question)

    def choose_row(index, start):
        # A click right after a start in a busy session was seen not to select its row: it is given once more.
        start = ps.row_choice_start(program, index, start)
        for attempt in range(2):
            filter_list = ps.filter_list_at(program, window)
            session.click(window, filter_list[0] + 80, filter_list[1] + 26 + 52 * index)
            try:
                return program.wait_output(r"^filter selected: (.*) from (.*)$", timeout=5 if attempt == 0 else 10,
                                           start=start)
            except ps.SessionError:
                if attempt == 1:
                    raise

    with session.step("a new project with unsaved changes asks before it closes: Cancel keeps it", timeout=60):
        start = len(program.lines)
        choose_row(0, start)
        program.wait_output(r"^preview rendered: ", timeout=60, start=start)
        start = len(program.lines)
        menu(FILE_MENU, ["Down", "Return"])
        session.wait_window(UNTITLED)
        session.wait_until(lambda: "tab closed" in program.lines[start:], "New Project to close the picture's tab")
        # Up from the opened menu starts at its last item: Quit, then Close Project (without a tab, Save Image
        # As... and Export... are off, and the keys pass them by).
        menu(FILE_MENU, ["Up", "Up", "Return"])
        session.wait_until(lambda: asked(QUESTION) == 1, "the question before closing the project", timeout=10)
        # Still open: the title keeps the project and its change, the artboards column stays.
        session.wait_window(UNTITLED)
        if ps.library_left(program) == 0:
            raise ps.SessionError("the artboards column went although the close was cancelled")
        session.screenshot("1-close-cancelled", window)
        trip.tour("safety-unsaved-project", "A project with unsaved changes (the * in the title) asks before it "
                  "closes: Cancel keeps it open, Don't Save closes it without saving.", window)

    with session.step("Ctrl+Q asks again: Don't Save ends the program without saving the project", timeout=30):
        trip.quit(program, window)
        if asked(QUESTION) != 2:
            raise ps.SessionError("the question came %d times in all" % asked(QUESTION))

    # The save panel of each save.
    program, window, _ = ps.open_main_window(session, responses=["file " + picture, "file " + picture])
    laid_out(window)

    with session.step("Save Image As writes the picture", timeout=60):
        # The start brings back the filter chosen before, the first of its category.
        start = 0
        chosen = ps.restored_filter(program)
        program.wait_output(r"^preview rendered: ", timeout=60, start=start)
        session.key("alt+s")
        session.wait_window("PNG Options")
        session.key("Return")
        program.wait_output(r"^image saved: %s$" % re.escape(picture), timeout=30, start=start)
        session.wait_window("Parvane 10.0")
        with open(picture, "rb") as file:
            old = file.read()
        # The file is the renderer's picture of the chosen filter over the default picture.
        default = os.path.join(os.path.dirname(os.path.abspath(session.program)), "Previews",
                               "StandardImageOpaque1Lifesaver.tga")
        reference = os.path.join(session.output, "saved-reference.png")
        picture_files.render(session, chosen[1], default, reference)
        picture_files.expect_file(picture, "png", picture_files.size_and_type(reference)[1])
        picture_files.compare(picture, reference, "--max", picture_files.ONE_LEVEL, "--mean", "0.001")

    with session.step("Ctrl+Q while a render and a save over the picture run never leaves half a file", timeout=60):
        start = len(program.lines)
        second = choose_row(1, start)
        # The save starts while the new filter renders: it waits for the render, then writes.
        session.key("alt+s")
        session.wait_window("PNG Options")
        session.key("Return", "ctrl+q")
        ended = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            ended = program.process.poll()
            if ended is not None or any(line == "image saved: " + picture for line in program.lines[start:]):
                break
            time.sleep(0.05)
        if ended is None:
            # It waited for the work: the save has ended, and Ctrl+Q now ends the program.
            program.wait_output(r"^image saved: %s$" % re.escape(picture), timeout=30, start=start)
            print("Ctrl+Q during the save: the program went on with the save")
            trip.quit(program, window)
        elif ended != 0:
            raise ps.SessionError("parvane ended with %s after Ctrl+Q during the save" % ended)
        else:
            print("Ctrl+Q during the save: the program ended with 0")
        left = sorted(os.listdir(pictures))
        if left != ["result.png"]:
            raise ps.SessionError("the pictures' folder holds %s" % left)
        with open(picture, "rb") as file:
            now = file.read()
        if now != old and not whole_png(picture):
            raise ps.SessionError("the picture is neither the old one nor a whole new one (%d bytes)" % len(now))
        if now != old:
            # A new picture is the renderer's picture of the second filter over the default picture.
            reference = os.path.join(session.output, "resaved-reference.png")
            picture_files.render(session, second.group(2), default, reference)
            picture_files.expect_file(picture, "png", picture_files.size_and_type(reference)[1])
            picture_files.compare(picture, reference, "--max", picture_files.ONE_LEVEL, "--mean", "0.001")

    # The delete question and the restore's panel and question; the save panel of the backup first. The program
    # that the restore starts reads the answers again from the start but shows no dialog.
    program, window, _ = ps.open_main_window(
        session, responses=["file " + backup, "button Ok", "file " + backup, "button Ok"])
    laid_out(window)

    def show_copy(mark):
        """Searches the copy, opens My Filters and selects its first filter; its name."""
        top = window.client_area()[3] - 734
        left = ps.library_left(program)
        session.click(window, left + 68 + 100, top + 2 + 9 + 10)
        session.key("ctrl+a")
        session.type(COPY)
        program.wait_output(r"^search results: %s: 1$" % COPY, timeout=15, start=mark)
        # A search shows the tree's lower part, where My Filters is.
        # The category chosen shows its first filter; the click on that row keeps it.
        start = len(program.lines)
        session.click(window, left + 92, top + 2 + 39 + 5 * 20 + 14 + 10)
        program.wait_output(r"^category selected: My Filters$", timeout=10, start=start)
        return ps.choose_first_filter(session, program, window, ps.filter_list_at(program, window), start=start)

    with session.step("a copy of a library filter saved from the filter editor", timeout=60):
        start = len(program.lines)
        name = choose_row(0, start).group(1)
        session.key("ctrl+e")
        editor = session.wait_window("Filter Editor - " + name, timeout=20)
        # The editor takes its buttons once it has shown the filter.
        program.wait_output(r"^editor preview rendered$", timeout=60, start=start)
        _, _, width, height = editor.client_area()
        # "Save Filter" in the bottom band of the right area, at the window's lower right.
        session.click(editor, width - 134, height - 23)
        session.wait_window("Save Filter", timeout=20)
        session.key("ctrl+a")
        session.type(COPY)
        session.key("Return")
        copy = program.wait_output(r"^editor saved: (.*)$", timeout=20, start=start).group(1)
        program.wait_output(r"^filter selected: %s from " % COPY, timeout=20, start=start)
        if os.path.basename(os.path.dirname(copy)) != "My Filters":
            raise ps.SessionError("the copy went to %s" % copy)
        with open(copy, "rb") as file:
            copy_bytes = file.read()
        session.wait_window("Parvane 10.0")
        if TOUR:
            # The tour's picture shows the copy rendered.
            program.wait_output(r"^preview rendered: %s$" % COPY, timeout=60, start=start)

    with session.step("Tools > Backup Filters and Settings... writes the backup", timeout=30):
        start = len(program.lines)
        # Updates, Filter Updates, the backup, then the restore.
        menu(TOOLS_MENU, ["Down"] * 3 + ["Return"], shift=0)
        program.wait_output(r"^backup written: %s$" % re.escape(backup), timeout=20, start=start)
        if sorted(os.listdir(backups)) != ["mine.pvbak"]:
            raise ps.SessionError("the backups' folder holds %s" % os.listdir(backups))
        frame_x, frame_y, _, _ = window.frame_area()
        client_x, client_y, _, _ = window.client_area()
        filter_list = ps.filter_list_at(program, window)
        row = (client_x - frame_x + filter_list[0] + 4, client_y - frame_y + filter_list[1] + 4)

        def thumbnail(image):
            # A rendered thumbnail is a picture: many colours in the first row's 48-point square.
            colours = {image.pixel(row[0] + i, row[1] + j) for i in range(4, 44, 4) for j in range(4, 44, 4)}
            return None if len(colours) > 6 else "no thumbnail for the copy yet (%d colours)" % len(colours)
        session.wait_screenshot("2-backup", thumbnail if TOUR else lambda image: None, window, timeout=30)
        trip.tour("safety-backup", "Tools > Backup Filters and Settings... keeps your own filters and settings "
                  "in one file.", window)

    with session.step("Delete removes the copy after the question", timeout=30):
        filter_list = ps.filter_list_at(program, window)
        # My Filters holds the copy alone; its row takes the key.
        session.click(window, filter_list[0] + 80, filter_list[1] + 26)
        session.key("Delete")
        session.wait_until(lambda: not os.path.exists(copy), "the copy's file to go")

    with session.step("Tools > Restore Filters and Settings...: the program ends and starts again", timeout=60):
        start = len(program.lines)
        menu(TOOLS_MENU, ["Down"] * 4 + ["Return"], shift=3)
        program.wait_output(r"^restore unpacked: %s$" % re.escape(backup), timeout=20, start=start)
        if program.wait_exit(timeout=20) != 0:
            raise ps.SessionError("the restoring program did not end with 0")
        # The new program writes to the same output.
        program.wait_output(r"^library loaded: ", timeout=30, start=start)
        program.wait_output(r"^category selected: ", timeout=20, start=start)
        window = session.wait_window("Parvane 10.0", timeout=20)
        laid_out(window)

    with session.step("the restored library holds the copy again", timeout=40):
        if not os.path.isfile(copy):
            raise ps.SessionError("My Filters holds %s" % os.listdir(os.path.dirname(copy)))
        mark = len(program.lines)
        with open(copy, "rb") as file:
            if file.read() != copy_bytes:
                raise ps.SessionError("the restored copy is not byte for byte the one the editor saved")
        found, path = show_copy(start)
        if found != COPY or path != copy:
            raise ps.SessionError("My Filters shows %s from %s" % (found, path))
        # The restarted program renders the restored filter.
        program.wait_output(r"^preview rendered: %s$" % COPY, timeout=60, start=mark)
        # The pointer leaves the row it clicked, for the picture.
        session.move(window, 200, window.client_area()[3] - 120)
        session.screenshot("3-restored", window)
        trip.tour("safety-restored", "Restore Filters and Settings... brings them back; Parvane starts again by "
                  "itself with the restored filters.", window)

    with session.step("a plain second start is refused while the restarted program runs", timeout=30):
        trip.second_start()

    with session.step("Ctrl+Q ends the restarted program", timeout=30):
        session.run(["xdotool", "windowactivate", "--sync", window.id], "activate the main window")
        session.key("ctrl+q")
        # The restarted program holds the output open until it has ended.
        session.wait_until(lambda: not program._reader.is_alive(), "the restarted program to end", timeout=25)


journey.run_journey(drive)
