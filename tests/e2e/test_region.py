"""The screen-region overlay and the picture hot keys, used as a user would in a Wine desktop with notepad:
the region hot key, a drag with xdotool, and the rectangle and pixels the program ends with (it tells them
through UWM_QUERY_PICTURE; test_picture.py follows the text read to the popup); the ways to cancel; the
picture on the clipboard; and the screen capture itself against `import -window root`."""

import json
import tempfile

import pytest
from PIL import Image

from desktop import capture_driver, desktop_fixtures, fill_user_clipboard, notepad_in_desktop
from fakes import Apertium, FakeServer
from harness import Inspector, portable_program, resource_ids, wait_until, wine_at_150_percent

DESKTOP = "linguarist-region"
IDS = resource_ids()
OVERLAY = "Linguarist_RegionOverlay"
UWM_QUERY_PICTURE = 0x0400 + 302
FACTS = ("count", "format", "width", "height", "left", "top", "right", "bottom", "bytes", "checksum")
FORMAT_PIXELS, FORMAT_PNG = 1, 3
SENTENCE = "The cat is sleeping on the red chair."
TRANSLATION = "El gato está durmiendo en la silla roja."
REGION_HOT_KEY = (0x600 | ord("R"), "ctrl+shift+r")
PICTURE_HOT_KEY = (0x600 | ord("P"), "ctrl+shift+p")
COPY_HOT_KEY = (0x600 | ord("C"), "ctrl+shift+c")
# Over the first words of notepad's first line, clear of the caret at its end, which blinks.
TEXT_FROM, TEXT_TO = (6, 44), (118, 60)


@pytest.fixture(scope="module")
def fake():
    with FakeServer(Apertium()) as server:
        yield server


desk, driver, notepad = desktop_fixtures(DESKTOP)


def region_options(**general):
    return {
        "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50, **general},
        "HotKeys": {
            "HotKeyTranslateRegion": REGION_HOT_KEY[0],
            "HotKeyTranslatePicture": PICTURE_HOT_KEY[0],
            "HotKeyCopyTranslation": COPY_HOT_KEY[0],
        },
    }


@pytest.fixture(params=[False, True], ids=["mouse-mode-off", "mouse-mode-on"])
def region(request, program_factory, desk, notepad, fake):
    """The program in the test desktop with the picture hot keys set, with mouse mode off or on (answering a
    selection with the popup at once), notepad showing the sentence and holding the focus."""
    fake.reset(Apertium({SENTENCE: TRANSLATION}))
    program = program_factory(desk, {"Apertium (local)": fake},
                              region_options(MouseModeOn=request.param, MouseMode=1))
    notepad.write([SENTENCE])
    program.start()
    return program


def picture(program):
    return {name: program.send(UWM_QUERY_PICTURE, index) for index, name in enumerate(FACTS)}


def screenshot(wine):
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        wine.run(["import", "-window", "root", shot.name], timeout=20, check=True)
        return Image.open(shot.name).convert("RGB").copy()


def checksum_of(image):
    """FNV-1a of the pixels' blue, green and red bytes, row by row, as the program reports a region's."""
    value = 2166136261
    for red, green, blue in image.getdata():
        for byte in (blue, green, red):
            value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def checksum_of_bytes(data):
    value = 2166136261
    for byte in data:
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def overlay_shown(desk):
    return any(w["visible"] for w in desk.windows(OVERLAY))


def open_overlay(notepad, desk):
    notepad.xdotool("key", REGION_HOT_KEY[1])
    wait_until(lambda: overlay_shown(desk), 10, "the region overlay")
    assert desk.focus()["hwnd"] != notepad.field, "the overlay has the focus while the user drags"


def overlay_gone_and_focus_back(desk, notepad):
    wait_until(lambda: not overlay_shown(desk), 10, "the overlay to go")
    wait_until(lambda: (desk.focus() or {}).get("hwnd") == notepad.field, 10, "the focus back in notepad")


def no_selection_was_translated(program, notepad, desk, fake):
    """Mouse mode took none of the overlay's presses for a selection: the copy-translation hot key's request,
    taken only by an idle worker after any task a selection began, is the only one the service got."""
    notepad.select_last_line()
    notepad.xdotool("key", COPY_HOT_KEY[1])
    wait_until(lambda: desk.clipboard()["text"] == TRANSLATION, 20, "the translation on the clipboard")
    program.wait_idle()
    assert fake.texts() == [SENTENCE]


def drag_region(program, notepad, desk, wine, start, end):
    """Opens the overlay, drags from `start` to `end` (screen pixels) and checks the rectangle and the pixels
    the program ends with against a screenshot taken before."""
    before = screenshot(wine)
    open_overlay(notepad, desk)
    notepad.xdotool("mousemove", *start, "mousedown", "1")
    notepad.xdotool("mousemove", (start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
    notepad.xdotool("mousemove", *end, "mouseup", "1")
    wait_until(lambda: program.send(UWM_QUERY_PICTURE, 0) == 1, 10, "the region handed over")

    # Both corner pixels belong to the rectangle, whichever way the drag went.
    left, top = min(start[0], end[0]), min(start[1], end[1])
    right, bottom = max(start[0], end[0]) + 1, max(start[1], end[1]) + 1
    facts = picture(program)
    assert (facts["left"], facts["top"], facts["right"], facts["bottom"]) == (left, top, right, bottom)
    assert (facts["format"], facts["width"], facts["height"]) == (FORMAT_PIXELS, right - left, bottom - top)
    assert facts["bytes"] == (right - left) * (bottom - top) * 4
    # The screen as it was at the press, not dimmed and without the frame.
    assert facts["checksum"] == checksum_of(before.crop((left, top, right, bottom)))
    overlay_gone_and_focus_back(desk, notepad)


@pytest.fixture
def at_150_percent(build_dir, display, inspector, tmp_path_factory):
    """A Wine desktop with notepad in a prefix at 150%. For this one test only, and before the module's own
    desktop opens (the tests run in file order): with two notepads on the display the clicks would not know
    which to focus."""
    wine = wine_at_150_percent(build_dir, display, tmp_path_factory.mktemp("prefix-150"))
    with wine.serving():
        desk = Inspector(wine, inspector.exe, DESKTOP)
        with notepad_in_desktop(wine, capture_driver(wine, build_dir, DESKTOP), desk) as pad:
            yield wine, desk, pad


def test_at_150_percent_the_region_is_taken_in_screen_pixels(at_150_percent, build_dir, fake, tmp_path):
    wine, desk, pad = at_150_percent
    fake.reset(Apertium({SENTENCE: TRANSLATION}))
    program = portable_program(build_dir, tmp_path / "Linguarist", wine, desk, {"Apertium (local)": fake},
                               region_options())
    pad.write([SENTENCE])
    program.start()
    try:
        drag_region(program, pad, desk, wine, TEXT_FROM, TEXT_TO)
    finally:
        program.stop()


@pytest.mark.parametrize("start, end", [(TEXT_FROM, TEXT_TO), (TEXT_TO, TEXT_FROM), ((TEXT_FROM[0], TEXT_TO[1]),
                                        (TEXT_TO[0], TEXT_FROM[1]))], ids=["down-right", "up-left", "up-right"])
def test_a_drag_hands_over_the_rectangle_and_its_pixels(region, notepad, desk, wine, fake, start, end):
    drag_region(region, notepad, desk, wine, start, end)
    no_selection_was_translated(region, notepad, desk, fake)


@pytest.mark.parametrize(
    "gesture",
    [("key", "Escape"), ("mousemove", 60, 50, "click", "3"), ("mousemove", 60, 50, "click", "1"),
     ("mousemove", 60, 50, "mousedown", "1", "mousemove", 62, 52, "mouseup", "1")],
    ids=["escape", "right-click", "plain-click", "jitter-click"],
)
def test_a_gesture_without_a_drag_cancels(region, notepad, desk, fake, gesture):
    open_overlay(notepad, desk)
    notepad.xdotool(*gesture)
    overlay_gone_and_focus_back(desk, notepad)
    assert region.send(UWM_QUERY_PICTURE, 0) == 0
    no_selection_was_translated(region, notepad, desk, fake)
    # The next press opens it again.
    open_overlay(notepad, desk)
    notepad.xdotool("key", "Escape")
    overlay_gone_and_focus_back(desk, notepad)


@pytest.fixture
def excluded(program_factory, desk, notepad, fake):
    """The program with notepad on the exceptions list, which holds back the other hot keys."""
    fake.reset(Apertium({SENTENCE: TRANSLATION}))
    program = program_factory(desk, {"Apertium (local)": fake}, region_options())
    program.data.mkdir(exist_ok=True)
    (program.data / "Exceptions.json").write_bytes(b"\xef\xbb\xbf" + json.dumps([["NOTEPAD.EXE", ""]]).encode())
    notepad.write([SENTENCE])
    program.start()
    return program


def test_the_picture_hot_key_reads_a_png_and_leaves_the_clipboard_as_it_was(excluded, notepad, driver):
    png = bytes.fromhex("89504e470d0a1a0a") + bytes(range(256)) * 3
    driver.fill("", "PNG", png.hex())
    held = driver.clipboard()
    notepad.click()
    notepad.xdotool("key", PICTURE_HOT_KEY[1])
    wait_until(lambda: excluded.send(UWM_QUERY_PICTURE, 0) == 1, 10, "the picture handed over")
    facts = picture(excluded)
    assert (facts["format"], facts["bytes"], facts["checksum"]) == (FORMAT_PNG, len(png), checksum_of_bytes(png))
    assert (facts["width"], facts["left"], facts["right"]) == (0, 0, 0)
    assert driver.clipboard() == held


def test_the_region_hot_key_works_in_an_excluded_program(excluded, notepad, desk):
    open_overlay(notepad, desk)
    notepad.xdotool("mousemove", *TEXT_FROM, "mousedown", "1", "mousemove", *TEXT_TO, "mouseup", "1")
    wait_until(lambda: excluded.send(UWM_QUERY_PICTURE, 0) == 1, 10, "the region handed over")
    overlay_gone_and_focus_back(desk, notepad)


def test_the_tray_items_open_the_overlay_and_read_the_clipboard(excluded, notepad, desk, driver):
    excluded.command(IDS["ID_TRANSLATE_REGION"])
    wait_until(lambda: overlay_shown(desk), 10, "the region overlay")
    notepad.xdotool("key", "Escape")
    wait_until(lambda: not overlay_shown(desk), 10, "the overlay to go")
    fill_user_clipboard(driver)
    excluded.command(IDS["ID_TRANSLATE_PICTURE"])
    assert excluded.send(UWM_QUERY_PICTURE, 0) == 0, "a clipboard without a picture hands over nothing"
    driver.fill("", "PNG", "89504e470d0a1a0a00")
    excluded.command(IDS["ID_TRANSLATE_PICTURE"])
    wait_until(lambda: excluded.send(UWM_QUERY_PICTURE, 0) == 1, 10, "the picture handed over")


def test_the_capture_is_the_screen_pixel_for_pixel(driver, notepad, wine, tmp_path):
    notepad.write([SENTENCE])
    out = tmp_path / "capture.ppm"
    # The caret blinks: a capture between two equal screenshots shows what both show.
    for _ in range(5):
        first = screenshot(wine)
        taken = driver.call("screen", "--out", f"Z:{out}")
        second = screenshot(wine)
        if list(first.getdata()) == list(second.getdata()):
            break
    else:
        pytest.fail("the screen kept changing")
    assert (taken["left"], taken["top"], taken["width"], taken["height"]) == (0, 0, *first.size)
    captured = Image.open(out).convert("RGB")
    assert captured.size == first.size
    differing = sum(1 for a, b in zip(captured.getdata(), first.getdata()) if a != b)
    assert differing == 0
