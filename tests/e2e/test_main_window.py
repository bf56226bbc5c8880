"""The main window as a user drives it, inside a Wine desktop: typing with real
keys, the buttons, the splitter and the options it keeps, with a fake
translation service that logs what it is asked."""

import json
import struct
import subprocess
import tempfile
import time

import pytest
from PIL import Image, ImageOps

from desktop import desktop_fixtures
from fakes import Apertium, FakeServer, Speech
from harness import COMMAND_SHOW_MAIN_WINDOW, NOT_TRANSLATED, WM_COMMAND, resource_ids, source_constant, wait_until
from test_tray import screenshot

DESKTOP = "linguarist-main"
DIALOG_CLASS = "#32770"
IDS = resource_ids()
SOURCE = IDS["IDC_MAIN_SOURCE"]
TRANSLATION = IDS["IDC_MAIN_TRANSLATION"]
BACK = IDS["IDC_MAIN_BACK_TRANSLATION"]
HEADER = IDS["IDC_MAIN_HEADER"]
SPLITTER = IDS["IDC_MAIN_SPLITTER"]
TEXT = "The cat sleeps"
INSTANT_DELAY = 0.8
# The colour of a sure misspelling's wavy line.
MARK_COLOUR = (255, 0, 255)
# That of an unsure one.
UNSURE_MARK_COLOUR = (0, 0, 128)
SPELL_DELAY = source_constant("src/controls/RichEditSpelling.cpp", "kSpellDelay") / 1000
# The Wine desktop's taskbar.
TASKBAR_CLASS = "Shell_TrayWnd"
HELP_FIRST_LINE = "LINGUARIST HELP"


@pytest.fixture(scope="module")
def fake():
    with FakeServer(Apertium()) as server:
        yield server


# Notepad keeps the desktop open between the tests.
desk, driver, notepad = desktop_fixtures(DESKTOP)


def add_romanization(folder, romanization):
    """Makes the local Apertium service give `romanization` with every translation."""
    script = folder / "Services" / "Apertium (local)" / "Service.js"
    with script.open("a", encoding="utf-8") as f:
        f.write(
            "var Test_BuildResponse = Service_TranslateBuildResponse;\n"
            "Service_TranslateBuildResponse = function (reply, from, to) {\n"
            "    var result = Test_BuildResponse(reply, from, to);\n"
            f'    result.romanization = "{romanization}";\n'
            "    return result;\n"
            "};\n"
        )


def placement(left, top, right, bottom, show=1):
    """WindowMainPlacement's text for a normal rectangle."""
    record = struct.pack("<11i", 44, 0, show, -1, -1, -1, -1, left, top, right, bottom)
    return record.hex().upper()


class Main:
    """The program with its main window, in the test desktop."""

    def __init__(self, program, desk, wine):
        self.program = program
        self.desk = desk
        self.wine = wine

    def xdotool(self, *args):
        self.wine.run(["xdotool", *[str(a) for a in args]], timeout=30, check=True)

    def window(self):
        found = [w for w in self.desk.windows(DIALOG_CLASS, children=True) if w["title"] == "Linguarist"]
        return found[0] if found else None

    def shown(self):
        return wait_until(lambda: (lambda w: w if w and w["visible"] else None)(self.window()), 30, "the main window")

    def child(self, control_id):
        return next(c for c in self.shown()["children"] if c["id"] == control_id)

    def text(self, control_id):
        # The rich edit gives paragraph breaks as CR LF.
        return self.child(control_id)["text"].replace("\r\n", "\r")

    def rect(self, control_id):
        return self.child(control_id)["rect"]

    def command(self, control_id):
        self.desk.command(DIALOG_CLASS, control_id)

    def send_command(self, control_id):
        """The command, sent: it has been handled when this returns."""
        self.desk.send(DIALOG_CLASS, WM_COMMAND, control_id)

    def click(self, control_id, dx=20, dy=10):
        left, top, _, _ = self.rect(control_id)
        self.xdotool("mousemove", left + dx, top + dy, "click", "1")

    def type_into(self, control_id, text):
        self.click(control_id)
        self.xdotool("type", "--delay", "30", text)

    def choose_in_list(self, control_id, *keys):
        """Opens a language list with a click and picks an item with the keys (Return last)."""
        self.click(control_id)
        dropped = lambda: [w for w in self.desk.windows("ComboLBox") if w["visible"]]
        wait_until(dropped, 10, "the open list")
        self.xdotool("key", *keys)
        wait_until(lambda: not dropped(), 10, "the list to close")

    def wait_text(self, control_id, expected, what):
        return wait_until(lambda: self.text(control_id) == expected, 20, what)


@pytest.fixture
def main(program_factory, desk, notepad, fake, wine):
    fake.reset(Apertium())
    return Main(program_factory(desk, {"Apertium (local)": fake}), desk, wine)


def open_main(main, sections=None, **general):
    document = {"General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50, **general}}
    document.update(sections or {})
    main.program.write_options(document)
    main.program.start()
    main.program.command(COMMAND_SHOW_MAIN_WINDOW)
    return main.shown()


def history_texts(program):
    """The source texts of the saved history, oldest first as the file has them."""
    path = program.data / "History.json"
    if not path.exists():
        return []
    return [entry[1] for entry in json.loads(path.read_bytes().decode("utf-8-sig"))]


def test_first_run_shows_the_help_text_and_a_closed_window_stays_hidden_next_time(main):
    main.program.start()
    main.shown()
    assert main.text(SOURCE).startswith(HELP_FIRST_LINE)
    assert not main.program.options_path.exists()
    # Closed by Escape, then Exit: the next start shows only the tray icon.
    main.click(SOURCE)
    main.xdotool("key", "Escape")
    wait_until(lambda: main.window() is None, 20, "the window to close")
    assert main.program.exit() == 0
    # Started: the main window of a first run would have been shown by now.
    main.program.start()
    window = main.window()
    assert window is None or not window["visible"]


def mark_columns(wine, rect):
    """The columns inside the rectangle where a wavy spelling mark is drawn."""
    left, top, right, bottom = rect
    pixels = screenshot(wine).load()
    return sorted({x for x in range(left, right) for y in range(top, bottom)
                   if pixels[x, y] in (MARK_COLOUR, UNSURE_MARK_COLOUR)})


def taskbar_text(desk, wine):
    """The taskbar's buttons as text recognition reads them (small text reads better enlarged and grey)."""
    bar = next(w for w in desk.windows(TASKBAR_CLASS) if w["visible"])
    strip = ImageOps.grayscale(screenshot(wine).crop(tuple(bar["rect"])))
    strip = strip.resize((strip.width * 3, strip.height * 3), Image.LANCZOS)
    with tempfile.NamedTemporaryFile(suffix=".png") as image:
        strip.save(image.name)
        done = subprocess.run(["tesseract", image.name, "-", "--psm", "6"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_the_open_window_has_a_taskbar_button_that_goes_with_it(main):
    open_main(main)
    wait_until(lambda: "Linguarist" in taskbar_text(main.desk, main.wine), 20, "the main window's taskbar button")
    main.click(SOURCE)
    main.xdotool("key", "Escape")
    wait_until(lambda: main.window() is None, 20, "the window to close")
    wait_until(lambda: "Linguarist" not in taskbar_text(main.desk, main.wine), 20, "the taskbar button to go")
    # It comes back with the window, and the program still ends with its Exit.
    main.program.command(COMMAND_SHOW_MAIN_WINDOW)
    main.shown()
    wait_until(lambda: "Linguarist" in taskbar_text(main.desk, main.wine), 20, "the taskbar button again")
    assert main.program.exit() == 0
    assert main.window() is None


def test_the_copy_button_copies_the_translation(main, fake):
    open_main(main)
    copy = IDS["IDC_MAIN_COPY_TRANSLATION"]
    assert not main.child(copy)["enabled"]
    main.type_into(SOURCE, TEXT)
    main.command(IDS["IDC_MAIN_TRANSLATE"])
    main.wait_text(TRANSLATION, f"[spa] {TEXT}", "the translation")
    wait_until(lambda: main.child(copy)["enabled"], 10, "the copy button enabled")
    main.click(copy, dx=5, dy=5)
    wait_until(lambda: main.desk.clipboard()["text"] == f"[spa] {TEXT}", 10, "the translation on the clipboard")


def test_the_first_run_help_gets_no_spelling_marks(main, local_engine):
    # A first run that checks spelling: the settings come from the defaults beside the program.
    (main.program.folder / "Defaults.json").write_bytes(
        b"\xef\xbb\xbf" + json.dumps({"General": {"TranslateServiceId": 5, "SpellChecking": True},
                                      "Internet": {"SpellHost": f"127.0.0.1:{local_engine}"}}).encode("utf-8"))
    main.program.start()
    main.shown()
    assert main.text(SOURCE).startswith(HELP_FIRST_LINE)
    # Long past the check a text of the user's would have had.
    deadline = time.monotonic() + SPELL_DELAY + 4
    while time.monotonic() < deadline:
        assert mark_columns(main.wine, main.rect(SOURCE)) == []
        time.sleep(0.5)
    # The checker was there all along: the user's own text gets its marks.
    main.click(SOURCE)
    main.xdotool("key", "ctrl+a")
    main.xdotool("type", "--delay", "30", "Teh cat")
    wait_until(lambda: mark_columns(main.wine, main.rect(SOURCE)), 30, "the mark of the user's misspelling")


def test_instant_translation_waits_for_the_last_key_and_records_nothing_until_translate(main, fake):
    open_main(main, InstantTranslation=True)
    main.type_into(SOURCE, TEXT)
    typed = time.monotonic()
    main.wait_text(TRANSLATION, f"[spa] {TEXT}", "the instant translation")
    # One request, for the whole text, no sooner than the delay after the last key.
    assert fake.texts() == [TEXT]
    assert fake.seen()[0].time - typed >= INSTANT_DELAY - 0.15
    assert main.text(HEADER) == "English to Spanish"

    main.command(IDS["IDC_MAIN_TRANSLATE"])
    wait_until(lambda: len(fake.texts()) == 2, 20, "the explicit translation")
    assert main.program.exit() == 0
    assert history_texts(main.program) == [TEXT]


def test_swap_exchanges_the_lists_without_translating(main, fake):
    open_main(main)
    main.type_into(SOURCE, TEXT)
    main.wait_text(SOURCE, TEXT, "the typed text")
    # Once the sent command returns, a translation it began would keep the worker busy or be in the fake's log.
    main.send_command(IDS["IDC_MAIN_SWAP"])
    assert main.program.idle() and fake.texts() == []
    # The lists show no text to the inspector: what they select shows in the request.
    main.command(IDS["IDC_MAIN_TRANSLATE"])
    main.wait_text(TRANSLATION, f"[eng] {TEXT}", "the translation the other way")
    assert main.text(HEADER) == "Spanish to English"
    assert main.program.exit() == 0
    # The window keeps what its lists show for the next start.
    general = main.program.options()["General"]
    assert (general["LanguageFrom"], general["LanguageTo"]) == (50, 17)


def test_choosing_a_language_translates_at_once_and_a_message_is_shown_but_not_kept(main, fake):
    open_main(main, sections={"AutoDetection": {"LanguageFirst": 17, "LanguageSecond": 50}})
    main.type_into(SOURCE, TEXT)
    # Once the field holds the typed text, a translation its typing began would keep the worker busy or be in the
    # fake's log.
    main.wait_text(SOURCE, TEXT, "the typed text")
    assert main.program.idle() and fake.texts() == []
    # After Spanish comes Swahili, which the service cannot translate into: its message under the failure's header.
    main.choose_in_list(IDS["IDC_MAIN_LANGUAGE_TO"], "Down", "Return")
    main.wait_text(TRANSLATION, "Service doesn't support a destination language.", "the service's message")
    assert main.text(HEADER) == NOT_TRANSLATED and fake.texts() == []
    # The automatic entry at the top: English goes to the second language of the pair, Spanish.
    main.choose_in_list(IDS["IDC_MAIN_LANGUAGE_TO"], "Home", "Return")
    wait_until(lambda: fake.texts() == [TEXT], 20, "the translation with the automatic target")
    assert fake.requests[-1].query["langpair"] == ["eng|spa"]
    assert main.text(HEADER) == "English to Spanish"
    assert main.program.exit() == 0
    assert history_texts(main.program) == []


def test_back_translation_fills_the_third_field(main, fake):
    open_main(main, BackTranslation=True)
    assert main.child(BACK)["visible"] and main.child(SPLITTER)["visible"]
    main.type_into(SOURCE, TEXT)
    main.command(IDS["IDC_MAIN_TRANSLATE"])
    main.wait_text(BACK, f"[eng] [spa] {TEXT}", "the back translation")
    assert main.text(TRANSLATION) == f"[spa] {TEXT}"
    # An edit of the translation is translated back once the typing stops.
    main.click(TRANSLATION)
    main.xdotool("key", "ctrl+End")
    main.xdotool("type", "--delay", "30", " hoy")
    main.wait_text(BACK, f"[eng] [spa] {TEXT} hoy", "the edited translation back-translated")
    assert fake.texts()[-1] == f"[spa] {TEXT} hoy"


def test_the_translation_field_keeps_forty_pixels(main):
    # The smallest window with a back-translation pane higher than all the room there is.
    open_main(main, BackTranslation=True, BackTranslationHeight=600,
              WindowMainPlacement=placement(100, 100, 200, 200))
    window = main.shown()
    left, top, right, bottom = window["rect"]
    assert (right - left, bottom - top) == (350, 300)
    upper, lower = main.rect(TRANSLATION), main.rect(BACK)
    assert upper[3] - upper[1] == 40
    assert lower[1] == upper[3] + 3
    assert main.rect(SPLITTER)[1] == upper[3]

    # Dragging the bar up stops at the same minimum.
    open_wide = main.rect(SPLITTER)
    x, y = (open_wide[0] + open_wide[2]) // 2, open_wide[1] + 1
    main.xdotool("mousemove", x, y, "mousedown", "1", "mousemove", x, y - 100, "mouseup", "1")
    # A click after the drag moves the focus once the window has handled the drag's input before it.
    main.click(SOURCE)
    wait_until(lambda: (main.desk.focus() or {}).get("hwnd") == main.child(SOURCE)["hwnd"], 10, "the focus in the source")
    assert main.rect(TRANSLATION)[3] - main.rect(TRANSLATION)[1] == 40


def test_romanization_follows_an_empty_line(main):
    add_romanization(main.program.folder, "el gah-toh")
    open_main(main, ReadPhonetically=True)
    main.type_into(SOURCE, TEXT)
    main.command(IDS["IDC_MAIN_TRANSLATE"])
    main.wait_text(TRANSLATION, f"[spa] {TEXT}\r\rRomanization: el gah-toh", "the romanization")


def test_new_clears_everything_and_focuses_the_source(main, fake):
    open_main(main, BackTranslation=True)
    main.type_into(SOURCE, TEXT)
    main.command(IDS["IDC_MAIN_TRANSLATE"])
    main.wait_text(BACK, f"[eng] [spa] {TEXT}", "the back translation")
    main.click(TRANSLATION)
    main.command(IDS["IDC_MAIN_NEW"])
    wait_until(lambda: all(main.text(i) == "" for i in (SOURCE, TRANSLATION, BACK, HEADER)), 20, "empty fields")
    assert main.desk.focus()["hwnd"] == main.child(SOURCE)["hwnd"]


def test_f1_shows_the_help(main):
    open_main(main)
    main.type_into(SOURCE, TEXT)
    main.xdotool("key", "F1")
    wait_until(lambda: main.text(SOURCE).startswith(HELP_FIRST_LINE), 20, "the help text")


def test_escape_closes_and_the_next_show_restores_place_languages_and_pane(main):
    open_main(main, BackTranslation=True)
    window = main.shown()
    main.desk.call("move", "--hwnd", window["hwnd"], "--x", 150, "--y", 60)
    bar = main.rect(SPLITTER)
    x, y = (bar[0] + bar[2]) // 2, bar[1] + 1
    main.xdotool("mousemove", x, y, "mousedown", "1", "mousemove", x, y - 30, "mouseup", "1")
    main.command(IDS["IDC_MAIN_SWAP"])
    before = main.shown()
    pane = main.rect(BACK)

    main.click(SOURCE)
    main.xdotool("key", "Escape")
    wait_until(lambda: main.window() is None, 20, "the window to close")
    main.program.command(COMMAND_SHOW_MAIN_WINDOW)
    after = main.shown()
    assert after["rect"] == before["rect"]
    assert after["rect"][:2] == [150, 60]
    restored = main.rect(BACK)
    assert restored[3] - restored[1] == pane[3] - pane[1]
    main.type_into(SOURCE, TEXT)
    main.command(IDS["IDC_MAIN_TRANSLATE"])
    main.wait_text(TRANSLATION, f"[eng] {TEXT}", "a translation with the swapped languages")


def test_misspelled_words_in_the_source_get_wavy_marks(main, local_engine, tmp_path):
    open_main(main, sections={"Internet": {"SpellHost": f"127.0.0.1:{local_engine}"}})
    main.type_into(SOURCE, "Teh cat sat on teh mat")

    def runs():
        shot = tmp_path / "marks.png"
        main.wine.run(["import", "-window", "root", str(shot)], timeout=30, check=True)
        left, top, right, bottom = main.rect(SOURCE)
        pixels = Image.open(shot).convert("RGB").load()
        columns = sorted({x for x in range(left, right) for y in range(top, bottom) if pixels[x, y] == MARK_COLOUR})
        found = []
        for x in columns:
            if found and x - found[-1][1] <= 2:
                found[-1][1] = x
            else:
                found.append([x, x])
        return found if len(found) == 2 else None

    first, second = wait_until(runs, 30, "two wavy marks")
    assert first[0] - main.rect(SOURCE)[0] < 15
    assert second[0] - first[1] > 60


def test_translate_and_the_service_buttons_wait_for_a_running_translation(main, fake):
    open_main(main)
    fake.delay = 2.0
    main.type_into(SOURCE, TEXT)
    main.command(IDS["IDC_MAIN_TRANSLATE"])
    wait_until(lambda: not main.child(IDS["IDC_MAIN_TRANSLATE"])["enabled"], 10, "Translate disabled")
    group = next(c for c in main.shown()["children"] if c["class"] == "Linguarist_ButtonGroupCtrl")
    assert not group["enabled"]
    main.wait_text(TRANSLATION, f"[spa] {TEXT}", "the slow translation")
    wait_until(lambda: main.child(IDS["IDC_MAIN_TRANSLATE"])["enabled"], 10, "Translate enabled again")


def test_the_hot_key_brings_the_selection_and_its_translation_and_keeps_it(main, notepad, fake):
    # Ctrl+Shift+M as the settings store it.
    open_main(main, sections={"HotKeys": {"HotKeyMainWindow": 0x600 | ord("M")}})
    main.click(SOURCE)
    main.xdotool("key", "Escape")
    wait_until(lambda: main.window() is None, 20, "the window to close")
    notepad.write(["The first line.", TEXT])
    notepad.select_last_line()
    main.xdotool("key", "ctrl+shift+m")
    main.wait_text(TRANSLATION, f"[spa] {TEXT}", "the selection's translation")
    assert main.text(SOURCE) == TEXT
    assert main.text(HEADER) == "English to Spanish"
    assert main.program.exit() == 0
    assert history_texts(main.program) == [TEXT]


def test_play_speaks_the_field_in_its_language(main, sound_server):
    with FakeServer(Speech()) as speech:
        main.program.point_service("Speech (local)", speech)
        open_main(main)
        main.type_into(SOURCE, TEXT)
        main.command(IDS["IDC_MAIN_TRANSLATE"])
        main.wait_text(TRANSLATION, f"[spa] {TEXT}", "the translation")
        main.command(IDS["IDC_MAIN_PLAY_TRANSLATION"])
        wait_until(lambda: speech.values("lang", "q") == [("es", f"[spa] {TEXT}")], 20,
                   "the translation spoken in Spanish")
