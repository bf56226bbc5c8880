"""The compare view as a user meets it, in the main window and in the popup: the
local engine (Apertium) and three fake services, a fast one, a slow one and a
failing one, that log when each request came and each reply left."""

import json
import shutil
import threading
import time

import pytest

from desktop import desktop_fixtures
from fakes import FakeServer, Recognizer
from harness import COMMAND_SHOW_MAIN_WINDOW, WM_COMMAND, point_service_at, resource_ids, wait_until
from test_cli import Delayed
from test_main_window import placement
from test_picture import put_dib
from test_tray import screenshot

DESKTOP = "linguarist-compare"
DIALOG_CLASS = "#32770"
POPUP = "Linguarist_WindowPopup"
LIST_CLASS = "Linguarist_CompareListCtrl"
ICON_BUTTON = "Linguarist_IconButtonCtrl"
IDS = resource_ids()
SOURCE = IDS["IDC_MAIN_SOURCE"]
TRANSLATION = IDS["IDC_MAIN_TRANSLATION"]
COMPARE = IDS["IDC_MAIN_COMPARE"]
TRANSLATE = IDS["IDC_MAIN_TRANSLATE"]
SENTENCE = "The cat sleeps."
CHANGED = "The dog sleeps."
FAST, SLOW, FAILING = "Fast", "Slow", "Failing"
LOCAL = "Apertium (local)"
RECOGNIZER = "Text recognition (local)"
PICTURE_HOT_KEY = (0x600 | ord("P"), "ctrl+shift+p")
WAITING = "Waiting for a reply\u2026"
# The rows in the settings' order: the local engine, then the fakes as ServicesOrder lists them.
ORDER = [LOCAL, SLOW, FAILING, FAST]
CURSOR = (500, 420)
AWAY = (1250, 60)
# The picked row's frame, and the separator under every other row (CompareListCtrl's colours on white).
PICKED_FRAME = (38, 160, 218)
SEPARATOR = (225, 225, 225)

desk, driver, notepad = desktop_fixtures(DESKTOP)


@pytest.fixture
def fakes():
    """The fast, slow and failing fakes, far enough apart for their rows to fill one by one."""
    events, lock = [], threading.Lock()
    made = {FAST: Delayed(FAST, 0.0, events, lock, translations={SENTENCE: "gato rápido", CHANGED: "perro rápido"}),
            SLOW: Delayed(SLOW, 3.0, events, lock, translations={SENTENCE: "gato lento", CHANGED: "perro lento"}),
            FAILING: Delayed(FAILING, 1.2, events, lock, status=500)}
    with FakeServer(made[FAST]) as fast, FakeServer(made[SLOW]) as slow, FakeServer(made[FAILING]) as failing:
        yield events, made, {FAST: fast, SLOW: slow, FAILING: failing}


def install(folder, servers, engine):
    """Leaves the local engine (pointed at the session's), the recognizer, which reads no translation row, and the
    fakes, each an Apertium service of its own."""
    services = folder / "Services"
    for entry in services.iterdir():
        if entry.is_dir() and entry.name not in (LOCAL, RECOGNIZER):
            shutil.rmtree(entry)
    with (services / LOCAL / "Service.js").open("a", encoding="utf-8") as f:
        f.write(f'\nfunction Service_GetHost() {{ return "127.0.0.1:{engine}"; }}\n')
    for number, (service_id, name) in enumerate([(21, FAST), (22, SLOW), (23, FAILING)]):
        target = services / f"{20 + number} {name}"
        target.mkdir()
        (target / "Service.js").write_text(
            f'Core_ApertiumService({{ id: {service_id}, name: "{name}", host: "{servers[name].url}", '
            f'pathPrefix: "/apy", languages: [17, 50], info: "A fake." }});\n', encoding="utf-8")


def options(**sections):
    document = {"General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50, "EnableHistory": True},
                "ServicesOrder": [5, 22, 23, 21]}
    for name, values in sections.items():
        document.setdefault(name, {}).update(values)
    return document


@pytest.fixture
def program(program_factory, desk, notepad, fakes, local_engine):
    made = program_factory(desk)
    install(made.folder, fakes[2], local_engine)
    yield made
    notepad.xdotool("mousemove", *AWAY)


def rows_of(window_text):
    """The list's window text as (name, status, text) rows."""
    return [tuple(line.split("\t")) for line in window_text.split("\n")] if window_text else []


def popup_readers(desk):
    """popup(): the shown popup or None; rows(): its rows as rows_of gives them."""
    def popup():
        found = [w for w in desk.windows(POPUP, children=True) if w["visible"]]
        return found[0] if found else None

    def rows():
        shown = popup()
        lists = [c for c in shown["children"] if c["class"] == LIST_CLASS] if shown else []
        return rows_of(lists[0]["text"]) if lists else []

    return popup, rows


def reply_order(events):
    return [name for kind, name in events if kind == "reply"]


def watch(read, count, timeout):
    """Reads the rows until none waits; the names in the order their rows stopped waiting, and the last rows."""
    filled, rows = [], []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        rows = read()
        for name, status, _ in rows:
            if status != WAITING and name not in filled:
                filled.append(name)
        if len(rows) == count and len(filled) == count:
            return filled, rows
        time.sleep(0.02)
    pytest.fail(f"rows still waiting: {rows}")


def row_lines(wine, rect):
    """The lines the list draws under its rows (and around a picked one), as screen rows."""
    left, top, right, bottom = rect
    pixels = screenshot(wine).load()
    x = left + 6
    lines = [y for y in range(top, bottom) if pixels[x, y] in (SEPARATOR, PICKED_FRAME)
             and pixels[(left + right) // 2, y] in (SEPARATOR, PICKED_FRAME)]
    return lines


def click_row(wine, desk, rect, index):
    """Clicks the middle of the row at `index`, found between the lines drawn under the rows."""
    lines = row_lines(wine, rect)
    # A picked row's frame gives its top and its bottom where a plain row gives its bottom only.
    edges = [rect[1] + 2]
    for y in lines:
        if y > edges[-1] + 3:
            edges.append(y)
    assert len(edges) > index + 1, f"rows drawn: {edges}"
    y = (edges[index] + edges[index + 1]) // 2
    xdotool(wine, "mousemove", rect[0] + 40, y, "click", "1")


class Main:
    def __init__(self, program, desk):
        self.program, self.desk = program, desk

    def find(self):
        found = [w for w in self.desk.windows(DIALOG_CLASS, children=True) if w["title"] == "Linguarist"]
        return found[0] if found and found[0]["visible"] else None

    def window(self):
        return wait_until(self.find, 30, "the main window")

    def child(self, control_id):
        return next(c for c in self.window()["children"] if c["id"] == control_id)

    def rows(self):
        return rows_of(self.child(COMPARE)["text"])


def xdotool(wine, *args):
    wine.run(["xdotool", *[str(a) for a in args]], timeout=60, check=True)


def history_entries(program):
    path = program.data / "History.json"
    return json.loads(path.read_bytes().decode("utf-8-sig")) if path.exists() else []


def test_the_main_window_compares_every_service_as_each_replies(program, desk, wine, fakes):
    events, made, _ = fakes
    # Tall enough for every row.
    program.write_options(options(General={"CompareServices": True,
                                           "WindowMainPlacement": placement(100, 40, 600, 740)}))
    program.start()
    program.command(COMMAND_SHOW_MAIN_WINDOW)
    main = Main(program, desk)
    window = main.window()
    source = next(c for c in window["children"] if c["id"] == SOURCE)["rect"]
    xdotool(wine, "mousemove", source[0] + 20, source[1] + 10, "click", "1")
    xdotool(wine, "type", "--delay", "30", SENTENCE)
    desk.send(DIALOG_CLASS, WM_COMMAND, TRANSLATE)

    filled, rows = watch(main.rows, len(ORDER), 60)
    assert [row[0] for row in rows] == ORDER
    # The fakes' rows filled in the order their replies left, whatever order they stand in.
    assert [name for name in filled if name in made] == reply_order(events) == [FAST, FAILING, SLOW]
    # Asked side by side: every fake had its request before the first reply that took a while left.
    assert {name for kind, name in events[:events.index(("reply", FAILING))] if kind == "request"} == set(made)
    by_name = {name: (status, text) for name, status, text in rows}
    assert by_name[FAST][1] == "gato rápido" and by_name[SLOW][1] == "gato lento"
    assert "500" in by_name[FAILING][1], by_name[FAILING]
    assert by_name[LOCAL][1] and all(status.endswith(" ms") for status, _ in by_name.values())
    # The current service's row is the result, under the plain header.
    assert main.child(TRANSLATION)["text"].strip() == by_name[LOCAL][1]

    # A click on the fast row makes it the result.
    list_rect = main.child(COMPARE)["rect"]
    click_row(wine, desk, list_rect, ORDER.index(FAST))
    wait_until(lambda: main.child(TRANSLATION)["text"].strip() == "gato rápido", 20, "the picked row as the result")

    # A changed text while the slow service still works: its row stops waiting and its late reply is not shown.
    del events[:]
    desk.send(DIALOG_CLASS, WM_COMMAND, IDS["IDC_MAIN_NEW"])
    xdotool(wine, "type", "--delay", "30", CHANGED)
    desk.send(DIALOG_CLASS, WM_COMMAND, TRANSLATE)
    wait_until(lambda: ("reply", FAST) in events and ("request", SLOW) in events, 30, "the fast reply")
    xdotool(wine, "type", "!")
    assert ("reply", SLOW) not in events, "the text changed too late to test a running row"
    dropped = wait_until(lambda: (lambda r: r if dict((n, s) for n, s, _ in r)[SLOW] == "" else None)(main.rows()),
                         20, "the slow row to stop waiting")
    assert dict((n, t) for n, _, t in dropped)[SLOW] == ""
    wait_until(lambda: ("reply", SLOW) in events, 30, "the slow reply")
    # The reply left; the row it was for stays as it was while the window takes its other messages.
    for _ in range(10):
        assert dict((n, (s, t)) for n, s, t in main.rows())[SLOW] == ("", "")
        time.sleep(0.1)

    assert program.exit() == 0
    # The first run's pick, kept once: the fast row in place of the local engine's.
    entries = history_entries(program)
    assert [(entry[1], entry[3]) for entry in entries if entry[1] == SENTENCE] == [(SENTENCE, "gato rápido")]


def test_the_popup_shows_every_services_row_and_copies_the_picked_one(program, notepad, desk, wine, fakes):
    events, made, _ = fakes
    program.write_options(options(Appearance={"PopupCompareServices": True}))
    program.start()
    notepad.write(["First line.", SENTENCE])
    notepad.select_last_line()
    notepad.xdotool("mousemove", *CURSOR)
    notepad.xdotool("key", "ctrl+q")
    popup, rows = popup_readers(desk)

    wait_until(popup, 30, "the popup")
    filled, shown_rows = watch(rows, len(ORDER), 60)
    assert [row[0] for row in shown_rows] == ORDER
    assert [name for name in filled if name in made] == reply_order(events)
    assert "500" in dict((n, t) for n, _, t in shown_rows)[FAILING]
    # Nothing asked twice: the popup's run is the one request per service.
    assert sorted(name for kind, name in events if kind == "request") == sorted(made)

    # The cursor over the popup keeps it; a click on the slow row, then the copy button.
    shown = popup()
    list_rect = next(c for c in shown["children"] if c["class"] == LIST_CLASS)["rect"]
    click_row(wine, desk, list_rect, ORDER.index(SLOW))
    copy = sorted((c for c in popup()["children"] if c["class"] == ICON_BUTTON), key=lambda c: c["rect"][0])[1]
    xdotool(wine, "mousemove", (copy["rect"][0] + copy["rect"][2]) // 2, (copy["rect"][1] + copy["rect"][3]) // 2,
            "click", "1")
    wait_until(lambda: desk.clipboard().get("text") == "gato lento", 20, "the picked row on the clipboard")

    notepad.xdotool("mousemove", *AWAY)
    wait_until(lambda: popup() is None, 20, "the popup to hide")
    assert program.exit() == 0
    entries = history_entries(program)
    assert [(entry[1], entry[3]) for entry in entries] == [(SENTENCE, "gato lento")]


def test_the_popup_reads_a_picture_once_and_every_row_translates_the_text_read(program, notepad, desk, driver, fakes,
                                                                              tmp_path):
    events, made, _ = fakes
    program.write_options(options(Appearance={"PopupCompareServices": True},
                                  HotKeys={"HotKeyTranslatePicture": PICTURE_HOT_KEY[0]}))
    # Read in English alone, the recognizer lacks a pack of no language asked: the note cannot name one.
    with FakeServer(Recognizer(SENTENCE, missing=["deu"])) as reader:
        point_service_at(program.folder, RECOGNIZER, reader)
        program.start()
        put_dib(driver, tmp_path)
        notepad.click()
        notepad.xdotool("mousemove", *CURSOR)
        notepad.xdotool("key", PICTURE_HOT_KEY[1])
        popup, rows = popup_readers(desk)
        wait_until(popup, 60, "the popup")
        _, shown_rows = watch(rows, len(ORDER), 60)
        # Read once; the rows translate the text read, each asked once.
        assert len(reader.seen("/ocr")) == 1
    assert popup()["title"] == "From a picture: English to Spanish"
    notes = [c["text"] for c in popup()["children"] if c["class"].lower() == "static" and c["visible"]]
    assert notes == ["Some of the text may not have been read: install tesseract-ocr-deu."]
    by_name = {name: text for name, _, text in shown_rows}
    assert [row[0] for row in shown_rows] == ORDER
    assert by_name[FAST] == "gato rápido" and by_name[SLOW] == "gato lento" and by_name[LOCAL]
    assert "500" in by_name[FAILING]
    assert sorted(name for kind, name in events if kind == "request") == sorted(made)
    assert {text for fake in fakes[2].values() for text in fake.texts()} == {SENTENCE}

    notepad.xdotool("mousemove", *AWAY)
    wait_until(lambda: popup() is None, 20, "the popup to hide")
    assert program.exit() == 0
    # One entry for the run: the current service's row.
    assert [(entry[1], entry[3]) for entry in history_entries(program)] == [(SENTENCE, by_name[LOCAL])]
