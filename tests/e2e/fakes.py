"""Local stand-ins for the services the program talks to, on 127.0.0.1 only.

One server class, FakeServer, logs every request it is sent and hands it to a
service object, which says what to answer: Apertium, Speech, Updates, Search,
Proxy, Recognizer or Empty. A test programs the answers through the service object
(`server.service`), a delay through the server, and reads the server's log.
A service that answers RESET has the connection reset instead of a reply."""

import email.message
import http.server
import json
import os
import socket
import ssl
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse
from typing import NamedTuple


class Request(NamedTuple):
    """One request as the server received it."""

    method: str
    target: str  # as the request line gave it: a proxy is sent the whole address
    path: str  # without the service's root
    query: dict  # each name with its list of values, from the address and a form body
    headers: email.message.Message
    body: bytes
    time: float  # time.monotonic() when it arrived

    def value(self, name):
        """The first value of `name`, "" when there is none."""
        return self.query.get(name, [""])[0]


# What a service answers to have the connection reset (TCP RST) without a byte of reply.
RESET = object()


class Reply(NamedTuple):
    status: int
    body: bytes
    kind: str = "text/plain; charset=utf-8"
    headers: tuple = ()

    @classmethod
    def json(cls, status, document):
        return cls(status, json.dumps(document).encode("utf-8"), "application/json; charset=utf-8")


class FakeServer:
    """An HTTP server on 127.0.0.1 (HTTPS with `tls`, a (certificate, key) pair of files)
    that logs every request and answers it as its service says, after `delay` seconds.
    A service that answers None holds the request unanswered until the server stops.
    With `tls` each connection whose handshake went through is noted in `handshakes`."""

    def __init__(self, service, tls=None):
        self.service = service
        self.requests = []
        self.handshakes = []
        self.delay = 0.0
        self._tls = tls
        self._lock = threading.Lock()
        self._stopped = threading.Event()
        self._server = None

    @property
    def port(self):
        return self._server.server_address[1]

    @property
    def host(self):
        return f"127.0.0.1:{self.port}"

    @property
    def url(self):
        return f"{'https' if self._tls else 'http'}://{self.host}"

    def __enter__(self):
        return self.start()

    def __exit__(self, *exception):
        self.stop()
        return False

    def start(self):
        fake = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                fake._answer(self)

            def do_POST(self):
                fake._answer(self)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def get_request(self):
                connection, address = self.socket.accept()
                if context is None:
                    return connection, address
                secured = context.wrap_socket(connection, server_side=True)
                # WinInet checks the certificate once the handshake is through, and then may walk away.
                fake.handshakes.append(address)
                return secured, address

        context = None
        if self._tls is not None:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*self._tls)
        self._stopped.clear()
        self._server = Server(("127.0.0.1", 0), Handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def stop(self):
        self._stopped.set()
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def reset(self, service):
        """Answers as `service` from now on, with no delay and an empty log."""
        with self._lock:
            self.service = service
            self.requests.clear()
        self.delay = 0.0

    def clear(self):
        with self._lock:
            self.requests.clear()

    def seen(self, path=None):
        """The requests to `path` (the service's own path by default), in order."""
        wanted = path or self.service.path
        with self._lock:
            return [request for request in self.requests if request.path == wanted]

    def values(self, *names, path=None, **match):
        """The first value of `names` (a tuple of them for several) in each request to `path`
        whose query holds the values of `match`, in order."""
        found = []
        for request in self.seen(path):
            if all(request.value(key) == value for key, value in match.items()):
                values = tuple(request.value(name) for name in names)
                found.append(values if len(names) > 1 else values[0])
        return found

    def texts(self, path=None):
        """The `q` of each request to `path`: the text each one carried."""
        return self.values("q", path=path)

    def headers(self, name):
        """The header `name` of every request that carried it, in order."""
        with self._lock:
            return [request.headers[name] for request in self.requests if name in request.headers]

    def _answer(self, handler):
        arrived = time.monotonic()
        url = urllib.parse.urlsplit(handler.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        length = int(handler.headers.get("Content-Length") or 0)
        body = handler.rfile.read(length) if length else b""
        if handler.headers.get_content_type() == "application/x-www-form-urlencoded":
            for name, values in urllib.parse.parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True).items():
                query.setdefault(name, []).extend(values)
        request = Request(handler.command, handler.path, url.path.removeprefix(self.service.root), query,
                          handler.headers, body, arrived)
        with self._lock:
            self.requests.append(request)
            service = self.service
        if self.delay:
            time.sleep(self.delay)
        reply = service.answer(request)
        if reply is None:
            self._stopped.wait(120)
            return
        if reply is RESET:
            # Lingering for no time makes the close a reset.
            handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            handler.connection.close()
            handler.close_connection = True
            return
        handler.send_response(reply.status)
        handler.send_header("Content-Type", reply.kind)
        handler.send_header("Content-Length", str(len(reply.body)))
        for name, value in reply.headers:
            handler.send_header(name, value)
        handler.end_headers()
        handler.wfile.write(reply.body)


class Apertium:
    """Answers as apertium-apy does: /translate with a langpair, /identifyLang, /listPairs, their
    fields in the address or, as the program sends them, in a form-encoded POST body (the log's
    `texts` are the `q` of either). Translations come from `translations`, or are made up
    ("[spa] text") for texts it does not have. With `detects` false /identifyLang answers as a
    server without language identification does; a `status` other than 200 answers every request
    with that status and an error; with `resets` every request has its connection reset."""

    # The public Apertium server answers under /apy; the same service stands in for it.
    root = "/apy"
    path = "/translate"

    def __init__(self, translations=None, detects=True, status=200, resets=False):
        self.translations = dict(translations or {})
        self.detects = detects
        self.status = status
        self.resets = resets

    def answer(self, request):
        if self.resets:
            return RESET
        if self.status != 200:
            return Reply.json(self.status, {"message": "the fake is failing on purpose"})
        if request.path == "/translate":
            text = request.value("q")
            target = request.value("langpair").split("|")[-1]
            translated = self.translations.get(text, f"[{target}] {text}")
            return Reply.json(200, {"responseData": {"translatedText": translated}, "responseDetails": None,
                                    "responseStatus": 200})
        if request.path == "/identifyLang" and not self.detects:
            return Reply.json(400, {"status": "error", "code": 400, "message": "Bad Request",
                                    "explanation": "Language identification not supported"})
        if request.path == "/identifyLang":
            return Reply.json(200, {"eng": 0.9, "spa": 0.1})
        if request.path == "/listPairs":
            pairs = [{"sourceLanguage": "eng", "targetLanguage": "spa"},
                     {"sourceLanguage": "spa", "targetLanguage": "eng"}]
            return Reply.json(200, {"responseData": pairs, "responseDetails": None, "responseStatus": 200})
        return Reply.json(404, {"responseDetails": "no such path", "responseStatus": 404})


def speech_wav(text, voice="en-us"):
    """A WAV of the text spoken by espeak-ng."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "speech.wav")
        subprocess.run(["espeak-ng", "-v", voice, "-w", path], input=text.encode("utf-8"), check=True, timeout=30)
        with open(path, "rb") as f:
            return f.read()


class Speech:
    """Answers GET /speak?lang=CODE&q=TEXT as the local engine does, with a WAV that
    espeak-ng makes of the text, or with `status` when that is not 200."""

    root = ""
    path = "/speak"

    def __init__(self, status=200):
        self.status = status

    def answer(self, request):
        if request.path != self.path:
            return Reply(404, b"no speech here")
        if self.status != 200:
            return Reply(self.status, b"no speech here")
        return Reply(200, speech_wav(request.value("q")), "audio/wav")


class Recognizer:
    """Answers POST /ocr?lang=PACKS as the local engine does, whatever the picture: `text`, and the packs of
    `missing` with their packages as not installed."""

    root = ""
    path = "/ocr"

    def __init__(self, text, missing=()):
        self.text = text
        self.missing = list(missing)

    def answer(self, request):
        if request.path != self.path:
            return Reply(404, b"no recognition here")
        return Reply.json(200, {"text": self.text, "missing": self.missing,
                                "packages": ["tesseract-ocr-" + pack for pack in self.missing], "ms": 1})


class Updates:
    """An update server: /version answers `body` with `status`; with `silent` set it takes
    the request and never answers."""

    root = ""
    path = "/version"

    def __init__(self, body=b"3.1.1", status=200, silent=False):
        self.body = body
        self.status = status
        self.silent = silent

    def answer(self, request):
        if self.silent:
            return None
        if request.path != self.path:
            return Reply(404, b"not here")
        return Reply(self.status, self.body)


class Search:
    """Answers the search API of a wiki (GET /w/api.php?action=query&list=search&srsearch=...)
    with the entries of `results`, a list of (title, snippet) pairs, and any other query with
    the wiki's language."""

    root = ""
    path = "/w/api.php"

    def __init__(self, results=()):
        self.results = list(results)

    def answer(self, request):
        if request.value("list") == "search":
            return Reply.json(200, {"query": {"search": [{"title": t, "snippet": s} for t, s in self.results]}})
        return Reply.json(200, {"query": {"general": {"lang": "en"}}})


class Proxy:
    """A proxy that asks for credentials (407) before it answers any request with `body`."""

    root = ""
    path = "/version"

    def __init__(self, body=b"3.1.1"):
        self.body = body

    def answer(self, request):
        if request.headers.get("Proxy-Authorization") is None:
            return Reply(407, b"credentials first", headers=(("Proxy-Authenticate", 'Basic realm="test proxy"'),))
        return Reply(200, self.body)


class Empty:
    """Answers every request with an empty 200: for a test that only looks at what arrives."""

    root = ""
    path = "/"

    def answer(self, request):
        return Reply(200, b"")

