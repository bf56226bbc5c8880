"""Start-up, the single-instance rule and the orderly shutdown that saves Options.json."""

import json
import re
import shutil
from pathlib import Path

import pytest

from harness import (
    APPLICATION_WINDOW,
    COMMAND_EXIT,
    COMMAND_SHOW_MAIN_WINDOW,
    LOADED_WINDOW,
    COMMAND_MOUSE_MODE_ICONS,
    COMMAND_MOUSE_MODE_TRANSLATION,
    WM_CLOSE,
    WM_COMMAND,
    WM_ENDSESSION,
    source_constant,
    wait_until,
)

IDOK = 1

PLACEMENT_ZERO = "0" * 88

LOCALES = Path(__file__).resolve().parents[2] / "Locales"
MAIN_WINDOW_TEXTS = source_constant("src/windows/main/MainWindow.cpp", "kLocaleWindowId")

# The program's table of fields: one row a line, with its section, key and kind.
FIELD_TABLE = Path(__file__).resolve().parents[2] / "src" / "settings" / "OptionsDocument.cpp"
SECTION_NAME = re.compile(r'^constexpr const wchar_t (k\w+)\[\] = L"(\w+)";$', re.MULTILINE)
FIELD_ROW = re.compile(r'^\s*\{(k\w+), L"(\w+)", &Settings::\w+, Kind::(\w+), OnLoad::\w+\},$', re.MULTILINE)
# The JSON kind each kind of field is written as; None for those read but never written.
JSON_KINDS = {
    "Integer": int,
    "Unsigned": int,
    "HotKey": int,
    "Boolean": bool,
    "Text": str,
    "Placement": str,
    "Password": str,
    "DoubleCtrl": None,
    "IdList": list,
}


def field_table():
    """The written sections with their keys and JSON kinds, the arrays of the root, and the keys never written."""
    source = FIELD_TABLE.read_text(encoding="utf-8")
    names = dict(SECTION_NAME.findall(source))
    sections, arrays, unwritten = {}, {}, set()
    for section, key, kind in FIELD_ROW.findall(source):
        json_kind = JSON_KINDS[kind]
        if json_kind is None:
            unwritten.add((names[section], key))
        elif section == "kRoot":
            arrays[key] = json_kind
        else:
            sections.setdefault(names[section], {})[key] = json_kind
    return sections, arrays, unwritten


def kind_matches(value, kind):
    # bool is an int in Python; keep the two apart.
    if kind is int:
        return isinstance(value, int) and not isinstance(value, bool)
    return isinstance(value, kind)


def test_first_start_single_instance_and_exit_writes_every_setting(app, inspector):
    window = app.start()
    assert window["visible"] is False
    assert not app.options_path.exists()

    second = app.launch()
    assert second.wait(timeout=30) == 0
    assert app.running()
    assert len(inspector.windows(APPLICATION_WINDOW)) == 1
    # Nothing the program owns is on screen.
    assert [w for w in inspector.windows() if w["class"].startswith("Linguarist_")] == []

    assert app.exit() == 0
    assert app.find_window(APPLICATION_WINDOW) is None

    options = app.options()
    sections, arrays, unwritten = field_table()
    assert sections and arrays and ("HotKeys", "UseDoubleCtrl") in unwritten
    assert set(options) == set(sections) | set(arrays)
    for section, keys in sections.items():
        assert set(options[section]) == set(keys), section
        for key, kind in keys.items():
            assert kind_matches(options[section][key], kind), f"{section}.{key} = {options[section][key]!r}"
    for section, key in unwritten:
        assert key not in options[section]
    for name, kind in arrays.items():
        assert kind_matches(options[name], kind) and all(kind_matches(v, int) for v in options[name]), name
    assert options["ServicesOrder"] == [1, 5, 12, 13, 9, 7, 11]
    # The first run showed the main window (and the second start asked for it): still visible at the end,
    # it keeps its place and comes back at the next start.
    placement = bytes.fromhex(options["General"]["WindowMainPlacement"])
    assert int.from_bytes(placement[0:4], "little") == 44 and int.from_bytes(placement[8:12], "little") != 0


def main_window_texts(locale):
    """The texts a locale gives the main window's controls, by control id."""
    document = json.loads((LOCALES / locale / "lang.json").read_text(encoding="utf-8-sig"))
    return dict(next(w for w in document["Windows"] if w["Id"] == MAIN_WINDOW_TEXTS)["Controls"])


def test_a_first_start_speaks_the_system_language(program_factory, inspector):
    russian, english = main_window_texts("Russian"), main_window_texts("English")
    assert any(text != english.get(control) for control, text in russian.items())
    app = program_factory(system_language="ru_RU.UTF-8")
    app.start()
    app.command(COMMAND_SHOW_MAIN_WINDOW)

    def main_window():
        found = [w for w in inspector.windows("#32770", children=True) if w["title"] == "Linguarist" and w["visible"]]
        return found[0] if found else None

    shown = {c["id"]: c["text"] for c in wait_until(main_window, 30, "the main window")["children"]}
    assert {control: shown.get(control) for control in russian} == russian
    assert app.exit() == 0


def test_two_starts_at_once_keep_one_copy(app, inspector):
    app.write_options({"General": {"MouseMode": 0}})
    for round in range(3):
        first, second = app.launch(), app.launch()
        # One hands over to the other and ends; the one that stays is the program.
        ended = wait_until(lambda: [p for p in (first, second) if p.poll() is not None], 60, "one start to hand over")
        assert [p.returncode for p in ended] == [0], f"round {round}"
        app.process = first if ended[0] is second else second
        app.wait_loaded()
        assert app.running()
        assert len(inspector.windows(APPLICATION_WINDOW)) == 1
        assert app.exit() == 0


def test_a_main_window_opened_while_the_services_load_gets_its_service_buttons(app, inspector):
    # A service whose script takes a while to load, so that the command comes before loading ends.
    slow = app.folder / "Services" / "A slow service"  # loaded first: its name sorts first
    slow.mkdir()
    shutil.copy(app.folder / "Services" / "Apertium" / "Service.ico", slow / "Service.ico")
    script = (app.folder / "Services" / "Apertium" / "Service.js").read_text(encoding="utf-8")
    (slow / "Service.js").write_text(
        "var Slow_Start = new Date().getTime();\nwhile (new Date().getTime() - Slow_Start < 3000) {}\n"
        + script.replace("id: 12,", "id: 77,").replace('name: "Apertium",', 'name: "Slow",'),
        encoding="utf-8",
    )
    app.write_options({"General": {"MouseMode": 0}})
    app.process = app.launch()
    app.wait_for_window(APPLICATION_WINDOW)
    app.command(COMMAND_SHOW_MAIN_WINDOW)
    assert app.find_window(LOADED_WINDOW) is None, "the services were loaded before the main window was asked for"
    app.wait_loaded()

    def service_buttons():
        main = [w for w in inspector.windows("#32770", children=True) if w["title"] == "Linguarist" and w["visible"]]
        if not main:
            return None
        group = [c for c in main[0]["children"] if c["class"] == "Linguarist_ButtonGroupCtrl"]
        names = [n for n in group[0]["text"].split("\n") if n] if group else []
        return names or None

    assert "Apertium (local)" in wait_until(service_buttons, 30, "the main window's service buttons")
    assert app.exit() == 0


def test_a_save_at_exit_that_fails_says_which_file_and_keeps_it(app, inspector):
    app.start()
    # What stands where the history is saved cannot be replaced by a file.
    blocked = app.data / "History.json"
    blocked.mkdir(parents=True)
    app.command(COMMAND_EXIT)

    def message_box():
        boxes = [w for w in inspector.windows("#32770", children=True) if w["title"] == "Linguarist" and w["visible"]]
        texts = [c["text"] for box in boxes for c in box["children"] if c["class"] == "Static"]
        return (boxes[0], texts) if any("History.json could not be saved" in t for t in texts) else None

    box, texts = wait_until(message_box, 30, "the message about the failed save")
    assert app.running(), "the program waits until the user has read it"
    assert not any("Options.json" in t for t in texts), "only the file that failed is named"
    inspector.call("command", "--hwnd", box["hwnd"], "--id", IDOK)
    assert app.wait() == 0
    assert blocked.is_dir()
    assert app.options_path.is_file(), "the other files were saved"


def test_out_of_range_values_are_written_back_normalised(app):
    app.write_options(
        {
            "General": {
                "TextSize": 100,
                "MouseMode": 5,
                "LanguageKeyboard": 0,
                "TranslateServiceId": 0,
                "WindowHistoryPlacement": "1" * 87,
                "LanguageFrom": 1,
                "LanguageTo": 99,
                "BackTranslationHeight": 44,
            },
            "HotKeys": {"UseDoubleCtrl": True, "HotKeyMainWindow": 593},
            "Internet": {"Timeout": -5},
            "Proxy": {"Port": -1},
            "DisabledServices": [3, 3, 4],
            "DisabledLanguages": [17, 99, 0, 17],
        }
    )
    app.start()
    assert app.exit() == 0

    options = app.options()
    general = options["General"]
    assert general["TextSize"] == 72
    assert general["MouseMode"] == 0
    assert general["LanguageKeyboard"] == 17
    assert general["TranslateServiceId"] == 1
    assert general["WindowHistoryPlacement"] == PLACEMENT_ZERO
    assert general["LanguageTo"] == 1
    assert general["BackTranslationHeight"] == 44  # a valid value survives the round trip
    assert options["HotKeys"]["HotKeyMainWindow"] == 33280
    assert "UseDoubleCtrl" not in options["HotKeys"]
    assert options["Internet"]["Timeout"] == 10000
    assert options["Proxy"]["Port"] == 8080
    assert options["DisabledServices"] == [3, 4]
    assert options["DisabledLanguages"] == [17]


def test_settings_are_applied_at_start(app):
    # No locale "Japanese" is installed: the interface falls back to English,
    # and disabled languages cannot stay the chosen pair.
    app.write_options(
        {
            "General": {"LanguageUI": 33, "LanguageFrom": 23, "LanguageTo": 21},
            "DisabledLanguages": [21, 23],
        }
    )
    assert not (app.folder / "Locales" / "Japanese").exists()
    app.start()
    assert app.exit() == 0

    general = app.options()["General"]
    assert general["LanguageUI"] == 17
    assert general["LanguageFrom"] == 1
    assert general["LanguageTo"] == 1


@pytest.mark.parametrize(
    "command, mouse_mode", [(COMMAND_MOUSE_MODE_TRANSLATION, 1), (COMMAND_MOUSE_MODE_ICONS, 0)]
)
def test_mouse_mode_commands(app, command, mouse_mode):
    app.write_options({"General": {"MouseMode": 1 - mouse_mode}})
    app.start()
    app.command(command)
    assert app.exit() == 0
    assert app.options()["General"]["MouseMode"] == mouse_mode


@pytest.mark.parametrize(
    "message, wparam",
    [
        pytest.param(WM_CLOSE, 0, id="close-request"),
        pytest.param(WM_ENDSESSION, 1, id="end-of-session"),
    ],
)
def test_close_request_and_session_end_save_settings(app, message, wparam):
    app.start()
    app.command(COMMAND_MOUSE_MODE_TRANSLATION)
    app.post(message, wparam)
    assert app.wait() == 0
    assert app.options()["General"]["MouseMode"] == 1


def test_session_end_that_is_cancelled_changes_nothing(app):
    app.start()
    app.command(COMMAND_MOUSE_MODE_TRANSLATION)
    # wParam FALSE: the session goes on.
    app.send(WM_ENDSESSION, 0)
    assert app.running()
    assert not app.options_path.exists()
    assert app.exit() == 0
    assert app.options()["General"]["MouseMode"] == 1


@pytest.mark.parametrize(
    "content",
    [
        pytest.param(b"", id="empty"),
        pytest.param(b"[1, 2, 3]", id="root-array"),
        pytest.param(b"\x00\x01garbage\xff", id="garbage"),
    ],
)
def test_an_unreadable_options_file_is_kept_beside_the_new_one(app, content):
    app.options_path.parent.mkdir(parents=True, exist_ok=True)
    app.options_path.write_bytes(content)
    app.start()
    assert app.exit() == 0

    kept = app.options_path.with_name("Options.json.unreadable")
    assert kept.read_bytes() == content
    assert app.options()["General"]["TextSize"] == 9


def _remove_services(services):
    shutil.rmtree(services)


def _break_core(services):
    (services / "Core.js").write_text("function Core_GetVersion( {", encoding="utf-8")


def _hide_every_service(services):
    for folder in services.iterdir():
        if folder.is_dir():
            shutil.rmtree(folder)
    hidden = services / "Hidden"
    hidden.mkdir()
    (hidden / "Service.js").write_text(
        "function Service_GetId() { return 40; }\n"
        "function Service_GetName() { return 'Hidden'; }\n"
        "function Service_IsVisible() { return false; }\n",
        encoding="utf-8",
    )


@pytest.mark.parametrize(
    "damage, error",
    [
        pytest.param(_remove_services, "Services' directory doesn't exist: ", id="no-services-folder"),
        pytest.param(_break_core, "Failed to read scripts core file.", id="broken-core"),
        pytest.param(_hide_every_service, "Translation services weren't found.", id="every-service-invisible"),
    ],
)
def test_a_start_without_usable_services_says_why_and_ends_writing_nothing(app, inspector, damage, error):
    damage(app.folder / "Services")
    app.start(loaded=False)

    def error_box():
        boxes = [
            w
            for w in inspector.windows("#32770", children=True)
            if w["pid"] == app.process.pid or w["title"] == "Linguarist"
        ]
        return boxes[0] if boxes and boxes[0]["visible"] else None

    box = wait_until(error_box, 30, "the start-up error box")
    assert box["title"] == "Linguarist"
    assert box["topmost"], "a system-modal box stays above other windows"
    texts = [child["text"] for child in box["children"] if child["class"].lower() == "static" and child["text"]]
    assert len(texts) == 1, texts
    message = texts[0].replace("\r\n", "\n")
    assert message.startswith("Program initialization error:\n\n" + error), message
    assert message.endswith("\n\nProgram will be closed."), message

    # OK on the box ends the program.
    inspector.call("post", "--hwnd", box["hwnd"], "--message", WM_COMMAND, "--wparam", IDOK)
    assert app.wait() == 0
    assert app.find_window(APPLICATION_WINDOW) is None
    written = [p for p in app.folder.rglob("*") if p.is_file() and p.parent.name == "Data"]
    assert written == []
