"""The program with a German interface, as a German user reads it: the headers of the popup and
of the main window in the German locale's form and names, and the language lists with the German
names in German order. The expected texts come from the German locale file, never from here."""

import json
import unicodedata
from pathlib import Path

import pytest

from desktop import desktop_fixtures
from fakes import Apertium, FakeServer
from harness import COMMAND_SHOW_MAIN_WINDOW, resource_ids, wait_until

DESKTOP = "linguarist-interface"
DIALOG_CLASS = "#32770"
POPUP = "Linguarist_WindowPopup"
IDS = resource_ids()
LOCALES = Path(__file__).resolve().parents[2] / "Locales"
GERMAN, ENGLISH, SPANISH, RUSSIAN = 23, 17, 50, 46
WORD, WORD_TRANSLATION = "cat", "gato"
CURSOR = (500, 420)
AWAY = (1250, 60)


def german():
    document = json.loads((LOCALES / "German" / "lang.json").read_text(encoding="utf-8-sig"))
    return dict(document["Strings"]), dict(document["Languages"])


STRINGS, NAMES = german()


def header(pattern, *names):
    """A header form of the locale with its numbered places filled."""
    for place, name in enumerate(names, start=1):
        pattern = pattern.replace(f"%{place}", name)
    return pattern


def german_order(name):
    """German dictionary order (DIN 5007, variant 1): case and umlauts do not count first."""
    folded = unicodedata.normalize("NFD", name.casefold().replace("ß", "ss"))
    return "".join(c for c in folded if not unicodedata.combining(c)), name


@pytest.fixture(scope="module")
def fake():
    with FakeServer(Apertium()) as server:
        yield server


desk, driver, notepad = desktop_fixtures(DESKTOP)


@pytest.fixture
def program(program_factory, desk, notepad, fake):
    fake.reset(Apertium({WORD: WORD_TRANSLATION}))
    yield program_factory(desk, {"Apertium (local)": fake}, {
        "General": {"LanguageUI": GERMAN, "TranslateServiceId": 5, "LanguageFrom": ENGLISH, "LanguageTo": SPANISH},
        "AutoDetection": {"LanguageFirst": ENGLISH, "LanguageSecond": RUSSIAN},
    })
    notepad.xdotool("mousemove", *AWAY)


def shown_main(desk):
    def window():
        found = [w for w in desk.windows(DIALOG_CLASS, children=True)
                 if w["visible"] and any(c["id"] == IDS["IDC_MAIN_HEADER"] for c in w["children"])]
        return found[0] if found else None

    return wait_until(window, 30, "the main window")


def child(window, name, class_name=None):
    return next(c for c in window["children"]
                if c["id"] == IDS[name] and class_name in (None, c["class"]))


def test_headers_and_language_lists_speak_german(program, notepad, desk, fake):
    program.start()
    expected = header(STRINGS[IDS["IDS_HEADER_LANGUAGES"]], NAMES[ENGLISH], NAMES[SPANISH])
    assert expected != f"{NAMES[ENGLISH]} to {NAMES[SPANISH]}", "the German form is its own"

    # The popup over a selection in notepad.
    notepad.write(["Eine Zeile.", WORD])
    notepad.select_last_line()
    notepad.xdotool("mousemove", *CURSOR)
    notepad.xdotool("key", "ctrl+q")
    popup = wait_until(lambda: next((w for w in desk.windows(POPUP) if w["visible"]), None), 20, "the popup")
    assert popup["title"] == expected
    notepad.xdotool("mousemove", *AWAY)
    wait_until(lambda: not any(w["visible"] for w in desk.windows(POPUP)), 10, "the popup to hide")

    # The main window, opened by the hot key's command, translates the same way.
    program.command(COMMAND_SHOW_MAIN_WINDOW)
    window = shown_main(desk)
    desk.call("settext", "--hwnd", child(window, "IDC_MAIN_SOURCE")["hwnd"], "--text", WORD)
    desk.command(DIALOG_CLASS, IDS["IDC_MAIN_TRANSLATE"])
    wait_until(lambda: child(shown_main(desk), "IDC_MAIN_HEADER")["text"] == expected, 20, "the German header")

    # The source list: Auto-Detect in German first, then every language by its German name, in German order.
    source = desk.combo_items(child(window, "IDC_MAIN_LANGUAGE_FROM", "ComboBoxEx32")["hwnd"])
    assert source[0] == {"text": STRINGS[IDS["IDS_AUTO_DETECT"]], "data": 1}
    languages = source[1:]
    assert sorted(item["data"] for item in languages) == sorted(NAMES)
    assert all(item["text"] == NAMES[item["data"]] for item in languages)
    texts = [item["text"] for item in languages]
    assert texts == sorted(texts, key=german_order)
    assert texts.index("Arabisch") < texts.index("Chinesisch (vereinfacht)") < texts.index("Englisch")

    # The target list's automatic choice names the pair in the German form.
    target = desk.combo_items(child(window, "IDC_MAIN_LANGUAGE_TO", "ComboBoxEx32")["hwnd"])
    assert target[0] == {"text": header(STRINGS[239], NAMES[ENGLISH], NAMES[RUSSIAN]), "data": 1}
    assert program.exit() == 0
