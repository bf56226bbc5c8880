"""The options pages as a user sees them, at 100% and at 150% and in the shipped
languages whose texts Wine measures truly (not Chinese): every control inside its page and clear of the others, every
text within its control (measured in the font the page draws it with), units
beside the numbers, the note beside a greyed Start with Windows in a portable
copy, and an interface-language list that opens only as tall as its entries."""

import json
import re
import tempfile
from pathlib import Path

import pytest

from harness import Inspector, portable_program, resource_ids, wait_until, wine_at_150_percent

IDS = resource_ids()
DIALOG = "#32770"
LANGUAGES = {"English": 17, "German": 23, "Russian": 46, "Italian": 31, "Portuguese": 44, "Polish": 43,
             "Ukrainian": 55}
LOCALES = Path(__file__).resolve().parents[2] / "Locales"
CB_SHOWDROPDOWN = 0x014F
LB_SETCURSEL = 0x0186
LBN_SELCHANGE = 1
WM_COMMAND = 0x0111
CB_GETITEMHEIGHT = 0x0154

# Each page by a control only it has, and its section titles (drawn in the program's text font).
PAGES = {
    "Basics": ("IDC_BASICS_INTERFACE", "IDC_BASICS_TITLE_"),
    "Hot keys": ("IDC_HOTKEYS_MAIN", "IDC_HOTKEYS_TITLE"),
    "Connection": ("IDC_INTERNET_TIMEOUT", "IDC_INTERNET_TITLE"),
    "Services": ("IDC_SERVICES_LIST", "IDC_SERVICES_TITLE"),
    "Languages": ("IDC_LANGUAGES_LIST", "IDC_LANGUAGES_TITLE"),
    "Appearance": ("IDC_APPEARANCE_BACK", "IDC_APPEARANCE_TITLE_"),
    "Exceptions": ("IDC_EXCEPTIONS_LIST", "IDC_EXCEPTIONS_TITLE"),
}
PUSH_BUTTONS = {IDS[name] for name in ("IDC_LANGUAGES_ALL", "IDC_EXCEPTIONS_ADD", "IDC_EXCEPTIONS_MODIFY",
                                       "IDC_EXCEPTIONS_DELETE")}
HOT_KEY_FIELDS = {IDS[name] for name in IDS if re.fullmatch(r"IDC_HOTKEYS_(MAIN|POPUP|WEB|LISTEN|COPY|REPLACE|REGION|PICTURE)", name)}
DIALOG_FONT = ("MS Shell Dlg", 8)
# The longest hot keys a user may set, by the named keys each locale writes longest: Ctrl+Shift+Alt and
# Left Arrow, Num Lock, Right Arrow pressed twice, and Page Down once (modifiers * 256 + key, 32768 twice).
LONG_HOT_KEYS = {"HotKeyCopyTranslation": 32768 + 7 * 256 + 0x25, "HotKeyReplaceSelection": 32768 + 7 * 256 + 0x90,
                 "HotKeyTranslateRegion": 32768 + 7 * 256 + 0x27, "HotKeyTranslatePicture": 7 * 256 + 0x22}
TITLE_FONT = ("Tahoma", 9)


@pytest.fixture(scope="module", params=[96, 144], ids=["100%", "150%"])
def scale(request, wine, build_dir, display, tmp_path_factory):
    """The Wine environment at the display scale, and pixels at 96 dots per inch in pixels at it."""
    if request.param == 96:
        yield wine, lambda pixels: pixels
        return
    scaled = wine_at_150_percent(build_dir, display, tmp_path_factory.mktemp("prefix-150"))
    scaled.start_server()
    try:
        yield scaled, lambda pixels: (pixels * 144 + 48) // 96
    finally:
        scaled.stop_server()


def locale_texts(language):
    document = json.loads((LOCALES / language / "lang.json").read_text(encoding="utf-8-sig"))
    strings = dict(document["Strings"])
    controls = {window["Id"]: dict(window["Controls"]) for window in document["Windows"]}
    return strings, controls


@pytest.fixture(scope="module", params=list(LANGUAGES))
def opened(request, scale, build_dir, tmp_path_factory):
    """The options window of a portable copy in the interface language, as the inspector lists it."""
    wine, scaled = scale
    inspector = Inspector(wine, build_dir / "tests" / "inspector.exe")
    folder = tmp_path_factory.mktemp("layout") / "Linguarist"
    program = portable_program(build_dir, folder, wine, inspector, None,
                               {"General": {"LanguageUI": LANGUAGES[request.param]}, "Proxy": {"ProxyType": 2},
                                "HotKeys": LONG_HOT_KEYS})
    program.start()
    program.command(IDS["ID_OPTIONS"])

    def window():
        return next((w for w in inspector.windows(DIALOG, children=True)
                     if w["visible"] and any(c["id"] == IDS["IDC_OPTIONS_PAGES"] for c in w["children"])), None)

    shown = wait_until(window, 20, "the options window")
    try:
        yield request.param, inspector, shown, scaled
    finally:
        program.stop()


def pages_of(window):
    children = window["children"]
    found = {}
    for name, (marker, _) in PAGES.items():
        page = next(c for c in children if c["class"] == DIALOG and
                    any(k["parent"] == c["hwnd"] and k["id"] == IDS[marker] for k in children))
        found[name] = (page, [c for c in children if c["parent"] == page["hwnd"]])
    return found


def control(window, page, name):
    return next(c for c in pages_of(window)[page][1] if c["id"] == IDS[name])


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def test_every_control_lies_inside_its_page_and_clear_of_the_others(opened):
    language, _, window, _ = opened
    faults = []
    for name, (page, controls) in pages_of(window).items():
        left, top, right, bottom = page["rect"]
        for c in controls:
            x0, y0, x1, y1 = c["rect"]
            if x0 < left or y0 < top or x1 > right or y1 > bottom:
                faults.append(f"{name}: {c['class']} {c['id']} {c['rect']} outside the page {page['rect']}")
        for i, a in enumerate(controls):
            for b in controls[i + 1:]:
                if overlap(a["rect"], b["rect"]):
                    faults.append(f"{name}: {a['class']} {a['id']} {a['rect']} overlaps {b['class']} {b['id']} {b['rect']}")
    assert not faults, f"{language}:\n" + "\n".join(faults)


def needed_room(c, titles, scaled):
    """The font, the wrapping width (0 for one line) and the pixels beside the text that a control's text needs."""
    width = c["rect"][2] - c["rect"][0]
    if c["class"] == "Static":
        return (TITLE_FONT, 0, scaled(4)) if c["id"] in titles else (DIALOG_FONT, 0, 0)
    if c["class"] == "Button":
        if c["id"] in PUSH_BUTTONS:
            return DIALOG_FONT, 0, scaled(8)
        box = scaled(16)  # the check box and the gap before its text
        height = c["rect"][3] - c["rect"][1]
        return DIALOG_FONT, (width - box if height > scaled(24) else 0), box
    if c["class"] in ("ComboBox", "ComboBoxEx32"):
        arrow = scaled(17) + scaled(6)
        return DIALOG_FONT, 0, arrow + (scaled(20) if c["class"] == "ComboBoxEx32" else 0)
    if c["class"] == "Edit" and c["id"] in HOT_KEY_FIELDS:
        return DIALOG_FONT, 0, scaled(6)
    return None


def test_every_text_fits_its_control_in_the_font_it_is_drawn_with(opened):
    language, inspector, window, scaled = opened
    measured = []
    for name, (page, controls) in pages_of(window).items():
        titles = {IDS[n] for n in IDS if n.startswith(PAGES[name][1])}
        for c in controls:
            room = c["text"] and needed_room(c, titles, scaled)
            if room:
                measured.append((name, c, room))
            # The closed interface-language box shows whichever entry is chosen, each in full.
            if c["id"] == IDS["IDC_BASICS_INTERFACE"] and c["class"] == "ComboBoxEx32":
                for item in inspector.combo_items(c["hwnd"]):
                    measured.append((name, dict(c, text=item["text"]), needed_room(c, titles, scaled)))
    lines = "\n".join(f"{face}\t{points}\t{wrap}\t{c['text']}" for _, c, ((face, points), wrap, _) in measured)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as texts:
        texts.write(lines)
        texts.flush()
        extents = inspector.call("extent", "--text-file", "Z:" + texts.name.replace("/", "\\"))[1]
    assert len(extents) == len(measured)
    faults = []
    for (name, c, (_, wrap, beside)), (width, height) in zip(measured, extents):
        x0, y0, x1, y1 = c["rect"]
        too_wide = width + beside > x1 - x0
        too_tall = wrap > 0 and height > y1 - y0
        if too_wide or too_tall:
            faults.append(f"{name}: {c['text']!r} needs {width + beside}x{height}, has {x1 - x0}x{y1 - y0}")
    assert not faults, f"{language}:\n" + "\n".join(faults)


def beside(left, right, gap):
    """Whether `right` follows `left` on the same line within `gap` pixels."""
    return 0 <= right["rect"][0] - left["rect"][2] <= gap and overlap(
        (0, left["rect"][1], 1, left["rect"][3]), (0, right["rect"][1], 1, right["rect"][3]))


@pytest.mark.parametrize("page, field, unit, text", [
    ("Basics", "IDC_BASICS_TEXT_SIZE", "IDC_BASICS_TEXT_SIZE_UNIT", 1162),
    ("Connection", "IDC_INTERNET_TIMEOUT", "IDC_INTERNET_TIMEOUT_UNIT", 1163),
], ids=["text-size-pt", "timeout-s"])
def test_units_stand_beside_their_numbers(opened, page, field, unit, text):
    language, inspector, window, scaled = opened
    _, controls = locale_texts(language)
    window = show_page(inspector, window, page)
    shown = control(window, page, unit)
    window_id = 10 if page == "Basics" else 11
    assert shown["visible"] and shown["text"] == controls[window_id][text]
    assert beside(control(window, page, field), shown, scaled(8))


def show_page(inspector, window, page):
    """Shows a page as a click in the page list does; returns the window listed again."""
    pages = next(c for c in window["children"] if c["id"] == IDS["IDC_OPTIONS_PAGES"])
    inspector.call("send", "--hwnd", pages["hwnd"], "--message", LB_SETCURSEL, "--wparam", list(PAGES).index(page))
    inspector.call("send", "--hwnd", window["hwnd"], "--message", WM_COMMAND,
                   "--wparam", (LBN_SELCHANGE << 16) | IDS["IDC_OPTIONS_PAGES"], "--lparam", pages["hwnd"])
    listed = next(w for w in inspector.windows(DIALOG, children=True) if w["hwnd"] == window["hwnd"])
    assert pages_of(listed)[page][0]["visible"]
    return listed


def test_a_portable_copy_greys_start_with_windows_and_says_why_beside_it(opened):
    language, inspector, window, scaled = opened
    strings, _ = locale_texts(language)
    window = show_page(inspector, window, "Basics")
    box = control(window, "Basics", "IDC_BASICS_START_WITH_WINDOWS")
    note = control(window, "Basics", "IDC_BASICS_START_NOTE")
    assert not box["enabled"]
    assert note["visible"] and note["text"] == strings[240]
    assert beside(box, note, scaled(12))


def test_the_hot_key_fields_name_the_default_keys_in_the_interface_language(opened):
    language, inspector, window, _ = opened
    strings, _ = locale_texts(language)
    ctrl = strings[IDS["IDS_KEY_CTRL"]]
    window = show_page(inspector, window, "Hot keys")
    # The defaults: Ctrl+Q for the popup, Ctrl pressed twice for the main window.
    assert control(window, "Hot keys", "IDC_HOTKEYS_POPUP")["text"] == f"{ctrl}+Q"
    assert control(window, "Hot keys", "IDC_HOTKEYS_MAIN")["text"] == strings[IDS["IDS_HOTKEY_TWICE"]].replace("%s", ctrl)


def test_the_interface_language_list_opens_as_tall_as_its_entries(opened):
    language, inspector, window, _ = opened
    combo = control(show_page(inspector, window, "Basics"), "Basics", "IDC_BASICS_INTERFACE")
    inner = next(c for c in window["children"] if c["parent"] == combo["hwnd"] and c["class"] == "ComboBox")
    item = inspector.call("send", "--hwnd", inner["hwnd"], "--message", CB_GETITEMHEIGHT)[1]["result"]
    inspector.call("send", "--hwnd", inner["hwnd"], "--message", CB_SHOWDROPDOWN, "--wparam", 1)
    try:
        dropped = wait_until(lambda: [w for w in inspector.windows("ComboLBox") if w["visible"]], 10, "the open list")
        top, bottom = dropped[0]["client"][1], dropped[0]["client"][3]
        # Every entry shown, and no more than a frame's pixels below the last.
        assert combo["count"] * item <= bottom - top <= combo["count"] * item + 2, language
    finally:
        inspector.call("send", "--hwnd", inner["hwnd"], "--message", CB_SHOWDROPDOWN, "--wparam", 0)
