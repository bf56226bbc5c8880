#!/usr/bin/python3
"""What the copy-translation hot key costs beyond the clipboard round trip any
program must make to read a selection, and what the program holds while idle.

    /usr/bin/python3 bench/tray_bench.py [--rounds N] [--idle SECONDS] [--build DIR]

In a Wine desktop of its own on a private Xvfb, with Wine's notepad holding a
selected sentence and a fake translation service that answers at once, each
round times, alternating which goes first:

  round trip  save the clipboard, Ctrl+C into notepad, wait for the copy, read
              it, restore the clipboard (build/bench/linguarist-hotkey-bench.exe)
  hot key     the copy-translation hot key pressed by the same helper, until
              the clipboard holds the translation

and prints both medians and the difference (the program's own cost, since the
service answers at once). Then, idle after start-up with every shipped service
loaded, it prints the private memory, the handle and thread counts (as Windows
reports them inside Wine, and the Linux process's anonymous memory), and the
wake-ups of the process over --idle seconds, counted as the context switches
of all its threads (Wine's own threads included). DIR is the build folder
(default: build/ of the repository) with the targets Linguarist, inspector,
capture-driver and linguarist-hotkey-bench. Figures are for people to read;
nothing checks them.
"""

import argparse
import json
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from desktop import capture_driver, notepad_in_desktop  # noqa: E402
from fakes import Apertium, FakeServer  # noqa: E402
from harness import Inspector, Wine, free_display, portable_program, wait_until  # noqa: E402

DESKTOP = "linguarist-bench"
SENTENCE = "The cat is sleeping on the red chair."
TRANSLATION = "El gato duerme en la silla roja."
# Ctrl+F11 as the settings store it: no Shift or Alt, which the capture waits to be released.
HOT_KEY = 0x200 | 0x7A


def start_xvfb():
    number = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: Path(f"/tmp/.X11-unix/X{number}").exists(), 10, "Xvfb")
    return xvfb, f":{number}"


def rounds_bench(description, rounds):
    """The options of a bench that times rounds in a Wine desktop (--rounds, --build), and its display and Wine:
    (options, build folder, Xvfb process, Wine)."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=rounds)
    parser.add_argument("--build", type=Path, default=Path(__file__).resolve().parent.parent / "build")
    options = parser.parse_args()
    build = options.build.resolve()
    xvfb, display = start_xvfb()
    wine = Wine(build, display)
    wine.ensure_prefix()
    return options, build, xvfb, wine


def helper(wine, build, *args, timeout=600):
    exe = build / "bench" / "linguarist-hotkey-bench.exe"
    with tempfile.TemporaryFile() as out:
        done = wine.run(["wine", str(exe), "--desktop", DESKTOP, *map(str, args)], timeout=timeout, stdout=out,
                        stderr=subprocess.DEVNULL)
        out.seek(0)
        text = out.read().decode("utf-8")
    if done.returncode != 0:
        sys.exit(f"linguarist-hotkey-bench {args[0]} failed ({done.returncode})")
    return json.loads(text)


def linux_pid(prefix, name=b"Linguarist.exe"):
    """The Linux process of a Windows program running in the Wine prefix `prefix` (the inspector
    that started it names it too, as an argument; another prefix's copy is not ours)."""
    wanted = b"WINEPREFIX=" + str(prefix).encode()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            command = (entry / "cmdline").read_bytes().split(b"\0")
            environment = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        program = command[0].lower().replace(b"\\", b"/").rsplit(b"/", 1)[-1] if command else b""
        if program in (name.lower(), name.lower().removesuffix(b".exe")) and wanted in environment:
            return int(entry.name)
    return None


def switches(pid):
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            for line in (task / "status").read_text().splitlines():
                if line.endswith("ctxt_switches") or "ctxt_switches:" in line:
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def status_kib(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def idle(wine, build, windows_pid, pid, seconds):
    stats = helper(wine, build, "stats", windows_pid)
    # Wine reports no private bytes and no handle count of another process: those come from
    # Linux's view of the process and from the system's handle table.
    print(f"idle after start-up: Linux process {pid}: anonymous memory {status_kib(pid, 'RssAnon') / 1024:.1f} MiB, "
          f"resident {status_kib(pid, 'VmRSS') / 1024:.1f} MiB; handles {stats['handleTable']} (system handle "
          f"table), threads {stats['threads']}")
    before = switches(pid)
    time.sleep(seconds)
    woken = switches(pid) - before
    print(f"idle after start-up: {woken} wake-ups in {seconds:.0f} s ({woken * 60 / seconds:.1f} per minute)")


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--idle", type=float, default=60.0)
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    build = options.build.resolve()

    xvfb, display = start_xvfb()
    wine = Wine(build, display)
    # No persistent wineserver of its own: ending one would end whatever else runs in the prefix.
    wine.ensure_prefix()
    fake = FakeServer(Apertium({SENTENCE: TRANSLATION})).start()
    folder = Path(tempfile.mkdtemp(prefix="linguarist-bench-")) / "Linguarist"
    program = None
    try:
        driver = capture_driver(wine, build, DESKTOP)
        desk = Inspector(wine, build / "tests" / "inspector.exe", DESKTOP)
        with notepad_in_desktop(wine, driver, desk) as notepad:
            program = portable_program(build, folder, wine, desk, {"Apertium (local)": fake}, {
                "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50},
                "HotKeys": {"HotKeyCopyTranslation": HOT_KEY},
            })
            # Idle after start-up: once the services are loaded nothing is pressed.
            window = program.start()
            pid = linux_pid(wine.prefix)
            idle(wine, build, window["pid"], pid, options.idle)

            notepad.write(["The first line.", SENTENCE])
            notepad.select_last_line()
            path = "/translate?" + urllib.parse.urlencode({"langpair": "eng|spa", "q": SENTENCE})
            rounds = ["rounds", HOT_KEY, TRANSLATION, SENTENCE, fake.port, path]
            # The first press opens the connection to the service; it is not timed.
            wait_until(lambda: helper(wine, build, rounds[0], 1, *rounds[1:])["failures"] == 0, 60,
                       "a first translation")

            busy = switches(pid)
            times = helper(wine, build, rounds[0], options.rounds, *rounds[1:])
            busy = switches(pid) - busy
            trip, hot, request = median(times["roundTrip"]), median(times["hotKey"]), median(times["request"])
            print(f"rounds: {options.rounds}, failures: {times['failures']}")
            print(f"the service's own time:    median {request:.1f} ms (the same request through WinInet)")
            print(f"bare clipboard round trip: median {trip:.1f} ms "
                  f"(min {min(times['roundTrip'], default=float('nan')):.1f})")
            print(f"copy-translation hot key:  median {hot:.1f} ms "
                  f"(min {min(times['hotKey'], default=float('nan')):.1f})")
            print(f"the program adds:          {hot - trip - request:.1f} ms over the round trip and the request "
                  f"(goal: at most 15 ms; hot key / (round trip + request) = {hot / (trip + request):.2f})")
            print(f"after the rounds: anonymous memory {status_kib(pid, 'RssAnon') / 1024:.1f} MiB, "
                  f"threads {len(list(Path(f'/proc/{pid}/task').iterdir()))}; {busy} wake-ups during them "
                  f"(what the idle count is measured with)")
            reference = linux_pid(wine.prefix, b"notepad.exe")
            if reference:
                print(f"reference: Wine's notepad, Linux process {reference}: anonymous memory "
                      f"{status_kib(reference, 'RssAnon') / 1024:.1f} MiB, resident "
                      f"{status_kib(reference, 'VmRSS') / 1024:.1f} MiB")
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
