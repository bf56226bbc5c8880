#!/usr/bin/python3
"""How long the popup hot key takes to put the translation on screen, against
the clipboard round trip that reading any selection costs.

    /usr/bin/python3 bench/popup_bench.py [--rounds N] [--build DIR]

In a Wine desktop of its own on a private Xvfb, with Wine's notepad holding a
selected sentence and a fake translation service that answers at once, each
round times, alternating which goes first:

  round trip  save the clipboard, Ctrl+C into notepad, wait for the copy, read
              it, restore the clipboard (build/bench/linguarist-hotkey-bench.exe)
  popup       the popup hot key (Ctrl+Q) pressed by the same helper, until the
              popup is visible with the translation in its text field; the
              helper closes it again before the next press

and prints both medians, the service's own time and the difference (the
program's own cost). DIR is the build folder (default: build/ of the
repository) with the targets Linguarist, inspector, capture-driver and
linguarist-hotkey-bench. Figures are for people to read; nothing checks them.
"""

import shutil
import sys
import tempfile
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT.parent / "tests" / "e2e"))
sys.path.insert(0, str(ROOT))

from desktop import capture_driver, notepad_in_desktop  # noqa: E402
from fakes import Apertium, FakeServer  # noqa: E402
from harness import Inspector, portable_program, wait_until  # noqa: E402
from tray_bench import DESKTOP, SENTENCE, TRANSLATION, helper, median, rounds_bench  # noqa: E402

# Ctrl+Q, the popup hot key's default, as the settings store it.
POPUP_HOT_KEY = 0x200 | ord("Q")


def main():
    options, build, xvfb, wine = rounds_bench(__doc__, 20)
    fake = FakeServer(Apertium({SENTENCE: TRANSLATION})).start()
    folder = Path(tempfile.mkdtemp(prefix="linguarist-popup-bench-")) / "Linguarist"
    program = None
    try:
        driver = capture_driver(wine, build, DESKTOP)
        desk = Inspector(wine, build / "tests" / "inspector.exe", DESKTOP)
        with notepad_in_desktop(wine, driver, desk) as notepad:
            program = portable_program(build, folder, wine, desk, {"Apertium (local)": fake}, {
                "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50},
                "HotKeys": {"HotKeyPopupWindow": POPUP_HOT_KEY},
            })
            program.start(timeout=60)

            notepad.write(["The first line.", SENTENCE])
            notepad.select_last_line()
            # The popup opens by the cursor: keep it over notepad's text, clear of the selection.
            notepad.xdotool("mousemove", 400, 300)
            path = "/translate?" + urllib.parse.urlencode({"langpair": "eng|spa", "q": SENTENCE})
            rounds = ["popup-rounds", POPUP_HOT_KEY, TRANSLATION, SENTENCE, fake.port, path]
            # The first press opens the connection to the service; it is not timed.
            wait_until(lambda: helper(wine, build, rounds[0], 1, *rounds[1:])["failures"] == 0, 60,
                       "a first popup")

            times = helper(wine, build, rounds[0], options.rounds, *rounds[1:])
            trip, popup, request = median(times["roundTrip"]), median(times["hotKey"]), median(times["request"])
            print(f"rounds: {options.rounds}, failures: {times['failures']}")
            print(f"the service's own time:    median {request:.1f} ms (the same request through WinInet)")
            print(f"bare clipboard round trip: median {trip:.1f} ms "
                  f"(min {min(times['roundTrip'], default=float('nan')):.1f})")
            print(f"popup hot key to popup:    median {popup:.1f} ms "
                  f"(min {min(times['hotKey'], default=float('nan')):.1f})")
            print(f"the program adds:          {popup - trip - request:.1f} ms over the round trip and the request "
                  f"(goal: at most 20 ms)")
            program.stop()
    finally:
        if program is not None:
            program.stop()
        fake.stop()
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(folder.parent, ignore_errors=True)


if __name__ == "__main__":
    main()
