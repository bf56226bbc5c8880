"""The translation popup as a user meets it: a selection in Wine's notepad, the
popup hot key (or a mouse selection), and the popup next to the cursor, with
fake services on 127.0.0.1 that log what they are asked."""

import re
import time

import pytest

from desktop import desktop_fixtures
from fakes import Apertium, FakeServer, Search
from harness import NOT_TRANSLATED, free_port, resource_ids, source_constant, wait_until

DESKTOP = "linguarist-popup"
POPUP = "Linguarist_WindowPopup"
ICON_BUTTON = "Linguarist_IconButtonCtrl"
SERVICE_BUTTONS = "Linguarist_ButtonGroupCtrl"
RICH_EDIT = "RichEdit20W"
MENU_CLASS = "#32768"
UWM_SETTINGS_CHANGED = 1154
CHANGE_POPUP_COLOURS = 7
PREVIEW = 2

FIRST_LINE = "This line stays as it is."
WORD = "cat"
WORD_TRANSLATION = "gato"
SENTENCE = "The cat is sleeping on the red chair."
TRANSLATION = "El gato está durmiendo en la silla roja."
LONG_TEXT = "The long story begins here."
LONG_TRANSLATION = " ".join(["La historia larga empieza aquí y sigue durante muchas líneas."] * 30)
# Where the cursor waits while a popup is shown, and where it goes to make the popup hide.
CURSOR = (500, 420)
AWAY = (1250, 60)
HEADER = "English to Spanish"
# Ctrl+Q and Ctrl+W, the default popup and web-search hot keys.
POPUP_KEY = "ctrl+q"
WEB_SEARCH_KEY = "ctrl+w"
SEARCH_RESULTS = [("Cat", "The <span class=\"searchmatch\">cat</span> is a small mammal."),
                  ("Chair", "A chair is a seat.")]
BACK_COLOUR = 0xCCFFFF  # COLORREF of RGB(255, 255, 204)
# A shown popup looks at the cursor this often and hides once it is away. Nothing tells that a look
# found it near and kept the popup: only the time of a look passing without the popup going shows it.
HIDE_TICK = source_constant("src/windows/popup/WindowPopupBase.h", "kHideDelay") / 1000
# The popup's padding inside its one-pixel frame, and the gap between its title, text and service buttons.
SPACING = source_constant("src/windows/popup/WindowPopup.h", "kSpacing")
TOOLTIP = "tooltips_class32"


@pytest.fixture(scope="module")
def fakes():
    with FakeServer(Apertium()) as local, FakeServer(Apertium()) as public, FakeServer(Search()) as search:
        yield local, public, search


desk, driver, notepad = desktop_fixtures(DESKTOP)


@pytest.fixture(scope="module")
def scaled(wine):
    """Pixels at 96 dots per inch in pixels at the prefix's LogPixels, rounded as the program does (MulDiv)."""
    done = wine.run(["wine", "reg", "query", r"HKCU\Control Panel\Desktop", "/v", "LogPixels"], timeout=60,
                    capture_output=True, text=True)
    found = re.search(r"REG_DWORD\s+0x([0-9a-fA-F]+)", done.stdout)
    dpi = int(found.group(1), 16) if found else 96
    return lambda pixels: (pixels * dpi + 48) // 96



@pytest.fixture
def program(program_factory, desk, notepad, fakes):
    """The program from a fresh portable folder in the test desktop: the local
    Apertium and the public one answered by two fakes, the web search by a third."""
    local, public, search = fakes
    local.reset(Apertium({WORD: WORD_TRANSLATION, SENTENCE: TRANSLATION, LONG_TEXT: LONG_TRANSLATION}))
    public.reset(Apertium({SENTENCE: "El gato duerme en la silla roja."}))
    search.reset(Search(SEARCH_RESULTS))
    yield program_factory(desk, {"Apertium (local)": local, "Apertium": public, "Wikipedia": search}, options())
    notepad.xdotool("mousemove", *AWAY)


def options(**general):
    return {
        "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50, **general},
        # Two service buttons: the local engine's and the public server's, in that order.
        "ServicesOrder": [5, 12],
        "DisabledServices": [1, 7, 9, 13],
    }


def shown_popup(desk):
    found = [w for w in desk.windows(POPUP, children=True) if w["visible"]]
    return found[0] if found else None


def children(popup, class_name):
    return sorted((c for c in popup["children"] if c["class"] == class_name), key=lambda c: c["rect"][0])


def popup_text(popup):
    return children(popup, RICH_EDIT)[0]["text"]


def size_of(window):
    left, top, right, bottom = window["rect"]
    return right - left, bottom - top


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def press_for_popup(notepad, desk, key=POPUP_KEY):
    notepad.xdotool("mousemove", *CURSOR)
    notepad.xdotool("key", key)
    return wait_until(lambda: shown_popup(desk), 20, "the popup")


def searches(search):
    """What each search request to the wiki looked for."""
    return search.values("srsearch", list="search")


def history(app):
    path = app.data / "History.json"
    return path.read_bytes().decode("utf-8-sig") if path.is_file() else ""


def test_the_popup_shows_the_translation_at_the_cursor_and_keeps_the_users_focus(program, notepad, desk, driver,
                                                                                   fakes, scaled):
    program.start()
    notepad.write([FIRST_LINE, WORD])
    notepad.select_last_line()

    popup = press_for_popup(notepad, desk)
    assert popup["title"] == HEADER
    assert popup_text(popup) == WORD_TRANSLATION
    assert popup["topmost"] is True
    offset = scaled(15)
    assert popup["rect"][:2] == [CURSOR[0] + offset, CURSOR[1] + offset]
    assert size_of(popup)[0] == scaled(200)
    assert fakes[0].texts() == [WORD]
    # The user's program never lost the keyboard focus, nor its selection.
    assert desk.focus()["hwnd"] == notepad.field

    # The cursor still (15 pixels off the popup): it stays past a look at the cursor.
    time.sleep(HIDE_TICK + 0.5)
    assert shown_popup(desk)
    notepad.xdotool("mousemove", *AWAY)
    wait_until(lambda: shown_popup(desk) is None, 8, "the popup to hide")
    assert desk.focus()["hwnd"] == notepad.field
    assert driver.capture()["text"] == WORD

    assert program.exit() == 0
    assert WORD_TRANSLATION in history(program)


def test_a_long_translation_gives_the_largest_popup_with_a_scroll_bar(program, notepad, desk, scaled):
    program.start()
    notepad.write([FIRST_LINE, LONG_TEXT])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)
    # Word breaking leaves the widest line a little short of the 400 pixels it may fill.
    width, height = size_of(popup)
    assert scaled(380) <= width <= scaled(400) and height == scaled(300)
    assert popup_text(popup) == LONG_TRANSLATION
    field = children(popup, RICH_EDIT)[0]
    # The field runs from a spacing unit below the title strip to a spacing unit above the service buttons.
    assert field["rect"][1] - popup["rect"][1] == 1 + scaled(SPACING) + scaled(18) + scaled(SPACING)
    buttons = children(popup, SERVICE_BUTTONS)[0]
    assert buttons["visible"] and buttons["rect"][1] == field["rect"][3] + scaled(SPACING)


def test_the_popup_pads_its_text_and_icons_by_one_spacing_unit_in_its_back_colour(program, notepad, desk, wine,
                                                                                  scaled):
    program.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)
    assert popup_text(popup) == TRANSLATION
    from test_tray import screenshot

    image = screenshot(wine)
    left, top, right, bottom = popup["rect"]
    back = image.getpixel((left + 1, top + 1))
    pad = 1 + scaled(SPACING)
    # The padding band inside the frame is the back colour all round: nothing stray is drawn there.
    band = [(x, y) for x in range(left + 1, right - 1) for y in range(top + 1, bottom - 1)
            if not (left + pad <= x < right - pad and top + pad <= y < bottom - pad)]
    assert {image.getpixel(point) for point in band} == {back}
    # The text's first glyph starts a spacing unit inside the frame (its own bearing may add a pixel).
    field = children(popup, RICH_EDIT)[0]["rect"]
    rows = range(field[1], field[1] + scaled(14))
    ink = min(x for x in range(left, left + scaled(40)) for y in rows if sum(image.getpixel((x, y))) < 300)
    assert left + pad <= ink <= left + pad + scaled(2)
    # Copy and listen stand a spacing unit apart, the listen icon a spacing unit inside the frame.
    close, copy, listen = children(popup, ICON_BUTTON)
    assert listen["rect"][0] - copy["rect"][2] == scaled(SPACING)
    assert right - listen["rect"][2] == pad and close["rect"][0] - left == pad


def test_each_service_button_has_a_tooltip_with_the_services_full_name(program, notepad, desk):
    program.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)
    buttons = children(popup, SERVICE_BUTTONS)[0]
    left, top, right, bottom = buttons["rect"]
    # Both fakes answer on this computer: each tooltip says so under the name. The local service's button keeps its
    # name and the other shows only its icon at the right of the bar, so both places are inside their buttons.
    for x, name in ((left + 30, "Apertium (local)"), (right - 8, "Apertium")):
        notepad.xdotool("mousemove", x, (top + bottom) // 2)
        tip = wait_until(lambda: next((w for w in desk.windows(TOOLTIP) if w["visible"] and w["text"]), None), 10,
                         f"the tooltip of {name}")
        assert tip["text"] == f"{name}\nRuns on this computer"
        notepad.xdotool("mousemove", *CURSOR)
        wait_until(lambda: not any(w["visible"] for w in desk.windows(TOOLTIP)), 10, "the tooltip to go")


def test_copy_puts_the_text_on_the_clipboard_and_the_focus_goes_back_to_notepad(program, notepad, desk):
    program.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)
    close, copy, listen = children(popup, ICON_BUTTON)
    assert close["rect"][0] < copy["rect"][2] < listen["rect"][0]

    notepad.xdotool("mousemove", *centre(copy["rect"]), "click", "1")
    wait_until(lambda: desk.clipboard()["text"] == TRANSLATION, 10, "the translation on the clipboard")
    wait_until(lambda: shown_popup(desk) is None, 5, "the popup to hide after the copy")
    wait_until(lambda: (desk.focus() or {}).get("hwnd") == notepad.field, 5, "the focus back in notepad")


def test_a_dragged_popup_stays_and_a_service_button_translates_again_in_place(program, notepad, desk, fakes):
    local, public, _ = fakes
    program.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)

    # Drag it by its title strip, then leave it.
    left, top, right, _ = popup["rect"]
    grab = ((left + right) // 2, top + 8)
    notepad.xdotool("mousemove", *grab, "mousedown", "1")
    notepad.xdotool("mousemove", grab[0] + 60, grab[1] + 40)
    notepad.xdotool("mousemove", grab[0] + 80, grab[1] + 50, "mouseup", "1")
    moved = wait_until(lambda: (p := shown_popup(desk)) and p["rect"][0] != left and p, 5, "the popup to move")
    notepad.xdotool("mousemove", *AWAY)
    time.sleep(2 * HIDE_TICK + 0.5)
    pinned = shown_popup(desk)
    assert pinned and pinned["rect"] == moved["rect"]
    # Copying from a pinned popup leaves it where it is.
    copy = children(pinned, ICON_BUTTON)[1]
    notepad.xdotool("mousemove", *centre(copy["rect"]), "click", "1")
    wait_until(lambda: desk.clipboard()["text"] == TRANSLATION, 10, "the translation on the clipboard")
    assert shown_popup(desk)["rect"] == moved["rect"]

    # The second service button: the public server translates the same text, in the same place.
    bar = children(pinned, SERVICE_BUTTONS)[0]["rect"]
    notepad.xdotool("mousemove", bar[0] + 3 * (bar[2] - bar[0]) // 4, (bar[1] + bar[3]) // 2, "click", "1")
    wait_until(lambda: popup_text(shown_popup(desk)) == public.service.translations[SENTENCE], 20, "the new translation")
    assert public.texts() == [SENTENCE] and local.texts() == [SENTENCE]
    assert shown_popup(desk)["rect"] == moved["rect"]


def test_the_service_buttons_are_disabled_while_the_worker_is_busy(program, notepad, desk, fakes):
    local = fakes[0]
    program.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)
    assert children(popup, SERVICE_BUTTONS)[0]["enabled"] is True

    local.delay = 3.0
    try:
        notepad.xdotool("key", POPUP_KEY)
        wait_until(lambda: len(local.texts()) == 2, 10, "the second request")
        assert children(shown_popup(desk), SERVICE_BUTTONS)[0]["enabled"] is False
        wait_until(lambda: children(shown_popup(desk), SERVICE_BUTTONS)[0]["enabled"], 10, "the buttons back")
    finally:
        local.delay = 0.0


@pytest.mark.parametrize("failure", ["status 500", "unreachable"])
def test_a_failing_service_shows_its_message_and_records_nothing(program, notepad, desk, fakes, failure):
    # The public service would stand in for one out of reach.
    program.write_options(options(FallbackToOtherServices=False))
    if failure == "unreachable":
        program.point_service("Apertium (local)", free_port())
    else:
        fakes[0].service.status = 500
    program.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)
    assert popup["title"] == NOT_TRANSLATED
    message = popup_text(popup)
    assert message and not message.startswith("<Info>") and message != SENTENCE
    assert program.exit() == 0
    assert SENTENCE not in history(program) and message not in history(program)


PROGRESS = "Linguarist_ProgressWindow"


@pytest.mark.parametrize("delay", [0.0, 2.0])
def test_the_busy_indicator_shows_only_for_a_translation_that_takes_a_while(program, notepad, desk, fakes, delay):
    local = fakes[0]
    program.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    local.delay = delay
    seen = []
    try:
        notepad.xdotool("mousemove", *CURSOR)
        notepad.xdotool("key", POPUP_KEY)

        def popup_or_indicator():
            seen.extend(w for w in desk.windows(PROGRESS) if w["visible"])
            return shown_popup(desk)

        wait_until(popup_or_indicator, 20, "the popup")
    finally:
        local.delay = 0.0
    if delay:
        assert seen, "no busy indicator while the service took 2 s"
    else:
        assert seen == [], "a busy indicator for a quick translation"
    # Gone with the task, and kept for the next one rather than made again.
    assert [w for w in desk.windows(PROGRESS) if w["visible"]] == []
    assert len(desk.windows(PROGRESS, all=True)) <= 1


# Private message numbers of the program's windows, the ones that once carried an address among them.
APPLICATION_MESSAGES = [1159, 1324, 1334, 1339, 1349, 1354, 1359, 1364, 1369, 1374, 0x8001]
POPUP_MESSAGES = [1169, 1374]


def test_private_messages_with_made_up_parameters_from_another_program_change_nothing(program, notepad, desk, fakes):
    program.start()
    for message in APPLICATION_MESSAGES:
        for wparam in (0xDEADBEEF, 1, 0, 2, 4):
            program.post(message, wparam, 0x1234)
    # Numbers no button or request of the popup has (a valid button index is a click, as any program may make).
    for message in POPUP_MESSAGES:
        for wparam in (0xDEADBEEF, 7, 1000):
            desk.post(POPUP, message, wparam, 0x1234)
    # Handled (a sent message waits for them), and the program goes on as before.
    assert program.send(0x0400 + 301) == 1
    assert program.running()
    assert shown_popup(desk) is None
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)
    assert popup_text(popup) == TRANSLATION
    assert fakes[0].texts() == [SENTENCE]


def test_web_search_from_the_hot_key_and_from_the_text_fields_menu(program, notepad, desk, fakes):
    search = fakes[2]
    program.start()
    notepad.write([FIRST_LINE, WORD])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk, WEB_SEARCH_KEY)
    assert popup["title"] == "Web search results"
    text = popup_text(popup)
    assert "Cat\r" in text and "The cat is a small mammal." in text and "A chair is a seat." in text
    assert searches(search) == [WORD]
    # No service buttons for a search result.
    assert not children(popup, SERVICE_BUTTONS)[0]["visible"]

    # In the popup's own text: select a word, and the context menu's web search looks it up.
    field = children(popup, RICH_EDIT)[0]["rect"]
    notepad.xdotool("mousemove", field[0] + 20, field[1] + 10, "click", "1")
    notepad.xdotool("key", "ctrl+Home", "shift+End", "shift+F10")
    menu = wait_until(lambda: desk.windows(MENU_CLASS), 10, "the context menu")
    assert menu
    # The web-search entry comes last.
    notepad.xdotool("key", "Up", "Return")
    wait_until(lambda: len(searches(search)) == 2, 20, "the second search")
    assert searches(search)[1] == "Cat"
    wait_until(lambda: (p := shown_popup(desk)) and p["title"] == "Web search results", 10, "the results")


def test_the_colour_preview_shows_header_and_text_in_the_colours_of_the_settings(program, desk, wine):
    document = options()
    document["Appearance"] = {"ColorBack": BACK_COLOUR}
    program.write_options(document)
    program.start()
    program.send(UWM_SETTINGS_CHANGED, CHANGE_POPUP_COLOURS, PREVIEW)
    popup = wait_until(lambda: shown_popup(desk), 10, "the preview")
    assert popup["title"] == "Header"
    assert popup_text(popup) == "Text"
    from test_tray import screenshot

    left, top, right, _ = popup["rect"]
    # The middle of the title strip, right of the header.
    assert screenshot(wine).getpixel((right - 60, top + 8)) == (255, 255, 204)


def shown_strip(desk):
    found = [w for w in desk.windows(POPUP, children=True) if w["visible"] and not w["children"]]
    return found[0] if found else None


def drag_over_first_line(notepad, desk, scaled):
    """Selects the whole first line of notepad's text with the mouse, from its start to past its end;
    returns where the mouse was let go."""
    field = [c for c in desk.windows("Notepad", children=True)[0]["children"] if c["class"] == "Edit"][0]["rect"]
    y = field[1] + scaled(10)
    start_x = field[0] + scaled(3)
    end_x = start_x + len(SENTENCE) * scaled(7) + scaled(30)
    notepad.xdotool("mousemove", start_x, y, "mousedown", "1")
    notepad.xdotool("mousemove", end_x, y, "mouseup", "1")
    return end_x, y


def drag_until_strip(notepad, desk, scaled):
    """The drag of drag_over_first_line, once more when no strip came: on a loaded machine the
    selection's copy may miss notepad's answer, and then nothing shows, as a user would see it too
    before dragging again. Returns where the mouse was let go and the strip."""
    for attempt in range(2):
        cursor = drag_over_first_line(notepad, desk, scaled)
        try:
            return cursor, wait_until(lambda: shown_strip(desk), 8 if attempt == 0 else 10, "the icon strip")
        except pytest.fail.Exception:
            if attempt == 1:
                raise
    raise AssertionError("unreachable")


def icon_mode(popup_icons=14):
    document = options(MouseModeOn=True, MouseMode=0)
    document["Appearance"] = {"PopupIcons": popup_icons}
    return document


def test_mouse_mode_shows_the_strip_which_widens_and_translates_where_it_stood(program, notepad, desk, fakes, scaled):
    notepad.write([SENTENCE])
    program.write_options(icon_mode())
    program.start()
    cursor, strip = drag_until_strip(notepad, desk, scaled)
    cell = scaled(22)
    offset = scaled(17)
    assert strip["rect"] == [cursor[0] + offset, cursor[1] + offset, cursor[0] + offset + cell,
                             cursor[1] + offset + cell]
    assert strip["topmost"] is True
    assert desk.focus()["hwnd"] == notepad.field

    # Under the mouse it grows to the right: translate, web search, listen and copy.
    left, top = strip["rect"][:2]
    notepad.xdotool("mousemove", left + cell // 2, top + cell // 2)
    wide = wait_until(lambda: (s := shown_strip(desk)) and s["rect"][2] - s["rect"][0] == 4 * cell and s, 5,
                      "the strip to widen")
    assert wide["rect"][:2] == [left, top]
    assert fakes[0].texts() == []

    notepad.xdotool("click", "1")
    popup = wait_until(lambda: shown_popup(desk), 20, "the popup")
    assert popup["rect"][:2] == [left, top]
    assert popup_text(popup) == TRANSLATION
    assert shown_strip(desk) is None
    assert fakes[0].texts() == [SENTENCE]
    assert desk.focus()["hwnd"] == notepad.field


def widened_strip(program, notepad, desk, scaled, popup_icons, cells):
    """The strip of a mouse selection in notepad, hovered until it has widened to its cells;
    returns its top left corner and the side of a cell."""
    notepad.write([SENTENCE])
    program.write_options(icon_mode(popup_icons))
    program.start()
    _, strip = drag_until_strip(notepad, desk, scaled)
    cell = scaled(22)
    left, top = strip["rect"][:2]
    notepad.xdotool("mousemove", left + cell // 2, top + cell // 2)
    wait_until(lambda: (s := shown_strip(desk)) and s["rect"][2] - s["rect"][0] == cells * cell, 5,
               "the strip to widen")
    return left, top, cell


def test_with_only_the_copy_icon_its_cell_is_second_and_copies_the_selection(program, notepad, desk, scaled):
    left, top, cell = widened_strip(program, notepad, desk, scaled, 8, 2)
    notepad.xdotool("mousemove", left + cell + cell // 2, top + cell // 2, "click", "1")
    wait_until(lambda: desk.clipboard()["text"] == SENTENCE, 10, "the selection on the clipboard")
    assert shown_strip(desk) is None and shown_popup(desk) is None
    assert desk.focus()["hwnd"] == notepad.field


def test_each_cell_of_the_strip_says_what_it_does_when_hovered(program, notepad, desk, scaled):
    left, top, cell = widened_strip(program, notepad, desk, scaled, 14, 4)
    tips = ["Show the translation", "Search the web", "Listen to the text", "Copy the selected text"]
    for index, tip in enumerate(tips):
        # Two small moves: a tooltip waits for the pointer to rest within a tool.
        x = left + index * cell + cell // 2
        notepad.xdotool("mousemove", x - 1, top + cell // 2)
        notepad.xdotool("mousemove", x, top + cell // 2)
        wait_until(lambda: [t["text"] for t in desk.windows("tooltips_class32") if t["visible"]] == [tip], 10,
                   f"the tooltip {tip!r}")
    assert desk.focus()["hwnd"] == notepad.field


def main_window(desk):
    found = [w for w in desk.windows("#32770", children=True) if w["title"] == "Linguarist" and w["visible"]]
    return found[0] if found else None


def test_a_double_click_on_the_title_strip_opens_the_translation_in_the_main_window(program, notepad, desk, scaled):
    program.start()
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    popup = press_for_popup(notepad, desk)
    assert main_window(desk) is None
    left, top, right, _ = popup["rect"]
    # On the header, in the title strip, away from the buttons at its ends.
    notepad.xdotool("mousemove", (left + right) // 2, top + scaled(9), "click", "--repeat", "2", "--delay", "80", "1")
    window = wait_until(lambda: main_window(desk), 20, "the main window")
    ids = resource_ids()
    texts = {c["id"]: c["text"] for c in window["children"]}
    assert texts[ids["IDC_MAIN_SOURCE"]] == SENTENCE
    assert texts[ids["IDC_MAIN_TRANSLATION"]] == TRANSLATION
    assert shown_popup(desk) is None
