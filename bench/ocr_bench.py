#!/usr/bin/python3
"""The local engine's text recognition, measured side by side in one run.

    /usr/bin/python3 bench/ocr_bench.py [--rounds N] [--build DIR]

Starts the engine's server (scripts/local-engine.py serve) on a free port and
prints:

  speed     POST /ocr of a one-line 13 px picture over one kept-alive
            connection, against tesserocr called directly in this process
            with the same preprocessing on the same picture (medians, the
            ratio; the goal: at most 1.3); and the engine's own time (ms)
  stall     the same request's round trip with TCP_NODELAY on the server's
            socket: a delayed acknowledgement would show as 40 ms or more
  program   the program's own way under Wine: the same line as the 8-bit
            grey BMP the program sends, through the recognition service's
            script and WinInet on one kept-alive connection
            (linguarist-bench --recognize), beside the engine's own time
            (skipped when DIR has no build)
  accuracy  words read right in the table of rendered pictures
            (tools/text_pictures.py), at the pictures' own size and with the
            engine's upscale rule, side by side for each size

Figures are for people to read; nothing checks them.
"""

import argparse
import http.client
import re
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import text_pictures  # noqa: E402
from harness import free_port, local_engine_module  # noqa: E402

LINE = text_pictures.TEXTS["eng"][0]


def start_engine(port, state):
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    helper = ROOT / "scripts" / "local-engine.py"
    subprocess.run(["/usr/bin/python3", str(helper), "modes", str(state)], check=True)
    server = subprocess.Popen(["/usr/bin/python3", str(helper), "serve", str(port), str(state)],
                              env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if subprocess.run(["/usr/bin/python3", str(helper), "wait", str(port), str(server.pid), "60"]).returncode:
        server.kill()
        sys.exit("bench: the engine did not start")
    return server


def post(connection, body, lang="eng"):
    connection.request("POST", f"/ocr?lang={lang}", body=body, headers={"Content-Type": "image/png"})
    reply = connection.getresponse()
    data = reply.read()
    assert reply.status == 200, reply.status
    return json.loads(data.decode("utf-8"))


def speed(engine, port, rounds):
    picture = text_pictures.render([LINE], size=13)
    body = text_pictures.encoded(picture)
    recognizers = engine.Recognizers()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    # First calls load the packs on both sides.
    post(connection, body)
    recognizers.recognize(["eng"], engine.prepare_picture(picture))
    served, direct, reported = [], [], []
    for _ in range(rounds):
        started = time.perf_counter()
        reply = post(connection, body)
        served.append(time.perf_counter() - started)
        reported.append(reply["ms"])
        started = time.perf_counter()
        # What the server does for one request, minus HTTP: open, prepare, recognize, join.
        image, _ = engine.open_picture(body)
        text = engine.join_lines(recognizers.recognize(["eng"], engine.prepare_picture(image)))
        direct.append(time.perf_counter() - started)
        assert text == reply["text"]
    connection.close()
    over_http = statistics.median(served) * 1000
    in_process = statistics.median(direct) * 1000
    print(f"speed     /ocr 13 px line, kept-alive: {over_http:.1f} ms   tesserocr in process: {in_process:.1f} ms"
          f"   ratio {over_http / in_process:.2f} (goal <= 1.30)   engine's own time: "
          f"{statistics.median(reported):.0f} ms   read: {reply['text']!r}")
    return body


def stall(port, rounds):
    from PIL import Image
    blank = text_pictures.encoded(Image.new("L", (8, 8), 255))
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    post(connection, blank)
    trips = []
    for _ in range(rounds):
        started = time.perf_counter()
        post(connection, blank)
        trips.append((time.perf_counter() - started) * 1000)
    connection.close()
    print(f"stall     kept-alive round trip of a blank picture: median {statistics.median(trips):.1f} ms,"
          f" longest {max(trips):.1f} ms, {sum(t >= 40 for t in trips)} of {rounds} at 40 ms or more")


def program(build, port, rounds):
    bench = build / "bench" / "linguarist-bench.exe"
    if not bench.is_file():
        print(f"program   skipped: {bench} is not built")
        return
    picture = text_pictures.render([LINE], size=13).convert("L")
    environment = dict(os.environ, WINEPREFIX=str(build / "wineprefix"), WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree=;mshtml=")
    environment.pop("DISPLAY", None)
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "line.bmp"
        picture.save(path, "BMP")
        # The engine's own time for this picture, over HTTP as above.
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        connection.request("POST", "/ocr?lang=eng", body=path.read_bytes(), headers={"Content-Type": "image/bmp"})
        reported = json.loads(connection.getresponse().read().decode("utf-8"))["ms"]
        connection.close()
        run = subprocess.run(["wine", str(bench), str(rounds), "--recognize", f"127.0.0.1:{port}", f"Z:{path}"],
                             cwd=bench.parent, env=environment, capture_output=True, text=True, timeout=300)
    found = re.search(r"median ([\d.]+) ms, longest ([\d.]+) ms", run.stdout)
    if run.returncode != 0 or not found:
        sys.exit(f"program   failed: {run.stdout.strip()} {run.stderr.strip()[-300:]}")
    median, longest = float(found.group(1)), float(found.group(2))
    print(f"program   through service 15 and WinInet under Wine, kept-alive: median {median:.1f} ms, longest"
          f" {longest:.1f} ms; the engine's own time {reported} ms; beyond it {median - reported:.1f} ms")


def accuracy(engine):
    recognizers = engine.Recognizers()
    totals = {}
    for case in text_pictures.cases():
        picture = text_pictures.render(case["lines"], case["font"], case["size"], case["dark_on_light"])
        for rule, factor in (("own size", 1.0), ("upscale rule", None)):
            text = engine.join_lines(recognizers.recognize([case["language"]], engine.prepare_picture(picture, factor)))
            right, count = text_pictures.words_right(" ".join(case["lines"]), text)
            total = totals.setdefault((case["size"], rule), [0, 0])
            total[0] += right
            total[1] += count
    print("accuracy  words read right (exact), " + str(len(list(text_pictures.cases())) // len(text_pictures.SIZES))
          + " pictures a size")
    print("          size   own size   upscale rule")
    for size in text_pictures.SIZES:
        own, rule = (totals[(size, r)] for r in ("own size", "upscale rule"))
        print(f"          {size:>2} px   {own[0] / own[1]:7.1%}   {rule[0] / rule[1]:11.1%}   ({own[1]} words)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    engine = local_engine_module()
    port = free_port()
    with tempfile.TemporaryDirectory() as state:
        server = start_engine(port, state)
        try:
            speed(engine, port, options.rounds)
            stall(port, options.rounds)
            program(options.build.resolve(), port, options.rounds)
            accuracy(engine)
        finally:
            server.terminate()
            server.wait(10)


if __name__ == "__main__":
    main()
