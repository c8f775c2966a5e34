"""A user's filter submitted to the filter library through the Submit Wizard, against the loopback test service:
the first time as a new filter, with "Remember me on this computer" ticked; after a restart, with the remembered
login (nothing typed on the login page), as an update of the same filter. The service tells what it received."""

import os
import re
import stat

import parvane_session as ps

TITLE = "Parvane 10.0"
WIZARD = "Submit Wizard"
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "filters", "engine",
                       "classes", "SliderControl.pvxml")
NAME = "Zebrafish Negative"
FILTER_MENU = (203, 10)
# The wizard's buttons and the controls of its pages (client points).
NEXT = (397, 296)
ACCEPT_BOX = (88, 245)
LOGIN_EDIT = (190, 84)
PASSWORD_EDIT = (190, 109)
REMEMBER_BOX = (140, 136)


def start_service(session):
    service = session.launch([os.environ["PVN_LIBRARY_SERVICE"], "--library", os.environ["PVN_EXAMPLES_DIR"]],
                             name="library-service")
    url = service.wait_output(r"^URL (\S+)$", timeout=10).group(1)
    ca = service.wait_output(r"^CA (\S+)$", timeout=10).group(1)
    return service, url, ca


def write_user_filter(data, notes=None):
    """The user's own filter in My Filters: the example under a name of its own and with its slider titled, with
    update notes when given."""
    folder = os.path.join(data, "My Filters")
    os.makedirs(folder, exist_ok=True)
    with open(EXAMPLE, encoding="utf-8") as file:
        text = file.read()
    extra = ' update_notes-en="%s"' % notes if notes else ""
    text = text.replace('name-en="SliderControl"', 'name-en="%s"%s' % (NAME, extra), 1)
    text = text.replace('<SliderControl id="slider">', '<SliderControl id="slider">\n\t\t\t<Name value-en="Contrast"/>', 1)
    with open(os.path.join(folder, "ZebrafishNegative.pvxml"), "w", encoding="utf-8") as file:
        file.write(text)


def open_wizard(session, ca, responses, restored=False):
    """Starts the program, finds the user's filter and opens Filter > Submit To Library... With restored, the start
    brings the filter back (the user left it last time): its row keeps it shown."""
    program = session.launch([session.program], name="parvane", env={"SSL_CERT_FILE": ca}, responses=responses)
    window = session.wait_window(TITLE, timeout=30)
    program.wait_output(r"^library loaded: ", timeout=30)
    program.wait_output(r"^category selected: ", timeout=20)
    menu = window.client_area()[3] - 734
    column = ps.library_left(program)
    filter_list = ps.filter_list_at(program, window)
    mark = len(program.lines)
    session.click(window, column + 68 + 100, menu + 2 + 9 + 10)
    session.key("ctrl+a")
    session.type("Zebrafish")
    program.wait_output(r"^search results: Zebrafish: 1$", timeout=15, start=mark)
    # The results show their first filter chosen already: the click on it chooses nothing new.
    start = ps.search_choice_start(program, len(program.lines))
    session.click(window, filter_list[0] + 80, filter_list[1] + 26)
    if restored:
        name = ps.restored_filter(program)[0]
    else:
        name = program.wait_output(r"^filter selected: (.*) from ", timeout=10, start=start).group(1)
    if name != NAME:
        raise ps.SessionError("the search found %s" % name)
    # A filter is submitted from its own folder of "Custom Filters": Filter > Locate Category (the second item)
    # shows it there.
    mark = len(program.lines)
    session.move(window, FILTER_MENU[0], FILTER_MENU[1] + 300)
    session.click(window, *FILTER_MENU)
    session.key("Down", "Down", "Return")
    program.wait_output(r"^category selected: [^']", timeout=10, start=mark)
    session.move(window, FILTER_MENU[0], FILTER_MENU[1] + 300)
    session.click(window, *FILTER_MENU)
    # "Submit To Library...", the menu's seventh item (below its separator).
    session.click(window, FILTER_MENU[0] + 70, FILTER_MENU[1] + 163)
    wizard = session.wait_window(WIZARD, timeout=15)
    program.wait_output(r"^submit wizard page: Welcome to Submit Wizard$", timeout=10)
    return program, window, wizard


def click_next(session, wizard):
    # A click where the pointer already is would not be sent: it comes from above the button.
    session.move(wizard, NEXT[0], NEXT[1] - 40)
    session.click(wizard, *NEXT)


def next_page(session, program, wizard, title, timeout=20):
    """Next, then the page with the title."""
    mark = len(program.lines)
    click_next(session, wizard)
    program.wait_output(r"^submit wizard page: %s$" % re.escape(title), timeout=timeout, start=mark)


def drive(session):
    service, url, ca = start_service(session)
    data = os.path.join(session.home, "data", "Parvane 10")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "Preferences.xml"), "w", encoding="utf-8") as file:
        file.write('<?xml version="1.0" encoding="utf-8"?>\r\n<Preferences>\r\n\t<Debug>\r\n'
                   '\t\t<UseDebugLibrary value="%s"/>\r\n\t</Debug>\r\n</Preferences>\r\n' % url)
    write_user_filter(data)
    with session.step("Filter > Submit To Library... opens the wizard on the user's filter", timeout=60):
        program, window, wizard = open_wizard(session, ca, ["button Ok", "button Ok"])
        session.screenshot("1-1-welcome", wizard)
    with session.step("accept the upload agreement", timeout=20):
        next_page(session, program, wizard, "Parvane\u2122 Upload License Agreement")
        session.click(wizard, *ACCEPT_BOX)
        session.screenshot("1-2-agreement", wizard)
    with session.step("log in, remembered", timeout=20):
        next_page(session, program, wizard, "Log in with your account of the Parvane web site")
        session.click(wizard, *LOGIN_EDIT)
        session.type("tester")
        session.click(wizard, *PASSWORD_EDIT)
        session.type("secret")
        session.click(wizard, *REMEMBER_BOX)
        session.screenshot("1-3-login", wizard)
        next_page(session, program, wizard, "New filter or update?")
    with session.step("a new filter in the first category", timeout=20):
        next_page(session, program, wizard, "Choose the category for %s" % NAME)
        next_page(session, program, wizard, "Review and edit the filter info, if necessary")
    render_and_submit(session, program, wizard, "1")
    with session.step("the service received the new filter", timeout=10):
        found = service.wait_output(r"^submitted: new family (\d+) version 1 category 71 images (\d+) name (.*) notes $",
                                    timeout=5)
        if found.group(3) != NAME or int(found.group(2)) < 9:
            raise ps.SessionError("the service received %r" % found.group(0))
        family = found.group(1)
    finish_and_quit(session, program, wizard)
    with session.step("the login is kept, protected", timeout=10):
        library = open(os.path.join(data, "System", "Library.xml"), encoding="utf-8").read()
        if "StoredInfo" not in library or "secret" in library or "tester" in library:
            raise ps.SessionError("Library.xml keeps the login as %r" % library[:400])
        key = os.stat(os.path.join(data, "LoginKey"))
        if not stat.S_ISREG(key.st_mode) or stat.S_IMODE(key.st_mode) != 0o600:
            raise ps.SessionError("the login key file has the mode %o" % key.st_mode)

    # The user changes the filter and describes the change, then submits it again after a restart.
    write_user_filter(data, notes="Stronger contrast")
    with session.step("after a restart the login is remembered", timeout=60):
        program, window, wizard = open_wizard(session, ca, [], restored=True)
        next_page(session, program, wizard, "Parvane\u2122 Upload License Agreement")
        session.click(wizard, *ACCEPT_BOX)
        next_page(session, program, wizard, "Log in with your account of the Parvane web site")
        shot = session.screenshot("2-1-remembered", wizard)
        # Nothing is typed: the login page goes on only with a login and a password.
        next_page(session, program, wizard, "New filter or update?")
        session.screenshot("2-2-update", wizard)
    with session.step("an update of the submitted filter", timeout=30):
        next_page(session, program, wizard, "Choose the original filter to update")
        session.screenshot("2-3-original", wizard)
        next_page(session, program, wizard, "Review and edit the filter info, if necessary")
    render_and_submit(session, program, wizard, "2")
    with session.step("the service received the update", timeout=10):
        found = service.wait_output(r"^submitted: update family (\d+) version 2 category 71 images \d+ name (.*) "
                                    r"notes (.*)$", timeout=5)
        if found.group(1) != family or found.group(2) != NAME or found.group(3) != "Stronger contrast":
            raise ps.SessionError("the service received %r" % found.group(0))
    finish_and_quit(session, program, wizard)


def render_and_submit(session, program, wizard, run):
    with session.step("the pictures rendered", timeout=40):
        mark = len(program.lines)
        click_next(session, wizard)
        program.wait_output(r"^submit wizard rendered: 9 images$", timeout=30, start=mark)
        session.wait_screenshot("%s-4-rendered" % run, next_enabled(wizard), wizard)
    with session.step("submitted", timeout=30):
        next_page(session, program, wizard, "Ready to submit")
        next_page(session, program, wizard, "Submit successful")
        session.screenshot("%s-5-submitted" % run, wizard)


def next_enabled(wizard):
    """A check of a shot of the wizard: the Next button's text is drawn dark (enabled)."""
    client_x, client_y, _, _ = wizard.client_area()
    frame_x, frame_y, _, _ = wizard.frame_area()
    x, y = NEXT[0] - 20 + client_x - frame_x, NEXT[1] - 6 + client_y - frame_y

    def check(image):
        return None if image.dark_pixels(x, y, 40, 12) > 20 else "Next is not enabled yet"
    return check


def finish_and_quit(session, program, wizard):
    with session.step("Finish closes the wizard; the program ends", timeout=30):
        click_next(session, wizard)
        session.wait_until(lambda: not session.has_window(WIZARD), "the wizard to close", timeout=10)
        session.key("ctrl+q")
        program.wait_exit(timeout=20)


ps.run_session(drive)
