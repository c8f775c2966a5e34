"""Journeys: sessions that follow a user through the program from the first start to a result on disk or on
screen, with the checks every journey shares.

    import journey

    def drive(trip):
        session = trip.session
        program, window, filter_list = ps.open_main_window(session)
        ...
        trip.tour("use-a-filter", "Choose a filter and the preview shows it on your picture.", window)
        trip.second_start()
        ...
        trip.quit(program, window)

    journey.run_journey(drive)

What each journey checks besides its own steps:
- nothing is created or changed outside the user's XDG folders and the private temporary folder: HOME is
  compared before and after, the system's temporary folder is searched for the program's own folders, and the
  files the programs hold open for writing are sampled while they run;
- no process, FIFO or socket is left behind once the programs have ended;
- a second start while the first runs ends with 0: a plain one is refused with the running message, one with
  files or a link hands them over (trip.second_start()).

With PARVANE_TOUR_DIR set, trip.tour(name, sentence, window) saves the window's picture there as <name>.png and
its sentence in captions.txt, for docs/tour.md (scripts/tour.sh).
"""

import os
import re
import stat
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import parvane_session as ps  # noqa: E402

# The folders of the system's temporary folder that only this program makes; their being there means a program
# ignored TMPDIR.
PROGRAM_TEMPORARY = re.compile(r"^(Parvane 10-\d+|PVN CmdRenderer-\d+)$")
# What a second start with nothing to hand over tells.
RUNNING = "Cannot run Parvane \u2013 the program is already running."
# What the harness itself keeps in HOME.
HARNESS_ENTRIES = ("config", "data", "cache", "runtime", "tmp", "framebuffer")
# Where a program may open files for writing.
SYSTEM_WRITABLE = ("/dev/", "/proc/", "/sys/", "pipe:", "socket:", "anon_inode:", "/memfd:")


class Trip:
    """One journey: the session, its private temporary folder and the shared checks."""

    def __init__(self, session):
        self.session = session
        # The session's TMPDIR, which every program of it gets.
        self.temporary = os.path.join(session.home, "tmp")
        self._home_before = self._home_files()
        self._tmp_before = set(os.listdir("/tmp"))
        self._written_outside = {}
        self._allowed = [os.path.join(session.home, entry) for entry in HARNESS_ENTRIES]
        self._allowed_files = []
        self._sampling = True
        self._sampler = threading.Thread(target=self._sample, daemon=True)
        self._sampler.start()
        self._tour = os.environ.get("PARVANE_TOUR_DIR")

    # ---- what a journey calls ----

    def allow(self, path):
        """A file or folder outside HOME's XDG folders that the journey itself asks the program to write (a picture
        saved where the user chose, an exported folder)."""
        self._allowed_files.append(os.path.abspath(path))

    def second_start(self, argv=None, timeout=15):
        """Starts the program again while the first one runs and waits for it to end with 0. One with files or a
        link (argv) hands them over without a word; a plain start is refused with the running message (answered
        here, and told on standard error by the responder)."""
        log_path = self.session._log_name("second-start")
        seen = os.path.getsize(log_path) if os.path.exists(log_path) else 0
        second = self.session.launch(argv or [self.session.program], name="second-start", responses=["button Ok"])
        code = second.wait_exit(timeout=timeout)
        if code != 0:
            raise ps.SessionError("the second start ended with %s, not 0" % code)
        with open(log_path, encoding="utf-8", errors="replace") as log:
            log.seek(seen)
            told = log.read()
        refused = ("session responder: message '%s': button 0" % RUNNING) in told
        if refused != (argv is None):
            raise ps.SessionError("the second start (%s) %s the running message: %r"
                                  % (argv or "plain", "showed" if refused else "did not show", told[-300:]))

    def tour(self, name, sentence, window=None):
        """A picture for the screenshot tour (only with PARVANE_TOUR_DIR set)."""
        if not self._tour:
            return
        os.makedirs(self._tour, exist_ok=True)
        image = self.session.screenshot("tour-" + name, window)
        image.save(os.path.join(self._tour, name + ".png"))
        with open(os.path.join(self._tour, "captions.txt"), "a", encoding="utf-8") as captions:
            captions.write("%s\t%s\n" % (name, " ".join(sentence.split())))

    def quit(self, program, window=None, timeout=30):
        """Ends the program with Ctrl+Q (in its window) and waits for it to end with 0."""
        if window is not None:
            self.session.run(["xdotool", "windowactivate", "--sync", window.id], "activate '%s'" % window.title)
        self.session.key("ctrl+q")
        code = program.wait_exit(timeout=timeout)
        if code != 0:
            raise ps.SessionError("%s ended with %s after Ctrl+Q" % (program.name, code))

    # ---- the shared checks ----

    def _home_files(self):
        found = {}
        home = self.session.home
        for entry in os.listdir(home):
            if entry in HARNESS_ENTRIES or entry.endswith(".responses"):
                continue
            path = os.path.join(home, entry)
            for root, folders, files in os.walk(path) if os.path.isdir(path) else [(home, [], [entry])]:
                for name in files + folders:
                    full = os.path.join(root, name)
                    try:
                        info = os.lstat(full)
                    except OSError:
                        continue
                    found[full] = (info.st_mtime_ns, info.st_size)
        return found

    def _is_allowed(self, path):
        if path.startswith(SYSTEM_WRITABLE) or path.startswith(self.session.output):
            return True
        return any(path == root or path.startswith(root + os.sep) for root in self._allowed + self._allowed_files)

    def _journey_processes(self):
        """The processes whose HOME is this session's, but the X server and the window manager."""
        display = {process.pid for process in self.session._display_processes}
        mine = []
        marker = ("HOME=%s" % self.session.home).encode() + b"\0"
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) in display or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as file:
                    if marker in file.read() + b"\0":
                        mine.append(int(entry))
            except OSError:
                continue
        return mine

    def _sample(self):
        while self._sampling:
            for pid in self._journey_processes():
                try:
                    descriptors = os.listdir("/proc/%d/fd" % pid)
                except OSError:
                    continue
                for fd in descriptors:
                    try:
                        target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
                        with open("/proc/%d/fdinfo/%s" % (pid, fd)) as info:
                            flags = int(re.search(r"^flags:\s+(\d+)", info.read(), re.M).group(1), 8)
                    except (OSError, AttributeError):
                        continue
                    if flags & (os.O_WRONLY | os.O_RDWR) and not self._is_allowed(target):
                        self._written_outside.setdefault(target, self._describe(pid))
            time.sleep(0.1)

    def finish(self):
        """The checks once the drive has returned and its programs have ended."""
        self._sampling = False
        self._sampler.join(2)
        problems = []
        left = [pid for pid in self._journey_processes() if self._alive(pid)]
        if left:
            problems.append("processes left behind: %s" % ", ".join(self._describe(pid) for pid in left))
        for path, program in sorted(self._written_outside.items()):
            problems.append("%s opened %s for writing outside the XDG folders and the temporary folder"
                            % (program, path))
        after = self._home_files()
        for path in sorted(set(after) | set(self._home_before)):
            if self._is_allowed(path):
                continue
            if path not in self._home_before:
                problems.append("created in HOME outside the XDG folders: %s" % path)
            elif path not in after:
                problems.append("removed from HOME: %s" % path)
            elif after[path] != self._home_before[path]:
                problems.append("changed in HOME: %s" % path)
        for entry in sorted(set(os.listdir("/tmp")) - self._tmp_before):
            if PROGRAM_TEMPORARY.match(entry):
                problems.append("the program made /tmp/%s although TMPDIR was set" % entry)
        for folder in (os.path.join(self.session.home, name) for name in ("runtime", "tmp", "config", "data", "cache")):
            for root, _, files in os.walk(folder):
                for name in files:
                    path = os.path.join(root, name)
                    with_mode = os.lstat(path).st_mode
                    if stat.S_ISFIFO(with_mode) or stat.S_ISSOCK(with_mode):
                        problems.append("left behind: %s %s" % ("FIFO" if stat.S_ISFIFO(with_mode) else "socket", path))
        if problems:
            raise ps.SessionError("the journey's shared checks: " + "; ".join(problems))

    @staticmethod
    def _alive(pid):
        try:
            with open("/proc/%d/stat" % pid) as file:
                return file.read().split(") ", 1)[1][0] != "Z"
        except OSError:
            return False

    @staticmethod
    def _describe(pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as file:
                return "%d (%s)" % (pid, file.read().replace(b"\0", b" ").decode(errors="replace").strip())
        except OSError:
            return str(pid)


# The format options windows whose first field is a number field.
OPENS_IN_A_NUMBER_FIELD = ("JPEG Options",)


def save_image_as(session, program, expected, options="PNG Options", timeout=60, on_options=None):
    """Save Image As... with Alt+S (the session's responder names the file) and Return on the format's options
    window, after on_options(window) when given; the program must say the picture went to `expected`, and the main
    window comes back. Return in a number field keeps the typed value there: where the window opens in one (the
    JPEG quality), the user first leaves it with Tab, and Return then presses the default button."""
    mark = len(program.lines)
    session.key("alt+s")
    window = session.wait_window(options, timeout=20)
    if on_options is not None:
        on_options(window)
    if options in OPENS_IN_A_NUMBER_FIELD:
        session.key("Tab")
    session.key("Return")
    told = program.wait_output(r"^image saved: (.*)$", timeout=timeout, start=mark).group(1)
    if told != expected:
        raise ps.SessionError("the picture went to %s, not %s" % (told, expected))
    session.wait_window("Parvane 10.0")


def run_journey(drive, screen="1280x800x24"):
    """Runs drive(trip) as a session (see parvane_session.run_session) and then the shared checks; the drive
    ends its programs itself (trip.quit) before it returns."""
    def whole(session):
        trip = Trip(session)
        try:
            drive(trip)
        finally:
            trip._sampling = False
        with session.step("the shared checks: files, processes, FIFOs and sockets", timeout=40):
            deadline = time.monotonic() + 20
            # Programs that have been told to end are given a moment to go.
            while time.monotonic() < deadline and any(trip._alive(pid) for pid in trip._journey_processes()):
                time.sleep(0.1)
            trip.finish()
    ps.run_session(whole, screen)
