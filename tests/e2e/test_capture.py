"""Selection capture and replacement against another program: Wine's notepad in
a Wine desktop of its own, with the capture driver standing in for the worker's
tasks. The text to work on is typed and selected as a user would, with xdotool."""

import time

import pytest

from desktop import desktop_fixtures, fill_user_clipboard

DESKTOP = "linguarist-capture"
FIRST_LINE = "This line stays as it is."
SENTENCE = "The second sentence is the one selected."
REPLACE_ROUNDS = 30
# The copy is waited for about half a second at most.
SCHEDULE_MS = 500


desk, driver, notepad = desktop_fixtures(DESKTOP)


@pytest.fixture
def user_clipboard(driver):
    return fill_user_clipboard(driver)


def test_capture_gives_the_selected_sentence_and_puts_the_clipboard_back(notepad, driver, user_clipboard):
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()

    outcome = driver.capture()
    assert outcome["result"] is True
    assert outcome["text"] == SENTENCE
    assert outcome["clipboard"] == user_clipboard
    assert outcome["focus"]["hwnd"] == notepad.field
    assert outcome["milliseconds"] < 2000
    assert notepad.text() == f"{FIRST_LINE}\r\n{SENTENCE}"


def test_capture_waits_for_shift_to_be_released(notepad, driver, user_clipboard):
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.select_last_line()
    notepad.xdotool("keydown", "shift")
    try:
        process, out = driver.start("capture")
        # Nothing tells that the capture waits rather than has not got there yet: only a second passing
        # without the copy going out shows it.
        time.sleep(1.0)
        assert process.poll() is None, "the copy went out while Shift was down"
    finally:
        notepad.xdotool("keyup", "shift")
    outcome = driver.finish(process, out)
    assert outcome["result"] is True
    assert outcome["text"] == SENTENCE
    assert outcome["clipboard"] == user_clipboard


def test_nothing_selected_gives_no_text_and_leaves_everything_as_it_was(notepad, driver, user_clipboard):
    notepad.write([FIRST_LINE, SENTENCE])
    notepad.drop_selection()

    outcome = driver.capture()
    assert outcome["result"] is True
    assert outcome["text"] == ""
    assert outcome["milliseconds"] >= SCHEDULE_MS - 10
    assert outcome["clipboard"] == user_clipboard
    assert outcome["focus"]["hwnd"] == notepad.field
    assert notepad.text() == f"{FIRST_LINE}\r\n{SENTENCE}"


def test_replacement_pastes_over_the_selection_round_after_round(notepad, driver, user_clipboard):
    notepad.write([FIRST_LINE, SENTENCE])
    failures = []
    for round_number in range(REPLACE_ROUNDS):
        replacement = f"Runde {round_number}: die zweite Zeile \u2713 \u0436"
        notepad.select_last_line()
        outcome = driver.replace(replacement)
        faults = []
        if outcome["result"] is not True:
            faults.append("no result")
        if outcome["focus"]["hwnd"] != notepad.field:
            faults.append(f"focus in {outcome['focus']['class']!r}")
        if outcome["focus"]["text"] != f"{FIRST_LINE}\r\n{replacement}":
            faults.append(f"text {outcome['focus']['text']!r}")
        if outcome["clipboard"] != user_clipboard:
            faults.append("clipboard changed")
        if faults:
            failures.append((round_number, faults))
            # The next round starts from a known text.
            notepad.write([FIRST_LINE, SENTENCE])
    print(f"replacement: {len(failures)} of {REPLACE_ROUNDS} rounds failed")
    assert failures == []
