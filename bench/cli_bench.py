#!/usr/bin/python3
"""What a linguarist-cli translation costs beyond starting a program under Wine,
against the translation request itself, measured side by side in one run.

    /usr/bin/python3 bench/cli_bench.py [--rounds N] [--build DIR] [--compare EXE]

Each round times, in an order that rotates from round to round so that drift
of the machine hits them all alike:

  request   the companion's translation request, made directly to the local
            engine with a new connection, as each companion run opens one
  nothing   build/bench/linguarist-nothing.exe, a console program that does
            nothing, under Wine
  companion linguarist-cli translate of the same text with the local service

and prints the medians and the ratio (companion - nothing) / request. With
--compare, another build of linguarist-cli.exe (an older one, say) is timed in
the same rounds as a fourth entry, from the same portable copy. DIR is
the build folder (default: build/ of the repository); it needs the targets
linguarist-cli, linguarist-nothing and portable_data. The local engine is
started on a free port for the run (scripts/local-engine) and stopped after it;
when it cannot start, the benchmark says why and exits with 77 (skipped).
The companion runs from a copy of the portable folder whose local service
points at that port, without a display, its output going to files, as the
end-to-end tests run it. Figures are for people to read; nothing checks them.
"""

import argparse
import http.client
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
LOCAL_ENGINE = ROOT / "scripts" / "local-engine"
SKIPPED = 77
TEXT = "The cat is sleeping on the red chair."
TRANSLATION = "El gato está durmiendo en la silla roja."
LOCAL_SERVICE = "Apertium (local)"
LOCAL_SERVICE_ID = "5"
RUN_TIMEOUT = 60


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def local_engine(build, command, port):
    return subprocess.run(
        ["bash", str(LOCAL_ENGINE), command, str(port)],
        env=dict(os.environ, BUILD_DIR=str(build)),
        capture_output=True,
        text=True,
        timeout=120,
    )


def wine_environment(build):
    env = dict(os.environ)
    env.update(
        WINEPREFIX=str(build / "wineprefix"),
        WINEDEBUG="-all",
        WINEDLLOVERRIDES="mscoree=;mshtml=",
        LC_ALL="C.UTF-8",
    )
    # A console program: no display, as a user's script or CI runs it.
    env.pop("DISPLAY", None)
    return env


def run_program(command, cwd, env):
    # Files rather than pipes: Wine's helper processes could inherit a pipe and hold it open.
    with tempfile.TemporaryFile() as inp, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, cwd=cwd, env=env, stdin=inp, stdout=out, stderr=err)
        # A wait with a time-out polls in steps of up to 50 ms, which would show in
        # every figure: the process is waited for plainly and a timer ends it if it hangs.
        watchdog = threading.Timer(RUN_TIMEOUT, process.kill)
        watchdog.start()
        try:
            code = process.wait()
        finally:
            watchdog.cancel()
        out.seek(0)
        err.seek(0)
        return code, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")


def portable_copy(build, port, folder):
    """The portable folder without Data/, its local service pointed at `port`."""
    source = build / "Linguarist"
    target = folder / "Linguarist"
    shutil.copytree(source, target, ignore=shutil.ignore_patterns("Data"))
    # The last declaration of a function is the one JScript keeps.
    with (target / "Services" / LOCAL_SERVICE / "Service.js").open("a", encoding="utf-8") as script:
        script.write(f'\nfunction Service_GetHost() {{ return "127.0.0.1:{port}"; }}\n')
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=30, help="rounds to time (default 30)")
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="the build folder")
    parser.add_argument("--compare", type=Path, help="another linguarist-cli.exe to time alongside")
    arguments = parser.parse_args()
    build = arguments.build.resolve()
    rounds = max(1, arguments.rounds)

    companion = build / "Linguarist" / "linguarist-cli.exe"
    nothing = build / "bench" / "linguarist-nothing.exe"
    for needed in (companion, nothing, build / "Linguarist" / "Services" / LOCAL_SERVICE / "Service.js"):
        if not needed.is_file():
            print(f"cli_bench: {needed} is missing: build linguarist-cli, linguarist-nothing and portable_data")
            return 1
    if arguments.compare is not None and not arguments.compare.is_file():
        print(f"cli_bench: {arguments.compare} is missing")
        return 1
    if shutil.which("wine") is None:
        print("cli_bench: wine is not installed; skipped")
        return SKIPPED

    port = free_port()
    started = local_engine(build, "start", port)
    if started.returncode != 0:
        print(f"cli_bench: the local engine did not start; skipped\n{started.stderr.strip()}")
        return SKIPPED
    try:
        with tempfile.TemporaryDirectory(prefix="cli-bench-") as scratch:
            portable = portable_copy(build, port, Path(scratch))
            compared = None
            if arguments.compare is not None:
                compared = "compared-cli.exe"
                shutil.copyfile(arguments.compare, portable / compared)
            return measure(build, port, portable, nothing, compared, rounds)
    except (RuntimeError, OSError) as failure:
        print(f"cli_bench: {failure}")
        return 1
    finally:
        local_engine(build, "stop", port)


def measure(build, port, portable, nothing, compared, rounds):
    env = wine_environment(build)
    translate = ["translate", "--from", "English", "--to", "Spanish", "--service", LOCAL_SERVICE_ID, TEXT]
    path = "/translate?" + urllib.parse.urlencode(
        {"langpair": "eng|spa", "q": TEXT, "markUnknown": "no"}, quote_via=urllib.parse.quote
    )

    def request():
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=RUN_TIMEOUT)
        try:
            connection.request("GET", path)
            reply = connection.getresponse()
            body = reply.read().decode("utf-8")
        finally:
            connection.close()
        if reply.status != 200 or TRANSLATION not in body:
            raise RuntimeError(f"the local engine answered {reply.status}: {body[:200]}")

    def run_nothing():
        code, _, err = run_program(["wine", str(nothing)], portable, env)
        if code != 0:
            raise RuntimeError(f"linguarist-nothing exited with {code}: {err.strip()}")

    def companion_run(program):
        def run():
            code, out, err = run_program(["wine", program] + translate, portable, env)
            if (code, out.strip()) != (0, TRANSLATION):
                raise RuntimeError(f"{program} exited with {code}: {out.strip()} {err.strip()}")

        return run

    timed = {"request": request, "nothing": run_nothing, "companion": companion_run("linguarist-cli.exe")}
    if compared is not None:
        timed["compared"] = companion_run(compared)
    # Once each untimed: Wine's server and services start, the engine's pipelines and the file cache warm up.
    for action in timed.values():
        action()

    names = list(timed)
    times = {name: [] for name in names}
    for round_number in range(rounds):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            start = time.perf_counter()
            timed[name]()
            times[name].append((time.perf_counter() - start) * 1000.0)

    medians = {name: statistics.median(values) for name, values in times.items()}
    print(f"linguarist-cli translate, {rounds} rounds, medians in ms (fastest in brackets):")
    for name in names:
        print(f"  {name:10s} {medians[name]:8.1f}  ({min(times[name]):.1f})")
    for name in ("companion", "compared"):
        if name in medians:
            ratio = (medians[name] - medians["nothing"]) / medians["request"]
            print(f"({name} - nothing) / request = {ratio:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
