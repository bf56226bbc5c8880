"""The about box and its update check against a fake update server."""

import json
import re
import tempfile
import time
from pathlib import Path

import pytest

from fakes import FakeServer, Updates
from harness import resource_ids, wait_until

IDS = resource_ids()
COMMAND_ABOUT = IDS["ID_ABOUT"]
STATUS = IDS["IDC_ABOUT_STATUS"]
VERSION = IDS["IDC_ABOUT_VERSION"]
LINE = IDS["IDC_ABOUT_LINE"]
LOCALES = Path(__file__).resolve().parents[2] / "Locales"
DIALOG = "#32770"
IDCANCEL = 2
WM_COMMAND = 0x0111
TIMEOUT_MS = 2000


@pytest.fixture
def update_server():
    with FakeServer(Updates()) as server:
        yield server


def open_about(app, host):
    internet = {"Timeout": TIMEOUT_MS}
    if host is not None:
        internet["UpdateHost"] = host
    app.write_options({"Internet": internet, "Proxy": {"ProxyType": 1}})
    app.start()
    app.command(COMMAND_ABOUT)
    return wait_until(lambda: about_box(app), 20, "the about box")


def about_box(app):
    found = [w for w in app.inspector.windows(DIALOG, children=True) if w["title"] == "About" and w["visible"]]
    return found[0] if found else None


def status(app):
    box = about_box(app)
    return next(c["text"] for c in box["children"] if c["id"] == STATUS) if box else None


@pytest.mark.parametrize(
    "status_code, body, expected",
    [
        (200, b"3.1.1", "Linguarist is up to date"),
        (200, b"3.1.1\n", "Linguarist is up to date"),
        (200, b"3.1.0", "Linguarist is up to date"),
        (200, b"3.1.2", "<a>A new version (3.1.2) is available</a>"),
        (200, b"3.1.12345678901", "Update server is not available"),
        (200, b"a newer one soon", "Update server is not available"),
        (500, b"3.1.2", "Update server is not available"),
    ],
    ids=["same", "same-with-line-break", "older", "newer", "17-characters", "not-a-version", "http-500"],
)
def test_the_status_line_tells_what_the_server_answered(app, update_server, status_code, body, expected):
    update_server.service = Updates(body, status_code)
    box = open_about(app, update_server.host)
    assert next(c["text"] for c in box["children"] if c["id"] == VERSION) == "Version 3.1.1"
    wait_until(lambda: status(app) == expected, 20, f"the status {expected!r}")
    assert [request.path for request in update_server.requests] == ["/version"]


def test_without_an_update_host_nothing_is_asked_and_the_checks_are_said_to_be_off(app, update_server):
    open_about(app, None)
    wait_until(lambda: status(app) == "Update checks are off", 20, "the status")
    # It stays so: no answer comes later to replace it.
    time.sleep(1)
    assert status(app) == "Update checks are off"
    assert update_server.requests == []


def test_closing_the_box_while_the_server_is_silent_returns_within_the_timeout(app, update_server):
    update_server.service.silent = True
    box = open_about(app, update_server.host)
    wait_until(lambda: update_server.requests, 20, "the request")
    assert status(app) == "Checking for an update..."
    started = time.monotonic()
    app.inspector.call("post", "--hwnd", box["hwnd"], "--message", WM_COMMAND, "--wparam", IDCANCEL)
    wait_until(lambda: about_box(app) is None, 20, "the box to close")
    assert time.monotonic() - started < TIMEOUT_MS / 1000 + 3
    # The program still answers, and opens the box again.
    app.command(COMMAND_ABOUT)
    wait_until(lambda: about_box(app), 20, "the box again")


def test_every_shipped_locales_texts_fit_the_about_box(app):
    """The box keeps its size in every language: each locale's description and each status it may
    show must fit on their one line, measured in the box's font."""
    box = open_about(app, None)
    width = {c["id"]: c["rect"][2] - c["rect"][0] for c in box["children"] if c["id"] in (LINE, STATUS)}
    shown = []
    for folder in sorted(LOCALES.iterdir()):
        strings = dict(json.loads((folder / "lang.json").read_text(encoding="utf-8-sig"))["Strings"])
        statuses = [strings[180], strings[181].replace("%s", "10.10.10"), strings[182].replace("%s", "Linguarist"),
                    strings[183], strings[238]]
        shown += [(folder.name, LINE, strings[223])] + [(folder.name, STATUS, re.sub("</?a>", "", s)) for s in statuses]
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as texts:
        texts.write("\n".join(f"MS Shell Dlg\t8\t0\t{text}" for _, _, text in shown))
        texts.flush()
        extents = app.inspector.call("extent", "--text-file", "Z:" + texts.name.replace("/", "\\"))[1]
    assert len(extents) == len(shown)
    faults = [f"{name}: {text!r} needs {needed}, has {width[control]}"
              for (name, control, text), (needed, _) in zip(shown, extents) if needed > width[control]]
    assert not faults, "\n".join(faults)
