#!/usr/bin/python3
"""Whether opening and closing the windows leaks: the main window, Options and
History are opened and closed ROUNDS times, and the program's anonymous
(private) memory is read before, after a first warm-up round and at the end.

    /usr/bin/python3 bench/windows_memory_bench.py [--rounds N] [--build DIR] [--only TITLE]

In a Wine desktop of its own on a private Xvfb; each window is opened from the
tray menu's command, waited for, and closed with its close box (WM_CLOSE).
Prints the memory at each point and the growth per round after the warm-up,
beside Wine's notepad as a reference for what Wine itself holds. Figures are
for people to read; nothing checks them.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT.parent / "tests" / "e2e"))
sys.path.insert(0, str(ROOT))

from harness import APPLICATION_WINDOW, COMMAND_EXIT, Inspector, Wine, portable_program, resource_ids, wait_until  # noqa: E402
from tray_bench import linux_pid, start_xvfb, status_kib  # noqa: E402

DESKTOP = "linguarist-memory-bench"
WM_CLOSE = 0x0010
IDS = resource_ids()
# The command that opens each window, and its title.
WINDOWS = [(IDS["ID_SHOW_MAIN_WINDOW"], "Linguarist"), (IDS["ID_OPTIONS"], "Options"),
           (IDS["ID_SHOW_HISTORY"], "History")]


def shown(desk, title):
    found = [w for w in desk.windows("#32770") if w["title"] == title and w["visible"]]
    return found[0] if found else None


def one_round(program, desk, windows):
    for command, title in windows:
        program.command(command)
        window = wait_until(lambda: shown(desk, title), 20, f"the {title} window")
        desk.call("post", "--hwnd", window["hwnd"], "--message", WM_CLOSE)
        wait_until(lambda: shown(desk, title) is None, 20, f"the {title} window closed")


def anonymous_mib(pid):
    return status_kib(pid, "RssAnon") / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--build", type=Path, default=ROOT.parent / "build")
    parser.add_argument("--only", choices=[title for _, title in WINDOWS], help="open and close this window alone")
    options = parser.parse_args()
    windows = [w for w in WINDOWS if options.only in (None, w[1])]
    build = options.build.resolve()

    xvfb, display = start_xvfb()
    wine = Wine(build, display)
    wine.ensure_prefix()
    folder = Path(tempfile.mkdtemp(prefix="linguarist-memory-bench-")) / "Linguarist"
    desktop = None
    desk = Inspector(wine, build / "tests" / "inspector.exe", DESKTOP)
    try:
        program = portable_program(build, folder, wine, desk, options={
            "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50}})
        desktop = subprocess.Popen(["wine", "explorer", f"/desktop={DESKTOP},1280x800", "notepad"], env=wine.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: linux_pid(wine.prefix, b"notepad.exe"), 60, "notepad")
        program.start(timeout=60)
        pid = linux_pid(wine.prefix)
        reference = linux_pid(wine.prefix, b"notepad.exe")
        start = anonymous_mib(pid)
        one_round(program, desk, windows)
        warm = anonymous_mib(pid)
        began = time.monotonic()
        for _ in range(options.rounds):
            one_round(program, desk, windows)
        end = anonymous_mib(pid)
        seconds = time.monotonic() - began
        print(f"anonymous memory: {start:.1f} MiB at start, {warm:.1f} MiB after a first round, {end:.1f} MiB after "
              f"{options.rounds} more rounds ({seconds:.0f} s)")
        print(f"growth per round after the first: {(end - warm) * 1024 / options.rounds:.1f} KiB "
              f"(notepad beside it: {anonymous_mib(reference):.1f} MiB)")
    finally:
        desk.call("command", "--class", APPLICATION_WINDOW, "--id", COMMAND_EXIT, check=False)
        if desktop is not None:
            subprocess.run(["wine", "taskkill", "/f", "/im", "notepad.exe"], env=wine.env, capture_output=True,
                           timeout=30)
            try:
                desktop.wait(timeout=30)
            except subprocess.TimeoutExpired:
                desktop.kill()
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(folder.parent, ignore_errors=True)


if __name__ == "__main__":
    main()
