"""Fixtures for the end-to-end tests: Wine, a display, the inspector and the
program itself (program_factory), each copy from a fresh portable folder."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import Inspector, Wine, free_display, free_port, portable_program, run_local_engine, wait_until


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # A test that fails on the display leaves a screenshot of it, taken at once,
    # before any fixture closes what was on the screen.
    outcome = yield
    report = outcome.get_result()
    fixtures = getattr(item, "funcargs", {})
    if report.when == "call" and report.failed and "display" in fixtures and "build_dir" in fixtures:
        _screenshot(fixtures["build_dir"] / "e2e-output", item.nodeid, fixtures["display"])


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
    with environment.serving():
        yield environment


@pytest.fixture(scope="session")
def inspector(wine, build_dir):
    return Inspector(wine, build_dir / "tests" / "inspector.exe")


def _screenshot(folder, name, display):
    folder.mkdir(exist_ok=True)
    path = folder / (re.sub(r"[^A-Za-z0-9_.-]+", "_", name) + ".png")
    try:
        subprocess.run(["import", "-window", "root", str(path)], env=dict(os.environ, DISPLAY=display), timeout=20,
                       capture_output=True)
        print(f"screenshot: {path}")
    except (OSError, subprocess.TimeoutExpired) as error:
        print(f"no screenshot: {error}")


@pytest.fixture
def portable(build_dir, tmp_path):
    """A fresh copy of the portable folder; its Data folder starts empty."""
    folder = tmp_path / "Linguarist"
    shutil.copytree(build_dir / "Linguarist", folder, ignore=shutil.ignore_patterns("Data"))
    return folder


@pytest.fixture
def program_factory(build_dir, wine, inspector, tmp_path):
    """Makes the program, each from a fresh copy of the portable folder, not yet started:
    program_factory(desk=None, services=None, options=None, system_language=None) with, as
    harness.portable_program takes them, the inspector of the Wine desktop it runs in (the plain
    one by default), the services pointed at hosts or fake servers, the options written before
    the start, and the host locale Wine takes the system's language from.
    Whatever still runs at the end of the test is stopped."""
    made = []

    def make(desk=None, services=None, options=None, system_language=None):
        folder = tmp_path / f"program-{len(made)}" / "Linguarist"
        program = portable_program(build_dir, folder, wine, desk or inspector, services, options, system_language)
        made.append(program)
        return program

    yield make
    for program in made:
        program.stop()


@pytest.fixture
def app(program_factory):
    """The program outside any Wine desktop, from a fresh portable folder, not yet started."""
    return program_factory()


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
