"""The options window, driven through its controls as a user would, in a Wine
desktop with notepad: what Apply and OK store reaches Options.json at exit and
takes effect at once; Cancel changes nothing; values the program cannot use are
refused."""

import base64
import json
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest
from PIL import Image

from desktop import NOTEPAD_POINT, desktop_fixtures
from fakes import Apertium, FakeServer, Proxy
from harness import WM_COMMAND, resource_ids, wait_until

IDS = resource_ids()
DESKTOP = "linguarist-options"
COMMAND_OPTIONS = IDS["ID_OPTIONS"]
DIALOG = "#32770"

WM_CLOSE = 0x0010
BM_CLICK = 0x00F5
CB_SETCURSEL = 0x014E
CB_GETCURSEL = 0x0147
LB_SETCURSEL = 0x0186
LBN_SELCHANGE = 1
CBN_SELCHANGE = 1
IDOK = 1
IDCANCEL = 2

PAGES = ["Basics", "Hot keys", "Connection", "Services", "Languages", "Appearance", "Exceptions"]
SENTENCE = "The cat is sleeping on the red chair."
TRANSLATION = "El gato está durmiendo en la silla roja."


desk, driver, notepad = desktop_fixtures(DESKTOP)


@pytest.fixture(scope="module")
def fake():
    with FakeServer(Apertium()) as server:
        yield server


@pytest.fixture
def program(program_factory, desk, notepad, fake):
    # The local Apertium service asks the fake.
    fake.reset(Apertium({SENTENCE: TRANSLATION}))
    return program_factory(desk, {"Apertium (local)": fake})


class OptionsWindow:
    """The open options window, read through the inspector and used with clicks and keys."""

    def __init__(self, app, wine):
        self.app = app
        self.desk = app.inspector
        self.wine = wine

    def window(self):
        found = [w for w in self.desk.windows(DIALOG, children=True) if w["title"] == "Options" and w["visible"]]
        return found[0] if found else None

    def wait_open(self):
        return wait_until(self.window, 20, "the options window")

    def wait_closed(self):
        wait_until(lambda: self.window() is None, 20, "the options window to close")

    def page(self, name):
        window = self.window()
        return next(c for c in window["children"] if c["class"] == DIALOG and c["text"] == name)

    def control(self, page, control_id):
        window = self.window()
        if page is None:
            return next(c for c in window["children"] if c["parent"] == window["hwnd"] and c["id"] == control_id)
        parent = self.page(page)["hwnd"]
        return next(c for c in window["children"] if c["parent"] == parent and c["id"] == control_id)

    def show(self, name):
        pages = self.control(None, IDS["IDC_OPTIONS_PAGES"])
        window = self.window()
        self.desk.call("send", "--hwnd", pages["hwnd"], "--message", LB_SETCURSEL, "--wparam", PAGES.index(name))
        self.desk.call("post", "--hwnd", window["hwnd"], "--message", WM_COMMAND,
                       "--wparam", (LBN_SELCHANGE << 16) | IDS["IDC_OPTIONS_PAGES"], "--lparam", pages["hwnd"])
        wait_until(lambda: self.page(name)["visible"], 10, f"the page {name}")

    def click(self, page, control_id):
        self.desk.call("post", "--hwnd", self.control(page, control_id)["hwnd"], "--message", BM_CLICK)

    def select(self, page, control_id, index):
        """Picks an item of a drop-down list as a user would, the list telling its page."""
        combo = self.control(page, control_id)
        self.desk.call("send", "--hwnd", combo["hwnd"], "--message", CB_SETCURSEL, "--wparam", index)
        self.desk.call("post", "--hwnd", combo["parent"], "--message", WM_COMMAND,
                       "--wparam", (CBN_SELCHANGE << 16) | control_id, "--lparam", combo["hwnd"])

    def xdotool(self, *args):
        self.wine.run(["xdotool", *[str(a) for a in args]], timeout=30, check=True)

    def point_at(self, control):
        left, top, right, bottom = control["rect"]
        self.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", "1")

    def type_into(self, page, control_id, text):
        self.point_at(self.control(page, control_id))
        self.xdotool("key", "End", "shift+Home", "BackSpace")
        if text:
            self.xdotool("type", "--delay", "5", text)
        wait_until(lambda: self.control(page, control_id)["text"] == text, 10, f"the field to hold {text!r}")

    def text(self, page, control_id):
        return self.control(page, control_id)["text"]

    def apply_enabled(self):
        return self.control(None, IDS["IDC_OPTIONS_APPLY"])["enabled"]

    def message_box(self):
        found = [w for w in self.desk.windows(DIALOG, children=True) if w["title"] == "Linguarist" and w["visible"]]
        return found[0] if found else None


def open_options(app, wine, document=None):
    app.write_options(document or {"Proxy": {"ProxyType": 1}})
    app.start()
    options = OptionsWindow(app, wine)
    app.command(COMMAND_OPTIONS)
    options.wait_open()
    return options


def ink_height(wine, rect):
    """How many pixel rows of the rectangle on the screen hold dark (text) pixels."""
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        wine.run(["import", "-window", "root", shot.name], timeout=20, check=True)
        area = Image.open(shot.name).convert("L").crop(rect)
    width, height = area.size
    pixels = area.load()
    return sum(1 for y in range(height) if any(pixels[x, y] < 100 for x in range(width)))


def test_basics_stored_by_apply_reach_the_file_and_ok_without_changes_stores_nothing_more(program, wine):
    options = open_options(program, wine)
    assert not options.apply_enabled()
    assert options.text("Basics", IDS["IDC_BASICS_TEXT_SIZE"]) == "9"
    # A text in the main window's source field, to see the size change.
    main = open_main_window_aside(program)
    source = next(c for c in main["children"] if c["id"] == IDS["IDC_MAIN_SOURCE"])
    left, top, right, bottom = source["rect"]
    options.xdotool("mousemove", left + 20, top + 10, "click", "1", "type", "--delay", "5", "Mg")
    wait_until(lambda: next(c for c in main_window(program)["children"] if c["id"] == IDS["IDC_MAIN_SOURCE"])["text"]
               == "Mg", 10, "the text in the source field")
    # Inside the frame, left of the listen button.
    text_area = (left + 4, top + 4, left + 120, bottom - 40)
    # The options window takes the focus back first, so no caret is measured.
    pages = options.control(None, IDS["IDC_OPTIONS_PAGES"])
    options.point_at(pages)
    wait_until(lambda: (options.desk.focus() or {}).get("hwnd") == pages["hwnd"], 10, "the focus in the options")
    small = ink_height(wine, text_area)
    options.click("Basics", IDS["IDC_BASICS_ENABLE_HISTORY"])
    wait_until(options.apply_enabled, 10, "Apply to be enabled by the check box")
    options.select("Basics", IDS["IDC_BASICS_TEXT_SIZE"], 5)  # "14"
    options.click(None, IDS["IDC_OPTIONS_APPLY"])
    wait_until(lambda: not options.apply_enabled(), 10, "Apply to be disabled again")
    # 14 points against 9: the open main window's text grows at once.
    wait_until(lambda: ink_height(wine, text_area) >= small * 1.25, 10, "the larger text")
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    general = program.options()["General"]
    assert (general["EnableHistory"], general["TextSize"]) == (False, 14)


UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Linguarist"
RUN_KEY = r"HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run"


def run_value(wine):
    """The program's Run value, None when there is none."""
    done = wine.run(["wine", "reg", "query", RUN_KEY, "/v", "Linguarist"], timeout=60, capture_output=True, text=True)
    found = re.search(r"Linguarist\s+REG_SZ\s+(.*)", done.stdout)
    return found.group(1).strip() if found else None


def test_start_with_windows_on_an_installed_copy_writes_and_removes_the_run_value(program, wine):
    # The copy counts as installed once the uninstall entry names its folder, quoted as installers write it.
    folder = "Z:" + str(program.folder).replace("/", "\\")
    roaming = wine.prefix / "drive_c" / "users" / os.environ.get("USER", "root") / "AppData" / "Roaming" / "Linguarist"
    shutil.rmtree(roaming, ignore_errors=True)
    wine.run(["wine", "reg", "add", UNINSTALL_KEY, "/v", "UninstallString", "/t", "REG_SZ", "/d",
              f'"{folder}\\uninstall.exe"', "/f"], timeout=60, check=True, capture_output=True)
    try:
        assert run_value(wine) is None
        options = open_options(program, wine)
        box = options.control("Basics", IDS["IDC_BASICS_START_WITH_WINDOWS"])
        assert box["enabled"] and box["checked"] == 0
        # The note a portable copy shows beside the greyed box has no place here.
        assert not options.control("Basics", IDS["IDC_BASICS_START_NOTE"])["visible"]
        options.click("Basics", IDS["IDC_BASICS_START_WITH_WINDOWS"])
        wait_until(options.apply_enabled, 10, "Apply after the check box")
        options.click(None, IDS["IDC_OPTIONS_APPLY"])
        wait_until(lambda: run_value(wine) is not None, 10, "the Run value")
        assert run_value(wine) == f'"{folder}\\Linguarist.exe"'
        options.click("Basics", IDS["IDC_BASICS_START_WITH_WINDOWS"])
        options.click(None, IDOK)
        options.wait_closed()
        wait_until(lambda: run_value(wine) is None, 10, "the Run value gone")
        assert program.exit() == 0
        # An installed copy keeps its data in the roaming folder, not beside the program.
        assert (roaming / "Options.json").is_file()
    finally:
        wine.run(["wine", "reg", "delete", UNINSTALL_KEY, "/f"], timeout=60, capture_output=True)
        wine.run(["wine", "reg", "delete", RUN_KEY, "/v", "Linguarist", "/f"], timeout=60, capture_output=True)
        shutil.rmtree(roaming, ignore_errors=True)


@pytest.mark.parametrize("how", ["cancel", "close-box"])
def test_cancel_and_the_close_box_change_nothing(program, wine, how):
    options = open_options(program, wine)
    options.click("Basics", IDS["IDC_BASICS_ENABLE_HISTORY"])
    options.select("Basics", IDS["IDC_BASICS_TEXT_SIZE"], 5)
    if how == "cancel":
        options.click(None, IDCANCEL)
    else:
        program.inspector.call("post", "--hwnd", options.window()["hwnd"], "--message", WM_CLOSE)
    options.wait_closed()
    assert program.exit() == 0
    general = program.options()["General"]
    assert (general["EnableHistory"], general["TextSize"]) == (True, 9)


@pytest.mark.parametrize("size, timeout", [(13, 20000), (13, 3000), (13, 1000)], ids=["20-s", "3-s", "1-s"])
def test_a_text_size_and_time_out_the_lists_do_not_offer_stay_as_they_are(program, wine, size, timeout):
    # 3 and 1 seconds begin like the items "30", "10" and "15", which they must not pass for.
    options = open_options(program, wine, {"General": {"TextSize": size}, "Internet": {"Timeout": timeout},
                                           "Proxy": {"ProxyType": 1}})
    assert options.text("Basics", IDS["IDC_BASICS_TEXT_SIZE"]) == ""
    assert options.text("Connection", IDS["IDC_INTERNET_TIMEOUT"]) == ""
    options.click("Basics", IDS["IDC_BASICS_ENABLE_HISTORY"])
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    document = program.options()
    assert (document["General"]["TextSize"], document["Internet"]["Timeout"]) == (size, timeout)
    assert document["General"]["EnableHistory"] is False


@pytest.mark.parametrize(
    "page, field, value, expected",
    [
        ("Connection", "IDC_INTERNET_PORT", "0", "The proxy port must be a number from 1 to 65535."),
        ("Connection", "IDC_INTERNET_PORT", "65536", "The proxy port must be a number from 1 to 65535."),
        ("Connection", "IDC_INTERNET_PORT", "80a", "The proxy port must be a number from 1 to 65535."),
        ("Connection", "IDC_INTERNET_SPELL", "http://127.0.0.1/spell", '"http://127.0.0.1/spell" is not a host'),
        ("Connection", "IDC_INTERNET_UPDATE", "ftp://example.org", '"ftp://example.org" is not a host'),
    ],
    ids=["port-0", "port-65536", "port-letters", "host-with-path", "host-ftp"],
)
def test_a_value_the_program_cannot_use_is_refused_and_nothing_is_stored(program, wine, page, field, value, expected):
    options = open_options(program, wine)
    options.show(page)
    options.select(page, IDS["IDC_INTERNET_TYPE"], 2)
    wait_until(lambda: options.control(page, IDS["IDC_INTERNET_PORT"])["enabled"], 10, "the proxy fields")
    options.type_into(page, IDS[field], value)
    options.click(None, IDOK)
    box = wait_until(options.message_box, 20, "the refusal")
    assert any(c["text"].startswith(expected) for c in box["children"]), [c["text"] for c in box["children"]]
    program.inspector.call("post", "--hwnd", box["hwnd"], "--message", WM_COMMAND, "--wparam", IDOK)
    wait_until(lambda: options.message_box() is None, 10, "the refusal to close")
    assert options.window() is not None
    options.click(None, IDCANCEL)
    options.wait_closed()
    assert program.exit() == 0
    document = program.options()
    assert (document["Proxy"]["ProxyType"], document["Proxy"]["Port"], document["Internet"]["SpellHost"]) == (1, 8080, "")


def test_service_hosts_typed_on_the_page_are_stored(program, wine):
    options = open_options(program, wine)
    options.show("Connection")
    options.type_into("Connection", IDS["IDC_INTERNET_SPELL"], "127.0.0.1:2737")
    options.type_into("Connection", IDS["IDC_INTERNET_SUGGEST"], "")
    options.type_into("Connection", IDS["IDC_INTERNET_UPDATE"], "https://updates.example.org")
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    internet = program.options()["Internet"]
    assert (internet["SpellHost"], internet["SuggestHost"], internet["UpdateHost"]) == (
        "127.0.0.1:2737", "", "https://updates.example.org")


def try_hot_key(desk, wine, key, modifiers, seconds=0):
    """Asks the system for the hot key from another program; returns (registered, process holding it or None)."""
    out = tempfile.TemporaryFile()
    err = tempfile.NamedTemporaryFile()
    process = subprocess.Popen(desk.command_line("hotkey", "--id", key, "--wparam", modifiers, "--seconds", seconds),
                               env=wine.env, stdout=out, stderr=err)
    if seconds:
        wait_until(lambda: b"ready" in open(err.name, "rb").read() or process.poll() is not None, 30, "the hot key")
    if process.poll() is None and seconds:
        return True, process
    assert process.wait(timeout=30) == 0
    out.seek(0)
    return json.loads(out.read())["registered"], None


CTRL_SHIFT = 6


def test_a_hot_key_assigned_on_the_page_is_registered_and_translates_in_notepad(program, wine, notepad, fake):
    options = open_options(program, wine, {"General": {"TranslateServiceId": 5, "LanguageFrom": 17,
                                                       "LanguageTo": 50}, "Proxy": {"ProxyType": 1}})
    options.show("Hot keys")
    options.point_at(options.control("Hot keys", IDS["IDC_HOTKEYS_POPUP"]))
    options.xdotool("key", "ctrl+shift+y")
    wait_until(lambda: options.text("Hot keys", IDS["IDC_HOTKEYS_POPUP"]) == "Ctrl+Shift+Y", 10,
               "the field to show the combination")
    assert options.apply_enabled()
    # Before Apply the program does not hold it; after Apply it does.
    assert try_hot_key(program.inspector, wine, ord("Y"), CTRL_SHIFT)[0] is True
    options.click(None, IDS["IDC_OPTIONS_APPLY"])
    wait_until(lambda: not options.apply_enabled(), 10, "Apply to be done")
    assert try_hot_key(program.inspector, wine, ord("Y"), CTRL_SHIFT)[0] is False
    options.click(None, IDOK)
    options.wait_closed()

    notepad.write(["First line", SENTENCE])
    notepad.select_last_line()
    notepad.xdotool("key", "ctrl+shift+y")
    wait_until(lambda: fake.texts() == [SENTENCE], 20, "the selection translated through the new hot key")
    assert program.exit() == 0
    assert program.options()["HotKeys"]["HotKeyPopupWindow"] == (CTRL_SHIFT << 8) | ord("Y")


def test_a_combination_another_program_holds_is_not_taken(program, wine):
    # The system gives a held combination's key to its holder, so the field never sees it.
    options = open_options(program, wine)
    options.show("Hot keys")
    registered, holder = try_hot_key(program.inspector, wine, ord("U"), CTRL_SHIFT, seconds=20)
    assert registered and holder is not None
    try:
        options.point_at(options.control("Hot keys", IDS["IDC_HOTKEYS_COPY"]))
        options.xdotool("key", "ctrl+shift+u")
        wait_until(lambda: options.text("Hot keys", IDS["IDC_HOTKEYS_COPY"]) == "None", 10, "the field to fall back")
    finally:
        holder.kill()
        holder.wait(timeout=30)
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    assert program.options()["HotKeys"]["HotKeyCopyTranslation"] != (CTRL_SHIFT << 8) | ord("U")


def test_the_programs_own_hot_key_can_be_typed_and_works_again_once_the_field_is_left(program, wine, notepad, fake):
    options = open_options(program, wine, {"General": {"TranslateServiceId": 5, "LanguageFrom": 17,
                                                       "LanguageTo": 50}, "Proxy": {"ProxyType": 1}})
    options.show("Hot keys")
    popup = options.text("Hot keys", IDS["IDC_HOTKEYS_POPUP"])
    assert popup == "Ctrl+Q"
    # The popup's own combination, typed into the main window's field, is shown there, not acted on.
    options.point_at(options.control("Hot keys", IDS["IDC_HOTKEYS_MAIN"]))
    options.xdotool("key", "ctrl+q")
    wait_until(lambda: options.text("Hot keys", IDS["IDC_HOTKEYS_MAIN"]) == "Ctrl+Q", 10,
               "the field to show the combination")
    # A hot key's message is taken before the keys that followed it: once the field shows them, a popup the
    # hot key began would keep the worker busy or have sent its request.
    assert program.idle() and fake.texts() == []
    assert options.text("Hot keys", IDS["IDC_HOTKEYS_MAIN"]) == "Ctrl+Q"
    options.click(None, IDCANCEL)
    options.wait_closed()

    notepad.write(["First line", SENTENCE])
    notepad.select_last_line()
    notepad.xdotool("key", "ctrl+q")
    wait_until(lambda: fake.texts() == [SENTENCE], 20, "the selection translated through the popup's hot key")
    assert program.exit() == 0


PROXY_USER = "reader"
PROXY_PASSWORD = "s3cret-Pa55"
# Only the proxy knows this name, so the request cannot go anywhere but through it.
MADE_UP_HOST = "updates.linguarist.test"


def test_the_proxy_password_typed_on_the_page_reaches_the_proxy_and_is_stored_protected(program, wine):
    with FakeServer(Proxy()) as proxy:
        port = proxy.port
        options = open_options(program, wine, {"Internet": {"UpdateHost": MADE_UP_HOST, "Timeout": 5000},
                                               "Proxy": {"ProxyType": 1}})
        options.show("Connection")
        options.select("Connection", IDS["IDC_INTERNET_TYPE"], 2)
        wait_until(lambda: options.control("Connection", IDS["IDC_INTERNET_HOST"])["enabled"], 10, "the fields")
        options.type_into("Connection", IDS["IDC_INTERNET_HOST"], "127.0.0.1")
        options.type_into("Connection", IDS["IDC_INTERNET_PORT"], str(port))
        options.type_into("Connection", IDS["IDC_INTERNET_USER"], PROXY_USER)
        options.point_at(options.control("Connection", IDS["IDC_INTERNET_PASSWORD"]))
        options.xdotool("type", "--delay", "5", PROXY_PASSWORD)
        options.click(None, IDOK)
        options.wait_closed()

        # The about box's update check goes out with the new connection settings.
        program.command(IDS["ID_ABOUT"])
        expected = "Basic " + base64.b64encode(f"{PROXY_USER}:{PROXY_PASSWORD}".encode()).decode()
        wait_until(lambda: expected in proxy.headers("Proxy-Authorization"), 20, "the credentials at the proxy")
        assert proxy.requests[0].target in (f"http://{MADE_UP_HOST}/version", f"http://{MADE_UP_HOST}:80/version")
    assert program.exit() == 0
    raw = program.options_path.read_bytes()
    assert PROXY_PASSWORD.encode() not in raw
    assert PROXY_PASSWORD.encode("utf-16-le") not in raw
    stored = program.options()["Proxy"]
    assert (stored["ProxyType"], stored["Host"], stored["Port"], stored["Username"]) == (2, "127.0.0.1", port,
                                                                                          PROXY_USER)
    assert stored["Password"] and stored["Password"] != PROXY_PASSWORD


SERVICE_BUTTONS = "Linguarist_ButtonGroupCtrl"


def service_buttons(app):
    """The service buttons of the popup and of the open main window, as the names their bars give, in order."""
    popup = app.inspector.windows("Linguarist_WindowPopup", children=True)[0]
    main = next(w for w in app.inspector.windows(DIALOG, children=True) if w["title"] == "Linguarist")
    return [next(c for c in window["children"] if c["class"] == SERVICE_BUTTONS)["text"].split("\n")
            for window in (popup, main)]


def main_window(app):
    found = [w for w in app.inspector.windows(DIALOG, children=True) if w["title"] == "Linguarist" and w["visible"]]
    return found[0] if found else None


def open_main_window_aside(app):
    """Shows the main window and moves it clear of the options window, which it would cover."""
    app.command(IDS["ID_SHOW_MAIN_WINDOW"])
    main = wait_until(lambda: main_window(app), 20, "the main window")
    app.inspector.call("move", "--hwnd", main["hwnd"], "--x", 910, "--y", 0)
    return wait_until(lambda: (moved := main_window(app)) and moved["rect"][:2] == [910, 0] and moved, 10, "it moved")


def language_counts(app):
    """How many items the main window's two language lists hold."""
    main = main_window(app)
    return [next(c for c in main["children"] if c["id"] == IDS[name] and "count" in c)["count"]
            for name in ("IDC_MAIN_LANGUAGE_FROM", "IDC_MAIN_LANGUAGE_TO")]


# Another recognizer: the shipped one under another id and name (the last declaration wins).
MY_READER = """
function Service_GetId() { return 43; }
function Service_GetName() { return "My reader"; }
"""


def test_the_recognizer_is_chosen_among_the_services_that_read_pictures(program, wine):
    folder = program.folder / "Services" / "My reader"
    folder.mkdir()
    shipped = program.folder / "Services" / "Text recognition (local)" / "Service.js"
    (folder / "Service.js").write_text(shipped.read_text(encoding="utf-8") + MY_READER, encoding="utf-8")
    options = open_options(program, wine)
    options.show("Services")
    recognizers = options.control("Services", IDS["IDC_SERVICES_RECOGNIZER"])
    # Hidden services that read pictures, and no translator.
    assert (recognizers["count"], recognizers["text"], recognizers["enabled"]) == (2, "Text recognition (local)", True)
    assert not options.apply_enabled()
    options.select("Services", IDS["IDC_SERVICES_RECOGNIZER"], 0)
    wait_until(options.apply_enabled, 10, "Apply to be enabled")
    assert options.text("Services", IDS["IDC_SERVICES_RECOGNIZER"]) == "My reader"
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    assert program.options()["General"]["TextRecognitionServiceId"] == 43


def test_services_disabled_and_moved_on_the_page_change_the_order(program, wine):
    options = open_options(program, wine)
    open_main_window_aside(program)
    before = ["Google Translate", "Apertium (local)", "Apertium", "LibreTranslate", "MyMemory", "Lingva"]
    wait_until(lambda: service_buttons(program) == [before, before], 20, "the service buttons of both windows")
    options.show("Services")
    services = options.control("Services", IDS["IDC_SERVICES_LIST"])
    up = options.control("Services", IDS["IDC_SERVICES_UP"])
    assert not up["enabled"]
    left, top, right, bottom = services["rect"]
    options.xdotool("mousemove", (left + right) // 2, top + 8, "click", "1")
    # The second service: unchecked and moved to the top.
    options.xdotool("key", "Down", "space")
    wait_until(lambda: options.control("Services", IDS["IDC_SERVICES_UP"])["enabled"], 10, "the move-up button")
    assert options.text("Services", IDS["IDC_SERVICES_INFO"]).startswith("Apertium (local)\n")
    options.click("Services", IDS["IDC_SERVICES_UP"])
    wait_until(lambda: not options.control("Services", IDS["IDC_SERVICES_UP"])["enabled"], 10, "the top reached")
    # The public Apertium, now third, goes up above Google.
    options.point_at(options.control("Services", IDS["IDC_SERVICES_LIST"]))
    options.xdotool("key", "Home", "Down", "Down")
    wait_until(lambda: options.text("Services", IDS["IDC_SERVICES_INFO"]).startswith("Apertium\n"), 10, "its info")
    options.click("Services", IDS["IDC_SERVICES_UP"])
    options.click(None, IDOK)
    options.wait_closed()
    # Both windows have the buttons at once: the disabled one gone, the moved one first.
    after = ["Apertium", "Google Translate", "LibreTranslate", "MyMemory", "Lingva"]
    wait_until(lambda: service_buttons(program) == [after, after], 20, "the service buttons in their new order")
    assert program.exit() == 0
    document = program.options()
    assert document["DisabledServices"] == [5]
    assert document["ServicesOrder"][:3] == [5, 12, 1]


@pytest.mark.parametrize("disabled, expected", [([], list(range(2, 60))), ([17], [])], ids=["all-on", "one-off"])
def test_check_or_uncheck_all_languages(program, wine, disabled, expected):
    options = open_options(program, wine, {"DisabledLanguages": disabled, "Proxy": {"ProxyType": 1}})
    open_main_window_aside(program)
    lists = lambda: language_counts(program)
    before = lists()
    options.show("Languages")
    options.click("Languages", IDS["IDC_LANGUAGES_ALL"])
    wait_until(options.apply_enabled, 10, "Apply after the check marks changed")
    options.click(None, IDOK)
    options.wait_closed()
    # The main window's lists lose (or win back) the languages at once.
    change = len(expected) - len(disabled)
    wait_until(lambda: lists() == [n - change for n in before], 10, "the main window's language lists")
    assert program.exit() == 0
    assert sorted(program.options()["DisabledLanguages"]) == expected


def test_appearance_window_style_icons_and_popup_rows_are_stored(program, wine):
    options = open_options(program, wine)
    options.show("Appearance")
    options.click("Appearance", IDS["IDC_APPEARANCE_WINDOW_STYLE"])
    options.click("Appearance", IDS["IDC_APPEARANCE_ICON_LISTEN"])
    options.click("Appearance", IDS["IDC_APPEARANCE_POPUP_COMPARE"])
    wait_until(options.apply_enabled, 10, "Apply")
    options.click(None, IDS["IDC_OPTIONS_APPLY"])
    wait_until(lambda: not options.apply_enabled(), 10, "Apply to be done")
    # The styled window is the same window: it stays open and usable.
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    document = program.options()["Appearance"]
    assert (document["EnableWindowStyle"], document["PopupIcons"], document["PopupCompareServices"]) == (True, 10, True)


def test_every_group_changed_on_the_pages_is_found_again_after_a_restart(program, wine):
    options = open_options(program, wine)
    options.click("Basics", IDS["IDC_BASICS_ENABLE_HISTORY"])
    options.select("Basics", IDS["IDC_BASICS_TEXT_SIZE"], 5)  # "14"
    options.show("Hot keys")
    options.point_at(options.control("Hot keys", IDS["IDC_HOTKEYS_LISTEN"]))
    options.xdotool("key", "ctrl+shift+y")
    wait_until(lambda: options.text("Hot keys", IDS["IDC_HOTKEYS_LISTEN"]) == "Ctrl+Shift+Y", 10, "the keys")
    options.show("Connection")
    options.select("Connection", IDS["IDC_INTERNET_TIMEOUT"], 3)  # "30"
    options.type_into("Connection", IDS["IDC_INTERNET_SPELL"], "127.0.0.1:2737")
    options.show("Services")
    rows = options.control("Services", IDS["IDC_SERVICES_LIST"])["rect"]
    options.xdotool("mousemove", (rows[0] + rows[2]) // 2, rows[1] + 8, "click", "1")
    options.xdotool("key", "Down", "space")  # the local engine off
    options.click("Services", IDS["IDC_SERVICES_FALLBACK"])  # no other service stands in
    options.show("Languages")
    options.click("Languages", IDS["IDC_LANGUAGES_ALL"])
    options.show("Appearance")
    options.click("Appearance", IDS["IDC_APPEARANCE_WINDOW_STYLE"])
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    first = program.options()

    program.start()
    program.command(COMMAND_OPTIONS)
    options.wait_open()
    assert options.control("Basics", IDS["IDC_BASICS_ENABLE_HISTORY"])["checked"] == 0
    assert options.text("Basics", IDS["IDC_BASICS_TEXT_SIZE"]) == "14"
    assert options.text("Hot keys", IDS["IDC_HOTKEYS_LISTEN"]) == "Ctrl+Shift+Y"
    assert options.text("Connection", IDS["IDC_INTERNET_TIMEOUT"]) == "30"
    assert options.text("Connection", IDS["IDC_INTERNET_SPELL"]) == "127.0.0.1:2737"
    assert options.control("Appearance", IDS["IDC_APPEARANCE_WINDOW_STYLE"])["checked"] == 1
    assert options.control("Services", IDS["IDC_SERVICES_FALLBACK"])["checked"] == 0
    popup = program.inspector.windows("Linguarist_WindowPopup", children=True)[0]
    bar = next(c for c in popup["children"] if c["class"] == SERVICE_BUTTONS)["text"].split("\n")
    assert bar == ["Google Translate", "Apertium", "LibreTranslate", "MyMemory", "Lingva"]
    options.click(None, IDCANCEL)
    options.wait_closed()
    assert program.exit() == 0
    # The second run read what the first wrote and wrote the same again.
    assert program.options() == first
    assert (first["General"]["EnableHistory"], first["General"]["TextSize"], first["Internet"]["Timeout"]) == (
        False, 14, 30000)
    assert first["General"]["FallbackToOtherServices"] is False
    assert first["HotKeys"]["HotKeyListenText"] == (CTRL_SHIFT << 8) | ord("Y")
    assert sorted(first["DisabledLanguages"]) == list(range(2, 60))
    assert first["DisabledServices"] == [5] and first["Appearance"]["EnableWindowStyle"] is True


def exception_dialog(options):
    found = [w for w in options.desk.windows(DIALOG, children=True) if w["title"] == "Exception" and w["visible"]]
    return found[0] if found else None


def program_field(dialog):
    combo = next(c for c in dialog["children"] if c["id"] == IDS["IDC_EXCEPTION_PROGRAM"] and c["class"] == "ComboBoxEx32")
    inner = {c["hwnd"] for c in dialog["children"] if c["parent"] == combo["hwnd"]} | {combo["hwnd"]}
    return next(c for c in dialog["children"] if c["class"] == "Edit" and c["parent"] in inner)


def dialog_control(dialog, control_id):
    return next(c for c in dialog["children"] if c["id"] == control_id and c["parent"] == dialog["hwnd"])


def press_popup_hot_key(program, notepad):
    notepad.write(["First line", SENTENCE])
    notepad.select_last_line()
    notepad.xdotool("key", "ctrl+q")


def test_exceptions_notepad_from_the_running_programs_silences_the_hot_key_until_removed(program, wine, notepad, fake):
    document = {"General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50}, "Proxy": {"ProxyType": 1}}
    options = open_options(program, wine, document)
    options.show("Exceptions")
    options.click("Exceptions", IDS["IDC_EXCEPTIONS_ADD"])
    dialog = wait_until(lambda: exception_dialog(options), 20, "the exception editor")
    combo = dialog_control(dialog, IDS["IDC_EXCEPTION_PROGRAM"])
    left, top, right, bottom = combo["rect"]
    # Each round opens the list of running programs and takes the next one into the field.
    for _ in range(40):
        if program_field(exception_dialog(options))["text"].lower() == "notepad.exe":
            break
        options.xdotool("mousemove", right - 8, (top + bottom) // 2, "click", "1")
        options.xdotool("key", "Down", "Return")
    assert program_field(exception_dialog(options))["text"].lower() == "notepad.exe"
    options.desk.call("post", "--hwnd", dialog_control(dialog, IDOK)["hwnd"], "--message", BM_CLICK)
    wait_until(lambda: exception_dialog(options) is None, 10, "the editor to close")
    options.click(None, IDOK)
    options.wait_closed()

    press_popup_hot_key(program, notepad)
    # The main window's hot key there shows the window at once, without the worker: once it is shown the press
    # before it has been handled, and a popup it began would keep the worker busy or have sent its request.
    notepad.xdotool("key", "--delay", "80", "ctrl", "ctrl")
    main = wait_until(lambda: main_window(program), 20, "the main window")
    assert program.idle() and fake.texts() == []
    program.inspector.call("post", "--hwnd", main["hwnd"], "--message", WM_CLOSE)
    wait_until(lambda: main_window(program) is None, 10, "the main window to close")

    program.command(COMMAND_OPTIONS)
    options.wait_open()
    options.show("Exceptions")
    rows = options.control("Exceptions", IDS["IDC_EXCEPTIONS_LIST"])
    left, top, right, bottom = rows["rect"]
    options.xdotool("mousemove", (left + right) // 2, top + 30, "click", "1")
    options.xdotool("key", "End", "Delete")
    wait_until(options.apply_enabled, 10, "Apply after the row went")
    options.click(None, IDOK)
    options.wait_closed()

    press_popup_hot_key(program, notepad)
    wait_until(lambda: fake.texts() == [SENTENCE], 20, "the hot key to work again")
    assert program.exit() == 0
    saved = json.loads((program.data / "Exceptions.json").read_bytes().decode("utf-8-sig"))
    assert not any(entry[0].lower() == "notepad.exe" for entry in saved)


def test_a_program_chosen_in_the_file_picker_fills_the_field(program, wine):
    options = open_options(program, wine)
    options.show("Exceptions")
    options.click("Exceptions", IDS["IDC_EXCEPTIONS_ADD"])
    dialog = wait_until(lambda: exception_dialog(options), 20, "the exception editor")
    options.desk.call("post", "--hwnd", dialog_control(dialog, IDS["IDC_EXCEPTION_BROWSE"])["hwnd"],
                      "--message", BM_CLICK)
    picker = lambda: [w for w in options.desk.windows(DIALOG) if w["title"] == "Open" and w["visible"]]
    wait_until(picker, 20, "the file picker")
    # The picker starts in its file name field.
    options.xdotool("type", "--delay", "5", r"C:\windows\notepad.exe")
    options.xdotool("key", "Return")
    wait_until(lambda: not picker(), 10, "the picker to close")
    wait_until(lambda: program_field(exception_dialog(options))["text"].lower() == "notepad.exe", 10, "the name")
    options.desk.call("post", "--hwnd", dialog_control(dialog, IDOK)["hwnd"], "--message", BM_CLICK)
    wait_until(lambda: exception_dialog(options) is None, 10, "the editor to close")
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    saved = json.loads((program.data / "Exceptions.json").read_bytes().decode("utf-8-sig"))
    assert any(entry[0].lower() == "notepad.exe" for entry in saved)


def test_the_cross_hair_captures_notepads_edit_class(program, wine, notepad):
    options = open_options(program, wine)
    options.show("Exceptions")
    options.click("Exceptions", IDS["IDC_EXCEPTIONS_ADD"])
    dialog = wait_until(lambda: exception_dialog(options), 20, "the exception editor")
    left, top, right, bottom = dialog_control(dialog, IDS["IDC_EXCEPTION_CAPTURE"])["rect"]
    x, y = NOTEPAD_POINT
    options.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "mousedown", "1")
    options.xdotool("mousemove", x - 20, y)
    options.xdotool("mousemove", x, y)
    wait_until(lambda: dialog_control(exception_dialog(options), IDS["IDC_EXCEPTION_CLASS"])["text"] == "Edit", 10,
               "the class under the cross-hair")
    options.xdotool("mouseup", "1")
    assert program_field(exception_dialog(options))["text"].lower() == "notepad.exe"
    options.desk.call("post", "--hwnd", dialog_control(dialog, IDCANCEL)["hwnd"], "--message", BM_CLICK)
    wait_until(lambda: exception_dialog(options) is None, 10, "the editor to close")
    options.click(None, IDCANCEL)
    options.wait_closed()


def test_the_last_enabled_service_stays_enabled_and_the_order_stays_without_a_move(program, wine):
    options = open_options(program, wine)
    options.show("Services")
    left, top, right, bottom = options.control("Services", IDS["IDC_SERVICES_LIST"])["rect"]
    options.xdotool("mousemove", (left + right) // 2, top + 8, "click", "1")
    # Every row unchecked in turn, from the first to the last.
    options.xdotool("key", "Home", "space", *(["Down", "space"] * 5))
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    document = program.options()
    # The last row, Lingva (7), was checked again when it was unchecked.
    assert sorted(document["DisabledServices"]) == [1, 5, 9, 12, 13]
    assert document["ServicesOrder"] == [1, 5, 12, 13, 9, 7, 11]


GERMAN = 23
def test_another_interface_language_retitles_the_window_and_its_pages_at_once(program, wine):
    options = open_options(program, wine)
    # Whatever its title has become, the options window is the one with the page list.
    shown = lambda: next(w for w in program.inspector.windows(DIALOG, children=True)
                         if w["visible"] and any(c["id"] == IDS["IDC_OPTIONS_PAGES"] for c in w["children"]))
    options.window = shown
    combo = next(c for c in shown()["children"] if c["id"] == IDS["IDC_BASICS_INTERFACE"])
    first = next(c for c in shown()["children"]
                 if c["id"] == IDS["IDC_BASICS_FIRST"] and c["class"] == "ComboBoxEx32")["hwnd"]

    def first_choice():
        index = program.inspector.call("send", "--hwnd", first, "--message", CB_GETCURSEL)[1]["result"]
        return program.inspector.combo_items(first)[index]["data"]

    chosen = first_choice()
    # The file system decides the order of the shipped locales: each is tried in turn.
    for index in range(combo["count"]):
        program.inspector.call("send", "--hwnd", combo["hwnd"], "--message", CB_SETCURSEL, "--wparam", index)
        # Sent, not posted: the choice and Apply have been handled when the calls return.
        program.inspector.call("send", "--hwnd", combo["parent"], "--message", WM_COMMAND,
                               "--wparam", (CBN_SELCHANGE << 16) | IDS["IDC_BASICS_INTERFACE"], "--lparam",
                               combo["hwnd"])
        program.inspector.call("send", "--hwnd", options.control(None, IDS["IDC_OPTIONS_APPLY"])["hwnd"],
                               "--message", BM_CLICK)
        if shown()["title"] == "Optionen":
            break
    window = wait_until(lambda: [w for w in program.inspector.windows(DIALOG, children=True)
                                 if w["title"] == "Optionen"], 10, "the German caption")[0]
    texts = {(c["class"], c["id"]): c["text"] for c in window["children"] if c["parent"] == window["hwnd"]}
    assert (texts[("Button", IDCANCEL)], texts[("Button", IDS["IDC_OPTIONS_APPLY"])]) == ("Abbrechen", "Übernehmen")
    # The new words are no change of the user's: nothing is left to apply.
    assert not options.apply_enabled()

    def page_text(caption, control_id):
        page = next(c for c in window["children"] if c["class"] == DIALOG and c["text"] == caption)
        return next(c["text"] for c in window["children"] if c["parent"] == page["hwnd"] and c["id"] == control_id)

    assert page_text("Allgemein", IDS["IDC_BASICS_TITLE_GENERAL"]) == "Allgemein"
    # Texts the pages put in their controls themselves follow too: the proxy types, the hot-key fields.
    assert page_text("Verbindung", IDS["IDC_INTERNET_TYPE"]) == "Kein Proxy"
    german = json.loads((Path(__file__).resolve().parents[2] / "Locales" / "German" / "lang.json").read_text(
        encoding="utf-8-sig"))
    # Ctrl pressed twice, in the German template and key name.
    strings = dict(german["Strings"])
    assert page_text("Tastenkürzel", IDS["IDC_HOTKEYS_MAIN"]) == strings[IDS["IDS_HOTKEY_TWICE"]].replace(
        "%s", strings[IDS["IDS_KEY_CTRL"]])
    # The language lists show the German names, in German order, and keep the language chosen.
    names = dict(german["Languages"])
    items = program.inspector.combo_items(first)
    texts = [item["text"] for item in items]
    assert texts == [names[item["data"]] for item in items]
    assert sorted(item["data"] for item in items) == sorted(names)
    assert texts.index("Arabisch") < texts.index("Chinesisch (vereinfacht)") < texts.index("Englisch")
    assert first_choice() == chosen
    program.inspector.call("post", "--hwnd", window["hwnd"], "--message", WM_CLOSE)
    wait_until(lambda: not [w for w in program.inspector.windows(DIALOG) if w["title"] == "Optionen"], 10, "closed")
    assert program.exit() == 0
    assert program.options()["General"]["LanguageUI"] == GERMAN


COLOUR_RED, COLOUR_GREEN, COLOUR_BLUE = 706, 707, 708
DEFAULT_BACK = 248 | 248 << 8 | 248 << 16


def choose_background(options, red, green, blue):
    """Clicks the background field and confirms a colour in the system's colour dialog."""
    options.point_at(options.control("Appearance", IDS["IDC_APPEARANCE_BACK"]))
    dialog = wait_until(lambda: [w for w in options.desk.windows(DIALOG, children=True)
                                 if w["title"] not in ("Options", "") and w["visible"]], 20, "the colour dialog")[0]
    for field, value in ((COLOUR_RED, red), (COLOUR_GREEN, green), (COLOUR_BLUE, blue)):
        control = next(c for c in dialog["children"] if c["id"] == field and c["class"] == "Edit")
        left, top, right, bottom = control["rect"]
        options.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", "--repeat", "2", "1")
        options.xdotool("key", "End", "shift+Home", "BackSpace")
        options.xdotool("type", str(value))
    ok = next(c for c in dialog["children"] if c["id"] == IDOK and c["class"] == "Button")
    options.desk.call("post", "--hwnd", ok["hwnd"], "--message", BM_CLICK)
    wait_until(lambda: not [w for w in options.desk.windows(DIALOG) if w["hwnd"] == dialog["hwnd"]], 20,
               "the colour dialog to close")


@pytest.mark.parametrize("finish, expected", [("ok", 10 | 20 << 8 | 30 << 16), ("apply-then-cancel", DEFAULT_BACK)],
                         ids=["ok-keeps", "cancel-restores"])
def test_a_chosen_popup_colour_is_kept_by_ok_and_restored_by_cancel(program, wine, finish, expected):
    options = open_options(program, wine)
    options.show("Appearance")
    choose_background(options, 10, 20, 30)
    wait_until(options.apply_enabled, 10, "Apply after the colour was chosen")
    if finish == "ok":
        options.click(None, IDOK)
    else:
        options.click(None, IDS["IDC_OPTIONS_APPLY"])
        wait_until(lambda: not options.apply_enabled(), 10, "Apply to be done")
        options.click(None, IDCANCEL)
    options.wait_closed()
    assert program.exit() == 0
    assert program.options()["Appearance"]["ColorBack"] == expected


def test_a_row_emptied_in_the_editor_is_removed(program, wine):
    options = open_options(program, wine)
    options.show("Exceptions")
    left, top, right, bottom = options.control("Exceptions", IDS["IDC_EXCEPTIONS_LIST"])["rect"]
    # The first row, under the column headers: a double click opens it for modification.
    options.xdotool("mousemove", (left + right) // 2, top + 30, "click", "--repeat", "2", "--delay", "80", "1")
    dialog = wait_until(lambda: exception_dialog(options), 20, "the exception editor")
    class_field = dialog_control(dialog, IDS["IDC_EXCEPTION_CLASS"])
    assert (program_field(dialog)["text"], class_field["text"]) == ("", "SysListView32")
    options.point_at(class_field)
    options.xdotool("key", "End", "shift+Home", "BackSpace")
    wait_until(lambda: dialog_control(exception_dialog(options), IDS["IDC_EXCEPTION_CLASS"])["text"] == "", 10,
               "the class field emptied")
    options.desk.call("post", "--hwnd", dialog_control(dialog, IDOK)["hwnd"], "--message", BM_CLICK)
    wait_until(lambda: exception_dialog(options) is None, 10, "the editor to close")
    options.click(None, IDOK)
    options.wait_closed()
    assert program.exit() == 0
    saved = json.loads((program.data / "Exceptions.json").read_bytes().decode("utf-8-sig"))
    assert ["", "SysListView32"] not in saved
    assert ["", "SysTreeView32"] in saved
