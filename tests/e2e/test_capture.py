"""Selection capture and replacement against another program: Wine's notepad in
a Wine desktop of its own, with the capture driver standing in for the worker's
tasks. The text to work on is typed and selected as a user would, with xdotool."""

import json
import subprocess
import tempfile
import time

import pytest

from harness import wait_until

DESKTOP = "linguarist-capture"
DESKTOP_SIZE = "1280x800"
# A point inside notepad's text field, which opens at the desktop's top left corner.
NOTEPAD_POINT = (300, 300)
FIRST_LINE = "This line stays as it is."
SENTENCE = "The second sentence is the one selected."
# The clipboard the user had: a text and a format of some other program.
USER_TEXT = "What the user copied before"
USER_FORMAT = "Linguarist e2e private bytes"
USER_BYTES = "00017f80fffe"
REPLACE_ROUNDS = 30
# The copy is waited for about half a second at most.
SCHEDULE_MS = 500


class CaptureDriver:
    """capture-driver.exe, joined to the test's Wine desktop."""

    def __init__(self, wine, exe):
        self.wine = wine
        self.exe = str(exe)

    def start(self, *args):
        # Output goes to a file: Wine's background processes would hold a pipe open.
        out = tempfile.TemporaryFile()
        process = subprocess.Popen(
            ["wine", self.exe, "--desktop", DESKTOP, *args], env=self.wine.env, stdout=out, stderr=subprocess.DEVNULL
        )
        return process, out

    @staticmethod
    def finish(process, out, timeout=30, check=True):
        code = process.wait(timeout=timeout)
        out.seek(0)
        text = out.read().decode("utf-8")
        out.close()
        if code != 0:
            assert not check, f"capture-driver gave {code}"
            return None
        return json.loads(text)

    def call(self, *args, timeout=30, check=True):
        return self.finish(*self.start(*args), timeout=timeout, check=check)

    def fill(self, text, format_name, hex_bytes):
        assert self.call("fill", "--text", text, "--bytes", format_name, hex_bytes)["result"] is True

    def clipboard(self):
        return self.call("dump")["formats"]

    def focus(self, check=True):
        """The focused window; None, when not checked, before the desktop exists."""
        return self.call("focus", check=check)

    def capture(self):
        return self.call("capture")

    def replace(self, text):
        return self.call("replace", "--text", text)


class Notepad:
    """Wine's notepad, typed into with xdotool."""

    def __init__(self, wine, driver):
        self.wine = wine
        self.driver = driver
        self.field = None

    def xdotool(self, *args):
        self.wine.run(["xdotool", *args], timeout=30, check=True)

    def text(self):
        return self.driver.focus()["text"]

    def write(self, lines):
        """Replaces the whole text, typed line by line, and leaves the caret at its end."""
        self.xdotool("mousemove", *map(str, NOTEPAD_POINT), "click", "1")
        self.xdotool("key", "ctrl+a", "BackSpace")
        self.xdotool("type", "--delay", "5", "\n".join(lines))
        expected = "\r\n".join(lines)
        wait_until(lambda: self.text() == expected, 20, f"notepad to hold {expected!r}")

    def select_last_line(self):
        self.xdotool("key", "shift+Home")

    def drop_selection(self):
        self.xdotool("key", "ctrl+End")


@pytest.fixture(scope="module")
def driver(wine, build_dir):
    exe = build_dir / "tests" / "capture-driver.exe"
    if not exe.is_file():
        pytest.fail(f"{exe} is missing: build the target capture-driver")
    return CaptureDriver(wine, exe)


@pytest.fixture(scope="module")
def notepad(wine, driver):
    desktop = subprocess.Popen(
        ["wine", "explorer", f"/desktop={DESKTOP},{DESKTOP_SIZE}", "notepad"],
        env=wine.env,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    try:
        def field():
            focus = driver.focus(check=False)
            return focus if focus and focus["class"] == "Edit" else None

        focus = wait_until(field, 60, "notepad's text field")
        program = Notepad(wine, driver)
        program.field = focus["hwnd"]
        yield program
    finally:
        focus = driver.focus(check=False)
        pid = focus["pid"] if focus else None
        if pid:
            # Notepad would ask whether to save the text; the desktop closes with it.
            wine.run(["wine", "taskkill", "/f", "/pid", str(pid)], timeout=30, capture_output=True)
        try:
            desktop.wait(timeout=30)
        except subprocess.TimeoutExpired:
            desktop.kill()
            desktop.wait(timeout=10)


@pytest.fixture
def user_clipboard(driver):
    """The clipboard as the user left it, as the driver reads it, byte for byte."""
    driver.fill(USER_TEXT, USER_FORMAT, USER_BYTES)
    formats = driver.clipboard()
    assert {"id": 13, "name": "", "bytes": (USER_TEXT + "\0").encode("utf-16-le").hex()} in formats
    assert [f["bytes"] for f in formats if f["name"] == USER_FORMAT] == [USER_BYTES]
    return formats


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
