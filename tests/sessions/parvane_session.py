"""Session tests: a program under test on its own X server with a window manager, driven by real X
input, with screenshots saved for a person to open.

A session test is a Python script that imports this module and hands a function to run_session:

    import parvane_session as ps

    def drive(session):
        program = session.launch([session.program, "--session"], responses=["file /tmp/a.pvf"])
        window = session.wait_window("Soft Glow — Parvane")
        with session.step("type the name"):
            session.click(window, 130, 40)          # a point of the window's client area
            session.key("ctrl+a")
            session.type("Night sky")
        shot = session.screenshot("typed", window)  # PNG in the output folder; shot.pixel(x, y)
        program.wait_output(r"^text name-field: (.*)$")

    ps.run_session(drive)

CMake adds it with parvane_session_test(NAME ... SCRIPT ... PROGRAM ...) (label "session"); the
script gets --program (the program's path) and --output (a folder in the build tree for the
screenshots and the logs). Each program runs with a temporary HOME, XDG folders and TMPDIR of its own, and
PARVANE_SESSION_RESPONSES names a script of answers for its modal dialogs. Every step has a
time-out and a failure names the step; the processes end however the session ends (even when the
harness itself is killed). Needs Xvfb, openbox, xdotool, xwd, xwininfo and xprop (Debian xvfb,
openbox, xdotool, x11-apps, x11-utils). Python's standard library only.
"""

import argparse
import contextlib
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib


class SessionError(Exception):
    """A step of the session failed; the message names the step."""


def _die_with_parent():
    # The child gets SIGKILL when the harness goes, however it goes.
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except OSError:
        pass


class Image:
    """An RGB picture: pixel(x, y) -> (r, g, b); crop(x, y, w, h); save(path) writes a PNG."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        return Image(x1 - x0, y1 - y0, [bytes(self.rows[r][3 * x0:3 * x1]) for r in range(y0, y1)])

    def dark_pixels(self, x, y, width, height, below=100):
        """How many pixels of the area are darker than the grey level (text, lines)."""
        count = 0
        for row in range(max(0, y), min(self.height, y + height)):
            for column in range(max(0, x), min(self.width, x + width)):
                r, g, b = self.pixel(column, row)
                if (r * 299 + g * 587 + b * 114) // 1000 < below:
                    count += 1
        return count

    def save(self, path):
        raw = b"".join(b"\0" + bytes(row) for row in self.rows)
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def _read_xwd(data):
    """The picture of an xwd dump (TrueColor, 24 or 32 bits per pixel)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, _, width, height, _, byte_order = fields[:8]
    bits_per_pixel, bytes_per_line = fields[11], fields[12]
    masks = fields[14:17]
    colors = fields[19]
    offset = header_size + 12 * colors
    if bits_per_pixel not in (24, 32):
        raise SessionError("screenshot: %d bits per pixel are not supported" % bits_per_pixel)
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        row = bytearray(3 * width)
        if step == 4 and order == "little" and masks == (0xFF0000, 0xFF00, 0xFF):
            row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
        else:
            for x in range(width):
                value = int.from_bytes(line[x * step:(x + 1) * step], order)
                for channel in range(3):
                    row[3 * x + channel] = (value & masks[channel]) >> shifts[channel]
        rows.append(bytes(row))
    return Image(width, height, rows)


class Window:
    """A top-level window found by its title: its X id and its client area on screen."""

    def __init__(self, session, window_id, title):
        self.session, self.id, self.title = session, window_id, title

    def client_area(self):
        """(x, y, width, height) of the client area in screen coordinates."""
        text = self.session.run(["xwininfo", "-id", self.id], "read the geometry of '%s'" % self.title)
        values = {key: int(re.search(r"%s:\s+(-?\d+)" % key, text).group(1))
                  for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def frame_area(self):
        """The client area with the window manager's decorations (title bar and borders)."""
        x, y, width, height = self.client_area()
        text = self.session.run(["xprop", "-id", self.id, "_NET_FRAME_EXTENTS"], "read the frame of '%s'" % self.title)
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", text)
        left, right, top, bottom = (int(v) for v in found.groups()) if found else (0, 0, 0, 0)
        return x - left, y - top, width + left + right, height + top + bottom

    def to_screen(self, x, y):
        left, top, _, _ = self.client_area()
        return left + int(x), top + int(y)


class Program:
    """A started program: its standard output read line by line, its log and its exit."""

    def __init__(self, process, log_path, name):
        self.process, self.log_path, self.name = process, log_path, name
        self.lines = []
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        with open(self.log_path, "a", encoding="utf-8") as log:
            for raw in self.process.stdout:
                line = raw.decode("utf-8", "replace").rstrip("\n")
                log.write(line + "\n")
                log.flush()
                with self._changed:
                    self.lines.append(line)
                    self._changed.notify_all()
        with self._changed:
            self._changed.notify_all()

    def wait_output(self, pattern, timeout=10, start=0):
        """The match of the first output line (from line start on) that matches the pattern."""
        expression = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for line in self.lines[start:]:
                    found = expression.search(line)
                    if found:
                        return found
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self._reader.is_alive()):
                    raise SessionError("%s printed no line matching %r within %g s; its last lines: %s"
                                       % (self.name, pattern, timeout, self.lines[-5:]))
                self._changed.wait(min(left, 0.2))

    def wait_exit(self, timeout=10):
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise SessionError("%s did not end within %g s" % (self.name, timeout)) from None
        self._reader.join(2)
        return code


class Session:
    """One X server with openbox, the programs started on it, and the helpers to drive them."""

    def __init__(self, program, output, screen="1280x800x24"):
        self.program, self.output, self.screen = program, output, screen
        self.processes = []
        self.home = None
        self.display = None
        self.current_step = None
        self._display_processes = ()
        self._framebuffer = None
        # What an earlier run left is not mistaken for this run's.
        shutil.rmtree(output, ignore_errors=True)
        os.makedirs(output, exist_ok=True)

    # ---- life ----

    def start(self):
        self.home = tempfile.mkdtemp(prefix="parvane-session-")
        # A temporary folder of its own too: the program keeps its per-user folder there ("Parvane 10-<uid>",
        # with the untitled project's files), which sessions running side by side must not share.
        for folder in ("config", "data", "cache", "runtime", "tmp"):
            os.makedirs(os.path.join(self.home, folder), mode=0o700)
        # Several sessions (and other X servers on the machine) may start at once: an X server that
        # lost the race for its display, or a window manager that could not connect, is started again.
        self._start_display()
        return self

    def change_screen(self, screen):
        """Ends the X server and the window manager and starts new ones with another screen size
        ("1024x768x24"); the home and its settings stay, as after a change of display."""
        for process in reversed(self._display_processes):
            self._stop(process)
        self.screen = screen
        self._start_display()

    def _start_display(self):
        with self.step("start the X server and the window manager", timeout=60):
            for attempt in range(3):
                try:
                    xvfb = self._start_x_server()
                except SessionError:
                    if attempt == 2:
                        raise
                    continue
                for _ in range(3):
                    openbox = self._spawn(["openbox", "--sm-disable"], "openbox")
                    deadline = time.monotonic() + 10
                    while time.monotonic() < deadline and openbox.poll() is None and xvfb.poll() is None:
                        if self._window_manager_ready():
                            self._display_processes = (xvfb, openbox)
                            return
                        time.sleep(0.05)
                    if self._window_manager_ready():
                        self._display_processes = (xvfb, openbox)
                        return
                    self._stop(openbox)
                    if xvfb.poll() is not None:
                        break
                self._stop(xvfb)
            raise SessionError("openbox did not manage the screen of a fresh X server in three tries (see %s)"
                               % self._log_name("openbox"))

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        # The server keeps its screen in a file there: what a user of the display sees, read by screenshot().
        framebuffer = os.path.join(self.home, "framebuffer")
        os.makedirs(framebuffer, exist_ok=True)
        self._framebuffer = os.path.join(framebuffer, "Xvfb_screen0")
        xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp",
                            "-fbdir", framebuffer], "Xvfb", pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            part = os.read(read_end, 16)
            if not part:
                os.close(read_end)
                raise SessionError("Xvfb ended before it told its display (see %s)" % self._log_name("Xvfb"))
            number += part
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        return xvfb

    def _window_manager_ready(self):
        return subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.environment(),
                              capture_output=True, text=True).stdout.count("window id") > 0

    def _stop(self, process):
        if process.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(3)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self.processes.remove(process)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(process.pid, signal.SIGTERM)
        deadline = time.monotonic() + 3
        for process in reversed(self.processes):
            try:
                process.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self.processes = []
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None

    def environment(self, extra=None):
        env = {key: value for key, value in os.environ.items() if not key.startswith(("XDG_", "QT_", "DBUS_"))}
        env.update({"DISPLAY": self.display or "", "HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                    "XDG_DATA_HOME": os.path.join(self.home, "data"), "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
                    "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"), "TMPDIR": os.path.join(self.home, "tmp"),
                    "QT_QPA_PLATFORM": "xcb", "LC_ALL": "C.UTF-8"})
        env.pop("XAUTHORITY", None)
        env.update(extra or {})
        return env

    def _log_name(self, name):
        return os.path.join(self.output, re.sub(r"[^A-Za-z0-9_.-]", "_", name) + ".log")

    def _spawn(self, argv, name, extra_env=None, pass_fds=(), stdout=None):
        log = open(self._log_name(name), "ab")
        try:
            process = subprocess.Popen(argv, env=self.environment(extra_env), stdin=subprocess.DEVNULL,
                                       stdout=stdout or log, stderr=log, pass_fds=pass_fds, start_new_session=True,
                                       preexec_fn=_die_with_parent, cwd=self.home)
        except OSError as error:
            raise SessionError("cannot start %s: %s" % (argv[0], error)) from None
        finally:
            log.close()
        self.processes.append(process)
        return process

    # ---- steps ----

    @contextlib.contextmanager
    def step(self, name, timeout=15):
        """A named step: fails with the step's name when it raises or lasts longer than timeout."""
        outer = self.current_step
        self.current_step = name
        def expired(signum, frame):
            raise SessionError("timed out after %g s" % timeout)
        previous = signal.signal(signal.SIGALRM, expired)
        signal.setitimer(signal.ITIMER_REAL, timeout)
        try:
            yield
        except SessionError as error:
            if str(error).startswith("step '"):
                raise
            raise SessionError("step '%s' failed: %s" % (name, error)) from None
        except Exception as error:
            raise SessionError("step '%s' failed: %s: %s" % (name, type(error).__name__, error)) from None
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, previous)
            self.current_step = outer

    def _poll(self, ready, what, timeout):
        deadline = time.monotonic() + timeout
        while not ready():
            if time.monotonic() > deadline:
                raise SessionError("waited %g s for %s" % (timeout, what))
            time.sleep(0.05)

    def wait_until(self, condition, what, timeout=5):
        """Waits until condition() is true; fails naming what it waited for."""
        self._poll(condition, what, timeout)

    def run(self, argv, what):
        result = subprocess.run(argv, env=self.environment(), capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise SessionError("%s: %s failed: %s" % (what, argv[0], result.stderr.strip()))
        return result.stdout

    # ---- programs and windows ----

    def launch(self, argv, responses=None, env=None, name=None):
        """Starts the program; responses are the lines of its dialog answers (see SessionResponder)."""
        name = name or os.path.basename(argv[0])
        extra = dict(env or {})
        if responses is not None:
            script = os.path.join(self.home, name + ".responses")
            with open(script, "w", encoding="utf-8") as file:
                file.write("\n".join(responses) + "\n")
            extra["PARVANE_SESSION_RESPONSES"] = script
        with self.step("start %s" % name, timeout=10):
            process = self._spawn(argv, name, extra, stdout=subprocess.PIPE)
            return Program(process, self._log_name(name + ".out"), name)

    def has_window(self, title):
        """Whether a visible top-level window has exactly that title."""
        return bool(self.visible_windows(title))

    def visible_windows(self, title):
        """The ids of the visible top-level windows with exactly that title."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                                env=self.environment(), capture_output=True, text=True)
        return result.stdout.split()

    def wait_window(self, title, timeout=15):
        """The visible top-level window with exactly that title."""
        with self.step("wait for the window '%s'" % title, timeout=timeout + 5):
            found = []
            def visible():
                result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                                        env=self.environment(), capture_output=True, text=True)
                found[:] = result.stdout.split()
                return bool(found)
            self._poll(visible, "a window titled '%s'" % title, timeout)
            window = Window(self, found[0], title)
            self.run(["xdotool", "windowactivate", "--sync", window.id], "activate '%s'" % title)
            self.settle(window)
            return window

    def settle(self, window, timeout=5):
        """Waits until the window stays where it is."""
        # A window just shown may still be framed or moved by the window manager, or moved to a place the
        # program kept (its placement is checked on a timer for up to two seconds, later on a busy machine):
        # clicks count from where it ends up. It has settled once it is framed (or a second has gone without a
        # frame) and its readings of the last `steady` seconds, three at least, agree.
        steady = 0.75
        readings = []
        started = time.monotonic()
        def settled():
            try:
                readings.append((time.monotonic(), window.client_area(), window.frame_area()))
            except SessionError:
                return False
            now, client, frame = readings[-1]
            framed = client != frame or now - started > 1
            same = 0
            for when, earlier_client, earlier_frame in reversed(readings):
                if (earlier_client, earlier_frame) != (client, frame):
                    break
                same += 1
                if same >= 3 and now - when >= steady:
                    return framed
            return False
        self._poll(settled, "the window '%s' to settle in its frame" % window.title, timeout)

    # ---- input ----

    def click(self, window, x, y, button=1):
        """A click at a point of the window's client area."""
        sx, sy = window.to_screen(x, y)
        self.run(["xdotool", "mousemove", "--sync", str(sx), str(sy), "click", str(button)], "click at %d, %d" % (x, y))

    def move(self, window, x, y):
        """Moves the pointer to a point of the window's client area, no button pressed."""
        sx, sy = window.to_screen(x, y)
        self.run(["xdotool", "mousemove", "--sync", str(sx), str(sy)], "move to %d, %d" % (x, y))

    def click_rect(self, window, rect, button=1):
        """A click in the middle of a rectangle (x, y, width, height) of the client area."""
        x, y, width, height = rect
        self.click(window, x + width // 2, y + height // 2, button)

    def drag(self, window, start, end, steps=8, button=1):
        """Presses at start, moves to end in steps and releases (client coordinates)."""
        (x0, y0), (x1, y1) = window.to_screen(*start), window.to_screen(*end)
        # A busy window manager or program reads the pointer when it handles the press; pauses let
        # it see the press where it happened and each step of the move as a step, as a hand gives them.
        argv = ["xdotool", "mousemove", "--sync", str(x0), str(y0), "sleep", "0.1", "mousedown", str(button),
                "sleep", "0.2"]
        for i in range(1, steps + 1):
            argv += ["mousemove", "--sync", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps),
                     "sleep", "0.05"]
        self.run(argv + ["sleep", "0.2", "mouseup", str(button)], "drag from %s to %s" % (start, end))

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "20", "--", text], "type %r" % text)

    def key(self, *keys):
        """Presses key combinations in turn, for example key("ctrl+s") or key("alt+f", "Down")."""
        self.run(["xdotool", "key", "--delay", "40", "--"] + list(keys), "press %s" % " ".join(keys))

    # ---- pictures ----

    def screenshot(self, name, window=None):
        """The screen, or one window with its decorations; saved as <output>/<name>.png. The screen
        is the server's own picture of it (its framebuffer file): the root window's image that
        xwd reads may lack whole windows, which then show black. Pop-ups (menus, tooltips: windows
        the window manager does not manage) are taken from their own windows and laid over it."""
        image = self._screen(name)
        for popup_id, x, y in self._popups():
            with contextlib.suppress(SessionError):
                self._paste(image, self._grab(["-id", popup_id], "screenshot of a pop-up"), x, y)
        if window is not None:
            image = image.crop(*window.frame_area())
        image.save(os.path.join(self.output, name + ".png"))
        return image

    def _screen(self, name):
        try:
            with open(self._framebuffer, "rb") as file:
                return _read_xwd(file.read())
        except (OSError, struct.error, SessionError):
            return self._grab(["-root"], "screenshot '%s'" % name)

    def _grab(self, which, what):
        result = subprocess.run(["xwd", "-silent"] + which, env=self.environment(), capture_output=True, timeout=10)
        if result.returncode != 0:
            raise SessionError("%s: xwd failed: %s" % (what, result.stderr.decode().strip()))
        return _read_xwd(result.stdout)

    def _popups(self):
        """(id, x, y) of the shown pop-up windows from the bottom to the top."""
        listing = self.run(["xwininfo", "-root", "-children"], "list the windows")
        found = []
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s", listing, re.M):
            window_id, width, height, x, y = match.group(1), *(int(v) for v in match.groups()[1:])
            if width <= 3 or height <= 3:
                continue
            info = self.run(["xwininfo", "-id", window_id], "look at a window")
            if "Override Redirect State: yes" in info and "IsViewable" in info:
                found.append((window_id, x, y))
        return list(reversed(found))

    @staticmethod
    def _paste(image, piece, x, y):
        for row in range(piece.height):
            target = y + row
            if 0 <= target < image.height:
                left, right = max(0, x), min(image.width, x + piece.width)
                if left < right:
                    line = bytearray(image.rows[target])
                    line[3 * left:3 * right] = piece.rows[row][3 * (left - x):3 * (right - x)]
                    image.rows[target] = bytes(line)

    def wait_screenshot(self, name, check, window=None, timeout=5):
        """Takes screenshots until check(image) passes (returns None) and returns that one; a
        program may take a moment to paint what it has just shown. On time-out, fails with what
        the last check said (a string)."""
        deadline = time.monotonic() + timeout
        while True:
            image = self.screenshot(name, window)
            problem = check(image)
            if problem is None:
                return image
            if time.monotonic() > deadline:
                raise SessionError("screenshot '%s': %s" % (name, problem))
            time.sleep(0.1)


def read_png(path):
    """The RGB(A) pixels of an 8- or 16-bit PNG file: (width, height, channels, rows of bytes); 16-bit samples
    keep their high byte."""
    with open(path, "rb") as file:
        data = file.read()
    position, idat = 8, b""
    width = height = channels = 0
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            if depth not in (8, 16) or color not in (2, 6) or body[12] != 0:
                raise SessionError("%s: a PNG of depth %d and colour type %d" % (path, depth, color))
            channels = 3 if color == 2 else 4
            sample = depth // 8
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    raw = zlib.decompress(idat)
    # Filters work on bytes, a pixel's bytes apart.
    step = channels * sample
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line) if sample == 1 else bytes(line[0::2]))
        previous = line
    return width, height, channels, rows


def render_with_cmdrenderer(session, renderer, filter_path, image_path, output, preset=0, gamma=None):
    """Renders the filter's preset over the picture with the command-line renderer into the PNG file output and
    returns its pixels as read_png does; gamma, when given, is the task list's corrected gamma."""
    # The task list goes with the session's logs, not into the program's HOME.
    tasks = os.path.join(session.output, "renderer-tasks.xml")
    settings = ""
    if gamma is not None:
        settings = ('\t<GlobalSettings>\n\t\t<Gamma>\n\t\t\t<GammaValue value="%s"/>\n'
                    '\t\t\t<GammaCorrection value="true"/>\n\t\t</Gamma>\n\t</GlobalSettings>\n' % gamma)
    with open(tasks, "w", encoding="utf-8") as file:
        file.write('<?xml version="1.0" encoding="utf-8"?>\n<Tasks>\n%s\t<Task>\n\t\t<Image value="%s" width="0" '
                   'height="0"/>\n\t\t<Selection value=""/>\n\t\t<Result path="%s" format="PNG"/>\n'
                   '\t\t<Filter value="%s"/>\n\t\t<Preset value="%d"/>\n\t</Task>\n</Tasks>\n'
                   % (settings, image_path, output, filter_path, preset))
    result = subprocess.run([renderer, tasks], env=session.environment(), capture_output=True, text=True, timeout=120)
    if result.returncode != 0 or not os.path.exists(output):
        raise SessionError("the renderer failed: %s %s" % (result.stdout, result.stderr))
    return read_png(output)


def find_picture(shot, reference, area):
    """The offset (x, y) in the screenshot where the reference picture lies, searched in the area."""
    width, height, channels, rows = reference
    samples = [(width * i // 9, height * j // 9) for i in range(1, 9) for j in range(1, 9)]

    def expected(x, y):
        row = rows[y]
        return row[channels * x], row[channels * x + 1], row[channels * x + 2]

    best, best_offset = None, None
    left, top, right, bottom = area
    for oy in range(top, bottom - height + 1):
        for ox in range(left, right - width + 1):
            error = 0
            for x, y in samples[:12]:
                a, b = shot.pixel(ox + x, oy + y), expected(x, y)
                error += sum(abs(a[c] - b[c]) for c in range(3))
                if best is not None and error >= best:
                    break
            if best is None or error < best:
                best, best_offset = error, (ox, oy)
    return best_offset


def picture_mismatches(shot, reference, area, tolerance=12):
    """Finds the reference picture in the screenshot's area and compares it at 19 x 19 points; returns the
    offset and the points that differ by more than the tolerance in a channel."""
    offset = find_picture(shot, reference, area)
    if offset is None:
        raise SessionError("the picture was not found in the screenshot")
    width, height, channels, rows = reference
    mismatches = []
    for i in range(1, 20):
        for j in range(1, 20):
            x, y = width * i // 20, height * j // 20
            got = shot.pixel(offset[0] + x, offset[1] + y)
            want = tuple(rows[y][channels * x + c] for c in range(3))
            if max(abs(got[c] - want[c]) for c in range(3)) > tolerance:
                mismatches.append(((x, y), got, want))
    return offset, mismatches


LIBRARY_COLUMN = r"^library column at: (\d+)$"


def library_left(program, start=None, timeout=10):
    """Where the library column starts in the main window's client area, as the program tells it: at the left
    edge, or right of the artboards column while a project is open. With start, the first place told from that
    output line on (the column moves when a project opens or closes); else the last one told."""
    if start is not None:
        return int(program.wait_output(LIBRARY_COLUMN, timeout=timeout, start=start).group(1))
    program.wait_output(LIBRARY_COLUMN, timeout=timeout)
    places = [found.group(1) for found in map(re.compile(LIBRARY_COLUMN).search, list(program.lines)) if found]
    return int(places[-1])


def filter_list_at(program, window, start=None):
    """The filter list's top-left point in the main window's client area: right of the tree (9, 150 and 9) in
    the library column, under the search row (39) and the menu bar above the window's own 734 points."""
    _, _, _, client_height = window.client_area()
    return (library_left(program, start) + 9 + 150 + 9, client_height - 734 + 2 + 39)


LIBRARY_ROOT = "Library Filters"
CATEGORY_SELECTED = r"^category selected: (.*)$"


def open_first_category(session, program, window):
    """The category the main window shows once its library is loaded. A start without a category left from an
    earlier run shows the library's root, whose rows are its folders: the user then opens the first category of
    filters by its row in the tree (Library Filters, Textures, then the texture categories). A start that
    brought back a category keeps it."""
    loaded = program.wait_output(r"^library loaded: ", timeout=30)
    lines = list(program.lines)
    at = next(number for number, line in enumerate(lines) if loaded.string == line)
    shown = [found.group(1) for found in map(re.compile(CATEGORY_SELECTED).search, lines[:at]) if found]
    if shown and shown[-1] != LIBRARY_ROOT:
        return shown[-1]
    mark = len(program.lines)
    _, _, _, client_height = window.client_area()
    session.click(window, library_left(program) + 9 + 60, client_height - 734 + 2 + 39 + 2 * 20 + 10)
    name = program.wait_output(r"^category selected: (?!%s$)(.*)$" % re.escape(LIBRARY_ROOT), timeout=10,
                               start=mark).group(1)
    # The category the user opens shows its first filter chosen.
    program.wait_output(r"^filter selected: ", timeout=10, start=mark)
    program.category_opened_at = mark
    return name


def row_choice_start(program, row, start):
    """The output line from which a click on a filter row is read. A category the user opened shows its first
    filter chosen already, so a first click on the first row, while the list still shows that category, chooses
    nothing new: the opening's own line is the choice. Otherwise start."""
    opened = getattr(program, "category_opened_at", None)
    program.category_opened_at = None
    if opened is None or row != 0:
        return start
    later = list(program.lines)[opened:]
    if sum(1 for line in later if re.search(r"^(category selected|search results): ", line)) > 1:
        return start
    return opened


def open_main_window(session, responses=None, open_category=True):
    """Starts the program, waits for its main window, the library and (with open_category) its first category of
    filters, and returns the program, the window and the filter list's top-left point in the window's client
    area."""
    program = session.launch([session.program], name="parvane", responses=responses)
    window = session.wait_window("Parvane 10.0", timeout=30)
    if open_category:
        open_first_category(session, program, window)
    else:
        program.wait_output(r"^library loaded: ", timeout=30)
    return program, window, filter_list_at(program, window)


def search_choice_start(program, start):
    """The output line from which a click on the first row of a search's results is read. The results show their
    first filter chosen already (its "filter selected" line comes before the results' lines; none when the tab shows
    that filter already, whose earlier line then names it), so the click chooses nothing new. Otherwise start."""
    lines = list(program.lines)
    searched = None
    for index in range(len(lines) - 1, -1, -1):
        if re.search(r"^search results: ", lines[index]):
            searched = index
            break
        if re.search(r"^(category selected: [^']|filter selected: |tab activated: )", lines[index]):
            return start
    if searched is None:
        return start
    for index in range(searched, -1, -1):
        if re.search(r"^filter selected: ", lines[index]):
            return index
        if re.search(r"^(category selected: [^']|tab activated: )", lines[index]):
            return start
    return start


def choose_first_filter(session, program, window, filter_list, start=None):
    """Clicks the first filter of the list and returns its name and library file. A category the user chose, and a
    search's results, show their first filter themselves: with start (the output line before that choice) the
    filter is read from there on."""
    if start is None:
        start = search_choice_start(program, row_choice_start(program, 0, len(program.lines)))
    session.click(window, filter_list[0] + 80, filter_list[1] + 26)
    try:
        selected = program.wait_output(r"^filter selected: (.*) from (.*)$", timeout=10, start=start)
    except SessionError:
        # A category whose first row is the filter the tab shows already (a search's first result, opened in its
        # own category) chooses nothing new: the last choice names it.
        earlier = [line for line in list(program.lines)[:start] if re.search(r"^filter selected: ", line)]
        if not earlier:
            raise
        selected = re.search(r"^filter selected: (.*) from (.*)$", earlier[-1])
    return selected.group(1), selected.group(2)


def restored_filter(program, timeout=20):
    """The filter a start brings back: the one the user left last time in the category the window opens with,
    selected and shown before any click. Its name and library file. A click on its row selects nothing new."""
    found = program.wait_output(r"^filter selected: (.*) from (.*)$", timeout=timeout, start=0)
    return found.group(1), found.group(2)


def tab_walk(session, name, dialog, tabs):
    """Tabs through a dialog: with the focus on a control, the dialog differs from its picture one Tab before
    (focus on the control before) and one Tab after (focus on the next one) where the control draws its focus:
    pixels of the stop's own. A control that draws none leaves no pixel apart from both."""
    time.sleep(0.3)
    shots = [session.screenshot("%s-start" % name, dialog)]
    for stop in range(tabs):
        session.key("Tab")
        time.sleep(0.25)
        shots.append(session.screenshot("%s-tab-%d" % (name, stop), dialog))
    for stop in range(1, len(shots) - 1):
        own = sum(1 for y in range(shots[stop].height) for x in range(shots[stop].width)
                  if shots[stop].pixel(x, y) != shots[stop - 1].pixel(x, y)
                  and shots[stop].pixel(x, y) != shots[stop + 1].pixel(x, y))
        if own == 0:
            raise SessionError("after Tab %d no pixel shows where the focus is (%s-tab-%d.png)"
                               % (stop, name, stop - 1))


def start_library_service(session):
    """The loopback TLS test service of the online library with the examples' small library: its URL and the
    file of its certificate authority (for SSL_CERT_FILE)."""
    service = session.launch([os.environ["PVN_LIBRARY_SERVICE"], "--library", os.environ["PVN_EXAMPLES_DIR"]],
                             name="library-service")
    url = service.wait_output(r"^URL (\S+)$", timeout=10).group(1)
    ca = service.wait_output(r"^CA (\S+)$", timeout=10).group(1)
    return url, ca


def library_presets(example, extra=0):
    """How many presets the library window shows for an example filter the test service serves: the default, the
    file's own and the extra ones the service adds after them."""
    with open(os.path.join(os.environ["PVN_EXAMPLES_DIR"], "filters", example), encoding="utf-8") as file:
        return 1 + len(re.findall(r"<Preset[ >]", file.read())) + extra


# The served "Hue Shift" (the example Hue and Saturation with one extra preset), "Red Bricks" and "Checkers".
HUE_SHIFT_PRESETS = ("color/HueSaturation.pvxml", 1)
RED_BRICKS_PRESETS = ("patterns/Bricks.pvxml", 0)
CHECKERS_PRESETS = ("patterns/CheckerDefault.pvxml", 0)


def use_library_service(session, url):
    """Preferences that point the program's online library at the test service."""
    data = os.path.join(session.home, "data", "Parvane 10")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "Preferences.xml"), "w", encoding="utf-8") as file:
        file.write('<?xml version="1.0" encoding="utf-8"?>\r\n<Preferences>\r\n\t<Debug>\r\n'
                   '\t\t<UseDebugLibrary value="%s"/>\r\n\t</Debug>\r\n</Preferences>\r\n' % url)


def use_library_window(session):
    """Options that let the "Filter Library" links open the program's own library window, not the web page."""
    data = os.path.join(session.home, "data", "Parvane 10")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "Options.xml"), "w", encoding="utf-8") as file:
        file.write('<?xml version="1.0" encoding="utf-8"?>\r\n<Options>\r\n\t<FilterLibrary>\r\n'
                   '\t\t<UseWebLibrary value="false"/>\r\n\t</FilterLibrary>\r\n</Options>\r\n')


def _luminance(color):
    r, g, b = color
    return (r * 299 + g * 587 + b * 114) // 1000


def run_session(drive, screen="1280x800x24"):
    """Parses --program and --output, runs drive(session) on a started session and ends every
    process; exits 0 when drive returns, 1 with the failing step's message otherwise."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--output", required=True)
    arguments = parser.parse_args()
    session = Session(os.path.abspath(arguments.program), os.path.abspath(arguments.output), screen)
    def stop(signum, frame):
        raise SessionError("stopped by signal %d" % signum)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, stop)
    started = time.monotonic()
    try:
        session.start()
        drive(session)
    except SessionError as error:
        print("session failed: %s" % error, file=sys.stderr)
        with contextlib.suppress(Exception):
            if session.display:
                session.screenshot("failure")
                print("screen at the failure: %s" % os.path.join(session.output, "failure.png"), file=sys.stderr)
        print("logs and screenshots: %s" % session.output, file=sys.stderr)
        return_code = 1
    else:
        print("session passed in %.1f s; screenshots in %s" % (time.monotonic() - started, session.output))
        return_code = 0
    finally:
        session.close()
    sys.exit(return_code)
