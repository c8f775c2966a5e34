"""The program on disks that refuse writes: a home whose settings exist on a read-only disk, and a full disk at the
first start. Each time the window comes up, the user is told once in words (the dialog is answered), what was on
disk stays as it was, and Ctrl+Q ends the program with 0. Needs the privilege to mount a tmpfs; skipped without."""

import hashlib
import os
import subprocess
import sys

import parvane_session as ps

TITLE = "Parvane 10.0"
SKIPPED = 77


def mount(path, size):
    os.makedirs(path, exist_ok=True)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0700" % size, "tmpfs", path],
                            capture_output=True, text=True)
    return result.returncode == 0, result.stderr.strip()


def unmount(path):
    subprocess.run(["umount", "-l", path], capture_output=True)


def user_folders(root):
    for name in ("data", "config", "cache"):
        os.makedirs(os.path.join(root, name), exist_ok=True)
    return {"XDG_DATA_HOME": os.path.join(root, "data"), "XDG_CONFIG_HOME": os.path.join(root, "config"),
            "XDG_CACHE_HOME": os.path.join(root, "cache")}


def digests(folder):
    found = {}
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            with open(path, "rb") as file:
                found[os.path.relpath(path, folder)] = hashlib.sha1(file.read()).hexdigest()
    return found


def start_and_quit(session, env, name):
    """Starts the program, waits for its window, quits with Ctrl+Q; the program's standard error."""
    program = session.launch([session.program], env=env, name=name, responses=["button Ok", "button Ok"])
    window = session.wait_window(TITLE, timeout=30)
    # The window is drawn: the lower part of the side pages under the library on the left is light but for the
    # text of the filter's description (a window not drawn yet is black there).
    session.wait_screenshot(name, lambda image: None if image.dark_pixels(20, 560, 150, 150) < 150 * 150 // 4
                            else "the window is not drawn", window)
    with session.step("%s: Ctrl+Q ends the program with 0" % name, timeout=30):
        session.key("ctrl+q")
        code = program.wait_exit(timeout=25)
        if code != 0:
            raise ps.SessionError("%s ended with %s" % (name, code))
    with open(os.path.join(session.output, name + ".log"), encoding="utf-8", errors="replace") as log:
        return log.read()


def expect(text, part, what):
    if part not in text:
        raise ps.SessionError("%s: %r not in the program's standard error" % (what, part))


def drive(session):
    read_only = os.path.join(session.home, "read-only")
    full = os.path.join(session.home, "full")
    try:
        for path, size in ((read_only, "32m"), (full, "64k")):
            mounted, reason = mount(path, size)
            if not mounted:
                raise ps.SessionError("cannot mount a tmpfs at %s: %s" % (path, reason))

        env = user_folders(read_only)
        start_and_quit(session, env, "writable-first-start")
        data = os.path.join(read_only, "data", "Parvane 10")
        before = digests(data)
        subprocess.run(["mount", "-o", "remount,ro", read_only], check=True)
        errors = start_and_quit(session, env, "read-only-home")
        expect(errors, "Parvane cannot save its settings and filters in %s: the disk is read-only." % data,
               "read-only home")
        expect(errors, "The log cannot be written in %s: the disk is read-only." %
               os.path.join(read_only, "cache", "Parvane 10"), "read-only home")
        if digests(data) != before:
            raise ps.SessionError("the files of the read-only home changed")

        errors = start_and_quit(session, user_folders(full), "full-disk-first-start")
        expect(errors, "the disk is full", "full disk")
        if "Critical exception" in errors or "Exception caught" in errors:
            raise ps.SessionError("a raw exception on the full disk")
    finally:
        for path in (read_only, full):
            unmount(path)


if __name__ == "__main__":
    probe = "/tmp/pvn-mount-probe-%d" % os.getpid()
    os.makedirs(probe, exist_ok=True)
    allowed, why = mount(probe, "16k")
    if allowed:
        unmount(probe)
    os.rmdir(probe)
    if not allowed:
        print("session skipped: mounting a tmpfs is not permitted here (%s)" % why)
        sys.exit(SKIPPED)
    ps.run_session(drive)
