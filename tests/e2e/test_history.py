"""The history window from the tray, in a Wine desktop with notepad: a seeded
History.json, copying, deleting and clearing through the window's own
commands, and a translation made while it is open (the popup hot key against a
fake service). The list is owner-drawn without strings, so what it holds is
read back the way a user gets at it: each item selected and its translation
copied to the clipboard."""

import datetime
import json

import pytest

from desktop import desktop_fixtures
from fakes import Apertium, FakeServer
from harness import resource_ids, wait_until

DESKTOP = "linguarist-history"
IDS = resource_ids()
COMMAND_HISTORY = IDS["ID_SHOW_HISTORY"]
LIST = IDS["IDC_HISTORY_LIST"]
CLEAR = IDS["IDC_HISTORY_CLEAR"]
OPEN = IDS["ID_HISTORY_OPEN"]
COPY = IDS["ID_HISTORY_COPY_TRANSLATION"]
DELETE = IDS["ID_HISTORY_DELETE"]
DIALOG = "#32770"
IDOK = 1
WM_CLOSE = 0x0010
WM_COMMAND = 0x0111
WM_SYSCOMMAND = 0x0112
ALWAYS_ON_TOP = 1000  # the system menu item the window adds
LB_SETCURSEL = 0x0186
LB_GETCURSEL = 0x0188
LB_GETCOUNT = 0x018B
APERTIUM_LOCAL = 5
ENGLISH = 17
SPANISH = 50
RUSSIAN = 46
SENTENCE = "The cat is sleeping on the red chair."
TRANSLATION = "El gato está durmiendo en la silla roja."
POPUP_KEY = "ctrl+q"  # the default HotKeyPopupWindow
CLIPBOARD_MARK = "left on the clipboard by the test"


def file_time(year, month, day, hour, minute):
    """A local wall-clock time as the history stores it: 100 ns steps since 1601."""
    return int((datetime.datetime(year, month, day, hour, minute) - datetime.datetime(1601, 1, 1)).total_seconds()) * 10**7


SEEDED = [
    [APERTIUM_LOCAL, "Good morning", ENGLISH, "Buenos días", SPANISH, "", file_time(2026, 12, 1, 9, 30)],
    # A service that is not loaded, and a multi-line text.
    [77, "First line\r\nsecond line", ENGLISH, "Первая строка\r\nвторая строка", RUSSIAN, "", file_time(2026, 12, 2, 10, 0)],
    [APERTIUM_LOCAL, "Thank you", ENGLISH, "Gracias", SPANISH, "", file_time(2026, 12, 3, 11, 15)],
]
# Language numbers no table has, as a hand-edited file may carry them, and a time past any calendar.
OUT_OF_TABLE = [APERTIUM_LOCAL, "Hand edited", 999, "A mano", -3, "", -1]


@pytest.fixture(scope="module")
def fake():
    with FakeServer(Apertium()) as server:
        yield server


desk, driver, notepad = desktop_fixtures(DESKTOP)


@pytest.fixture
def program(program_factory, desk, notepad, fake):
    fake.reset(Apertium({SENTENCE: TRANSLATION}))
    return program_factory(desk, {"Apertium (local)": fake}, {
        "General": {"TranslateServiceId": APERTIUM_LOCAL, "LanguageFrom": ENGLISH, "LanguageTo": SPANISH}})


def seed(app, content):
    app.data.mkdir(exist_ok=True)
    raw = content if isinstance(content, bytes) else json.dumps(content, ensure_ascii=False).encode("utf-8")
    (app.data / "History.json").write_bytes(b"\xef\xbb\xbf" + raw)


def saved(app):
    return json.loads((app.data / "History.json").read_bytes().decode("utf-8-sig"))


class HistoryBox:
    """The open history window, driven through its list and its commands."""

    def __init__(self, desk, window):
        self.desk = desk
        self.hwnd = window["hwnd"]
        self.list = next(c["hwnd"] for c in window["children"] if c["id"] == LIST)

    def send(self, hwnd, message, wparam=0):
        return self.desk.call("send", "--hwnd", hwnd, "--message", message, "--wparam", wparam)[1]["result"]

    def count(self):
        return self.send(self.list, LB_GETCOUNT)

    def selected(self):
        index = self.send(self.list, LB_GETCURSEL)
        return None if index in (-1, 0xFFFFFFFF, 2**64 - 1) else index

    def command(self, command_id):
        self.send(self.hwnd, WM_COMMAND, command_id)

    def select(self, index):
        self.send(self.list, LB_SETCURSEL, index)

    def translations(self):
        found = []
        for index in range(self.count()):
            self.select(index)
            self.command(COPY)
            found.append(self.desk.clipboard()["text"])
        return found


def history_window(desk):
    found = [w for w in desk.windows(DIALOG, children=True) if w["title"] == "History" and w["visible"]]
    return found[0] if found else None


def open_history(app, desk):
    app.command(COMMAND_HISTORY)
    return HistoryBox(desk, wait_until(lambda: history_window(desk), 20, "the history window"))


def test_seeded_entries_appear_oldest_first_and_copy_gives_each_translation(program, desk):
    seed(program, SEEDED + [OUT_OF_TABLE])
    program.start()
    box = open_history(program, desk)
    assert box.count() == 4
    # The newest entry, at the bottom, is selected.
    assert box.selected() == 3
    assert box.translations() == ["Buenos días", "Первая строка\r\nвторая строка", "Gracias", "A mano"]
    # The entry with numbers outside the table was drawn without harm; the window still answers.
    assert history_window(desk) is not None
    assert program.running()


def test_delete_and_clear_change_the_list_and_after_closing_the_file(program, desk):
    seed(program, SEEDED)
    program.start()
    box = open_history(program, desk)
    box.select(1)
    box.command(DELETE)
    assert box.count() == 2
    assert box.translations() == ["Buenos días", "Gracias"]
    # The file changes only when the window is closed.
    assert len(saved(program)) == 3
    box.command(IDOK)
    wait_until(lambda: history_window(desk) is None, 20, "the window closed")
    assert [entry[3] for entry in saved(program)] == ["Buenos días", "Gracias"]
    assert saved(program)[1] == SEEDED[2]

    box = open_history(program, desk)
    assert box.count() == 2
    box.command(CLEAR)
    assert box.count() == 0
    assert box.selected() is None
    # The close box saves as OK does.
    desk.call("post", "--hwnd", box.hwnd, "--message", WM_CLOSE)
    wait_until(lambda: history_window(desk) is None, 20, "the window closed")
    assert saved(program) == []


def test_a_damaged_file_gives_an_empty_list_whose_commands_do_nothing(program, desk):
    damaged = b'this is no history {'
    seed(program, damaged)
    program.start()
    box = open_history(program, desk)
    assert box.count() == 0
    assert box.selected() is None
    before = desk.clipboard()
    for command in (COPY, DELETE, OPEN):
        box.command(command)
    assert desk.clipboard() == before
    assert program.running()
    box.command(IDOK)
    wait_until(lambda: history_window(desk) is None, 20, "the window closed")
    assert saved(program) == []
    # What the user may still want is kept aside, not overwritten.
    assert (program.data / "History.json.unreadable").read_bytes() == b"\xef\xbb\xbf" + damaged


def test_a_translation_made_while_the_window_is_open_appears_at_once(program, desk, notepad, fake):
    seed(program, SEEDED[:1])
    program.start()
    box = open_history(program, desk)
    assert box.count() == 1
    # The window goes aside, clear of notepad's text, and notepad takes the foreground back
    # before anything is typed into it.
    desk.call("move", "--hwnd", box.hwnd, "--x", 760, "--y", 40)
    notepad.click()
    wait_until(lambda: (desk.focus() or {}).get("hwnd") == notepad.field, 10, "notepad in the foreground")
    notepad.write(["First line", SENTENCE])
    notepad.select_last_line()
    notepad.xdotool("key", POPUP_KEY)
    wait_until(lambda: box.count() == 2, 20, "the new entry in the list")
    assert box.selected() == 1
    assert fake.texts() == [SENTENCE]
    assert box.translations() == ["Buenos días", TRANSLATION]


def menus(desk):
    return [w for w in desk.windows("#32768") if w["visible"]]


def test_the_context_menu_acts_on_the_item_under_the_pointer_and_not_below_the_last(program, desk, notepad):
    seed(program, SEEDED[:2])
    program.start()
    box = open_history(program, desk)
    window = history_window(desk)
    left, top, right, bottom = next(c["rect"] for c in window["children"] if c["id"] == LIST)
    # Below the two items: no menu. Tab pressed after the click moves the focus on in the window (an open menu
    # would take the key), so once the focus moves the click has been handled.
    focused = desk.focus()["hwnd"]
    notepad.xdotool("mousemove", (left + right) // 2, bottom - 8, "click", "3")
    notepad.xdotool("key", "Tab")
    wait_until(lambda: (desk.focus() or {}).get("hwnd") not in (None, focused), 10, "the focus to move on")
    assert menus(desk) == []
    assert box.selected() == 1

    # On the first item's header line: it is selected, and the menu's commands reach the window.
    notepad.xdotool("mousemove", left + 40, top + 6, "click", "3")
    wait_until(lambda: menus(desk), 10, "the context menu")
    assert box.selected() == 0
    notepad.xdotool("key", "Down", "Down", "Return")
    wait_until(lambda: not menus(desk), 10, "the menu closed")
    wait_until(lambda: desk.clipboard()["text"] == "Buenos días", 10, "the first translation on the clipboard")


def test_always_on_top_survives_closing_and_reopening(program, desk):
    seed(program, SEEDED[:1])
    program.start()
    box = open_history(program, desk)
    assert not history_window(desk)["topmost"]
    box.send(box.hwnd, WM_SYSCOMMAND, ALWAYS_ON_TOP)
    assert history_window(desk)["topmost"]
    box.command(IDOK)
    wait_until(lambda: history_window(desk) is None, 20, "the window closed")
    open_history(program, desk)
    assert history_window(desk)["topmost"]


def main_window_texts(desk):
    """The main window's source and translation, once it is shown."""
    for window in desk.windows(DIALOG, children=True):
        if window["title"] == "Linguarist" and window["visible"]:
            texts = {c["id"]: c["text"] for c in window["children"]}
            return texts[IDS["IDC_MAIN_SOURCE"]], texts[IDS["IDC_MAIN_TRANSLATION"]]
    return None


def test_open_shows_the_entry_in_the_main_window(program, desk):
    seed(program, SEEDED)
    # Not a first run: the main window stays closed until Open.
    program.write_options({})
    program.start()
    assert main_window_texts(desk) is None
    box = open_history(program, desk)
    box.select(2)
    box.command(OPEN)
    texts = wait_until(lambda: (lambda t: t if t and t[0] else None)(main_window_texts(desk)), 20, "the main window")
    assert texts == ("Thank you", "Gracias")
    # An entry opened again is no new translation: the history keeps its three entries.
    box = open_history(program, desk)
    assert box.count() == 3
