"""What the user meets when a service fails: the popup, copy-translation and
replace-selection hot keys on a selection in Wine's notepad, with the local
Apertium service down, resetting its connections or standing alone, and the
public Apertium service (a fake) there or not to stand in for it. Nothing of
the user's is ever changed by a failure: the selection stays and the clipboard
holds what it held, byte for byte; the message is shown by the cursor."""

from typing import NamedTuple

import pytest

from desktop import desktop_fixtures, fill_user_clipboard
from fakes import Apertium, FakeServer
from harness import COMMAND_SHOW_MAIN_WINDOW, NOT_TRANSLATED, free_port, resource_ids, wait_until
from test_popup import main_window, scaled  # noqa: F401 (scaled is a fixture)

DESKTOP = "linguarist-failures"
POPUP = "Linguarist_WindowPopup"
RICH_EDIT = "RichEdit20W"
IDS = resource_ids()
FIRST_LINE = "This line stays as it is."
SENTENCE = "The cat is sleeping on the red chair."
ONLINE = "El gato duerme en la silla roja."
CURSOR = (500, 420)
AWAY = (1250, 60)
POPUP_KEY = "ctrl+q"
# Ctrl+Shift+C and Ctrl+Shift+V: modifiers * 256 + virtual key.
COPY_KEY, COPY_VALUE = "ctrl+shift+c", 6 * 256 + ord("C")
REPLACE_KEY, REPLACE_VALUE = "ctrl+shift+v", 6 * 256 + ord("V")
HEADER = "English to Spanish"


class Case(NamedTuple):
    local: str  # "down" (nothing listens), or "resets" (a fake that resets every connection)
    online: bool  # whether the public service's fake answers
    fallback: bool  # FallbackToOtherServices
    source: int  # LanguageFrom: 17 English, 1 Auto-Detect
    translation: str  # what the user gets: the stand-in's translation, or the message
    header: str  # the popup's header


DOES_NOT_ANSWER = "\u201cApertium (local)\u201d does not answer at 127.0.0.1:{port}."
CASES = {
    "current down, another answers": Case("down", True, True, 17, ONLINE, f"{HEADER} (Apertium)"),
    "current down, fallback off": Case("down", True, False, 17, DOES_NOT_ANSWER, NOT_TRANSLATED),
    "every service down": Case("down", False, True, 17, DOES_NOT_ANSWER, NOT_TRANSLATED),
    # Auto-Detect: the detector is the engine that is down, which is what the user hears.
    "detector down": Case("down", True, False, 1, DOES_NOT_ANSWER, NOT_TRANSLATED),
    "connection reset": Case("resets", True, False, 17, "The service closed the connection.", NOT_TRANSLATED),
}


desk, driver, notepad = desktop_fixtures(DESKTOP)


@pytest.fixture(scope="module")
def fakes():
    with FakeServer(Apertium()) as local, FakeServer(Apertium()) as online:
        yield local, online


def shown_popup(desk):
    found = [w for w in desk.windows(POPUP, children=True) if w["visible"]]
    return found[0] if found else None


def popup_text(popup):
    return next(c for c in popup["children"] if c["class"] == RICH_EDIT)["text"]


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_a_failing_service_changes_nothing_of_the_users_and_says_why(program_factory, desk, driver, notepad, fakes,
                                                                     scaled, case):
    local, online = fakes
    local.reset(Apertium(resets=True))
    online.reset(Apertium({SENTENCE: ONLINE}))
    port = free_port()
    services = {"Apertium (local)": local if case.local == "resets" else port,
                "Apertium": online if case.online else free_port()}
    options = {
        "General": {"TranslateServiceId": 5, "LanguageFrom": case.source, "LanguageTo": 50,
                    "FallbackToOtherServices": case.fallback},
        "AutoDetection": {"LanguageFirst": 17, "LanguageSecond": 50},
        "HotKeys": {"HotKeyCopyTranslation": COPY_VALUE, "HotKeyReplaceSelection": REPLACE_VALUE},
        # The two Apertium services alone, the local one first.
        "ServicesOrder": [5, 12],
        "DisabledServices": [1, 7, 9, 13],
    }
    program = program_factory(desk, services, options)
    program.start()
    translation = case.translation.format(port=port)
    failed = case.header == NOT_TRANSLATED
    original = f"{FIRST_LINE}\r\n{SENTENCE}"

    def press(key):
        notepad.write([FIRST_LINE, SENTENCE])
        notepad.select_last_line()
        user = fill_user_clipboard(driver)
        notepad.xdotool("mousemove", *CURSOR)
        notepad.xdotool("key", key)
        return user

    def popup_by_the_cursor(what):
        popup = wait_until(lambda: shown_popup(desk), 20, what)
        assert (popup["title"], popup_text(popup)) == (case.header, translation), what
        assert popup["rect"][:2] == [CURSOR[0] + scaled(15), CURSOR[1] + scaled(15)], what
        # The user's program keeps the keyboard focus.
        assert desk.focus()["hwnd"] == notepad.field, what
        program.wait_idle()
        notepad.xdotool("mousemove", *AWAY)
        wait_until(lambda: shown_popup(desk) is None, 10, f"{what}: the popup to hide")

    try:
        user = press(POPUP_KEY)
        popup_by_the_cursor("the popup")
        assert notepad.text() == original
        assert driver.clipboard() == user

        replaced = f"{FIRST_LINE}\r\n{translation}"
        unicode_text = (translation + "\0").encode("utf-16-le").hex()
        worked = {
            COPY_KEY: ("the translation on the clipboard",
                       lambda: any(f["id"] == 13 and f["bytes"] == unicode_text for f in driver.clipboard())),
            REPLACE_KEY: ("the replaced selection", lambda: notepad.text() == replaced),
        }
        for key, (what, done) in worked.items():
            user = press(key)
            if failed:
                popup_by_the_cursor(f"the message of {key}")
            else:
                wait_until(done, 20, what)
                program.wait_idle()
                assert shown_popup(desk) is None
            # Only a translation changes anything: the clipboard when copying, the text when replacing.
            assert notepad.text() == (replaced if key == REPLACE_KEY and not failed else original), key
            assert (driver.clipboard() == user) == (failed or key == REPLACE_KEY), key

        # The main window's Translate stands in the same way and names the service too, or shows the message
        # under the same header.
        program.command(COMMAND_SHOW_MAIN_WINDOW)
        window = wait_until(lambda: main_window(desk), 20, "the main window")
        source = child(window, "IDC_MAIN_SOURCE")
        desk.call("settext", "--hwnd", source["hwnd"], "--text", SENTENCE)
        desk.command("#32770", IDS["IDC_MAIN_TRANSLATE"])
        wait_until(lambda: child(main_window(desk), "IDC_MAIN_TRANSLATION")["text"] == translation, 20,
                   "the main window's translation")
        assert child(main_window(desk), "IDC_MAIN_HEADER")["text"] == case.header
    finally:
        notepad.xdotool("mousemove", *AWAY)

    assert program.exit() == 0
    document = program.options()
    # Whoever stood in, the current service is still the one the user chose.
    assert document["General"]["TranslateServiceId"] == 5
    if not (case.fallback and case.online):
        assert online.requests == [], "the text went to a service that was not to see it"
    if case.local == "resets":
        assert local.texts() and set(local.texts()) == {SENTENCE}


def child(window, name):
    return next(c for c in window["children"] if c["id"] == IDS[name])
