#!/usr/bin/python3
"""linguarist-cli translate --all against single requests, measured side by side in one run.

    /usr/bin/python3 bench/compare_bench.py [--rounds N] [--build DIR] [--delays MS,MS,MS]

Three fake services (Apertium's protocol, each on a server of its own) answer
after different delays (default 50, 200 and 600 ms). Each round times, in an
order that rotates from round to round so that drift of the machine hits them
all alike, from the start of the process to each line of its output:

  all       translate --all: its first line and its last line
  fastest   translate --service of the fastest fake alone
  slowest   translate --service of the slowest fake alone

and prints the medians and the ratios all-last / slowest (the goal: within
10 % of it) and all-first / fastest. The services are listed fastest first,
so that the first line of --all is the fastest service's. The companion runs
from a copy of the portable folder holding only the fakes, without a display,
as the end-to-end tests run it. DIR is the build folder (default: build/ of
the repository). Figures are for people to read; nothing checks them.
"""

import argparse
import http.server
import json
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from pathlib import Path

from cli_bench import wine_environment

ROOT = Path(__file__).resolve().parents[1]
TEXT = "The cat is sleeping on the red chair."
RUN_TIMEOUT = 60
FIRST_ID = 31


class FakeApertium(socketserver.ThreadingMixIn, http.server.HTTPServer):
    """Answers /apy/translate as apertium-apy does, after `delay` seconds; `answer` is the
    translation, or a function of the text asked that gives it."""

    daemon_threads = True

    def __init__(self, delay, answer):
        self.delay = delay
        self.answer = answer
        super().__init__(("127.0.0.1", 0), FakeApertium.Handler)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            self.reply(urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query))

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            self.reply(urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8") if length else ""))

        def reply(self, asked):
            time.sleep(self.server.delay)
            if urllib.parse.urlsplit(self.path).path == "/apy/translate":
                answer = self.server.answer
                if callable(answer):
                    answer = answer((asked.get("q") or [""])[0])
                document = {"responseData": {"translatedText": answer}, "responseDetails": None,
                            "responseStatus": 200}
                status = 200
            else:
                document = {"responseDetails": "no such path", "responseStatus": 404}
                status = 404
            body = json.dumps(document).encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass


def portable_copy(build, folder, servers):
    """The portable folder without Data/, its Services holding only the fakes, fastest first."""
    target = folder / "Linguarist"
    shutil.copytree(build / "Linguarist", target, ignore=shutil.ignore_patterns("Data"))
    services = target / "Services"
    for entry in services.iterdir():
        if entry.is_dir():
            shutil.rmtree(entry)
    for number, server in enumerate(servers):
        service = services / f"{10 + number} Fake {number}"
        service.mkdir()
        host = f"http://127.0.0.1:{server.server_address[1]}"
        (service / "Service.js").write_text(
            f'Core_ApertiumService({{ id: {FIRST_ID + number}, name: "Fake {number}", host: "{host}", '
            f'pathPrefix: "/apy", languages: [17, 50], info: "A fake." }});\n', encoding="utf-8")
    return target


def line_times(command, cwd, env, lines):
    """Seconds from the start to each of the first `lines` lines of standard output."""
    started = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    watchdog = threading.Timer(RUN_TIMEOUT, process.kill)
    watchdog.start()
    times = []
    try:
        while len(times) < lines:
            line = process.stdout.readline()
            if not line:
                break
            times.append(time.perf_counter() - started)
        process.wait()
    finally:
        watchdog.cancel()
        process.stdout.close()
    if len(times) < lines or process.returncode != 0:
        sys.exit(f"{' '.join(command)} gave {len(times)} of {lines} lines, exit code {process.returncode}")
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=15, help="rounds to time (default 15)")
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="the build folder")
    parser.add_argument("--delays", default="50,200,600", help="the fakes' delays in ms (default 50,200,600)")
    arguments = parser.parse_args()
    build = arguments.build.resolve()
    rounds = max(1, arguments.rounds)
    delays = sorted(int(value) for value in arguments.delays.split(","))
    if not (build / "Linguarist" / "linguarist-cli.exe").is_file():
        sys.exit(f"{build / 'Linguarist' / 'linguarist-cli.exe'} is missing: build the project first")

    servers = [FakeApertium(delay / 1000, f"traducción {number}") for number, delay in enumerate(delays)]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    env = wine_environment(build)
    translate = ["wine", "linguarist-cli.exe", "translate", "--from", "English", "--to", "Spanish"]
    entries = {
        "all": (translate + ["--all", TEXT], len(servers)),
        "fastest": (translate + ["--service", str(FIRST_ID), TEXT], 1),
        "slowest": (translate + ["--service", str(FIRST_ID + len(servers) - 1), TEXT], 1),
    }
    figures = {"all-first": [], "all-last": [], "fastest": [], "slowest": []}
    try:
        with tempfile.TemporaryDirectory() as temporary:
            folder = portable_copy(build, Path(temporary), servers)
            # One run of each first, so that no figure carries Wine's first start.
            for command, lines in entries.values():
                line_times(command, folder, env, lines)
            names = list(entries)
            for round_number in range(rounds):
                shift = round_number % len(names)
                for name in names[shift:] + names[:shift]:
                    command, lines = entries[name]
                    times = line_times(command, folder, env, lines)
                    if name == "all":
                        figures["all-first"].append(times[0])
                        figures["all-last"].append(times[-1])
                    else:
                        figures[name].append(times[0])
    finally:
        for server in servers:
            server.shutdown()

    median = {name: statistics.median(values) * 1000 for name, values in figures.items()}
    print(f"fakes answering after {', '.join(str(delay) for delay in delays)} ms; {rounds} rounds, medians:")
    print(f"  translate --all, its first line   {median['all-first']:8.1f} ms")
    print(f"  translate --all, its last line    {median['all-last']:8.1f} ms")
    print(f"  the fastest service alone         {median['fastest']:8.1f} ms")
    print(f"  the slowest service alone         {median['slowest']:8.1f} ms")
    print(f"all, last line / slowest alone      {median['all-last'] / median['slowest']:8.3f} (goal: at most 1.10)")
    print(f"all, first line / fastest alone     {median['all-first'] / median['fastest']:8.3f}")


if __name__ == "__main__":
    main()
