"""Fixtures for the end-to-end tests: Wine, a display, the inspector and the
program itself, started from a fresh copy of the portable folder."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import App, Inspector, Wine, free_display, free_port, run_local_engine, wait_until


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Lets fixtures see at teardown whether the test failed.
    outcome = yield
    report = outcome.get_result()
    setattr(item, "report_" + report.when, report)


@pytest.fixture(scope="session")
def build_dir():
    path = Path(os.environ.get("LINGUARIST_BUILD", "/work/main/build"))
    for needed in (path / "Linguarist" / "Linguarist.exe", path / "tests" / "inspector.exe"):
        if not needed.is_file():
            pytest.fail(f"{needed} is missing: build the targets Linguarist, inspector and portable_data")
    return path


@pytest.fixture(scope="session")
def display():
    """The X display: the environment's, or a private Xvfb for the session."""
    existing = os.environ.get("DISPLAY")
    if existing:
        yield existing
        return
    number = free_display()
    xvfb = subprocess.Popen(
        ["Xvfb", f":{number}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    try:
        wait_until(lambda: Path(f"/tmp/.X11-unix/X{number}").exists() or xvfb.poll() is not None, 10, "Xvfb")
        if xvfb.poll() is not None:
            pytest.fail("Xvfb did not start")
        yield f":{number}"
    finally:
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()


@pytest.fixture(scope="session")
def wine(build_dir, display):
    environment = Wine(build_dir, display)
    environment.ensure_prefix()
    environment.start_server()
    try:
        yield environment
    finally:
        environment.stop_server()


@pytest.fixture(scope="session")
def inspector(wine, build_dir):
    return Inspector(wine, build_dir / "tests" / "inspector.exe")


def _screenshot(request, wine, build_dir):
    folder = build_dir / "e2e-output"
    folder.mkdir(exist_ok=True)
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.nodeid) + ".png"
    path = folder / name
    try:
        wine.run(["import", "-window", "root", str(path)], timeout=20, capture_output=True)
        print(f"screenshot: {path}")
    except (OSError, subprocess.TimeoutExpired) as error:
        print(f"no screenshot: {error}")


@pytest.fixture
def failure_screenshot(wine, build_dir, request):
    """Call it at teardown, while the windows are still there: a screenshot of the
    whole display when the test failed."""

    def take():
        report = getattr(request.node, "report_call", None)
        if report is not None and report.failed:
            _screenshot(request, wine, build_dir)

    return take


@pytest.fixture
def portable(build_dir, tmp_path):
    """A fresh copy of the portable folder; its Data folder starts empty."""
    folder = tmp_path / "Linguarist"
    shutil.copytree(build_dir / "Linguarist", folder, ignore=shutil.ignore_patterns("Data"))
    return folder


@pytest.fixture
def app(portable, wine, inspector, build_dir, request):
    program = App(portable, wine, inspector)
    yield program
    report = getattr(request.node, "report_call", None)
    if report is not None and report.failed:
        _screenshot(request, wine, build_dir)
    program.stop()


def _sound_server_answers():
    try:
        return subprocess.run(["pactl", "info"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


@pytest.fixture(scope="session")
def sound_server():
    """A PulseAudio server for Wine to play into: the running one, or a null
    sink started for the session and stopped after it."""
    if _sound_server_answers():
        yield
        return
    started = subprocess.run(
        [
            "pulseaudio",
            "--daemonize=yes",
            "--exit-idle-time=-1",
            "-n",
            "--load=module-null-sink sink_name=null",
            "--load=module-native-protocol-unix",
        ],
        capture_output=True,
        timeout=30,
    )
    if started.returncode != 0:
        pytest.fail(f"PulseAudio did not start: {started.stderr.decode(errors='replace')}")
    try:
        wait_until(_sound_server_answers, 10, "PulseAudio")
        yield
    finally:
        # Ends this user's daemon, which is the one started here.
        subprocess.run(["pulseaudio", "--kill"], capture_output=True, timeout=30)


@pytest.fixture(scope="session")
def local_engine(tmp_path_factory):
    """scripts/local-engine on a free port for the session; its port."""
    state = tmp_path_factory.mktemp("local-engine")
    port = free_port()
    started = run_local_engine(state, "start", str(port))
    try:
        assert started.returncode == 0, started.stderr
        yield port
    finally:
        run_local_engine(state, "stop", str(port))
