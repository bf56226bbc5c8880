#!/usr/bin/python3
"""What the region hot key costs beyond the engine's own work, and how soon its overlay is on screen.

    /usr/bin/python3 bench/region_bench.py [--rounds N] [--build DIR]

In a Wine desktop of its own on a private Xvfb, with Wine's notepad holding the focus and a window of the
capture driver showing a sentence in 28-pixel Tahoma, each round (build/bench/linguarist-hotkey-bench.exe,
inside the desktop) presses the region hot key, times until the overlay is visible, drags over the sentence
and times from the button's release until the popup shows the translation. The program reads and translates
through the local engine (scripts/local-engine, on a free port), reached through a timing relay on this
machine that notes how long the engine took for each request, from the request's last byte in to the reply's
last byte out; the engine's own recognition time, as its /ocr reply states it, is printed beside. The
program's share is the release-to-popup median less the median of the engine's time for the round's two
requests (/ocr and /translate). DIR is the build folder (default: build/ of the repository) with the
targets Linguarist, inspector, capture-driver and linguarist-hotkey-bench. Figures are for people to read;
nothing checks them.
"""

import http.client
import http.server
import json
import shutil
import socket
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT.parent / "tests" / "e2e"))
sys.path.insert(0, str(ROOT))

from desktop import capture_driver, notepad_in_desktop  # noqa: E402
from harness import Inspector, free_port, portable_program, run_local_engine, wait_until  # noqa: E402
from tray_bench import DESKTOP, helper, median, rounds_bench  # noqa: E402

SENTENCE = "The cat is sleeping on the red chair."
REGION_HOT_KEY = 0x600 | ord("R")
TEXT_AT = (764, 360)


class Relay(http.server.BaseHTTPRequestHandler):
    """Forwards each request to the engine on a kept-alive connection of its own and notes the engine's time."""
    protocol_version = "HTTP/1.1"
    engine_port = 0
    times = []  # (path, ms, reply)
    lock = threading.Lock()

    def setup(self):
        super().setup()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.upstream = http.client.HTTPConnection("127.0.0.1", self.engine_port, timeout=60)

    def _relay(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0) or 0))
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
        start = time.perf_counter()
        self.upstream.request(self.command, self.path, body=body or None, headers=headers)
        reply = self.upstream.getresponse()
        data = reply.read()
        took = (time.perf_counter() - start) * 1000
        with self.lock:
            self.times.append((self.path.split("?")[0], took, data))
        self.send_response(reply.status)
        for key, value in reply.getheaders():
            if key.lower() not in ("content-length", "connection", "transfer-encoding"):
                self.send_header(key, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = do_POST = _relay

    def log_message(self, *args):
        pass


def engine_translation(port, text):
    import urllib.parse
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    form = urllib.parse.urlencode({"langpair": "eng|spa", "q": text, "markUnknown": "no"})
    connection.request("POST", "/translate", body=form, headers={"Content-Type": "application/x-www-form-urlencoded"})
    text = json.loads(connection.getresponse().read())["responseData"]["translatedText"]
    connection.close()
    return text


def main():
    options, build, xvfb, wine = rounds_bench(__doc__, 5)
    state = Path(tempfile.mkdtemp(prefix="linguarist-region-bench-"))
    engine = free_port()
    if run_local_engine(state, "start", str(engine)).returncode != 0:
        sys.exit("the local engine did not start")
    Relay.engine_port = engine
    relay = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Relay)
    threading.Thread(target=relay.serve_forever, daemon=True).start()
    relay_port = relay.server_address[1]
    folder = state / "Linguarist"
    program = shown = None
    try:
        translation = engine_translation(engine, SENTENCE)
        driver = capture_driver(wine, build, DESKTOP)
        desk = Inspector(wine, build / "tests" / "inspector.exe", DESKTOP)
        with notepad_in_desktop(wine, driver, desk) as notepad:
            program = portable_program(build, folder, wine, desk, {
                "Apertium (local)": relay_port, "Text recognition (local)": relay_port}, {
                "General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50},
                "HotKeys": {"HotKeyTranslateRegion": REGION_HOT_KEY},
            })
            program.start(timeout=60)
            shown = driver.start("show", "--text", SENTENCE, "--at", *map(str, TEXT_AT))
            window = wait_until(lambda: next((w for w in desk.windows("CaptureDriverText") if w["visible"]), None),
                                20, "the text window")
            left, top, right, bottom = window["rect"]
            notepad.click()
            drag = [left + 4, top + 4, right - 4, bottom - 4]
            # The first round loads the recognizer's language and opens the connections; it is not timed.
            first = helper(wine, build, "region-rounds", 1, REGION_HOT_KEY, translation, *drag)
            if first["failures"]:
                sys.exit("the first region was not read and translated")
            Relay.times.clear()
            times = helper(wine, build, "region-rounds", options.rounds, REGION_HOT_KEY, translation, *drag)
            ocr = [ms for path, ms, _ in Relay.times if path == "/ocr"]
            translate = [ms for path, ms, _ in Relay.times if path == "/translate"]
            reported = [json.loads(data)["ms"] for path, _, data in Relay.times if path == "/ocr"]
            engine_ms = median([a + b for a, b in zip(ocr, translate)])
            read = median(times["read"])
            print(f"rounds: {options.rounds}, failures: {times['failures']}, requests: {len(ocr)} /ocr, "
                  f"{len(translate)} /translate")
            print(f"hot key to overlay on screen: median {median(times['overlay']):.1f} ms "
                  f"(min {min(times['overlay'], default=float('nan')):.1f}, "
                  f"max {max(times['overlay'], default=float('nan')):.1f})")
            print(f"release to translation shown: median {read:.1f} ms")
            print(f"the engine's time:            median {engine_ms:.1f} ms (/ocr {median(ocr):.1f}, of which "
                  f"recognition {median(reported):.1f} as the engine reports it; /translate {median(translate):.1f})")
            print(f"the program's share:          {read - engine_ms:.1f} ms "
                  f"({read / engine_ms:.2f}x the engine's time; goal: at most 30 ms)")
    finally:
        if shown is not None:
            shown[0].terminate()
            driver._ended(*shown, 10)
        if program is not None:
            program.stop()
        relay.shutdown()
        run_local_engine(state, "stop", str(engine))
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(state, ignore_errors=True)


if __name__ == "__main__":
    main()
