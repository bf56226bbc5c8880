#!/usr/bin/python3
"""How long the main window takes to appear: the first show, which creates the
dialog, against the shows after it was closed, in one run.

    /usr/bin/python3 bench/main_window_bench.py [--rounds N] [--build DIR]

In a Wine desktop of its own on a private Xvfb, the program starts from a fresh
portable copy with its main window hidden; build/bench/linguarist-hotkey-bench.exe
posts the show command (32777) and times until the window is visible and the
program's thread has finished with the request, then closes and shows it again
N times. Prints the first show, the median of the later ones and their ratio.
DIR is the build folder (default: build/ of the repository) with the targets
Linguarist, inspector and linguarist-hotkey-bench. Figures are for people to
read; nothing checks them.
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))

from harness import APPLICATION_WINDOW, COMMAND_EXIT, Inspector, Wine, portable_program, wait_until  # noqa: E402
from tray_bench import DESKTOP, helper, start_xvfb  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    build = options.build.resolve()

    xvfb, display = start_xvfb()
    wine = Wine(build, display)
    wine.ensure_prefix()
    folder = Path(tempfile.mkdtemp(prefix="linguarist-bench-")) / "Linguarist"
    desktop = None
    desk = Inspector(wine, build / "tests" / "inspector.exe", DESKTOP)
    try:
        # Not a first run, so the main window stays hidden until asked for.
        program = portable_program(build, folder, wine, desk, options={
            "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50}})
        # The desktop lasts as long as the program in it.
        desktop = subprocess.Popen(["wine", "explorer", f"/desktop={DESKTOP},1280x800", "Linguarist.exe"],
                                   cwd=folder, env=wine.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: (desk.call("windows", "--class", APPLICATION_WINDOW, check=False)[1] or None), 60,
                   "the program")
        # The show command needs the services.
        program.wait_loaded(60)
        times = helper(wine, build, "main-window", options.rounds)
        again = statistics.median(times["again"]) if times["again"] else float("nan")
        print(f"main window, first show (creates the dialog): {times['first']:.1f} ms")
        print(f"main window, shown again after closing:       median {again:.1f} ms over {len(times['again'])} "
              f"(min {min(times['again'], default=float('nan')):.1f}, "
              f"max {max(times['again'], default=float('nan')):.1f})")
        print(f"first show / later show = {times['first'] / again:.2f}")
    finally:
        if desktop is not None:
            desk.call("command", "--class", APPLICATION_WINDOW, "--id", COMMAND_EXIT, check=False)
            try:
                desktop.wait(timeout=30)
            except subprocess.TimeoutExpired:
                desktop.kill()
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(folder.parent, ignore_errors=True)


if __name__ == "__main__":
    main()
