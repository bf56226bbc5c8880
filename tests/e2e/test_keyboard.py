"""The on-screen keyboard from the tray, in a Wine desktop with notepad: keys
clicked with the mouse type into notepad, which keeps the focus and stays the
foreground window throughout."""

import pytest

from desktop import desktop_fixtures
from harness import resource_ids, wait_until

DESKTOP = "linguarist-keyboard"
IDS = resource_ids()
COMMAND_KEYBOARD = IDS["ID_SHOW_KEYBOARD"]
DIALOG = "#32770"
GREEK = 24
RUSSIAN = 46

# Key rectangles at the design size (left, top, right, bottom), as the window draws them.
SHIFT = (6, 90, 77, 110)
CAPS = (6, 69, 61, 89)
BACKSPACE_RIGHT = 456
TAB_LEFT = 6


def character_key(position):
    if position <= 12:
        left, top = 6 + 31 * position, 27
    elif position == 13:
        left, top = 426, 48
    elif position <= 25:
        left, top = 54 + 31 * (position - 14), 48
    elif position <= 36:
        left, top = 62 + 31 * (position - 26), 69
    else:
        left, top = 78 + 31 * (position - 38), 90
    return (left, top, left + 30, top + 20)


# Clicks, each a key position or a function key, and what notepad then holds.
# 26 is the home row's first key (a), 2 the number row's third (2).
CLICKS = [26, SHIFT, 26, 26, SHIFT, 2, CAPS, 26, SHIFT, 26, CAPS, 26]
TYPED = {
    RUSSIAN: 'фФф"Ффф',
    GREEK: "αΑα@Ααα",
}


desk, driver, notepad = desktop_fixtures(DESKTOP)


@pytest.fixture
def program(program_factory, desk, notepad):
    return program_factory(desk)


def keyboard_window(desk):
    found = [w for w in desk.windows(DIALOG) if w["title"] == "Keyboard" and w["visible"]]
    return found[0] if found else None


class Keyboard:
    def __init__(self, notepad, window):
        self.notepad = notepad
        self.client = window["client"]
        width = self.client[2] - self.client[0]
        factor = (width - TAB_LEFT) / BACKSPACE_RIGHT
        # The window scales its keys only when the factor is off by 1% or more.
        self.factor = 1.0 if abs(factor - 1.0) < 0.01 else factor

    def click(self, key):
        rect = character_key(key) if isinstance(key, int) else key
        left, top, right, bottom = (int(value * self.factor) for value in rect)
        x = self.client[0] + (left + right) // 2
        y = self.client[1] + (top + bottom) // 2
        self.notepad.xdotool("mousemove", x, y, "click", "1")


@pytest.mark.parametrize("language", [RUSSIAN, GREEK], ids=["russian", "greek"])
def test_clicked_keys_type_into_notepad_which_keeps_the_focus(program, desk, driver, notepad, language):
    program.write_options({"General": {"LanguageKeyboard": language}})
    program.start()
    notepad.write([""])
    program.command(COMMAND_KEYBOARD)
    window = wait_until(lambda: keyboard_window(desk), 20, "the keyboard")
    assert window["topmost"]
    assert desk.focus()["hwnd"] == notepad.field

    keyboard = Keyboard(notepad, window)
    typed = ""
    expected = TYPED[language]
    for key in CLICKS:
        keyboard.click(key)
        if isinstance(key, int):
            typed = expected[: len(typed) + 1]
            wait_until(lambda: notepad.text() == typed, 10, f"notepad to hold {typed!r}")
        # The keyboard never becomes the foreground window.
        assert desk.focus()["hwnd"] == notepad.field
    assert notepad.text() == expected

    # The chosen language is kept for the next opening.
    assert program.exit() == 0
    assert program.options()["General"]["LanguageKeyboard"] == language


def test_ctrl_k_in_the_main_window_types_cyrillic_into_its_source_field(program, desk, notepad):
    program.write_options({"General": {"LanguageKeyboard": RUSSIAN}})
    program.start()
    program.command(IDS["ID_SHOW_MAIN_WINDOW"])

    def main_window():
        found = [w for w in desk.windows(DIALOG, children=True) if w["title"] == "Linguarist" and w["visible"]]
        return found[0] if found else None

    def source_text():
        window = main_window()
        return next(c["text"] for c in window["children"] if c["id"] == IDS["IDC_MAIN_SOURCE"]) if window else None

    window = wait_until(main_window, 30, "the main window")
    # The help of a first run is not in the way: the field starts empty.
    desk.call("command", "--hwnd", window["hwnd"], "--id", IDS["ID_ACCEL_NEW"])
    wait_until(lambda: source_text() == "", 10, "an empty source field")
    desk.call("command", "--hwnd", window["hwnd"], "--id", IDS["ID_ACCEL_KEYBOARD"])
    keyboard = Keyboard(notepad, wait_until(lambda: keyboard_window(desk), 20, "the keyboard"))
    for key in [26, SHIFT, 26, 26]:
        keyboard.click(key)
    wait_until(lambda: source_text() == TYPED[RUSSIAN][:3], 10, "the typed letters in the source field")
