"""Another program for the program to work on: Wine's notepad in a Wine desktop
of its own (xdotool input reaches it, and the desktop has a notification area),
and the capture driver, which reads and fills the clipboard byte for byte."""

import contextlib
import json
import subprocess
import tempfile
import time

import pytest

from harness import wait_until

DESKTOP_SIZE = "1280x800"
# A point inside notepad's text field, which opens at the desktop's top left corner.
NOTEPAD_POINT = (300, 300)
# The clipboard the user had: a text and a format of some other program.
USER_TEXT = "What the user copied before"
USER_FORMAT = "Linguarist e2e private bytes"
USER_BYTES = "00017f80fffe"


class CaptureDriver:
    """capture-driver.exe, joined to a Wine desktop."""

    def __init__(self, wine, exe, desktop):
        self.wine = wine
        self.exe = str(exe)
        self.desktop = desktop

    def start(self, *args):
        # Output goes to a file: Wine's background processes would hold a pipe open.
        out = tempfile.TemporaryFile()
        err = tempfile.TemporaryFile()
        process = subprocess.Popen(
            ["wine", self.exe, "--desktop", self.desktop, *args],
            env=self.wine.env,
            stdout=out,
            stderr=err,
        )
        return process, (out, err)

    @staticmethod
    def finish(process, files, timeout=30, check=True):
        return CaptureDriver._outcome(*CaptureDriver._ended(process, files, timeout), check)

    @staticmethod
    def _ended(process, files, timeout):
        out, err = files
        code = process.wait(timeout=timeout)
        out.seek(0)
        text = out.read().decode("utf-8")
        err.seek(0)
        # Only the driver's own lines: Wine's notes are not about the test.
        errors = [line for line in err.read().decode(errors="replace").splitlines() if "capture-driver" in line]
        out.close()
        err.close()
        return code, text, errors

    @staticmethod
    def _outcome(code, text, errors, check):
        if code != 0:
            assert not check, f"capture-driver gave {code}: {' '.join(errors)}"
            return None
        return json.loads(text)

    def call(self, *args, timeout=30, check=True):
        ended = self._ended(*self.start(*args), timeout)
        # Wine's loader now and then fails before the driver runs: a bare exit code 1 with nothing printed
        # (the driver's own failures say why). Nothing was done, so it is asked again.
        if ended == (1, "", []):
            time.sleep(0.5)
            ended = self._ended(*self.start(*args), timeout)
        return self._outcome(*ended, check)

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


def capture_driver(wine, build_dir, desktop):
    exe = build_dir / "tests" / "capture-driver.exe"
    if not exe.is_file():
        pytest.fail(f"{exe} is missing: build the target capture-driver")
    return CaptureDriver(wine, exe, desktop)


def fill_user_clipboard(driver):
    """Puts the user's clipboard in place and returns it as the driver reads it, byte for byte."""
    driver.fill(USER_TEXT, USER_FORMAT, USER_BYTES)
    formats = driver.clipboard()
    assert {"id": 13, "name": "", "bytes": (USER_TEXT + "\0").encode("utf-16-le").hex()} in formats
    assert [f["bytes"] for f in formats if f["name"] == USER_FORMAT] == [USER_BYTES]
    return formats


EM_SETSEL = 0x00B1


class Notepad:
    """Wine's notepad in the desktop. Its text is set and selected through the
    inspector, as typing and selecting would leave it; keys that the test
    presses (hot keys, Ctrl+C) go to it through xdotool once it was clicked."""

    def __init__(self, wine, driver, desk):
        self.wine = wine
        self.driver = driver
        self.desk = desk
        self.field = None  # the handle of its text field
        self.pid = None

    def xdotool(self, *args):
        self.wine.run(["xdotool", *[str(a) for a in args]], timeout=30, check=True)

    def text(self):
        return self.driver.focus()["text"]

    def click(self, point=NOTEPAD_POINT):
        """Clicks into the text field and gives its window the X input focus. Without a
        window manager Wine does not always move that focus on a click (seen once another
        Wine desktop had come and gone on the display): the window focused in Wine would
        then never hear the keys, which go to the X window that had the focus before."""
        self.xdotool("mousemove", *point, "click", "1")
        # Wine names each top-level X window after its window's title.
        done = self.wine.run(
            ["xdotool", "search", "--name", " - Notepad$"],
            timeout=30,
            capture_output=True,
            text=True,
        )
        windows = done.stdout.split()
        assert len(windows) == 1, f"notepad's X window: {windows}"
        self.xdotool("windowfocus", windows[0])

    def write(self, lines):
        """Replaces the whole text and leaves the caret at its end, with the focus in notepad."""
        self.click()
        expected = "\r\n".join(lines)
        self.desk.call("settext", "--hwnd", self.field, "--text", expected)
        wait_until(lambda: self.text() == expected, 20, f"notepad to hold {expected!r}")

    def _select(self, start, end):
        self.desk.call("send", "--hwnd", self.field, "--message", EM_SETSEL, "--wparam", start, "--lparam", end)

    @staticmethod
    def _length(text):
        # The edit control counts UTF-16 units.
        return len(text.encode("utf-16-le")) // 2

    def select_last_line(self):
        text = self.text()
        last = text.rfind("\r\n")
        self._select(self._length(text[: last + 2]) if last >= 0 else 0, -1)

    def drop_selection(self):
        end = self._length(self.text())
        self._select(end, end)


@contextlib.contextmanager
def notepad_in_desktop(wine, driver, desk):
    """Starts the desktop with notepad in it and ends both afterwards."""
    desktop = subprocess.Popen(
        ["wine", "explorer", f"/desktop={driver.desktop},{DESKTOP_SIZE}", "notepad"],
        env=wine.env,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    program = None
    try:

        def field():
            focus = driver.focus(check=False)
            return focus if focus and focus["class"] == "Edit" else None

        focus = wait_until(field, 60, "notepad's text field")
        program = Notepad(wine, driver, desk)
        program.field = focus["hwnd"]
        program.pid = focus["pid"]
        yield program
    finally:
        pid = program.pid if program else None
        if pid:
            # Notepad would ask whether to save the text; the desktop closes with it.
            wine.run(["wine", "taskkill", "/f", "/pid", str(pid)], timeout=30, capture_output=True)
        try:
            desktop.wait(timeout=30)
        except subprocess.TimeoutExpired:
            desktop.kill()
            desktop.wait(timeout=10)


def desktop_fixtures(name):
    """The module-scoped fixtures of a test module that works in the Wine desktop
    `name` with notepad in it: desk (the inspector inside it), driver, notepad."""

    @pytest.fixture(scope="module")
    def desk(inspector):
        return inspector.within(name)

    @pytest.fixture(scope="module")
    def driver(wine, build_dir):
        return capture_driver(wine, build_dir, name)

    @pytest.fixture(scope="module")
    def notepad(wine, driver, desk):
        with notepad_in_desktop(wine, driver, desk) as program:
            yield program

    return desk, driver, notepad
