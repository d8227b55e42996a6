#!/usr/bin/python3
"""Tarvik as assistive technology and UI automation see it: through AT-SPI.

Runs inside a private D-Bus session (atspi-check.sh starts it with
dbus-run-session) with the processes of atspi_session.Session, then with
pyatspi, the client library screen readers use:

  - finds every control of the window by its accessible name, with its role
    and its enabled state in the idle control state; the lists by their
    labels and selected items;
  - reads the port value, the current tab, the empty receive log, the lamps,
    the count panels and the empty status bar;
  - opens the log's context menu twice from the keyboard and walks it, its
    "文字コード" submenu included: each time every item is a child of the
    menu and each item's focus event names it (an action kept across menus
    is reachable only in the first);
  - types into the send line and presses "M1に追加", switches to the text
    tab and ticks a box;
  - presses "監視開始" on COM9, whose device is missing: reads the warning
    box, presses its button and reads the status bar's error text;
  - sets the port to COM8, where the far end sends Japanese text, presses
    "監視開始", checks the running control state, opens the context menu of
    "送信" twice as the log's, reads the text from the
    log and the counts from their panels, answers いいえ to the question that
    "終了" asks while monitoring, and presses "監視中止";
  - clicks the log, presses Ctrl+F, types the far end's first line into the
    find bar and presses Enter: reads the count ("1 / N 件", N the times the
    line is in the log) and the selection in the log (the first of them),
    then F3 moves to the second;
  - presses "終了" and checks that the program ends with 0 and saved what
    was entered through the bus.

Exit status: 0 passed, 1 failed, 77 skipped because a service outside the
program (X server, accessibility bus) could not start.
"""

import os
import re
import signal
import subprocess
import sys
import time
import traceback

from gi.repository import GLib

from atspi_session import Failure, Session, Skip, stop_on_signal, wait_until

SKIP = 77
APP_NAME = "Tarvik"
WINDOW_TITLE = "Tarvik (Serial Tester)"
MEMORY_TEXT = "テスト 01"
STATUS_OPEN_FAILED = "COMポートがオープンできません"
ABORT_MESSAGE = "監視を中断しました"
CLOSE_QUESTION = "通信監視中ですが、終了しますか？"
MISSING_PORT = 9
FAR_END_PORT = 8
FAR_END_LINE = "テスト送信：日本語のテキストです。"  # the first line of its text pattern

# The port is the one whose dosdevices link points at nothing. Every list has
# a selection, so that 監視開始 really starts the engine.
SETTINGS = (
    f"[Device]\r\nPort={MISSING_PORT}\r\nBaudRate=6\r\nParity=0\r\nByteSize=8\r\nStopBits=0\r\n"
    "RTSControl=2\r\nDTRControl=1\r\n"
)
# Label of each list and the item the settings file selects. On Linux a list
# is named by its selected item and labelled through a relation to its label.
LISTS = {"ボーレート": "9600", "パリティ": "なし", "ストップビット": "1", "RTS制御": "常にON",
         "DTR制御": "常にON"}

SEND_CONTROLS = [
    "STX", "ETX", "EOT", "ENQ", "ACK", "NAK", "CR", "LF",
    "M1", "M2", "M3", "M4",
    "DTR ON", "DTR OFF", "RTS ON", "RTS OFF", "XON", "XOFF", "SET BR", "CLR BR",
    "受信バッファクリア", "送信バッファクリア", "送信",
]
LAMPS = ["CTS待ちによる停止", "DSR待ちによる停止", "RSLD(CD)待ちによる停止",
         "XOff受信による停止", "XOff送信による停止"]
COUNT_PANELS = ["受信バッファ残バイト数", "送信バッファ残バイト数"]

# X key symbols and the modifier mask of the Control keys.
RETURN_KEYSYM = 0xFF0D
F3_KEYSYM = 0xFFC0
MENU_KEYSYM = 0xFF67
ESCAPE_KEYSYM = 0xFF1B
DOWN_KEYSYM = 0xFF54
RIGHT_KEYSYM = 0xFF53
CONTROL_MASK = 1 << 2

# The context menus' items as the accessible tree names them (without the
# mnemonics' "&"), and whether they can be chosen: コピー needs a selection.
LOG_MENU = [("コピー(C)", False), ("", False), ("すべて選択(A)", True), ("", False),
            ("文字コード", True)]
ENCODING_MENU = [("CP932 (シフトJIS)", True), ("UTF-8", True), ("EUC-JP", True)]
REPEAT_MENU = [("繰り返し送信...", True)]

# When a control is enabled: in both control states, only while idle, or
# only while monitoring.
ALWAYS, IDLE, RUNNING = "always", "idle", "running"


def expected_controls(atspi):
    """(accessible name, role, when enabled) of every control but the lists."""
    push, check, tab = atspi.ROLE_PUSH_BUTTON, atspi.ROLE_CHECK_BOX, atspi.ROLE_PAGE_TAB
    return (
        [("監視開始", push, IDLE), ("監視中止", push, RUNNING), ("終了", push, ALWAYS),
         ("クリア", push, ALWAYS), ("保存...", push, ALWAYS), ("送信データクリア", push, ALWAYS)]
        + [(f"M{i}に追加", push, ALWAYS) for i in range(1, 5)]
        + [(name, push, RUNNING) for name in SEND_CONTROLS]
        + [(name, check, IDLE) for name in ("CTS出力 フロー制御", "DSR出力フロー制御")]
        + [(name, check, ALWAYS) for name in ("制御コード直接送信", "登録済みデータ直接送信")]
        + [(name, tab, ALWAYS) for name in ("HEXモード", "キャラクタモード", "テキストモード")]
        + [("ポート番号", atspi.ROLE_SPIN_BUTTON, IDLE),
           ("バイトサイズ", atspi.ROLE_SPIN_BUTTON, IDLE),
           ("送信データ", atspi.ROLE_TEXT, ALWAYS), ("受信ログ", atspi.ROLE_TEXT, ALWAYS),
           ("ステータスバー", atspi.ROLE_STATUS_BAR, ALWAYS)]
        + [(name, atspi.ROLE_LABEL, ALWAYS) for name in COUNT_PANELS]
        + [(name, atspi.ROLE_IMAGE, ALWAYS) for name in LAMPS]
    )


class Checks:
    """Collects every mismatch so that one run names all of them."""

    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition


class Window:
    """The program's accessible tree and the ways a user acts on it."""

    def __init__(self, atspi, application, frame):
        self.atspi = atspi
        self.application = application
        self.frame = frame
        self.controls = {}
        self.lists = {}

    def descendants(self, root=None):
        return self.atspi.findAllDescendants(root or self.frame, lambda accessible: True)

    def has(self, name, state):
        return self.controls[name].getState().contains(state)

    def enabled(self, accessible):
        states = accessible.getState()
        return states.contains(self.atspi.STATE_ENABLED) and states.contains(
            self.atspi.STATE_SENSITIVE)

    def press(self, name):
        press(self.controls[name])

    def text(self, name):
        return self.controls[name].queryText().getText(0, -1)

    def current_tab(self):
        # Qt names the tab list by its current tab; the tabs carry no selected state.
        return self.controls["HEXモード"].parent.name

    def status_text(self):
        labels = [child for child in self.controls["ステータスバー"]
                  if child.getRole() == self.atspi.ROLE_LABEL]
        return labels[0].name if len(labels) == 1 else None

    def alert(self):
        for child in self.application:
            if child is not None and is_alert(self.atspi, child):
                return child
        return None

    def port_device(self):
        return next((a.name for a in self.descendants() if a.name.startswith("COM")), "")


class FocusEvents:
    """The accessible objects that took the focus, as the focus events name them.

    The bus drops an event that names no object, as a screen reader gets
    nothing from it: an item whose event named none is missing here."""

    def __init__(self, atspi):
        self.atspi = atspi
        self.sources = []
        atspi.Registry.registerEventListener(self.seen, "object:state-changed:focused")

    def seen(self, event):
        if event.detail1:
            self.sources.append(event.source)

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait_until(self, what, predicate, seconds, seen=None):
        def pumped():
            self.pump()
            return predicate()
        return wait_until(what, pumped, seconds, seen)

    def close(self):
        self.atspi.Registry.deregisterEventListener(self.seen, "object:state-changed:focused")

    def menu_items(self):
        return [source for source in self.sources
                if source is not None and source.getRole() == self.atspi.ROLE_MENU_ITEM]


def is_alert(atspi, accessible):
    try:
        return accessible.getRole() == atspi.ROLE_ALERT
    except GLib.Error:  # a box that closed after the top-level windows were listed
        return False


def press(accessible, *names):
    action = accessible.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    wanted = names or ("Press",)
    for i, name in enumerate(available):
        if name in wanted:
            if not action.doAction(i):
                raise Failure(f"{accessible.name}: action {name} refused")
            return
    raise Failure(f"{accessible.name}: none of {wanted} among its actions {available}")


def find_application(atspi, pid):
    for application in atspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def find_window(atspi, checks, session):
    application = wait_until("the program on the accessibility bus",
                             lambda: find_application(atspi, session.program.pid), 20)
    checks.expect(application.name == APP_NAME, f"application is named {application.name!r}")
    frame = wait_until("the window", lambda: next(
        (child for child in application if child is not None and child.name == WINDOW_TITLE),
        None), 10)
    checks.expect(frame.getRole() in (atspi.ROLE_FRAME, atspi.ROLE_WINDOW),
                  f"the window has the role {frame.getRoleName()!r}, not that of a window")
    return Window(atspi, application, frame)


def find_controls(window, checks):
    """Finds every expected control by name and role."""
    named = {}
    for accessible in window.descendants():
        named.setdefault(accessible.name, []).append(accessible)
    for name, role, _ in expected_controls(window.atspi):
        matches = [a for a in named.get(name, []) if a.getRole() == role]
        if checks.expect(len(matches) == 1,
                         f"{name!r}: {len(matches)} controls with role {role}; "
                         f"found {[a.getRoleName() for a in named.get(name, [])]}"):
            window.controls[name] = matches[0]


def check_structure(window, checks):
    """Only the window itself has a window's role; a separator names nothing."""
    atspi = window.atspi
    inner = [a for a in window.descendants() if a.getRole() in (atspi.ROLE_FRAME,
                                                                atspi.ROLE_WINDOW)]
    checks.expect(not inner, f"{len(inner)} controls inside the window have a window's role: "
                             f"{[a.name for a in inner]}")
    separators = [a for a in window.descendants() if a.getRole() == atspi.ROLE_SEPARATOR]
    checks.expect(len(separators) == 1 and separators[0].name == "",
                  f"separators named {[a.name for a in separators]}, expected one unnamed")


def labelled_by(atspi, accessible):
    return [relation.getTarget(i).name for relation in accessible.getRelationSet()
            if relation.getRelationType() == atspi.RELATION_LABELLED_BY
            for i in range(relation.getNTargets())]


def find_lists(window, checks):
    atspi = window.atspi
    lists = [a for a in window.descendants() if a.getRole() == atspi.ROLE_COMBO_BOX]
    by_label = {label: a for a in lists for label in labelled_by(atspi, a)}
    for label, item in LISTS.items():
        combo = by_label.get(label)
        if checks.expect(combo is not None, f"no list is labelled {label!r}"):
            window.lists[label] = combo
            checks.expect(combo.name == item,
                          f"list {label!r} reads {combo.name!r}, not the selected {item!r}")
    checks.expect(len(lists) == len(LISTS), f"{len(lists)} lists, expected {len(LISTS)}")


def check_control_state(window, checks, running):
    state = "running" if running else "idle"
    for name, _, when in expected_controls(window.atspi):
        control = window.controls[name]
        enabled = when == ALWAYS or (when == RUNNING) == running
        checks.expect(window.enabled(control) == enabled,
                      f"{name!r} should be {'enabled' if enabled else 'disabled'} in the {state} "
                      f"control state")
        checks.expect(control.getState().contains(window.atspi.STATE_SHOWING),
                      f"{name!r} is not showing")
    for label, combo in window.lists.items():
        checks.expect(window.enabled(combo) != running,
                      f"list {label!r} in the wrong state while {state}")


def check_start_values(window, checks):
    atspi = window.atspi
    checks.expect(window.controls["ポート番号"].queryValue().currentValue == 9,
                  "ポート番号 does not read 9 from the settings file")
    checks.expect(window.current_tab() == "HEXモード", "HEXモード is not the current tab")
    checks.expect(window.has("受信ログ", atspi.STATE_MULTI_LINE)
                  and not window.has("受信ログ", atspi.STATE_EDITABLE),
                  "受信ログ is not a read-only multi-line text")
    checks.expect(window.controls["受信ログ"].queryText().characterCount == 0
                  and window.text("受信ログ") == "",
                  f"受信ログ is not empty at start: {window.text('受信ログ')!r}")
    checks.expect(window.port_device().startswith(f"COM{MISSING_PORT} = "),
                  f"the port label reads {window.port_device()!r}, not COM{MISSING_PORT}'s device")
    check_status_panel_reset(window, checks, "at start")
    checks.expect(window.status_text() == "", "the status bar is not empty at start")


def check_status_panel_reset(window, checks, when):
    for name in LAMPS:
        checks.expect(window.controls[name].description == "消灯", f"{name}: not unlit {when}")
    for name in COUNT_PANELS:
        checks.expect(window.text(name) == "", f"{name}: not empty {when}")


def store_memory_text(window, checks):
    edit = window.controls["送信データ"]
    edit.queryEditableText().setTextContents(MEMORY_TEXT)
    checks.expect(window.text("送信データ") == MEMORY_TEXT,
                  "the send line does not read back the text typed through the bus")
    window.press("M1に追加")
    # The stored text becomes the hint of M1, which the bridge gives as its description.
    wait_until("M1's hint to show the stored text",
               lambda: window.controls["M1"].description == MEMORY_TEXT, 5,
               seen=lambda: window.controls["M1"].description)


def switch_tab_and_tick(window):
    window.press("テキストモード")
    wait_until("テキストモード to become the current tab",
               lambda: window.current_tab() == "テキストモード", 5, seen=window.current_tab)
    press(window.controls["制御コード直接送信"], "Toggle", "Press")
    wait_until("制御コード直接送信 to be ticked",
               lambda: window.has("制御コード直接送信", window.atspi.STATE_CHECKED), 5)


def answer_box(window, checks, what, message, buttons, answer):
    """Reads the message box that opened and presses the button named answer."""
    atspi = window.atspi
    alert = wait_until(what, window.alert, 10)
    texts = [a.name for a in window.descendants(alert) if a.getRole() == atspi.ROLE_LABEL]
    checks.expect(message in texts, f"{what} reads {texts}, not {message!r}")
    # Japanese standard buttons carry their mnemonic: "はい(Y)".
    found = {re.sub(r"\([A-Z]\)$", "", a.name): a for a in window.descendants(alert)
             if a.getRole() == atspi.ROLE_PUSH_BUTTON}
    if sorted(found) != sorted(buttons):
        raise Failure(f"{what} has the buttons {sorted(found)}, not {buttons}")
    press(found[answer])
    wait_until(f"{what} to close", lambda: window.alert() is None, 10)


def start_on_missing_port(window, checks):
    window.press("監視開始")
    answer_box(window, checks, "the warning box", ABORT_MESSAGE, ["OK"], "OK")
    # The fixed text first, then the reason in full-width parentheses.
    status = window.status_text()
    checks.expect(status.startswith(STATUS_OPEN_FAILED + "（")
                  and status.endswith(": デバイスがありません (ENOENT)）"),
                  f"status bar reads {status!r}, not {STATUS_OPEN_FAILED!r} with the reason")
    check_control_state(window, checks, running=False)


def monitor_far_end(window, checks):
    window.controls["ポート番号"].queryValue().currentValue = FAR_END_PORT
    wait_until(f"the port label to name COM{FAR_END_PORT}'s pseudo-terminal",
               lambda: window.port_device().startswith(f"COM{FAR_END_PORT} = /dev/pts/"), 5,
               seen=window.port_device)
    window.press("監視開始")
    wait_until("the running control state",
               lambda: window.enabled(window.controls["監視中止"]), 10)
    check_control_state(window, checks, running=True)
    check_context_menu(window, checks, "送信", REPEAT_MENU)
    wait_until("the far end's text in the log",
               lambda: FAR_END_LINE in window.text("受信ログ"), 10,
               seen=lambda: window.text("受信ログ")[:200])
    for name in COUNT_PANELS:
        count = wait_until(f"a count in {name}", lambda: window.text(name), 5)
        checks.expect(re.fullmatch(r"\d{1,3}(,\d{3})*", count), f"{name} reads {count!r}")
    # Closing while monitoring asks first; いいえ keeps the program monitoring.
    window.press("終了")
    answer_box(window, checks, "the close question", CLOSE_QUESTION, ["はい", "いいえ"], "いいえ")
    checks.expect(window.enabled(window.controls["監視中止"]),
                  "no longer monitoring after いいえ to the close question")
    window.press("監視中止")
    wait_until("the idle control state", lambda: window.enabled(window.controls["監視開始"]), 10)
    check_control_state(window, checks, running=False)
    check_status_panel_reset(window, checks, "after 監視中止")


def click(window, name):
    """A click of the first mouse button in the middle of a control."""
    extents = window.controls[name].queryComponent().getExtents(window.atspi.DESKTOP_COORDS)
    window.atspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                             extents.y + extents.height // 2, "b1c")


def key(window, keysym, modifiers=0):
    """A key pressed and released with the modifiers held (an X modifier mask)."""
    registry, atspi = window.atspi.Registry, window.atspi
    if modifiers:
        registry.generateKeyboardEvent(modifiers, None, atspi.KEY_LOCKMODIFIERS)
    registry.generateKeyboardEvent(keysym, None, atspi.KEY_SYM)
    if modifiers:
        registry.generateKeyboardEvent(modifiers, None, atspi.KEY_UNLOCKMODIFIERS)


def menu_children(menu):
    """The names of a menu's children; None for a child the tree does not give."""
    children = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
    return [None if child is None else child.name for child in children]


def walk_menu(window, events, what, items, opened_on_first=False):
    """Moves down through a menu that has just opened (with its first item
    focused if opened_on_first): each item that can be chosen takes the focus
    once, and the menu has every item as a child. Returns the last item."""
    names = [name for name, enabled in items if enabled]
    focused_names = lambda: [item.name for item in events.menu_items()]
    for count in range(1, len(names) + 1):
        if count > 1 or not opened_on_first:
            key(window, DOWN_KEYSYM)
        events.wait_until(f"{what}: the focus on item {count}",
                          lambda: len(events.menu_items()) >= count, 5, seen=focused_names)
    if focused_names() != names:
        raise Failure(f"{what}: the focus went to {focused_names()}, not {names}")
    last = events.menu_items()[-1]
    children = menu_children(last.parent)
    if children != [name for name, _ in items]:
        raise Failure(f"{what}: the menu's children are {children}, not "
                      f"{[name for name, _ in items]}")
    return last


def check_context_menu(window, checks, name, items, submenu=None):
    """Opens the context menu of a control twice from the keyboard and walks
    it (and the submenu its last item opens): every item every time."""
    atspi = window.atspi
    control = window.controls[name]
    events = FocusEvents(atspi)
    try:
        for time_opened in ("first", "second"):
            what = f"the context menu of {name!r}, opened the {time_opened} time"
            # A click in the log makes the window the active one (there is no
            # window manager to do it); then the control takes the focus.
            click(window, "受信ログ")
            press(control, "SetFocus")
            events.wait_until(f"{name!r} to take the focus",
                              lambda: window.has(name, atspi.STATE_FOCUSED), 5)
            events.sources.clear()
            key(window, MENU_KEYSYM)
            try:
                last = walk_menu(window, events, what, items)
                if submenu:
                    events.sources.clear()
                    key(window, RIGHT_KEYSYM)
                    walk_menu(window, events, f"{what}, {last.name}", submenu,
                              opened_on_first=True)
                    current = events.menu_items()[0]
                    checks.expect(current.getState().contains(atspi.STATE_CHECKED),
                                  f"{what}: {current.name!r}, the encoding in use, is not "
                                  f"ticked")
                    key(window, ESCAPE_KEYSYM)
            finally:
                key(window, ESCAPE_KEYSYM)
                events.wait_until(f"{name!r} to take the focus back",
                                  lambda: window.has(name, atspi.STATE_FOCUSED), 5)
    finally:
        events.close()


def find_count(window):
    """The find bar's count, "n / N 件", or None while it shows none."""
    return next((a.name for a in window.descendants() if a.getRole() == window.atspi.ROLE_LABEL
                 and re.fullmatch(r"\d+ / \d+ 件", a.name)), None)


def log_selection(window):
    text = window.controls["受信ログ"].queryText()
    return text.getSelection(0) if text.getNSelections() == 1 else None


def find_in_log(window, checks):
    """Ctrl+F in the log, the far end's first line typed and Enter: the count and the match."""
    atspi = window.atspi
    log = window.text("受信ログ")
    occurrences = [m.start() for m in re.finditer(re.escape(FAR_END_LINE), log)]
    if len(occurrences) < 2:
        raise Failure(f"the far end's line is {len(occurrences)} times in the log, expected 2 "
                      f"or more: {log[:200]!r}")
    click(window, "受信ログ")
    wait_until("the log to take the focus", lambda: window.has("受信ログ", atspi.STATE_FOCUSED),
               5)
    key(window, ord("f"), CONTROL_MASK)
    pattern = wait_until("the find bar's pattern field", lambda: next(
        (a for a in window.descendants() if a.name == "検索" and a.getRole() == atspi.ROLE_TEXT
         and a.getState().contains(atspi.STATE_FOCUSED)), None), 5)
    pattern.queryEditableText().setTextContents(FAR_END_LINE)
    key(window, RETURN_KEYSYM)
    expected = f"1 / {len(occurrences)} 件"
    wait_until(f"the count {expected!r}", lambda: find_count(window) == expected, 10,
               seen=lambda: find_count(window))
    first = (occurrences[0], occurrences[0] + len(FAR_END_LINE))
    checks.expect(log_selection(window) == first,
                  f"the log selects {log_selection(window)}, not the first match {first}")
    key(window, F3_KEYSYM)
    second = (occurrences[1], occurrences[1] + len(FAR_END_LINE))
    wait_until("F3 to select the second match", lambda: log_selection(window) == second, 5,
               seen=lambda: (log_selection(window), find_count(window)))
    checks.expect(find_count(window) == f"2 / {len(occurrences)} 件",
                  f"after F3 the find bar counts {find_count(window)!r}")


def exit_program(window, checks, session):
    window.press("終了")
    try:
        code = session.program.wait(10)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end within 10 s of 終了") from None
    checks.expect(code == 0, f"the program ended with {code}")
    with open(session.settings, "rb") as ini:
        saved = ini.read().decode("cp932")
    for entry in (f"Memory1={MEMORY_TEXT}", f"Port={FAR_END_PORT}"):
        checks.expect(entry in saved, f"{entry!r} entered through the bus is not in Tarvik.ini:"
                                      f"\n{saved}")


def run_checks(session, checks):
    import pyatspi as atspi  # needs the accessibility bus of this session

    window = find_window(atspi, checks, session)
    find_controls(window, checks)
    find_lists(window, checks)
    check_structure(window, checks)
    if checks.failures:
        return
    check_control_state(window, checks, running=False)
    check_start_values(window, checks)
    check_context_menu(window, checks, "受信ログ", LOG_MENU, ENCODING_MENU)
    store_memory_text(window, checks)
    switch_tab_and_tick(window)
    start_on_missing_port(window, checks)
    monitor_far_end(window, checks)
    find_in_log(window, checks)
    exit_program(window, checks, session)


def where(error):
    """The steps of this check that were running when error was raised."""
    here = os.path.abspath(__file__)
    return " > ".join(f"{frame.name} line {frame.lineno}"
                      for frame in traceback.extract_tb(error.__traceback__)
                      if os.path.abspath(frame.filename) == here)


def main():
    if len(sys.argv) != 3:
        print("usage: atspi_check.py path/to/tarvik path/to/tarvik-farend", file=sys.stderr)
        return 2
    # Everything started here runs in sessions of its own, beyond the reach
    # of the signal that ends this process; it is ended in Session.close.
    signal.signal(signal.SIGTERM, stop_on_signal)
    session = Session(sys.argv[1], sys.argv[2], SETTINGS, MISSING_PORT)
    checks = Checks()
    started = time.monotonic()
    try:
        session.start_display()
        session.start_accessibility_bus()
        session.start_far_end(FAR_END_PORT)
        session.start_program()
        run_checks(session, checks)
    except Skip as reason:
        print(f"SKIP: {reason}")
        session.close()
        return SKIP
    except Failure as error:
        checks.failures.append(str(error))
    except Exception as error:  # a pyatspi or D-Bus error is a failed check too
        checks.failures.append(f"{type(error).__name__}: {error} (in {where(error)})")
        ended = session.ended_with()
        if ended is not None:
            checks.failures.append(f"the program had ended, with {ended}")
    outputs = {name: session.output(name) for name in ("tarvik", "tarvik-farend", "Xvfb")}
    session.close()
    for failure in checks.failures:
        print(f"FAIL: {failure}")
    if checks.failures:
        for name, output in outputs.items():
            print(f"--- {name} output ---\n{output}")
    print(f"{'FAILED' if checks.failures else 'PASSED'} in {time.monotonic() - started:.1f} s")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
