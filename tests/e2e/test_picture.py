"""The text of pictures read and translated end to end by the local engine: a picture a Windows program put on
the clipboard (CF_DIB) and a PNG on the X clipboard, through the picture hot key; a region of a window that
shows a text, through the region hot key and a drag; and the main window's paste of a picture."""

import http.client
import json
import subprocess
import sys
import urllib.parse
from pathlib import Path

import pytest

from desktop import desktop_fixtures
from fakes import FakeServer, Recognizer
from harness import COMMAND_SHOW_MAIN_WINDOW, resource_ids, wait_until

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import text_pictures  # noqa: E402

DESKTOP = "linguarist-picture"
IDS = resource_ids()
POPUP = "Linguarist_WindowPopup"
DIALOG_CLASS = "#32770"
SENTENCE = "The cat is sleeping on the red chair."
REGION_HOT_KEY = (0x600 | ord("R"), "ctrl+shift+r")
PICTURE_HOT_KEY = (0x600 | ord("P"), "ctrl+shift+p")
CF_DIB = 8
# Where the text window stands: clear of notepad, which comes to the front when it has the focus again, with
# room for the popup under it.
TEXT_AT = (764, 360)
READ_SECONDS = 60

desk, driver, notepad = desktop_fixtures(DESKTOP)


def engine_translation(port, text):
    """What the local engine's Apertium makes of the text, asked as the program asks it."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=READ_SECONDS)
    try:
        form = urllib.parse.urlencode({"langpair": "eng|spa", "q": text, "markUnknown": "no"})
        connection.request("POST", "/translate", body=form,
                           headers={"Content-Type": "application/x-www-form-urlencoded"})
        return json.loads(connection.getresponse().read())["responseData"]["translatedText"]
    finally:
        connection.close()


@pytest.fixture(scope="module")
def translation(local_engine):
    return engine_translation(local_engine, SENTENCE)


def sentence_picture():
    return text_pictures.render([SENTENCE], "Tahoma", 24)


def options(**general):
    return {
        "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50, "EnableHistory": True,
                    **general},
        "HotKeys": {"HotKeyTranslateRegion": REGION_HOT_KEY[0], "HotKeyTranslatePicture": PICTURE_HOT_KEY[0]},
    }


@pytest.fixture
def program(program_factory, desk, notepad, local_engine):
    made = program_factory(desk, {"Apertium (local)": local_engine, "Text recognition (local)": local_engine},
                           options())
    notepad.write(["Some text of notepad's own."])
    made.start()
    return made


def shown_popup(desk):
    found = [w for w in desk.windows(POPUP, children=True) if w["visible"]]
    return found[0] if found else None


def popup_showing(desk, text):
    def found():
        popup = shown_popup(desk)
        fields = [c for c in popup["children"] if c["class"] == "RichEdit20W"] if popup else []
        return popup if fields and fields[0]["text"] == text else None
    return wait_until(found, READ_SECONDS, f"the popup showing {text!r}")


def history(program):
    path = program.data / "History.json"
    return json.loads(path.read_bytes().decode("utf-8-sig")) if path.exists() else []


def kept_once(program, translation):
    """History holds the text read with its translation, once (it is written when the program ends)."""
    assert program.exit() == 0
    entries = json.dumps(history(program), ensure_ascii=False)
    assert entries.count(json.dumps(SENTENCE)) == 1, entries
    assert json.dumps(translation, ensure_ascii=False) in entries


def put_dib(driver, folder):
    """The picture as a Windows program copies one: a CF_DIB (the BMP file without its 14-byte header), alone."""
    dib = folder / "sentence.dib"
    dib.write_bytes(text_pictures.encoded(sentence_picture(), "BMP")[14:])
    assert driver.call("fill", "--file", f"#{CF_DIB}", f"Z:{dib}")["result"] is True


@pytest.fixture
def x_png(wine, driver, tmp_path):
    """Puts the picture on the X clipboard as a PNG, as a Linux screenshot tool does; xclip serves it until the
    test ends."""
    served = []

    def put():
        png = tmp_path / "sentence.png"
        png.write_bytes(text_pictures.encoded(sentence_picture(), "PNG"))
        served.append(subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", str(png)],
                                       env=wine.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_until(lambda: any(f["name"] == "PNG" for f in driver.clipboard()), 20, "the PNG on Wine's clipboard")

    yield put
    for process in served:
        process.terminate()
        process.wait(timeout=10)


@pytest.mark.parametrize("source", ["windows-dib", "x-png"])
def test_the_picture_hot_key_shows_the_translation_and_leaves_the_clipboard(program, notepad, desk, driver, x_png,
                                                                           translation, source, tmp_path):
    if source == "windows-dib":
        put_dib(driver, tmp_path)
    else:
        x_png()
    held = driver.clipboard()
    notepad.click()
    notepad.xdotool("key", PICTURE_HOT_KEY[1])
    popup = popup_showing(desk, translation)
    assert popup["title"] == "From a picture: English to Spanish"
    assert driver.clipboard() == held, "every format byte for byte"
    assert desk.focus()["hwnd"] == notepad.field
    # The title's double click opens the text read in the main window, to be corrected.
    left, top, right, _ = popup["rect"]
    notepad.xdotool("mousemove", (left + right) // 2, top + 9, "click", "--repeat", "2", "--delay", "80", "1")
    main = wait_until(lambda: next((w for w in desk.windows(DIALOG_CLASS, children=True)
                                    if w["title"] == "Linguarist" and w["visible"]), None), 20, "the main window")
    texts = {c["id"]: c["text"] for c in main["children"]}
    assert texts[IDS["IDC_MAIN_SOURCE"]] == SENTENCE
    kept_once(program, translation)


def start_without_german(program_factory, desk, notepad, local_engine, reader):
    """Auto-Detect with English and German as the automatic pair: a picture is read in both, and the reader
    says German has no pack."""
    document = options(LanguageFrom=1)
    document["AutoDetection"] = {"LanguageFirst": 17, "LanguageSecond": 23}
    program = program_factory(desk, {"Apertium (local)": local_engine, "Text recognition (local)": reader}, document)
    notepad.write(["Some text of notepad's own."])
    program.start()
    return program


def test_a_language_left_unread_is_named_over_the_translation(program_factory, desk, notepad, driver, local_engine,
                                                              translation, tmp_path):
    with FakeServer(Recognizer(SENTENCE, missing=["deu"])) as reader:
        program = start_without_german(program_factory, desk, notepad, local_engine, reader)
        put_dib(driver, tmp_path)
        notepad.click()
        notepad.xdotool("key", PICTURE_HOT_KEY[1])
        popup = popup_showing(desk, translation)
        assert [request.value("lang") for request in reader.seen("/ocr")] == ["eng+deu"]
    assert popup["title"] == "From a picture: English to Spanish"
    notes = [c for c in popup["children"] if c["class"].lower() == "static" and c["visible"]]
    assert [c["text"] for c in notes] == ["Text in German was not read: install tesseract-ocr-deu."]
    field = next(c for c in popup["children"] if c["class"] == "RichEdit20W")
    assert notes[0]["rect"][3] <= field["rect"][1], "the note stands over the translation"
    kept_once(program, translation)


@pytest.fixture
def text_window(driver, desk):
    """A window of another program that shows the sentence, large enough to read."""
    process, files = driver.start("show", "--text", SENTENCE, "--at", *map(str, TEXT_AT))
    window = wait_until(lambda: next((w for w in desk.windows("CaptureDriverText") if w["visible"]), None), 20,
                        "the text window")
    yield window["rect"]
    process.terminate()
    driver._ended(process, files, 10)


def test_a_region_dragged_over_a_text_shows_its_translation_next_to_it(program, notepad, desk, text_window,
                                                                      translation):
    left, top, right, bottom = text_window
    notepad.click()
    notepad.xdotool("key", REGION_HOT_KEY[1])
    wait_until(lambda: any(w["visible"] for w in desk.windows("Linguarist_RegionOverlay")), 10, "the overlay")
    notepad.xdotool("mousemove", left + 4, top + 4, "mousedown", "1", "mousemove", (left + right) // 2, bottom - 4,
                    "mousemove", right - 4, bottom - 4, "mouseup", "1")
    popup = popup_showing(desk, translation)
    assert popup["title"] == "From a picture: English to Spanish"
    # Under the region, from its left edge.
    assert popup["rect"][0] == left + 4 and popup["rect"][1] == bottom - 3
    wait_until(lambda: (desk.focus() or {}).get("hwnd") == notepad.field, 10, "the focus back in notepad")
    kept_once(program, translation)


def main_field(desk, control_id):
    """A control of the main window, once the window is on screen."""
    def main():
        return next((w for w in desk.windows(DIALOG_CLASS, children=True)
                     if w["title"] == "Linguarist" and w["visible"]), None)
    return next(c for c in wait_until(main, 20, "the main window")["children"] if c["id"] == control_id)


def click_into_source(desk, notepad):
    source = main_field(desk, IDS["IDC_MAIN_SOURCE"])
    notepad.xdotool("mousemove", source["rect"][0] + 20, source["rect"][1] + 10, "click", "1")


@pytest.mark.parametrize("way", ["ctrl+v", "menu"])
def test_the_main_window_pastes_the_text_of_a_picture_at_the_caret(program, notepad, desk, driver, translation, way,
                                                                   tmp_path):
    program.command(COMMAND_SHOW_MAIN_WINDOW)
    click_into_source(desk, notepad)
    put_dib(driver, tmp_path)
    if way == "ctrl+v":
        notepad.xdotool("key", "ctrl+v")
    else:
        desk.command(DIALOG_CLASS, IDS["ID_MENU_TEXT_FROM_PICTURE"])
    wait_until(lambda: main_field(desk, IDS["IDC_MAIN_SOURCE"])["text"] == SENTENCE, READ_SECONDS, "the text read")
    wait_until(lambda: main_field(desk, IDS["IDC_MAIN_TRANSLATION"])["text"] == translation, READ_SECONDS,
               "its translation")
    assert main_field(desk, IDS["IDC_MAIN_HEADER"])["text"] == "English to Spanish"


def test_the_main_window_names_a_language_left_unread_until_it_translates_again(program_factory, desk, notepad,
                                                                                driver, local_engine, translation,
                                                                                tmp_path):
    with FakeServer(Recognizer(SENTENCE, missing=["deu"])) as reader:
        program = start_without_german(program_factory, desk, notepad, local_engine, reader)
        program.command(COMMAND_SHOW_MAIN_WINDOW)
        click_into_source(desk, notepad)
        put_dib(driver, tmp_path)
        notepad.xdotool("key", "ctrl+v")
        wait_until(lambda: main_field(desk, IDS["IDC_MAIN_TRANSLATION"])["text"] == translation, READ_SECONDS,
                   "the translation of the text read")
    header = main_field(desk, IDS["IDC_MAIN_HEADER"])["text"]
    assert header == "Text in German was not read: install tesseract-ocr-deu."
    # The next translation is of the field's text, not of the picture.
    desk.command(DIALOG_CLASS, IDS["IDC_MAIN_TRANSLATE"])
    wait_until(lambda: main_field(desk, IDS["IDC_MAIN_HEADER"])["text"] == "English to Spanish", READ_SECONDS,
               "the plain header")
