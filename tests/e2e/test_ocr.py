"""The local engine's text recognition, POST /ocr?lang=...: the words of rendered
pictures (three fonts, four sizes, both polarities, four languages, one and two
lines) read right, paragraphs and split words joined, and the replies to what
it cannot read."""

import concurrent.futures
import http.client
import json
import os
import socket
import struct
import sys
import time
import zlib
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import text_pictures  # noqa: E402
from harness import local_engine_module  # noqa: E402

TESSDATA = Path("/usr/share/tesseract-ocr/5/tessdata")
REPLY_SECONDS = 60
# The share of words read right that the table must reach at 13 px and above.
REQUIRED_SHARE = 0.98


def post_ocr(port, body, lang="eng", content_type="image/png", connection=None):
    """(status, parsed JSON or None) of one request."""
    own = connection is None
    connection = connection or http.client.HTTPConnection("127.0.0.1", port, timeout=REPLY_SECONDS)
    try:
        connection.request("POST", f"/ocr?lang={lang}", body=body, headers={"Content-Type": content_type})
        reply = connection.getresponse()
        data = reply.read()
        if reply.status != 200:
            return reply.status, None
        assert reply.getheader("Content-Type") == "application/json; charset=UTF-8"
        return reply.status, json.loads(data.decode("utf-8"))
    finally:
        if own:
            connection.close()


def png_header_only(width, height):
    """A PNG whose header says width x height, with one empty compressed row of data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0")) + chunk(b"IEND", b"")


@pytest.fixture(scope="module")
def table(local_engine):
    """Every case of the table read through /ocr, four at a time (so that one
    engine object is asked by several requests at once): (case, reply)."""
    cases = list(text_pictures.cases())

    def read(case):
        picture = text_pictures.render(case["lines"], case["font"], case["size"], case["dark_on_light"])
        status, reply = post_ocr(local_engine, text_pictures.encoded(picture), case["language"])
        assert status == 200, case
        return case, reply

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        return list(pool.map(read, cases))


def share_at(table, size):
    right = total = 0
    for case, reply in table:
        if case["size"] == size:
            got, count = text_pictures.words_right(" ".join(case["lines"]), reply["text"])
            right, total = right + got, total + count
    return right / total


@pytest.mark.parametrize("size", [13, 16, 24])
def test_words_are_read_right_at_13_px_and_above(table, size):
    assert share_at(table, size) >= REQUIRED_SHARE


def test_small_text_is_reported(table, capsys):
    with capsys.disabled():
        for size in (11, 12):
            print(f"\n/ocr words read right at {size} px: {share_at(table, size):.1%}", end="")
    assert all(reply["missing"] == [] and reply["ms"] > 0 for _, reply in table)


def test_a_paragraph_comes_as_one_line_and_paragraphs_apart(table, local_engine):
    for case, reply in table:
        if case["size"] == 24:
            assert "\n" not in reply["text"], case
    parts = text_pictures.TEXTS["eng"]
    two = text_pictures.render([parts[0], "", "", parts[1]], size=16)
    status, reply = post_ocr(local_engine, text_pictures.encoded(two))
    assert status == 200
    assert len(reply["text"].split("\n")) == 2, reply


def test_a_word_split_at_the_end_of_a_line_is_joined(local_engine):
    picture = text_pictures.render(["Translators read the recog-", "nition of every picture."], size=16)
    status, reply = post_ocr(local_engine, text_pictures.encoded(picture))
    assert status == 200
    assert "recognition of every" in reply["text"], reply


def test_a_bmp_as_the_program_sends_it_is_read(local_engine):
    picture = text_pictures.render(text_pictures.TEXTS["spa"][:1], "Tahoma", 13).convert("L")
    status, reply = post_ocr(local_engine, text_pictures.encoded(picture, "BMP"), "spa+eng", "image/bmp")
    assert status == 200
    assert reply["text"] == text_pictures.TEXTS["spa"][0]


def uninstalled_pack():
    names = sorted(local_engine_module().TESSERACT_PACKS - {p.stem for p in TESSDATA.glob("*.traineddata")})
    if not names:
        pytest.skip("every Tesseract pack is installed")
    return names[0]


def test_a_missing_pack_is_named_and_the_others_read(local_engine):
    missing = uninstalled_pack()
    picture = text_pictures.encoded(text_pictures.render(text_pictures.TEXTS["eng"][:1], size=16))
    status, reply = post_ocr(local_engine, picture, f"eng+{missing}")
    assert status == 200
    assert reply["text"] == text_pictures.TEXTS["eng"][0]
    assert reply["missing"] == [missing]
    status, reply = post_ocr(local_engine, picture, missing)
    assert status == 200
    assert (reply["text"], reply["missing"], reply["packages"]) == (
        "", [missing], ["tesseract-ocr-" + missing.replace("_", "-")])


def test_a_picture_without_text_reads_as_no_text(local_engine):
    from PIL import Image
    for colour in ("white", "black", (90, 120, 200)):
        status, reply = post_ocr(local_engine, text_pictures.encoded(Image.new("RGB", (300, 40), colour)))
        assert (status, reply["text"], reply["missing"]) == (200, "", [])


@pytest.mark.parametrize(
    "body, lang, status",
    [
        pytest.param(b"<html>not a picture</html>", "eng", 415, id="not-a-picture"),
        pytest.param(b"", "eng", 415, id="empty"),
        pytest.param(b"\x89PNG\r\n\x1a\n" + b"\0" * 40, "eng", 415, id="broken-png"),
        pytest.param(png_header_only(5000, 4000), "eng", 413, id="over-the-pixel-cap"),
        pytest.param(png_header_only(20, 20), "xx1", 400, id="malformed-language"),
        pytest.param(png_header_only(20, 20), "eng+zzz", 400, id="unknown-language"),
        pytest.param(png_header_only(20, 20), "", 400, id="no-language"),
        pytest.param(png_header_only(20, 20), "eng+spa+deu+fra+rus", 400, id="too-many-languages"),
    ],
)
def test_refuses_what_it_cannot_read(local_engine, body, lang, status):
    assert post_ocr(local_engine, body, lang)[0] == status


def test_a_body_over_the_cap_is_refused_before_it_is_sent(local_engine):
    cap = local_engine_module().OCR_MAX_BODY_BYTES
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", local_engine), timeout=10) as client:
        client.sendall(f"POST /ocr?lang=eng HTTP/1.1\r\nHost: x\r\nContent-Type: image/png\r\n"
                       f"Content-Length: {cap + 1}\r\n\r\n".encode() + os.urandom(4096))
        status_line = client.recv(256).split(b"\r\n", 1)[0]
    assert status_line.startswith(b"HTTP/1.1 413"), status_line
    assert time.monotonic() - started < 5


def test_a_chunked_body_is_cut_off_as_it_passes_the_cap(local_engine):
    cap = local_engine_module().OCR_MAX_BODY_BYTES
    piece = b"\0" * (1 << 20)
    sent = 0
    with socket.create_connection(("127.0.0.1", local_engine), timeout=20) as client:
        client.sendall(b"POST /ocr?lang=eng HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n")
        try:
            while sent <= cap + len(piece):
                client.sendall(b"%x\r\n" % len(piece) + piece + b"\r\n")
                sent += len(piece)
        except OSError:
            pass  # the engine closed the connection on the way
        reply = client.recv(256)
    # Refused as a request, not read to its end and then found not to be a picture (415).
    assert reply == b"" or reply.split(b" ", 2)[1] in (b"400", b"413"), reply


def test_one_kept_alive_connection_reads_picture_after_picture(local_engine):
    connection = http.client.HTTPConnection("127.0.0.1", local_engine, timeout=REPLY_SECONDS)
    try:
        for language in ("eng", "deu", "eng"):
            line = text_pictures.TEXTS[language][0]
            picture = text_pictures.encoded(text_pictures.render([line], size=16))
            status, reply = post_ocr(local_engine, picture, language, connection=connection)
            assert (status, reply["text"]) == (200, line)
    finally:
        connection.close()
