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
from fakes import FakeApertium
from harness import App, point_service_at, wait_until

DESKTOP = "linguarist-tray"
# Where the first line of notepad's text is drawn.
FIRST_LINE_Y = 52
FIRST_LINE = "This line stays as it is."
SENTENCE = "The cat is sleeping on the red chair."
TRANSLATION = "El gato está durmiendo en la silla roja."
# Hot keys as the settings store them: Ctrl+Shift+C and Ctrl+Shift+V.
COPY_HOT_KEY = (0x600 | ord("C"), "ctrl+shift+c")
REPLACE_HOT_KEY = (0x600 | ord("V"), "ctrl+shift+v")
# What a hot key or a gesture that must do nothing is given to show that it does nothing.
QUIET_SECONDS = 2.0
REPLACE_ROUNDS = 30
# The notification area of the Wine desktop's taskbar.
TRAY_AREA = (1180, 781, 1280, 800)


@pytest.fixture(scope="module")
def fake():
    server = FakeApertium().start()
    yield server
    server.stop()


desk, driver, notepad = desktop_fixtures(DESKTOP)


def point_apertium_at(folder, port):
    point_service_at(folder, "Apertium (local)", port)


def tray_options(**general):
    document = {
        "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50, **general},
        "HotKeys": {"HotKeyCopyTranslation": COPY_HOT_KEY[0], "HotKeyReplaceSelection": REPLACE_HOT_KEY[0]},
    }
    return document


@pytest.fixture
def tray(portable, wine, desk, notepad, fake, build_dir, failure_screenshot):
    """The program from a fresh portable folder, in the test desktop, with the
    fake service current; started by the test once it has written its files."""
    point_apertium_at(portable, fake.port)
    fake.clear()
    fake.delay = 0.0
    fake.translations = {SENTENCE: TRANSLATION}
    program = App(portable, wine, desk)
    yield program
    failure_screenshot()
    program.stop()


def start(tray, notepad, document):
    tray.write_options(document)
    tray.start()
    # The services are loaded once the icon is in the tray; a press before
    # that would wait in the worker's slot, which is not what these tests ask.
    wait_until(lambda: tray_pixels_differ_from_background(tray.wine), 30, "the tray icon")


def screenshot(wine):
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        wine.run(["import", "-window", "root", shot.name], timeout=20, check=True)
        return Image.open(shot.name).convert("RGB").copy()


def tray_pixels_differ_from_background(wine):
    area = screenshot(wine).crop(TRAY_AREA)
    background = area.getpixel((0, 10))
    return any(pixel != background for pixel in area.getdata())


def quiet(fake, seconds=QUIET_SECONDS):
    time.sleep(seconds)
    return fake.texts()


def test_copy_translation_puts_the_translation_on_the_clipboard(tray, notepad, desk, fake):
    start(tray, notepad, tray_options())
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()

    notepad.xdotool("key", COPY_HOT_KEY[1])
    wait_until(lambda: desk.clipboard()["text"] == TRANSLATION, 20, "the translation on the clipboard")
    assert fake.texts() == [SENTENCE]
    assert notepad.text() == f"{FIRST_LINE}\r\n{SENTENCE}"
    assert desk.focus()["hwnd"] == notepad.field


@pytest.mark.parametrize("hot_key", [COPY_HOT_KEY, REPLACE_HOT_KEY], ids=["copy", "replace"])
def test_nothing_selected_sends_nothing_and_keeps_the_clipboard(tray, notepad, driver, fake, hot_key):
    start(tray, notepad, tray_options())
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.drop_selection()
    user_clipboard = fill_user_clipboard(driver)

    notepad.xdotool("key", hot_key[1])
    assert quiet(fake) == []
    assert driver.clipboard() == user_clipboard
    assert notepad.text() == f"{FIRST_LINE}\r\n{SENTENCE}"


def test_replace_selection_swaps_the_selection_round_after_round(tray, notepad, driver, fake):
    start(tray, notepad, tray_options())
    notepad.write([FIRST_LINE, SENTENCE])
    user_clipboard = fill_user_clipboard(driver)

    failures = []
    current = SENTENCE
    for round_number in range(REPLACE_ROUNDS):
        fake.translations[current] = replacement = f"Runde {round_number}: la segunda línea \u2713"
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
    start(tray, notepad, tray_options())
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    fake.delay = 2.0
    notepad.xdotool("key", COPY_HOT_KEY[1])
    wait_until(lambda: fake.texts() == [SENTENCE], 10, "the first request")
    notepad.xdotool("key", COPY_HOT_KEY[1])
    wait_until(lambda: desk.clipboard()["text"] == TRANSLATION, 20, "the translation on the clipboard")
    assert quiet(fake, 1.0) == [SENTENCE]


def test_ctrl_twice_captures_and_once_does_nothing(tray, notepad, fake):
    start(tray, notepad, tray_options())
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()

    notepad.xdotool("key", "ctrl")
    assert quiet(fake) == []
    notepad.xdotool("key", "--delay", "80", "ctrl", "ctrl")
    wait_until(lambda: fake.texts() == [SENTENCE], 10, "the selection sent for the main window")


def test_a_hot_key_in_an_excluded_program_does_nothing(tray, notepad, driver, fake):
    tray.data.mkdir(exist_ok=True)
    (tray.data / "Exceptions.json").write_bytes(b"\xef\xbb\xbf" + json.dumps([["NOTEPAD.EXE", ""]]).encode())
    start(tray, notepad, tray_options())
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    user_clipboard = fill_user_clipboard(driver)

    notepad.xdotool("key", COPY_HOT_KEY[1])
    assert quiet(fake) == []
    assert driver.clipboard() == user_clipboard


def test_a_hot_key_in_a_list_view_does_nothing(tray, notepad, desk, wine, fake):
    start(tray, notepad, tray_options())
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
        assert quiet(fake) == []
    finally:
        wine.run(["wine", "taskkill", "/f", "/im", "regedit.exe"], timeout=30, capture_output=True)
        regedit.wait(timeout=30)


@pytest.mark.parametrize("smart, reaches", [(True, False), (False, True)], ids=["smart-detection", "no-detection"])
def test_smart_detection_leaves_a_full_screen_window_alone(tray, notepad, desk, wine, fake, smart, reaches):
    start(tray, notepad, tray_options(UseSmartDetection=smart))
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
def test_a_drag_in_mouse_mode_reacts_beyond_ten_pixels(tray, notepad, fake, distance, reacts):
    notepad.write([SENTENCE])
    start(tray, notepad, tray_options(MouseModeOn=True, MouseMode=1))
    x = 12
    notepad.xdotool("mousemove", x, FIRST_LINE_Y, "mousedown", "1")
    notepad.xdotool("mousemove", x + distance, FIRST_LINE_Y, "mouseup", "1")
    if reacts:
        wait_until(lambda: len(fake.texts()) == 1, 10, "the dragged selection sent")
    else:
        assert quiet(fake) == []


def test_a_double_click_in_mouse_mode_reacts(tray, notepad, fake):
    notepad.write([SENTENCE])
    start(tray, notepad, tray_options(MouseModeOn=True, MouseMode=1))
    # On "cat", the second word.
    notepad.xdotool("mousemove", 45, FIRST_LINE_Y, "click", "--repeat", "2", "--delay", "80", "1")
    wait_until(lambda: fake.texts() == ["cat"], 10, "the double-clicked word sent")


def test_a_window_moved_during_the_drag_cancels_it(tray, notepad, desk, fake):
    notepad.write([SENTENCE])
    start(tray, notepad, tray_options(MouseModeOn=True, MouseMode=1))
    window = desk.windows("Notepad")[0]
    notepad.xdotool("mousemove", 12, FIRST_LINE_Y, "mousedown", "1")
    notepad.xdotool("mousemove", 80, FIRST_LINE_Y)
    desk.call("move", "--hwnd", window["hwnd"], "--x", 5, "--y", 0)
    try:
        notepad.xdotool("mouseup", "1")
        assert quiet(fake) == []
    finally:
        desk.call("move", "--hwnd", window["hwnd"], "--x", 0, "--y", 0)


def test_a_click_on_the_tray_icon_switches_mouse_mode_and_a_double_click_does_not(tray, notepad, wine):
    start(tray, notepad, tray_options(MouseModeOn=False))
    icon_x, icon_y = TRAY_AREA[2] - 12, TRAY_AREA[1] + 9
    off = screenshot(wine).crop(TRAY_AREA)

    notepad.xdotool("mousemove", icon_x, icon_y, "click", "--repeat", "2", "--delay", "60", "1")
    time.sleep(1.5)
    assert not ImageChops.difference(off, screenshot(wine).crop(TRAY_AREA)).getbbox()

    notepad.xdotool("mousemove", icon_x, icon_y, "click", "1")
    wait_until(lambda: ImageChops.difference(off, screenshot(wine).crop(TRAY_AREA)).getbbox(), 5, "the mouse icon")
    notepad.xdotool("mousemove", *NOTEPAD_POINT)
    assert tray.exit() == 0
    assert tray.options()["General"]["MouseModeOn"] is True
