"""The README's run command as a user meets it: started without a display, with
notepad opened in its desktop as the README suggests, and stopped with Ctrl+C."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import pytest

from harness import APPLICATION_WINDOW, Inspector, Wine, wait_until

ROOT = Path(__file__).resolve().parents[2]
START_TIMEOUT = 600  # the run command checks the packages and the build first
STOP_TIMEOUT = 60


def linguarist_processes(prefix):
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            command = (entry / "cmdline").read_bytes().split(b"\0")[0]
            environment = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if command == b"Linguarist.exe" and f"WINEPREFIX={prefix}".encode() in environment:
            found.append(int(entry.name))
    return found


def main_window_show_command(options_path):
    """The show state in the main window's saved placement (0: closed), from its hexadecimal words."""
    placement = json.loads(options_path.read_text(encoding="utf-8-sig"))["General"]["WindowMainPlacement"]
    return int.from_bytes(bytes.fromhex(placement[16:24]), "little")


@pytest.fixture
def saved_data(build_dir):
    """The portable folder's Data, put back afterwards: the run command uses the build's own copy."""
    data = build_dir / "Linguarist" / "Data"
    keep = build_dir / "Data.kept-by-test-run"
    shutil.rmtree(keep, ignore_errors=True)
    if data.exists():
        data.rename(keep)
    yield data
    shutil.rmtree(data, ignore_errors=True)
    if keep.exists():
        keep.rename(data)


def test_ctrl_c_on_the_run_command_saves_and_stops_everything(build_dir, wine, inspector, saved_data, tmp_path):
    if build_dir.resolve() != (ROOT / "build").resolve():
        pytest.skip("the run command builds into the repository's build folder only")
    environment = {k: v for k, v in wine.env.items() if k != "DISPLAY"}
    output = tmp_path / "run.out"
    with output.open("wb") as out:
        # As in a terminal: the run command in a process group of its own, Ctrl+C delivered to the whole group,
        # and SIGINT not ignored (a background job would inherit it ignored).
        run = subprocess.Popen(
            [sys.executable, "-c",
             "import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); "
             "os.execvp('bash', ['bash', sys.argv[1]])", str(ROOT / "scripts" / "run")],
            env=environment, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    number = None
    try:
        def display():
            found = re.search(r"on display (:\d+)", output.read_text(errors="replace"))
            assert run.poll() is None, output.read_text(errors="replace")
            return found.group(1) if found else None

        number = wait_until(display, START_TIMEOUT, "the run command to start the program")
        there = Inspector(Wine(build_dir, number), inspector.exe, "Linguarist")
        # The desktop itself appears with the program.
        wait_until(lambda: there.call("windows", "--class", APPLICATION_WINDOW, check=False)[1], 120,
                   "the program's window")
        # Notepad in the same desktop, as the README suggests; the desktop stays while it is open.
        subprocess.Popen(["wine", "explorer", "/desktop=Linguarist,1280x800", "notepad"], env=there.wine.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: there.windows("Notepad"), 60, "notepad")

        os.killpg(run.pid, signal.SIGINT)
        run.wait(timeout=STOP_TIMEOUT)
        text = output.read_text(errors="replace")
        assert "Closing Linguarist (its settings are saved)" in text
        assert "did not end" not in text
        assert "X connection" not in text
        # The orderly shutdown wrote what the program keeps.
        assert (saved_data / "Options.json").is_file()
        assert (saved_data / "History.json").is_file()
        # As Exit would: the main window the first run opened is open at the next start.
        assert main_window_show_command(saved_data / "Options.json") != 0
        assert linguarist_processes(wine.prefix) == []
        assert not Path(f"/tmp/.X11-unix/X{number[1:]}").exists()
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait(timeout=10)
            # What it started runs in sessions of its own: the program under Wine, and the display.
            wine.run(["wineserver", "-k"], timeout=30)
            lock = Path(f"/tmp/.X{number[1:]}-lock") if number else None
            if lock and lock.exists():
                os.kill(int(lock.read_text().strip()), signal.SIGTERM)
        # The run command ends Wine in the prefix; the session's own server comes back for the tests after this.
        wine.start_server()
