#!/usr/bin/python3
"""The main window's compare view against single requests, measured side by side in one run.

    /usr/bin/python3 bench/compare_view_bench.py [--rounds N] [--presses K] [--build DIR] [--delays MS,MS,MS]

Three fake services (Apertium's protocol, each on a server of its own) answer
after different delays (default 50, 200 and 600 ms), echoing the text. Each
round starts the program three times, in an order that rotates from round to
round so that drift of the machine hits them all alike, in a Wine desktop on a
private Xvfb:

  compare   the compare view on: K presses of Translate, each timed to its
            first row and to its last row
  fastest   the compare view off, the fastest fake current: K presses, each
            timed to the translation in the field
  slowest   the same with the slowest fake current

build/bench/linguarist-hotkey-bench.exe presses Translate and watches the
window (its main-translate mode). One press before the timed ones opens the
connection and loads the script, as a user's first translation does. Prints
the medians and the ratios compare-last / slowest (the goal: within 10 % of
it) and compare-first / fastest. DIR is the build folder (default: build/ of
the repository). Figures are for people to read; nothing checks them.
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))

from compare_bench import FIRST_ID, FakeApertium, portable_copy  # noqa: E402
from harness import APPLICATION_WINDOW, COMMAND_EXIT, App, Inspector, Wine, wait_until  # noqa: E402
from tray_bench import DESKTOP, helper, start_xvfb  # noqa: E402

TEXT = "The cat is sleeping on the red chair"


def timed_presses(build, wine, folder, desk, options, presses):
    """Starts the program with `options`, times `presses` Translate presses, ends it."""
    program = App(folder, wine, desk)
    program.write_options(options)
    desktop = subprocess.Popen(["wine", "explorer", f"/desktop={DESKTOP},1280x800", "Linguarist.exe"],
                               cwd=folder, env=wine.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: (desk.call("windows", "--class", APPLICATION_WINDOW, check=False)[1] or None), 60,
                   "the program")
        program.wait_loaded(60)
        helper(wine, build, "main-translate", 1, f"{TEXT} warm")
        times = helper(wine, build, "main-translate", presses, TEXT)
        return times
    finally:
        desk.call("command", "--class", APPLICATION_WINDOW, "--id", COMMAND_EXIT, check=False)
        try:
            desktop.wait(timeout=30)
        except subprocess.TimeoutExpired:
            desktop.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5, help="rounds to time (default 5)")
    parser.add_argument("--presses", type=int, default=4, help="timed presses per start (default 4)")
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="the build folder")
    parser.add_argument("--delays", default="50,200,600", help="the fakes' delays in ms (default 50,200,600)")
    arguments = parser.parse_args()
    build = arguments.build.resolve()
    delays = sorted(int(value) for value in arguments.delays.split(","))

    # Each answer carries the text it was asked, so that each press's rows are told apart.
    servers = [FakeApertium(delay / 1000, lambda text, number=number: f"traducción {number}: {text}")
               for number, delay in enumerate(delays)]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb, display = start_xvfb()
    wine = Wine(build, display)
    wine.ensure_prefix()
    desk = Inspector(wine, build / "tests" / "inspector.exe", DESKTOP)
    general = {"LanguageFrom": 17, "LanguageTo": 50, "InstantTranslation": False}
    entries = {
        "compare": dict(general, TranslateServiceId=FIRST_ID, CompareServices=True),
        "fastest": dict(general, TranslateServiceId=FIRST_ID, CompareServices=False),
        "slowest": dict(general, TranslateServiceId=FIRST_ID + len(servers) - 1, CompareServices=False),
    }
    figures = {"compare-first": [], "compare-last": [], "fastest": [], "slowest": []}
    temporary = Path(tempfile.mkdtemp(prefix="linguarist-bench-"))
    try:
        folder = portable_copy(build, temporary, servers)
        names = list(entries)
        for round_number in range(max(1, arguments.rounds)):
            shift = round_number % len(names)
            for name in names[shift:] + names[:shift]:
                times = timed_presses(build, wine, folder, desk, {"General": entries[name]}, arguments.presses)
                shutil.rmtree(folder / "Data", ignore_errors=True)
                if name == "compare":
                    figures["compare-first"] += times["first"]
                    figures["compare-last"] += times["last"]
                else:
                    figures[name] += times["last"]
    finally:
        for server in servers:
            server.shutdown()
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(temporary, ignore_errors=True)

    median = {name: statistics.median(values) for name, values in figures.items()}
    count = len(figures["fastest"])
    print(f"fakes answering after {', '.join(str(delay) for delay in delays)} ms; {count} presses each, medians:")
    print(f"  compare view, its first row       {median['compare-first']:8.1f} ms")
    print(f"  compare view, its last row        {median['compare-last']:8.1f} ms")
    print(f"  the fastest service alone         {median['fastest']:8.1f} ms")
    print(f"  the slowest service alone         {median['slowest']:8.1f} ms")
    print(f"compare, last row / slowest alone   {median['compare-last'] / median['slowest']:8.3f} (goal: at most 1.10)")
    print(f"compare, first row / fastest alone  {median['compare-first'] / median['fastest']:8.3f}")


if __name__ == "__main__":
    main()
