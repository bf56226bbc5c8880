"""The program in the tray of a Wine desktop, used as a user would: hot keys and
mouse selections in Wine's notepad, with a fake translation service that logs
what it is asked."""

import json
import subprocess
import tempfile
import time

import pytest
from PIL import Image, ImageChops

from desktop import NOTEPAD_POINT, desktop_fixtures, fill_user_clipboard
from fakes import Apertium, FakeServer
from harness import resource_ids, wait_until

DESKTOP = "linguarist-tray"
IDS = resource_ids()
# Where the first line of notepad's text is drawn.
FIRST_LINE_Y = 52
FIRST_LINE = "This line stays as it is."
SENTENCE = "The cat is sleeping on the red chair."
TRANSLATION = "El gato está durmiendo en la silla roja."
# Hot keys as the settings store them: Ctrl+Shift+C and Ctrl+Shift+V.
COPY_HOT_KEY = (0x600 | ord("C"), "ctrl+shift+c")
REPLACE_HOT_KEY = (0x600 | ord("V"), "ctrl+shift+v")
# The default popup and main-window hot keys.
POPUP_KEY = ("ctrl+q",)
MAIN_WINDOW_KEYS = ("--delay", "80", "ctrl", "ctrl")
REPLACE_ROUNDS = 30
# The notification area of the Wine desktop's taskbar.
TRAY_AREA = (1180, 781, 1280, 800)
# A single click on the tray icon acts once the double-click time (500 ms) has passed without a second click.
# Nothing tells that the time passed and the click was dropped: only more than that time passing shows it.
DOUBLE_CLICK_SECONDS = 1.5


@pytest.fixture(scope="module")
def fake():
    with FakeServer(Apertium()) as server:
        yield server


desk, driver, notepad = desktop_fixtures(DESKTOP)


def tray_options(**general):
    document = {
        "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50, **general},
        "HotKeys": {"HotKeyCopyTranslation": COPY_HOT_KEY[0], "HotKeyReplaceSelection": REPLACE_HOT_KEY[0]},
    }
    return document


@pytest.fixture
def tray(program_factory, desk, notepad, fake):
    """The program from a fresh portable folder, in the test desktop, with the
    fake service current and tray_options() written; started by the test."""
    fake.reset(Apertium({SENTENCE: TRANSLATION}))
    return program_factory(desk, {"Apertium (local)": fake}, tray_options())


def screenshot(wine):
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        wine.run(["import", "-window", "root", shot.name], timeout=20, check=True)
        return Image.open(shot.name).convert("RGB").copy()


def shown(desk, class_name, title=None):
    found = [w for w in desk.windows(class_name) if w["visible"] and title in (None, w["title"])]
    return found[0] if found else None


def main_window(desk):
    return shown(desk, "#32770", "Linguarist")


def popup(desk):
    return shown(desk, "Linguarist_WindowPopup")


def nothing_sent_before_the_main_window(tray, desk, notepad, fake):
    """Where the hot keys are left alone, the main window's hot key shows that window at once, without the
    worker: once it is shown the press before it has been handled, and a task that press began would keep
    the worker busy or have sent its request."""
    notepad.xdotool("key", *MAIN_WINDOW_KEYS)
    wait_until(lambda: main_window(desk), 20, "the main window")
    assert tray.idle() and fake.texts() == []


def nothing_sent_before_a_copy(tray, desk, driver, notepad, fake):
    """After a gesture that must begin nothing: the copy-translation hot key on the last line is taken only by
    an idle worker, after any task the gesture began, and its translation comes with the only request."""
    fill_user_clipboard(driver)
    notepad.select_last_line()
    notepad.xdotool("key", COPY_HOT_KEY[1])
    wait_until(lambda: desk.clipboard()["text"] == TRANSLATION, 20, "the translation on the clipboard")
    tray.wait_idle()
    assert fake.texts() == [SENTENCE]


def test_copy_translation_puts_the_translation_on_the_clipboard(tray, notepad, desk, fake):
    tray.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()

    notepad.xdotool("key", COPY_HOT_KEY[1])
    wait_until(lambda: desk.clipboard()["text"] == TRANSLATION, 20, "the translation on the clipboard")
    assert fake.texts() == [SENTENCE]
    assert notepad.text() == f"{FIRST_LINE}\r\n{SENTENCE}"
    assert desk.focus()["hwnd"] == notepad.field


@pytest.mark.parametrize("hot_key", [COPY_HOT_KEY, REPLACE_HOT_KEY], ids=["copy", "replace"])
def test_nothing_selected_sends_nothing_and_keeps_the_clipboard(tray, notepad, driver, fake, hot_key):
    tray.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.drop_selection()
    user_clipboard = fill_user_clipboard(driver)

    # Shift, held after the press, keeps its task waiting (a capture waits for the modifiers to be let go)
    # while the worker is seen busy with it; then the task finds nothing selected and ends.
    key = hot_key[1].rsplit("+", 1)[1]
    notepad.xdotool("keydown", hot_key[1], "keyup", key, "keyup", "ctrl")
    try:
        wait_until(lambda: not tray.idle(), 10, "the worker to take the press")
    finally:
        notepad.xdotool("keyup", "shift")
    tray.wait_idle()
    assert fake.texts() == []
    assert driver.clipboard() == user_clipboard
    assert notepad.text() == f"{FIRST_LINE}\r\n{SENTENCE}"


def test_replace_selection_swaps_the_selection_round_after_round(tray, notepad, driver, fake):
    tray.start()
    notepad.write([FIRST_LINE, SENTENCE])
    user_clipboard = fill_user_clipboard(driver)

    failures = []
    current = SENTENCE
    for round_number in range(REPLACE_ROUNDS):
        fake.service.translations[current] = replacement = f"Runde {round_number}: la segunda línea \u2713"
        notepad.select_last_line()
        notepad.xdotool("key", REPLACE_HOT_KEY[1])
        expected = f"{FIRST_LINE}\r\n{replacement}"
        try:
            wait_until(lambda: notepad.text() == expected, 10, "the replacement in notepad")
            # The text is in before the clipboard is put back.
            wait_until(lambda: driver.clipboard() == user_clipboard, 5, "the user's clipboard back")
            assert driver.focus()["hwnd"] == notepad.field
        except (AssertionError, pytest.fail.Exception) as error:
            failures.append(f"round {round_number}: {error}; notepad held {notepad.text()!r}, "
                            f"the service was asked {fake.texts()[-2:]!r}")
            notepad.write([FIRST_LINE, SENTENCE])
            user_clipboard = fill_user_clipboard(driver)
            replacement = SENTENCE
        current = replacement
    print(f"replace-selection: {len(failures)} failures in {REPLACE_ROUNDS} rounds")
    assert failures == []


def test_a_press_while_a_translation_runs_is_dropped(tray, notepad, desk, fake):
    tray.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    fake.delay = 2.0
    notepad.xdotool("key", COPY_HOT_KEY[1])
    wait_until(lambda: fake.texts() == [SENTENCE], 10, "the first request")
    notepad.xdotool("key", COPY_HOT_KEY[1])
    wait_until(lambda: desk.clipboard()["text"] == TRANSLATION, 20, "the translation on the clipboard")
    # A popup asked for once the worker is idle comes with the only other request: the dropped press began nothing.
    tray.wait_idle()
    fake.delay = 0.0
    notepad.xdotool("key", *POPUP_KEY)
    wait_until(lambda: popup(desk), 20, "the popup")
    tray.wait_idle()
    assert fake.texts() == [SENTENCE, SENTENCE]


def test_ctrl_twice_captures_and_once_does_nothing(tray, notepad, desk, fake):
    tray.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()

    notepad.xdotool("key", "ctrl")
    # The popup's hot key after it is taken only by an idle worker, after any task the single Ctrl began:
    # its popup comes with the only request.
    notepad.xdotool("key", *POPUP_KEY)
    wait_until(lambda: popup(desk), 20, "the popup")
    tray.wait_idle()
    assert fake.texts() == [SENTENCE]
    notepad.xdotool("key", *MAIN_WINDOW_KEYS)
    wait_until(lambda: fake.texts() == [SENTENCE] * 2, 10, "the selection sent for the main window")


def test_a_hot_key_in_an_excluded_program_does_nothing(tray, notepad, desk, driver, fake):
    tray.data.mkdir(exist_ok=True)
    (tray.data / "Exceptions.json").write_bytes(b"\xef\xbb\xbf" + json.dumps([["NOTEPAD.EXE", ""]]).encode())
    tray.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    user_clipboard = fill_user_clipboard(driver)

    notepad.xdotool("key", COPY_HOT_KEY[1])
    nothing_sent_before_the_main_window(tray, desk, notepad, fake)
    assert driver.clipboard() == user_clipboard


def test_a_hot_key_in_a_list_view_does_nothing(tray, notepad, desk, wine, fake):
    tray.start()
    regedit = subprocess.Popen(
        desk.command_line("run", "regedit"), env=wine.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
    )
    try:
        window = wait_until(lambda: desk.windows("RegEdit_RegEdit", children=True), 30, "regedit")[0]
        lists = [c for c in window["children"] if c["class"] == "SysListView32" and c["visible"]]
        assert lists, [c["class"] for c in window["children"]]
        left, top, right, bottom = lists[0]["rect"]
        notepad.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", "1")
        wait_until(lambda: (desk.focus() or {}).get("class") == "SysListView32", 10, "the focus in the list view")

        notepad.xdotool("key", COPY_HOT_KEY[1])
        nothing_sent_before_the_main_window(tray, desk, notepad, fake)
    finally:
        wine.run(["wine", "taskkill", "/f", "/im", "regedit.exe"], timeout=30, capture_output=True)
        regedit.wait(timeout=30)


@pytest.mark.parametrize("smart, reaches", [(True, False), (False, True)], ids=["smart-detection", "no-detection"])
def test_smart_detection_leaves_a_full_screen_window_alone(tray, notepad, desk, wine, fake, smart, reaches):
    tray.write_options(tray_options(UseSmartDetection=smart))
    tray.start()
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile() as err:
        game = subprocess.Popen(
            desk.command_line("fullscreen", "--seconds", 6), env=wine.env, stdout=out, stderr=err
        )
        wait_until(lambda: b"ready" in open(err.name, "rb").read(), 30, "the full-screen window")
        wait_until(lambda: (desk.focus() or {}).get("class") == "InspectorFullScreen", 10, "its focus")
        notepad.xdotool("key", COPY_HOT_KEY[1])
        assert game.wait(timeout=30) == 0
        out.seek(0)
        presses = json.loads(out.read())["keyPresses"]
    # The copy request of a capture is Ctrl+C sent to the focused window.
    assert (presses > 0) == reaches, presses


@pytest.mark.parametrize("distance, reacts", [(11, True), (10, False)])
def test_a_drag_in_mouse_mode_reacts_beyond_ten_pixels(tray, notepad, desk, driver, fake, distance, reacts):
    notepad.write([SENTENCE])
    tray.write_options(tray_options(MouseModeOn=True, MouseMode=1))
    tray.start()
    x = 12
    notepad.xdotool("mousemove", x, FIRST_LINE_Y, "mousedown", "1")
    notepad.xdotool("mousemove", x + distance, FIRST_LINE_Y, "mouseup", "1")
    if reacts:
        wait_until(lambda: len(fake.texts()) == 1, 10, "the dragged selection sent")
    else:
        nothing_sent_before_a_copy(tray, desk, driver, notepad, fake)


def test_a_double_click_in_mouse_mode_reacts(tray, notepad, fake):
    notepad.write([SENTENCE])
    tray.write_options(tray_options(MouseModeOn=True, MouseMode=1))
    tray.start()
    # On "cat", the second word.
    notepad.xdotool("mousemove", 45, FIRST_LINE_Y, "click", "--repeat", "2", "--delay", "80", "1")
    wait_until(lambda: fake.texts() == ["cat"], 10, "the double-clicked word sent")


def test_a_window_moved_during_the_drag_cancels_it(tray, notepad, desk, driver, fake):
    notepad.write([SENTENCE])
    tray.write_options(tray_options(MouseModeOn=True, MouseMode=1))
    tray.start()
    window = desk.windows("Notepad")[0]
    notepad.xdotool("mousemove", 12, FIRST_LINE_Y, "mousedown", "1")
    notepad.xdotool("mousemove", 80, FIRST_LINE_Y)
    desk.call("move", "--hwnd", window["hwnd"], "--x", 5, "--y", 0)
    try:
        notepad.xdotool("mouseup", "1")
    finally:
        desk.call("move", "--hwnd", window["hwnd"], "--x", 0, "--y", 0)
    nothing_sent_before_a_copy(tray, desk, driver, notepad, fake)


def test_a_click_on_the_tray_icon_switches_mouse_mode_and_a_double_click_does_not(tray, notepad, desk, wine):
    tray.write_options(tray_options(MouseModeOn=False))
    tray.start()
    icon_x, icon_y = TRAY_AREA[2] - 12, TRAY_AREA[1] + 9
    off = screenshot(wine).crop(TRAY_AREA)

    notepad.xdotool("mousemove", icon_x, icon_y, "click", "--repeat", "2", "--delay", "60", "1")
    # The double click opens the main window; the first of its clicks must not act once its time is out.
    wait_until(lambda: main_window(desk), 20, "the main window")
    time.sleep(DOUBLE_CLICK_SECONDS)
    assert not ImageChops.difference(off, screenshot(wine).crop(TRAY_AREA)).getbbox()

    notepad.xdotool("mousemove", icon_x, icon_y, "click", "1")
    wait_until(lambda: ImageChops.difference(off, screenshot(wine).crop(TRAY_AREA)).getbbox(), 5, "the mouse icon")
    notepad.xdotool("mousemove", *NOTEPAD_POINT)
    assert tray.exit() == 0
    assert tray.options()["General"]["MouseModeOn"] is True


def tray_tooltip(desk, notepad, icon):
    """The tooltip the notification area shows for the icon, once the pointer rests on it."""
    notepad.xdotool("mousemove", icon[0] - 40, icon[1])
    wait_until(lambda: not [w for w in desk.windows("tooltips_class32") if w["visible"]], 10, "no tooltip")
    notepad.xdotool("mousemove", *icon)
    shown = wait_until(lambda: [w for w in desk.windows("tooltips_class32") if w["visible"] and w["text"]], 10,
                       "the tray icon's tooltip")
    return shown[0]["text"].split("\n")


def test_the_tray_menus_on_item_switches_mouse_mode_which_the_tooltip_tells(tray, notepad, desk, wine):
    tray.write_options(tray_options(MouseModeOn=False))
    tray.start()
    icon = (TRAY_AREA[2] - 12, TRAY_AREA[1] + 9)
    title, hot_key, mouse_mode = tray_tooltip(desk, notepad, icon)
    # The popup hot key, Ctrl+Q, as the options' fields write it.
    assert (title, mouse_mode, hot_key) == ("Linguarist", "Mouse mode: off", "Translate: Ctrl+Q")
    off = screenshot(wine).crop(TRAY_AREA)

    tray.command(IDS["ID_MOUSE_MODE_ON"])
    wait_until(lambda: ImageChops.difference(off, screenshot(wine).crop(TRAY_AREA)).getbbox(), 5, "the mouse icon")
    assert tray_tooltip(desk, notepad, icon) == [title, hot_key, "Mouse mode: on"]
    tray.command(IDS["ID_MOUSE_MODE_ON"])
    wait_until(lambda: not ImageChops.difference(off, screenshot(wine).crop(TRAY_AREA)).getbbox(), 5,
               "the program icon back")
    assert tray_tooltip(desk, notepad, icon)[2] == "Mouse mode: off"
    tray.command(IDS["ID_MOUSE_MODE_ON"])
    notepad.xdotool("mousemove", *NOTEPAD_POINT)
    assert tray.exit() == 0
    assert tray.options()["General"]["MouseModeOn"] is True

