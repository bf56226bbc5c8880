"""The on-screen keyboard from the tray, in a Wine desktop with notepad: keys
clicked with the mouse type into notepad, which keeps the focus and stays the
foreground window throughout; the keyboard stays above the windows clicked
into, its hover mark follows the pointer and its arrow keys show drawn arrows."""

import tempfile

import pytest
from PIL import Image, ImageChops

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
ARROWS = {"up": (333, 111, 363, 131), "down": (364, 111, 394, 131), "left": (395, 111, 425, 131),
          "right": (426, 111, 456, 131)}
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


def notepad_window(desk):
    return next(w for w in desk.windows() if w["title"].endswith(" - Notepad"))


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

    def screen_rect(self, key):
        """A key's rectangle on the screen (left, top, right, bottom)."""
        rect = character_key(key) if isinstance(key, int) else key
        left, top, right, bottom = (int(value * self.factor) for value in rect)
        return (self.client[0] + left, self.client[1] + top, self.client[0] + right, self.client[1] + bottom)

    def centre(self, key):
        left, top, right, bottom = self.screen_rect(key)
        return (left + right) // 2, (top + bottom) // 2

    def click(self, key):
        self.notepad.xdotool("mousemove", *self.centre(key), "click", "1")


def screenshot(wine):
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        wine.run(["import", "-window", "root", shot.name], timeout=20, check=True)
        return Image.open(shot.name).convert("RGB").copy()


def hover_marked(image, box):
    """Whether a key in `box` wears the hover mark's amber (the others are grey)."""
    return any(r > 200 and 140 < g < 235 and b < 160 for r, g, b in image.crop(box).getdata())


def dark_mask(image, box):
    """The dark pixels of a key as rows of '#' and '.', cut to their bounding box."""
    key = image.crop(box)
    dark = [[sum(key.getpixel((x, y))) < 200 for x in range(key.width)] for y in range(key.height)]
    rows = [y for y in range(key.height) if any(dark[y])]
    columns = [x for x in range(key.width) if any(dark[y][x] for y in range(key.height))]
    if not rows:
        return []
    return ["".join("#" if dark[y][x] else "." for x in range(columns[0], columns[-1] + 1))
            for y in range(rows[0], rows[-1] + 1)]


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


def open_keyboard(program, desk, notepad):
    program.start()
    notepad.write([""])
    program.command(COMMAND_KEYBOARD)
    return Keyboard(notepad, wait_until(lambda: keyboard_window(desk), 20, "the keyboard"))


def test_the_hover_mark_leaves_with_the_pointer_and_the_arrow_keys_show_drawn_arrows(program, desk, notepad, wine):
    keyboard = open_keyboard(program, desk, notepad)
    window = keyboard_window(desk)
    language_list = (window["client"][0] + 40, window["client"][3] - 12)
    # The rows of keys, above the language list (whose flags may be amber too).
    keys = (*window["client"][:3], keyboard.screen_rect(ARROWS["up"])[3])
    for away in (language_list, (window["rect"][2] + 60, window["rect"][3] + 60)):
        notepad.xdotool("mousemove", *keyboard.centre(26))
        key = keyboard.screen_rect(26)
        wait_until(lambda: hover_marked(screenshot(wine), key), 10, "the hover mark on the key under the pointer")
        notepad.xdotool("mousemove", *away)
        wait_until(lambda: not hover_marked(screenshot(wine), keys), 10, f"no hover mark with the pointer at {away}")

    # One arrow, turned four ways, half the key's height long: drawn, not the characters ^ v < >.
    image = screenshot(wine)
    masks = {name: dark_mask(image, keyboard.screen_rect(rect)) for name, rect in ARROWS.items()}
    up = masks["up"]
    key_height = keyboard.screen_rect(ARROWS["up"])[3] - keyboard.screen_rect(ARROWS["up"])[1]
    assert len(up) == key_height // 2 and len(up[0]) == len(up), up
    assert masks["down"] == up[::-1]
    assert masks["left"] == ["".join(column) for column in zip(*up)]
    assert masks["right"] == ["".join(column) for column in zip(*up[::-1])]


def settled(wine, box):
    """The screen in `box` once two looks in a row agree (a window just shown may still be painting)."""
    looks = [screenshot(wine).crop(box)]

    def same():
        looks.append(screenshot(wine).crop(box))
        return ImageChops.difference(looks[-2], looks[-1]).getbbox() is None

    wait_until(same, 10, "the screen to settle")
    return looks[-1]


def test_the_keyboard_stays_above_the_windows_clicked_into(program, desk, notepad, wine):
    # The keyboard opens over notepad; the main window, shown after it, opens over both.
    open_keyboard(program, desk, notepad)
    window = keyboard_window(desk)
    notepad.xdotool("mousemove", 1250, 60)
    looks = settled(wine, window["rect"])
    program.command(IDS["ID_SHOW_MAIN_WINDOW"])
    wait_until(lambda: [w for w in desk.windows(DIALOG) if w["title"] == "Linguarist" and w["visible"]], 30,
               "the main window")

    def on_top():
        return ImageChops.difference(screenshot(wine).crop(window["rect"]), looks).getbbox() is None

    wait_until(on_top, 10, "the keyboard above the main window")
    # A click into notepad, beside the keyboard, brings notepad above the main window, not above the keyboard.
    notepad.click()
    wait_until(lambda: desk.focus()["hwnd"] == notepad.field, 10, "notepad active")
    wait_until(on_top, 10, "the keyboard above notepad")
    order = [w["hwnd"] for w in desk.windows()]
    assert order.index(window["hwnd"]) < order.index(notepad_window(desk)["hwnd"])
    assert keyboard_window(desk)["topmost"]
