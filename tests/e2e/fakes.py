"""Local stand-ins for the services the program talks to, on 127.0.0.1 only."""

import http.server
import json
import os
import subprocess
import tempfile
import threading
import time
import urllib.parse

# The languages of Apertium's three-letter codes that the tests use.
APERTIUM_CODES = {"eng": "English", "spa": "Spanish", "cat": "Catalan", "fra": "French"}


class _LoggingServer:
    """An HTTP server on 127.0.0.1 that logs every GET as (path, query) and
    leaves the answer to `_answer(handler, path, query)`."""

    def __init__(self):
        self.requests = []
        self._lock = threading.Lock()
        self._server = None

    @property
    def port(self):
        return self._server.server_address[1]

    def start(self):
        fake = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                fake._log_and_answer(self)

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def stop(self):
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def clear(self):
        with self._lock:
            self.requests.clear()

    def _log_and_answer(self, handler):
        url = urllib.parse.urlsplit(handler.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        # The public Apertium server answers under /apy; the same fakes stand in for it.
        path = url.path.removeprefix("/apy")
        with self._lock:
            self.requests.append((path, query))
        self._answer(handler, path, query)


class FakeApertium(_LoggingServer):
    """Answers as apertium-apy does: /translate with a langpair, /identifyLang.
    Every request is logged; translations come from a table, or are made up
    ("[spa] text") for texts the table does not have."""

    def __init__(self):
        super().__init__()
        self.translations = {}
        self.delay = 0.0
        # False: answers /identifyLang as a server without language identification does.
        self.detects = True
        # Anything but 200: every request is answered with that status and an error page.
        self.status = 200

    def texts(self, path="/translate"):
        """The `q` of every request to `path`, in order."""
        with self._lock:
            return [query.get("q", [""])[0] for seen_path, query in self.requests if seen_path == path]

    def _answer(self, handler, path, query):
        if self.delay:
            time.sleep(self.delay)
        text = query.get("q", [""])[0]
        if self.status != 200:
            self._send(handler, self.status, {"message": "the fake is failing on purpose"})
        elif path == "/translate":
            pair = query.get("langpair", [""])[0]
            target = pair.split("|")[-1]
            translated = self.translations.get(text, f"[{target}] {text}")
            body = {"responseData": {"translatedText": translated}, "responseDetails": None, "responseStatus": 200}
            self._send(handler, 200, body)
        elif path == "/identifyLang" and not self.detects:
            self._send(handler, 400, {"status": "error", "code": 400, "message": "Bad Request",
                                      "explanation": "Language identification not supported"})
        elif path == "/identifyLang":
            self._send(handler, 200, {"eng": 0.9, "spa": 0.1})
        elif path == "/listPairs":
            pairs = [{"sourceLanguage": "eng", "targetLanguage": "spa"}, {"sourceLanguage": "spa", "targetLanguage": "eng"}]
            self._send(handler, 200, {"responseData": pairs, "responseDetails": None, "responseStatus": 200})
        else:
            self._send(handler, 404, {"responseDetails": "no such path", "responseStatus": 404})

    @staticmethod
    def _send(handler, status, document):
        payload = json.dumps(document).encode("utf-8")
        handler.send_response(status)
        handler.send_header("Content-Type", "application/json; charset=utf-8")
        handler.send_header("Content-Length", str(len(payload)))
        handler.end_headers()
        handler.wfile.write(payload)


def speech_wav(text, voice="en-us"):
    """A WAV of the text spoken by espeak-ng."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "speech.wav")
        subprocess.run(["espeak-ng", "-v", voice, "-w", path], input=text.encode("utf-8"), check=True, timeout=30)
        with open(path, "rb") as f:
            return f.read()


class FakeSpeech(_LoggingServer):
    """Answers GET /speak?lang=CODE&q=TEXT as the local engine does, with a WAV
    that espeak-ng makes of the text, or with `status` when that is not 200.
    Every request is logged as (path, query)."""

    def __init__(self):
        super().__init__()
        self.status = 200

    def spoken(self):
        """(lang, q) of every request to /speak, in order."""
        with self._lock:
            return [(q.get("lang", [""])[0], q.get("q", [""])[0]) for path, q in self.requests if path == "/speak"]

    def _answer(self, handler, path, query):
        if path != "/speak" or self.status != 200:
            body, status, kind = b"no speech here", (self.status if path == "/speak" else 404), "text/plain"
        else:
            body, status, kind = speech_wav(query.get("q", [""])[0]), 200, "audio/wav"
        handler.send_response(status)
        handler.send_header("Content-Type", kind)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)


class FakeUpdateServer(_LoggingServer):
    """An update server: "/version" answers `body` with `status`; with `silent`
    set it takes the request and never answers."""

    def __init__(self):
        super().__init__()
        self.body = b"3.1.1"
        self.status = 200
        self.silent = False
        self._released = threading.Event()

    def stop(self):
        self._released.set()
        super().stop()

    def _answer(self, handler, path, query):
        if self.silent:
            self._released.wait(120)
            return
        body = self.body if path == "/version" else b"not here"
        handler.send_response(self.status if path == "/version" else 404)
        handler.send_header("Content-Type", "text/plain; charset=utf-8")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)


class FakeSearch(_LoggingServer):
    """Answers the search API of a wiki (GET /w/api.php?action=query&list=search&srsearch=...)
    with the entries of `results`, a list of (title, snippet) pairs. Every request is logged."""

    def __init__(self):
        super().__init__()
        self.results = []

    def searches(self):
        with self._lock:
            return [q.get("srsearch", [""])[0] for path, q in self.requests if q.get("list") == ["search"]]

    def _answer(self, handler, path, query):
        if query.get("list") == ["search"]:
            document = {"query": {"search": [{"title": t, "snippet": s} for t, s in self.results]}}
        else:
            document = {"query": {"general": {"lang": "en"}}}
        FakeApertium._send(handler, 200, document)
