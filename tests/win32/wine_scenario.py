#!/usr/bin/env python3
"""Tarvik.exe under Wine, used as a user would: clicks and keys through
xdotool on a virtual display, against a pseudo-terminal mapped as COM9.

With settings pre-written in Tarvik.ini beside the exe: 監視開始; the far end
sends every byte value and a CP932 text; テキストモード; 保存... through the
save dialog, and the file must hold exactly what was sent; AT\\r\\n typed and
送信, and the far end must read 41 54 0D 0A; it answers OK\\r\\n 100 ms
later, and the timeline saved from タイムライン must show the 送信 row and
then the 受信 row 0.1 s later; the far end sends a UTF-8 line, UTF-8 is
chosen in the log's context menu (文字コード), Ctrl+F, the line's first word
pasted, Enter, Esc, Ctrl+C: the clipboard must hold that word, which only a
match found in UTF-8 and shown by テキストモード in UTF-8 gives; COM9's
pseudo-terminal goes away and a new one takes its place under COM9's link,
and the bytes it sends must follow the earlier ones in the saved log; 終了
while monitoring asks, はい ends the program, and Tarvik.ini holds the 13
settings and the chosen encoding with CRLF line ends.
Takes a screenshot of the monitoring window on the way.

With --without-font-replacements it only starts the program in a prefix
that maps no Windows font name to another (as a Windows without the Japanese
supplemental fonts) and checks its pixels: digits inside the spin edits (also
after a click on their arrows) and every tab caption whole in the tab row;
its screenshot is the one taken.

With --startup-runs N it only starts the program N times and prints the
median time until its window is shown. With --reconnect-runs N it only
replaces COM9's device N times while monitoring and prints the times from the
new device's appearance to its first byte read. With --away-cpu-seconds S it
only prints the CPU time used per minute over S seconds of monitoring a quiet
COM9, then over S seconds after its device went away for good.

Every wait is on something observable (a window, a file, the pseudo-terminal's
queues and modes, a process), with a time limit.
"""

import argparse
import contextlib
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

from pseudo_terminal import PseudoTerminal
from window_text import (SPIN_DOWN_ARROW, Pixels, spin_edit_problems, tab_centre,
                         tab_problems)
from wine_ports import map_com_ports, point_com_link

PORT = 9
TITLE = "Tarvik (Serial Tester)"
SENT_BYTES = bytes(range(256))
SENT_TEXT = "日本語のテキスト、ｶﾀｶﾅ、①②\r\n".encode("cp932")
TYPED = "AT\\r\\n"  # the send field's escapes: the far end reads 41 54 0D 0A
EXPECTED_TYPED = b"AT\r\n"
AFTER_RETURN = "再接続のあとのテキスト\r\n".encode("cp932")  # sent by the device that came back
# A device that speaks UTF-8, and the word found in what it sent.
UTF8_LINE = "温度 25℃\r\n".encode("utf-8")
UTF8_WORD = "温度"
SETTINGS = [
    ("Device", "Port", str(PORT)), ("Device", "BaudRate", "12"), ("Device", "Parity", "0"),
    ("Device", "ByteSize", "8"), ("Device", "StopBits", "0"), ("Device", "CTSFlow", "0"),
    ("Device", "DSRFlow", "0"), ("Device", "RTSControl", "2"), ("Device", "DTRControl", "1"),
    ("Memory", "Memory1", "ATZ\\r"), ("Memory", "Memory2", "AT&V\\r"),
    ("Memory", "Memory3", ""), ("Memory", "Memory4", ""),
]
# The window's controls, in pixels from the top left of its client area (the
# window has a fixed layout). Keys go to the window that has the focus: the
# one last clicked. The tab's place depends on the font: measured
# with the IPA fonts the prefix maps the Windows names to.
OPEN_BUTTON = (106, 412)
EXIT_BUTTON = (106, 563)
TEXT_MODE_TAB = (447, 14)
TIMELINE_TAB = (537, 14)
SAVE_BUTTON = (729, 16)
SEND_FIELD = (491, 547)
SEND_BUTTON = (262, 575)
LOG_VIEW = (480, 200)
# The Windows names of the window's fonts, mapped to the IPA fonts (and
# Verdana to DejaVu Sans) for every program of the prefix.
FONT_REPLACEMENTS = {
    "ＭＳ Ｐゴシック": "IPAPGothic", "ＭＳ ゴシック": "IPAGothic",
    "MS PGothic": "IPAPGothic", "MS Gothic": "IPAGothic", "MS UI Gothic": "IPAPGothic",
    "Verdana": "DejaVu Sans",
}
TIMEOUT = 60
# The far end's pause before it answers AT\r\n with OK\r\n.
ANSWER = b"OK\r\n"
ANSWER_DELAY = 0.1
# The timeline's stamps are whole milliseconds.
STAMP_RESOLUTION = 0.001


class Failure(Exception):
    pass


class WrongSave(Failure):
    pass


def wait_for(what, condition, timeout=TIMEOUT, poll=0.1):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(poll)


def step(text):
    print(f"-- {text}", flush=True)


def passed(what):
    """Reports a step whose wait has already proven it."""
    print(f"ok - {what}", flush=True)


def check(condition, what, detail=""):
    if not condition:
        raise Failure(what + (f": {detail}" if detail else ""))
    passed(what)


def xdotool(*arguments):
    return subprocess.run(["xdotool", *map(str, arguments)], capture_output=True, text=True,
                          check=False).stdout.split()


def windows_named(name):
    return xdotool("search", "--onlyvisible", "--name", "^" + re.escape(name) + "$")


def window_geometry(window):
    """x, y, width and height of an X window on the screen."""
    shell = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window))
    return tuple(int(shell[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def window_pixels(window):
    """The RGB bytes of what an X window shows, row by row."""
    return subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout


def screen_pixels():
    """The whole screen's RGB bytes, and its width."""
    return window_pixels("root"), int(xdotool("getdisplaygeometry")[0])


def part_of_screen(screen, x, y, width, height):
    """The RGB bytes of a rectangle of an earlier screen_pixels()."""
    pixels, screen_width = screen
    rows = (pixels[((y + row) * screen_width + x) * 3:((y + row) * screen_width + x + width) * 3]
            for row in range(height))
    return b"".join(rows)


class Display:
    """A virtual X display of its own."""

    def __init__(self):
        self.number = 90 + os.getpid() % 9
        while Path(f"/tmp/.X{self.number}-lock").exists():
            self.number += 1
        self.name = f":{self.number}"
        self.server = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = self.name
        wait_for("the X display", lambda: subprocess.run(
            ["xdotool", "getdisplaygeometry"], capture_output=True, check=False).returncode == 0)

    def close(self):
        self.server.terminate()
        self.server.wait()


class Program:
    """Tarvik.exe under Wine and its window."""

    def __init__(self, exe, preload):
        environment = dict(os.environ, LD_PRELOAD=preload)
        # Wine hands the environment to the program: a platform chosen for the
        # Linux tests would be one Tarvik.exe does not have.
        environment.pop("QT_QPA_PLATFORM", None)
        self.started = time.monotonic()
        self.process = subprocess.Popen(["wine", str(exe)], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The first start in a fresh prefix also fills Wine's font cache.
        self.window = wait_for("the window", self._window, timeout=2 * TIMEOUT)
        self.shown_after = time.monotonic() - self.started
        self.origin = self._client_origin()

    def _window(self):
        if self.process.poll() is not None:
            raise Failure(f"Tarvik.exe ended with status {self.process.returncode}")
        found = windows_named(TITLE)
        return found[0] if found else None

    def _client_origin(self):
        # Without a window manager Wine draws the caption and frame inside the
        # X window: the client area starts where the frame ends.
        _, _, width, height = window_geometry(self.window)
        frame_x = (width - 770) // 2
        frame_y = height - 613 - frame_x
        return frame_x, frame_y

    def click(self, point, window=None):
        x, y = point
        ox, oy = self.origin
        xdotool("mousemove", "--window", window or self.window, x + ox, y + oy, "click", "1")

    def top_windows(self):
        return xdotool("search", "--onlyvisible", "--name", ".")

    def open_box(self, point, what):
        """Clicks `point` and returns the box it opens once the box is painted.
        Keys reach a box only once Wine has made it the active window, and
        Wine shows no X focus without a window manager; a box is painted after
        that, so its first paint is the sign. Until then its X window shows
        what the screen held there before."""
        known = self.top_windows()
        screen = screen_pixels()
        self.click(point)
        box = wait_for(what, lambda: next((w for w in self.top_windows() if w not in known), None))
        beneath = part_of_screen(screen, *window_geometry(box))
        wait_for(f"{what} to be painted", lambda: window_pixels(box) != beneath, poll=0.02)
        return box

    def ended(self):
        return self.process.poll() is not None

    def kill(self):
        if not self.ended():
            self.process.send_signal(signal.SIGTERM)
        subprocess.run(["wineserver", "-k"], check=False)
        self.process.wait()


def write_font_replacements(prefix_work):
    lines = ["Windows Registry Editor Version 5.00", "",
             r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
    lines += [f'"{name}"="{face}"' for name, face in FONT_REPLACEMENTS.items()]
    reg = prefix_work / "fonts.reg"
    reg.write_bytes(("\r\n".join(lines) + "\r\n").encode("utf-16"))
    subprocess.run(["wine", "regedit", "/S", str(reg)], check=True)


def prepare_prefix(work, font_replacements=True):
    os.environ["WINEPREFIX"] = str(work / "wineprefix")
    os.environ["WINEDEBUG"] = "-all"
    os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    os.environ["LANG"] = os.environ["LC_ALL"] = "ja_JP.UTF-8"
    os.environ.pop("DISPLAY", None)  # no window while the prefix is made
    if not (work / "wineprefix" / "system.reg").exists():
        subprocess.run(["wineboot", "-i"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if font_replacements:
            write_font_replacements(work)
        subprocess.run(["wineserver", "-w"], check=False)


def install_program(exe, work):
    folder = work / "program"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    shutil.copy2(exe, folder / "Tarvik.exe")
    lines, section = [], None
    for name, key, value in SETTINGS:
        if name != section:
            lines.append(f"[{name}]")
            section = name
        lines.append(f"{key}={value}")
    (folder / "Tarvik.ini").write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))
    return folder


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def save_log(program, target):
    """Saves the log through the save dialog into `target`."""
    # An existing file would make the dialog ask before replacing it.
    target.unlink(missing_ok=True)
    dialog = program.open_box(SAVE_BUTTON, "the save dialog")
    xdotool("type", "--delay", "20", windows_path(target))
    xdotool("key", "Return")
    wait_for("the saved file", lambda: target.exists() and dialog not in program.top_windows())


def save_until(program, work, stem, what, accept, early):
    """Saves the log (in the mode shown) until `accept` finds what it looks
    for in a saved file's bytes; returns what it found. The window shows what
    the engine hands over on its next cycle, so a save made before then may
    hold less: one that `early` takes for such a save is made again. Any
    other save fails at once, so that a wrong byte is never saved over until
    it goes. The last file saved is named in the failure."""
    saved = []

    def save_and_look():
        saved.append(work / f"{stem}{len(saved) + 1}.txt")
        save_log(program, saved[-1])
        data = saved[-1].read_bytes()
        found = accept(data)
        if found is None and not early(data):
            raise WrongSave(f"{what}: the save {saved[-1]} is neither that nor an earlier state "
                          f"of it ({len(data)} bytes, {data[:32].hex(' ')} ... "
                          f"{data[-32:].hex(' ')})")
        return found
    try:
        return wait_for(what, save_and_look, timeout=30)
    except WrongSave:
        raise
    except Failure as failure:
        if not saved or not saved[-1].exists():
            raise
        data = saved[-1].read_bytes()
        raise Failure(f"{failure}: the last save holds {len(data)} bytes, "
                      f"{data[:32].hex(' ')} ... {data[-32:].hex(' ')}") from None


def wait_for_saved_log(program, work, stem, expected):
    """Saves the log until a saved file holds `expected`; a save that holds
    less must hold the start of it."""
    save_until(program, work, stem, "a saved log equal to what was sent",
               lambda data: data == expected or None, expected.startswith)


def replace_device(far):
    """COM9's pseudo-terminal goes away while Tarvik.exe monitors it, and a new
    one takes its place under COM9's link, as an adapter pulled out and put
    back. Returns the new far end once Tarvik.exe has the new pseudo-terminal
    open and set up, and the time from the link's change to then."""
    # Made before the old one goes, so that it is another pseudo-terminal
    # (a new one would take the freed number).
    successor = PseudoTerminal()
    far.close()
    # Only an engine that took the loss for a device gone closes its port.
    wait_for("Tarvik.exe to let go of the vanished device",
             lambda: not far.opened_by_other_process())
    point_com_link(f"COM{PORT}", successor.device)
    returned = time.monotonic()
    wait_for("the new device opened and raw",
             lambda: successor.opened_by_other_process() and successor.raw(), poll=0.005)
    return successor, time.monotonic() - returned


def replug(program, far, work, logged):
    """The device goes away and comes back while monitoring: the bytes sent
    after its return follow those logged before, byte for byte. Returns the
    new far end.

    The status texts of the loss and the return are not read here: Wine 8
    offers no way to read a Qt window's texts from outside (its UI Automation
    client has no CUIAutomation object, and UiaFind on the window does not
    return). What the engine does is watched on the line instead: it lets go
    of the device only when it took the error for the device gone, and opens
    the new one only when it found it under the port's name."""
    step(f"COM{PORT}'s device goes away, a new one takes its place, it sends")
    far, _ = replace_device(far)
    passed("Tarvik.exe let go of the vanished device and opened the new one")
    far.send(AFTER_RETURN)
    wait_for("the program to read what the new device sent",
             lambda: far.unread_by_program() == 0)
    wait_for_saved_log(program, work, "replug", logged + AFTER_RETURN)
    passed("the saved log holds the bytes from before the loss and after the return")
    return far


TIMELINE_ROW = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d\d\d) +\+\d+\.\d+ (\S+) +(.*)$")


def timeline_rows(saved):
    """The rows of a saved timeline: (seconds of the day, kind, the rest)."""
    rows = []
    # The text column holds the received bytes as they are, valid CP932 or not.
    for line in saved.decode("cp932", errors="replace").split("\r\n"):
        match = TIMELINE_ROW.match(line)
        if match:
            hours, minutes, seconds, kind, rest = match.groups()
            rows.append((int(hours) * 3600 + int(minutes) * 60 + float(seconds), kind, rest))
    return rows


class AnsweringFarEnd:
    """Reads the command on its own thread from before it is sent, so that its
    answer follows the command by the far end's pause and not by however long
    the click that sent it took to return."""

    def __init__(self, far, command):
        self.far = far
        self.command = command
        self.received = b""
        self.read_at = self.sending_at = None
        self.thread = threading.Thread(target=self.answer)
        self.thread.start()

    def answer(self):
        self.received = self.far.read(len(self.command))
        self.read_at = time.time()
        if self.received == self.command:
            time.sleep(ANSWER_DELAY)  # the far end's own pause: what the timeline must show
            self.sending_at = time.time()
            self.far.send(ANSWER)

    def join(self):
        self.thread.join()
        return self.received


def seconds_of_day(moment):
    """A time.time() as the timeline writes it: seconds since local midnight."""
    local = time.localtime(moment)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + moment % 1


def check_timeline(program, far, far_end, work):
    step("the far end has answered OK\\r\\n after 100 ms; タイムライン, 保存...")
    wait_for("the program to read the answer", lambda: far.unread_by_program() == 0, poll=0.005)
    read_by = time.time()
    program.click(TIMELINE_TAB)

    def rows_after_command(data):
        rows = timeline_rows(data)
        commands = [i for i, r in enumerate(rows)
                    if r[1] == "送信" and r[2].startswith("41 54 0D 0A")]
        return (rows[commands[-1]], rows[commands[-1] + 1:]) if commands else (None, [])

    def answer_rows(data):
        command, after = rows_after_command(data)
        answer = [r for r in after if r[1] == "受信" and r[2].startswith("4F 4B 0D 0A")]
        return (command, answer[0]) if command and answer else None

    def before_answer(data):
        command, after = rows_after_command(data)
        return command is not None and not any(r[1] == "受信" for r in after)
    sent, answer = save_until(program, work, "timeline",
                              "a saved timeline with the command and its answer", answer_rows,
                              before_answer)
    # Each stamp must fall where the far end saw its bytes, however loaded the
    # machine: the command is stamped when handed over, so before the far end
    # read it; the answer when the read's wait completed, so after the far end
    # sent it and before the program had taken it from the line.
    earliest = seconds_of_day(far_end.sending_at) - STAMP_RESOLUTION
    latest = seconds_of_day(read_by) + STAMP_RESOLUTION
    check(sent[0] <= seconds_of_day(far_end.read_at) + STAMP_RESOLUTION
          and earliest <= answer[0] <= latest,
          f"the timeline shows 送信 41 54 0D 0A, then 受信 4F 4B 0D 0A "
          f"{answer[0] - sent[0]:.3f} s later (the far end answered "
          f"{far_end.sending_at - far_end.read_at:.3f} s after reading the command)",
          f"command at {sent[0]:.3f}, read by the far end at "
          f"{seconds_of_day(far_end.read_at):.3f}; answer at {answer[0]:.3f}, "
          f"sent at {earliest + STAMP_RESOLUTION:.3f}, taken by {latest - STAMP_RESOLUTION:.3f}")
    program.click(TEXT_MODE_TAB)
    return ANSWER


def clipboard_text():
    """The text of the X clipboard, which Wine fills from the Windows one."""
    import tkinter
    root = tkinter.Tk()
    root.withdraw()
    try:
        return root.clipboard_get()
    except tkinter.TclError:
        return None
    finally:
        root.destroy()


def clipboard_text_other_than(marker):
    text = clipboard_text()
    return text if text != marker else None


class ClipboardOwner:
    """Holds `text` on the X clipboard until closed or another program takes it."""

    def __init__(self, text):
        self.process = subprocess.Popen(
            [sys.executable, "-c", "import sys, tkinter\n"
             "root = tkinter.Tk(); root.withdraw(); root.clipboard_clear()\n"
             "root.clipboard_append(sys.argv[1]); root.update(); root.mainloop()", text])
        wait_for(f"{text!r} on the clipboard", lambda: clipboard_text() == text)

    def close(self):
        self.process.terminate()
        self.process.wait()


def check_utf8_text(program, far):
    """The far end sends a UTF-8 line; with UTF-8 chosen, its first word
    pasted into the find bar is found and the log shows it as that word.

    xdotool cannot type it: it types a character outside the keyboard map by
    remapping a key, which Wine does not reliably see. And the window's texts
    cannot be read under Wine (see replug): the match is copied from
    テキストモード to the clipboard instead, which gives the word only when the
    pattern was encoded and the log decoded in UTF-8. A marker put on the
    clipboard before the copy tells a copy that did not happen."""
    step("the far end sends a UTF-8 line; 文字コード > UTF-8; Ctrl+F, the word, Enter")
    far.send(UTF8_LINE)
    wait_for("the program to read the UTF-8 line", lambda: far.unread_by_program() == 0)
    known = program.top_windows()
    program.click(LOG_VIEW)
    xdotool("click", "3")
    wait_for("the log's context menu",
             lambda: next((w for w in program.top_windows() if w not in known), None))
    # The last item is 文字コード; its submenu lists CP932, UTF-8, EUC-JP.
    xdotool("key", "--delay", "100", "Up", "Right", "Down", "Return")
    wait_for("the context menu to close",
             lambda: all(w in known for w in program.top_windows()))
    word = ClipboardOwner(UTF8_WORD)
    try:
        xdotool("key", "--delay", "100", "ctrl+f", "ctrl+v", "Return")
    finally:
        word.close()
    marker = ClipboardOwner("-")
    try:
        # Esc closes the bar and gives the log the focus, with the match still
        # selected; Ctrl+C copies it as テキストモード shows it.
        xdotool("key", "--delay", "100", "Escape", "ctrl+c")
        copied = wait_for("the clipboard to change", lambda: clipboard_text_other_than("-"),
                          timeout=10)
    finally:
        marker.close()
    check(copied == UTF8_WORD, f"the match copied from テキストモード reads {UTF8_WORD}",
          repr(copied))
    return UTF8_LINE


def scenario(exe, work, preload, screenshot):
    far = PseudoTerminal()
    map_com_ports([f"COM{PORT}"], far.device)
    folder = install_program(exe, work)
    program = Program(folder / "Tarvik.exe", preload)
    with driving(program, work):
        step("監視開始")
        program.click(OPEN_BUTTON)
        wait_for("COM9 opened", far.opened_by_other_process)
        wait_for("COM9 in raw mode", far.raw)
        passed("COM9 is open and raw")

        step("the far end sends every byte value and a CP932 text")
        sent = SENT_BYTES + SENT_TEXT
        far.send(sent)
        wait_for("the program to read what was sent", lambda: far.unread_by_program() == 0)

        step("テキストモード, 保存...")
        program.click(TEXT_MODE_TAB)
        wait_for_saved_log(program, work, "log", sent)
        passed(f"the saved log holds the {len(sent)} bytes sent, byte for byte")
        subprocess.run(["import", "-window", program.window, str(screenshot)], check=True)

        step("AT\\r\\n, 送信")
        program.click(SEND_FIELD)
        xdotool("type", "--delay", "20", TYPED)
        far_end = AnsweringFarEnd(far, EXPECTED_TYPED)
        program.click(SEND_BUTTON)
        received = far_end.join()
        check(received == EXPECTED_TYPED, "the far end reads 41 54 0D 0A", received.hex(" "))
        answer = check_timeline(program, far, far_end, work)
        utf8 = check_utf8_text(program, far)

        far = replug(program, far, work, sent + answer + utf8)

        step("終了 while monitoring, はい")
        program.open_box(EXIT_BUTTON, "the question")
        xdotool("key", "y")  # はい(&Y)
        wait_for("the program to end", program.ended)
        check(program.process.returncode == 0, "はい ends the program",
              f"status {program.process.returncode}")
        check_settings(folder / "Tarvik.ini")


def client_pixels(program):
    """What the window's client area shows, as Pixels."""
    _, _, width, _ = window_geometry(program.window)
    return Pixels(window_pixels(program.window), width, program.origin)


def wait_until_drawn(program, what, problems_of):
    """Looks at the window until problems_of finds nothing in its pixels (a
    paint may still be on its way); fails with what it found last."""
    found = []

    def drawn():
        pixels = client_pixels(program)
        found[:] = problems_of(pixels)
        return pixels if not found else None
    try:
        return wait_for(what, drawn, timeout=20)
    except Failure:
        raise Failure(f"{what}: " + "; ".join(found)) from None


def check_drawn_text(exe, work, preload, screenshot):
    """The spin edits' digits and the tab captions where no face the window
    names is installed."""
    program = Program(install_program(exe, work) / "Tarvik.exe", preload)
    with driving(program, work):
        step("the tab row and the spin edits with no Japanese face of Windows' own")
        pixels = wait_until_drawn(program, "every tab caption whole and digits in the spin edits",
                                  lambda p: tab_problems(p) + spin_edit_problems(p, SPIN_DOWN_ARROW))
        passed("the four tab captions are whole and the spin edits show their digits")
        for arrow in SPIN_DOWN_ARROW.values():
            program.click(arrow)
        wait_until_drawn(program, "digits in the spin edits after a click on their arrows",
                         lambda p: spin_edit_problems(p, SPIN_DOWN_ARROW))
        passed("the spin edits show their digits after a click on their arrows")
        program.click(tab_centre(pixels, 3))  # タイムライン
        wait_until_drawn(program, "digits in 区切り時間 on the timeline tab",
                         lambda p: spin_edit_problems(p, ["区切り時間"]) + tab_problems(p))
        passed("区切り時間 shows its digits")
        subprocess.run(["import", "-window", program.window, str(screenshot)], check=True)


def check_settings(ini):
    text = ini.read_bytes()
    lines = text.split(b"\r\n")
    check(text.endswith(b"\r\n") and b"\n" not in text.replace(b"\r\n", b""),
          "Tarvik.ini has CRLF line ends")
    keys = {line.split(b"=", 1)[0].decode() for line in lines if b"=" in line}
    expected = {key for _, key, _ in SETTINGS} | {"Encoding"}
    check(keys == expected, "Tarvik.ini holds the 13 settings and the encoding",
          f"{sorted(keys)}")
    check(f"Port={PORT}".encode() in lines, "the port is kept")
    check(b"[Text]" in lines and b"Encoding=UTF-8" in lines, "the chosen UTF-8 is kept")


def measure_startup(exe, work, preload, runs):
    folder = install_program(exe, work)
    times = []
    for _ in range(runs):
        program = Program(folder / "Tarvik.exe", preload)
        times.append(program.shown_after)
        program.kill()
    print("start-up to window shown (s): " + " ".join(f"{t:.2f}" for t in times) +
          f"; median {statistics.median(times):.2f}")


@contextlib.contextmanager
def driving(program, work):
    """Runs the steps of a `with` block on `program`; on a failure leaves a
    picture of the screen in `work` for whoever reads the log. The program
    is killed at the end either way."""
    try:
        yield
    except Failure:
        shot = work / "failure.png"
        subprocess.run(["import", "-window", "root", str(shot)], check=False)
        print(f"the screen at the failure: {shot}", flush=True)
        raise
    finally:
        program.kill()


@contextlib.contextmanager
def monitoring_com9(exe, work, preload):
    """A fresh Tarvik.exe monitoring COM9, the device of a new pseudo-terminal,
    which it yields; Tarvik.exe is killed at the end."""
    far = PseudoTerminal()
    map_com_ports([f"COM{PORT}"], far.device)
    program = Program(install_program(exe, work) / "Tarvik.exe", preload)
    try:
        program.click(OPEN_BUTTON)
        wait_for("COM9 opened and raw", lambda: far.opened_by_other_process() and far.raw())
        yield far
    finally:
        program.kill()


def measure_reconnect(exe, work, preload, runs):
    """While monitoring, COM9's device is replaced `runs` times; each time the
    new device sends one byte as soon as Tarvik.exe has it open and set up.
    Prints the times from the link's change to that byte read by Tarvik.exe."""
    with monitoring_com9(exe, work, preload) as far:
        times = []
        for _ in range(runs):
            far, reopened = replace_device(far)
            sent = time.monotonic()
            far.send(b"x")
            wait_for("the byte read", lambda: far.unread_by_program() == 0, poll=0.005)
            times.append(reopened + time.monotonic() - sent)
    print("new device to its first byte read (s): " + " ".join(f"{t:.3f}" for t in times) +
          f"; median {statistics.median(times):.3f}, max {max(times):.3f}")


def cpu_seconds(pids):
    """User and system CPU time the processes `pids` have used so far."""
    ticks = 0
    for pid in pids:
        try:
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        ticks += int(fields[11]) + int(fields[12])  # utime, stime
    return ticks / os.sysconf("SC_CLK_TCK")


def wine_processes():
    """The Windows processes of this scenario's prefix (Tarvik.exe and Wine's
    services) and its Wine server; other prefixes may have their own."""
    prefix = ("WINEPREFIX=" + os.environ["WINEPREFIX"]).encode()
    pids = []
    for process in Path("/proc").glob("[0-9]*"):
        try:
            program = (process / "cmdline").read_bytes().split(b"\0", 1)[0]
            environment = (process / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        windows = program.lower().endswith(b".exe") or b"wineserver" in program
        if windows and prefix in environment:
            pids.append(process.name)
    return pids


def cpu_per_minute(seconds):
    """CPU seconds per minute the prefix's processes use over `seconds`."""
    pids = wine_processes()
    if len(pids) < 2:
        raise Failure(f"Tarvik.exe and Wine's server not found: {pids}")
    before = cpu_seconds(pids)
    time.sleep(seconds)  # the measured span itself, not a wait for state
    return (cpu_seconds(pids) - before) * 60 / seconds


def measure_away_cpu(exe, work, preload, seconds):
    """Prints the CPU time Tarvik.exe and Wine use per minute while monitoring
    a quiet device, then after it has gone away for good, while it is waited
    for: `seconds` of each."""
    with monitoring_com9(exe, work, preload) as far:
        monitoring = cpu_per_minute(seconds)
        far.close()
        wait_for("Tarvik.exe to let go of the vanished device",
                 lambda: not far.opened_by_other_process())
        waiting = cpu_per_minute(seconds)
    print(f"CPU s per minute over {seconds} s each: monitoring a quiet device {monitoring:.2f}, "
          f"waiting for a device that does not come back {waiting:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--preload", required=True)
    parser.add_argument("--screenshot", type=Path, required=True)
    parser.add_argument("--startup-runs", type=int, default=0)
    parser.add_argument("--reconnect-runs", type=int, default=0)
    parser.add_argument("--away-cpu-seconds", type=int, default=0)
    parser.add_argument("--without-font-replacements", action="store_true")
    options = parser.parse_args()
    options.work.mkdir(parents=True, exist_ok=True)
    prepare_prefix(options.work, font_replacements=not options.without_font_replacements)
    display = Display()
    try:
        if options.startup_runs:
            measure_startup(options.exe, options.work, options.preload, options.startup_runs)
        elif options.reconnect_runs:
            measure_reconnect(options.exe, options.work, options.preload, options.reconnect_runs)
        elif options.away_cpu_seconds:
            measure_away_cpu(options.exe, options.work, options.preload, options.away_cpu_seconds)
        elif options.without_font_replacements:
            check_drawn_text(options.exe, options.work, options.preload, options.screenshot)
            print("wine drawn text: PASS", flush=True)
        else:
            scenario(options.exe, options.work, options.preload, options.screenshot)
            print("wine scenario: PASS", flush=True)
    except Failure as failure:
        print(f"FAIL - {failure}", flush=True)
        print("wine scenario: FAIL", flush=True)
        return 1
    finally:
        display.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
