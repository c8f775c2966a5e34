"""A newer program offered by the loopback test service through Tools > Updates...: declined first (nothing is
downloaded), then accepted: the archive is downloaded into the data folder, never run, and shown in its folder
when the program ends (the desktop's file manager, as the program asks it over the session bus, is a script that
writes what it was asked to show)."""

import os
import stat

import parvane_session as ps

TITLE = "Parvane 10.0"
OFFER = "Parvane"
TOOLS_MENU = (250, 10)
# The offer's buttons (client points).
CANCEL = (282, 94)
DOWNLOAD = (165, 94)
ARCHIVE = "Parvane 11.000 Setup.tar.gz"


def downloaded(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def drive(session):
    service = session.launch([os.environ["PVN_LIBRARY_SERVICE"], "--newer-program"], name="library-service")
    url = service.wait_output(r"^URL (\S+)$", timeout=10).group(1)
    ca = service.wait_output(r"^CA (\S+)$", timeout=10).group(1)
    data = os.path.join(session.home, "data", "Parvane 10")
    os.makedirs(data, exist_ok=True)
    # The library and its web site at the service: the update archive is one of the site's pages.
    with open(os.path.join(data, "Preferences.xml"), "w", encoding="utf-8") as file:
        file.write('<?xml version="1.0" encoding="utf-8"?>\r\n<Preferences>\r\n\t<Debug>\r\n'
                   '\t\t<UseDebugLibrary value="%s"/>\r\n\t\t<LibraryLocation value="%s/"/>\r\n'
                   '\t</Debug>\r\n</Preferences>\r\n' % (url, url[len("https://"):]))
    tools = os.path.join(session.home, "bin")
    os.makedirs(tools)
    revealed = os.path.join(session.home, "revealed.txt")
    with open(os.path.join(tools, "dbus-send"), "w") as file:
        file.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' % revealed)
    os.chmod(os.path.join(tools, "dbus-send"), stat.S_IRWXU)

    program = session.launch([session.program], name="parvane",
                             env={"SSL_CERT_FILE": ca, "PATH": tools + ":" + os.environ["PATH"]},
                             responses=[])
    window = session.wait_window(TITLE, timeout=30)
    program.wait_output(r"^library loaded: ", timeout=30)
    program.wait_output(r"^category selected: ", timeout=20)
    updates = os.path.join(data, "Updates")

    def open_offer():
        session.move(window, TOOLS_MENU[0], TOOLS_MENU[1] + 300)
        session.click(window, TOOLS_MENU[0], TOOLS_MENU[1])
        # "Updates...", the menu's first item.
        session.click(window, TOOLS_MENU[0] + 40, TOOLS_MENU[1] + 23)
        return session.wait_window(OFFER, timeout=20)

    with session.step("Tools > Updates... offers the newer program; Cancel declines it", timeout=40):
        offer = open_offer()
        session.screenshot("1-offer", offer)
        session.click(offer, *CANCEL)
        session.wait_until(lambda: not session.has_window(OFFER), "the offer to close", timeout=10)
        if any(line.startswith("download: ") for line in service.lines) or downloaded(updates):
            raise ps.SessionError("a declined update was downloaded")

    with session.step("accepted: the archive is downloaded into the data folder", timeout=40):
        offer = open_offer()
        session.move(offer, DOWNLOAD[0], DOWNLOAD[1] - 30)
        session.click(offer, *DOWNLOAD)
        service.wait_output(r"^download: /download/software/Parvane%2011\.000%20Setup\.tar\.gz$", timeout=20)
        archive = os.path.join(updates, ARCHIVE)
        session.wait_until(lambda: os.path.exists(archive), "the archive", timeout=20)
        session.wait_until(lambda: not session.has_window(OFFER) and downloaded(updates) == [ARCHIVE],
                           "the download to end", timeout=20)
        session.screenshot("2-downloaded", window)
        if os.stat(archive).st_mode & (stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH):
            raise ps.SessionError("the archive was made executable")

    with session.step("at the end the archive is shown in its folder, not run", timeout=40):
        # The main window takes the keys again once the download's progress window has gone.
        session.wait_window(TITLE, timeout=10)
        session.key("ctrl+q")
        program.wait_exit(timeout=20)
        session.wait_until(lambda: os.path.exists(revealed), "the file manager to be asked", timeout=10)
        asked = open(revealed).read()
        if "org.freedesktop.FileManager1.ShowItems" not in asked or "Parvane%2011.000%20Setup.tar.gz" not in asked:
            raise ps.SessionError("the file manager was asked %r" % asked)
        if os.path.exists(os.path.join(session.home, "update-was-run")):
            raise ps.SessionError("the downloaded update was run")


ps.run_session(drive)
