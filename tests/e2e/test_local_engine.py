"""The local Apertium engine started by scripts/local-engine: translation,
language identification, speech, spelling and completions, and a start/stop that only
ever touches its own server; and the program's local Apertium service on it, in the
main window: a long text, and the languages of short words."""

import array
import json
import socket
import struct
import time
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

import pytest

from fakes import Apertium, FakeServer
from harness import (COMMAND_SHOW_MAIN_WINDOW, NOT_TRANSLATED, WM_COMMAND, free_port, resource_ids, run_local_engine,
                     wait_until)

SCRIPT_TIMEOUT = 90


def run_script(build_dir, *arguments):
    return run_local_engine(build_dir, *arguments, timeout=SCRIPT_TIMEOUT)


def get_json(port, path, **query):
    url = f"http://127.0.0.1:{port}{path}"
    if query:
        url += "?" + urllib.parse.urlencode(query)
    with urllib.request.urlopen(url, timeout=30) as reply:
        return json.loads(reply.read().decode("utf-8"))


def answers(port):
    try:
        get_json(port, "/listPairs")
        return True
    except OSError:
        return False


def listeners(port):
    """Local addresses of the sockets listening on `port`, from the kernel's tables."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        for line in Path(table).read_text().splitlines()[1:]:
            fields = line.split()
            address, port_hex = fields[1].rsplit(":", 1)
            if fields[3] == "0A" and int(port_hex, 16) == port:
                found.append(address)
    return found


def descendants(pid):
    children = []
    for task in Path(f"/proc/{pid}/task").glob("*"):
        try:
            children += [int(c) for c in (task / "children").read_text().split()]
        except OSError:
            pass
    return children + [d for c in children for d in descendants(c)]


def running(pid):
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state != "Z"


@pytest.fixture(scope="module")
def engine(local_engine):
    return local_engine


def test_lists_and_translates_english_to_spanish(engine):
    pairs = get_json(engine, "/listPairs")["responseData"]
    assert {"sourceLanguage": "eng", "targetLanguage": "spa"} in pairs

    reply = get_json(engine, "/translate", langpair="eng|spa", q="The cat is sleeping on the red chair.")
    assert reply["responseStatus"] == 200
    assert reply["responseData"]["translatedText"] == "El gato está durmiendo en la silla roja."


def post_json(port, path, timeout=30, **fields):
    request = urllib.request.Request(
        f"http://127.0.0.1:{port}{path}",
        data=urllib.parse.urlencode(fields).encode("utf-8"),
        method="POST",
        headers={"Content-Type": "application/x-www-form-urlencoded"},
    )
    with urllib.request.urlopen(request, timeout=timeout) as reply:
        return json.loads(reply.read().decode("utf-8"))


def posted_translation(port, text):
    """The engine's translation of an English text into Spanish, asked as the program asks."""
    # 100 KB take about a second.
    reply = post_json(port, "/translate", timeout=120, langpair="eng|spa", q=text, markUnknown="no")
    return reply["responseData"]["translatedText"]


LAST_SENTENCE = "The dog is sleeping in the garden."


def long_text(size):
    """English sentences, `size` bytes and more, the last of them LAST_SENTENCE."""
    sentences = ["The cat is sleeping on the red chair.", "My friend reads a book.", "We eat bread and cheese."]
    parts, length = [], 0
    while length < size:
        parts.append(sentences[len(parts) % len(sentences)])
        length += len(parts[-1]) + 1
    return " ".join(parts + [LAST_SENTENCE])


def test_a_long_text_posted_is_translated_to_its_end(engine):
    text = long_text(100_000)
    # A long text cannot go in the address: the server refuses request lines over 64 KiB.
    with pytest.raises(OSError):
        get_json(engine, "/translate", langpair="eng|spa", q=text)
    translated = posted_translation(engine, text)
    assert translated.startswith("El gato está durmiendo en la silla roja.")
    assert translated.endswith(posted_translation(engine, LAST_SENTENCE))
    assert translated.count("El gato está durmiendo") == text.count("The cat is sleeping")


@pytest.mark.parametrize(
    "text, language",
    [
        ("The cat is sleeping on the red chair.", "eng"),
        ("El gato está durmiendo en la silla roja.", "spa"),
        ("El gat dorm a la cadira vermella del menjador.", "cat"),
    ],
)
def test_identifies_the_language(engine, text, language):
    scores = get_json(engine, "/identifyLang", q=text)
    assert scores, "no analyser modes: identifyLang answered {}"
    assert max(scores, key=scores.get) == language, scores


def speak(port, **query):
    """Status, content type and body of GET /speak."""
    url = f"http://127.0.0.1:{port}/speak?" + urllib.parse.urlencode(query)
    try:
        with urllib.request.urlopen(url, timeout=30) as reply:
            return reply.status, reply.headers.get("Content-Type"), reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Content-Type"), error.read()


def test_speaks_a_text_as_a_wav_with_true_sizes(engine):
    status, kind, body = speak(engine, lang="en", q="The cat is sleeping.")
    assert (status, kind) == (200, "audio/wav")
    assert body[:4] == b"RIFF" and body[8:12] == b"WAVE"
    assert struct.unpack_from("<I", body, 4)[0] == len(body) - 8
    data = body.index(b"data")
    assert struct.unpack_from("<I", body, data + 4)[0] == len(body) - data - 8
    # Spoken, not silence: more than a quarter of a second of 22 kHz 16-bit samples, and loud ones among them.
    pcm = body[data + 8 :]
    samples = array.array("h", pcm[: len(pcm) // 2 * 2])
    assert len(samples) > 22050 // 4 and max(abs(s) for s in samples) > 1000


@pytest.mark.parametrize(
    "query",
    [
        pytest.param({"lang": "xx", "q": "Hello"}, id="unknown-language"),
        pytest.param({"lang": "gl", "q": "Ola"}, id="language-without-voice"),
        pytest.param({"q": "Hello"}, id="no-language"),
        pytest.param({"lang": "en", "q": ""}, id="empty-text"),
        pytest.param({"lang": "en", "q": "a" * 1001}, id="too-long"),
    ],
)
def test_refuses_what_it_cannot_speak(engine, query):
    assert speak(engine, **query)[0] == 400


def test_a_text_that_looks_like_options_is_only_spoken(engine, tmp_path):
    target = tmp_path / "written.wav"
    status, kind, body = speak(engine, lang="en", q=f"--help -w {target} [[h@l'oU]]")
    assert (status, kind) == (200, "audio/wav")
    assert not target.exists()


def test_start_twice_then_stop_leaves_nothing_behind(tmp_path):
    port = free_port()
    first = run_script(tmp_path, "start", str(port))
    try:
        assert first.returncode == 0, first.stderr
        assert first.stdout == "" and first.stderr == ""
        pid = int((tmp_path / f"local-engine-{port}.pid").read_text())
        # Reachable from this machine only.
        assert listeners(port) == ["0100007F"]

        second = run_script(tmp_path, "start", str(port))
        assert second.returncode == 0, second.stderr
        assert "already running" in second.stderr
        assert int((tmp_path / f"local-engine-{port}.pid").read_text()) == pid
        assert running(pid)

        pipelines = descendants(pid)
        assert pipelines, "the warmed English-Spanish pipelines are missing"
    finally:
        stopped = run_script(tmp_path, "stop", str(port))
    assert stopped.returncode == 0, stopped.stderr
    assert not answers(port)
    assert not (tmp_path / f"local-engine-{port}.pid").exists()
    wait_until(lambda: not any(running(p) for p in [pid, *pipelines]), 10, "the engine's processes to end")

    again = run_script(tmp_path, "stop", str(port))
    assert again.returncode == 0 and again.stderr == ""
    status = run_script(tmp_path, "status", str(port))
    assert status.returncode == 3, status.stdout


def test_a_server_already_answering_is_used_and_left_running(tmp_path):
    # An Apertium server that translates but has no language identification.
    with FakeServer(Apertium(detects=False)) as server:
        port = server.port
        started = run_script(tmp_path, "start", str(port))
        assert started.returncode == 0, started.stderr
        assert "already answers" in started.stderr
        # Which server it is and what it lacks, so that a failing Auto-Detect is no mystery.
        assert "BaseHTTP" in started.stderr
        assert "with 2 translation pairs, but no language detection (/identifyLang answers HTTP 400)" in started.stderr
        assert not (tmp_path / f"local-engine-{port}.pid").exists()
        status = run_script(tmp_path, "status", str(port))
        assert "no language detection" in status.stdout

        stopped = run_script(tmp_path, "stop", str(port))
        assert stopped.returncode == 0
        assert "not started by this script" in stopped.stderr
        assert answers(port)


def test_a_port_held_by_another_program_fails_clearly(tmp_path):
    with socket.socket() as holder:
        holder.bind(("127.0.0.1", 0))
        holder.listen()
        port = holder.getsockname()[1]
        started = run_script(tmp_path, "start", str(port))
    assert started.returncode == 1
    assert f"port {port} is taken" in started.stderr
    assert not (tmp_path / f"local-engine-{port}.pid").exists()


SPELL_REQUEST = (
    '<?xml version="1.0" encoding="utf-8" ?><spellrequest textalreadyclipped="0" ignoredups="0" '
    'ignoredigits="1" ignoreallcaps="0"><text>{}</text></spellrequest>'
)


def post_spell(port, language, body, timeout=30):
    """Status and findings (offset, length, confidence, suggestions) of a spelling request,
    read the way the program reads the reply: the root's children and their attributes."""
    import xml.etree.ElementTree

    request = urllib.request.Request(
        f"http://127.0.0.1:{port}/tbproxy/spell?lang={language}",
        data=body.encode("utf-8"),
        method="POST",
        headers={"Content-Type": "application/x-www-form-urlencoded", "Accept-Charset": "utf-8"},
    )
    try:
        with urllib.request.urlopen(request, timeout=timeout) as reply:
            root = xml.etree.ElementTree.fromstring(reply.read())
    except urllib.error.HTTPError as error:
        return error.code, None
    findings = [
        (int(c.get("o")), int(c.get("l")), int(c.get("s")), [s for s in (c.text or "").split("\t") if s])
        for c in root
    ]
    return 200, findings


@pytest.mark.parametrize(
    "language, text, expected",
    [
        pytest.param("en", "Teh cat", [(0, 3, "The")], id="english"),
        pytest.param("es", "El gatto duerme.", [(3, 5, "gato")], id="spanish"),
        # Apertium's own codes, which the program sends while an Apertium service is current.
        pytest.param("eng", "Teh cat", [(0, 3, "The")], id="english-three-letters"),
        pytest.param("spa", "El gatto duerme.", [(3, 5, "gato")], id="spanish-three-letters"),
        pytest.param("en-US", "The cat is sleeping on the red chair.", [], id="correct"),
        # Entities count as the one character they stand for; a character above
        # the basic plane counts twice, as the program's text fields count it.
        pytest.param("en", "&lt;b&gt; &amp; &#x1F600; Teh", [(9, 3, "The")], id="entities"),
        pytest.param("en", "Teh\rcat\rTeh", [(0, 3, "The"), (8, 3, "The")], id="lines"),
        pytest.param("xx", "Teh cat", [], id="unknown-language"),
    ],
)
def test_checks_spelling(engine, language, text, expected):
    status, findings = post_spell(engine, language, SPELL_REQUEST.format(text))
    assert status == 200
    assert [(o, l) for o, l, _, _ in findings] == [(o, l) for o, l, _ in expected]
    for (_, _, confidence, suggestions), (_, _, wanted) in zip(findings, expected):
        assert confidence == 1 and wanted in suggestions, suggestions


BILLION_LAUGHS = (
    '<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">'
    + "".join(f'<!ENTITY lol{i} "{("&lol%s;" % (i - 1 if i > 1 else "")) * 10}">' for i in range(1, 10))
    + ']><spellrequest><text>&lol9;</text></spellrequest>'
)


@pytest.mark.parametrize(
    "language, body",
    [
        pytest.param("en", BILLION_LAUGHS, id="entity-expansion"),
        pytest.param(
            "en",
            '<!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]><spellrequest><text>&e;</text></spellrequest>',
            id="external-entity",
        ),
        pytest.param("en", "<spellrequest><text>Teh", id="unclosed"),
        pytest.param("en", "<other><text>Teh</text></other>", id="not-a-request"),
        pytest.param("", SPELL_REQUEST.format("Teh"), id="no-language"),
        pytest.param("en", SPELL_REQUEST.format("a " * 140_000), id="too-large"),
    ],
)
def test_refuses_malformed_spelling_requests_quickly(engine, language, body):
    started = time.monotonic()
    status, _ = post_spell(engine, language, body, timeout=10)
    assert status == 400
    assert time.monotonic() - started < 5


def completions(port, query, headers=None):
    """The suggestion strings, parsed as the program parses the reply: an array whose
    second element is the array of suggestions."""
    request = urllib.request.Request(f"http://127.0.0.1:{port}/complete/search?{query}", headers=headers or {})
    with urllib.request.urlopen(request, timeout=30) as reply:
        assert reply.headers.get_content_charset() == "utf-8"
        root = json.loads(reply.read().decode("utf-8"))
    assert isinstance(root, list) and len(root) >= 2 and isinstance(root[1], list), root
    assert all(isinstance(s, str) for s in root[1])
    return root[1]


@pytest.mark.parametrize(
    "query, headers, prefix",
    [
        pytest.param("json&client=firefox&ds=d&hl=en&q=transl", None, "transl", id="english"),
        pytest.param("json&client=firefox&ds=d&hl=en&q=Transl", None, "Transl", id="capital-kept"),
        # The second request carries no language and the word unencoded.
        pytest.param("json&client=firefox&q=transl", None, "transl", id="no-language"),
        pytest.param("json&client=firefox&q=traduc", {"Accept-Language": "es-ES;q=0.8,en;q=0.4"}, "traduc",
                     id="header-language"),
        pytest.param("json&client=firefox&ds=d&hl=es&q=" + urllib.parse.quote("niñ"), None, "niñ",
                     id="spanish-non-ascii"),
    ],
)
def test_completes_words_by_prefix(engine, query, headers, prefix):
    words = completions(engine, query, headers)
    assert 0 < len(words) <= 10
    assert all(w.startswith(prefix) and w != prefix for w in words), words


@pytest.mark.parametrize(
    "query", ["json&client=firefox&ds=d&hl=xx&q=transl", "json&client=firefox&hl=en&q=qqzzx", "json&client=firefox&q="]
)
def test_completes_nothing_without_words(engine, query):
    assert completions(engine, query) == []


# --- The program's local Apertium service on the engine, in the main window

IDS = resource_ids()
MAIN_WINDOW = "#32770"
# Spanish first: every other language the engine tells has a pair into it, and goes there.
PAIR = {"AutoDetection": {"LanguageFirst": 50, "LanguageSecond": 17}}
# The engine's analysers and the names the main window's header gives them.
LANGUAGE_NAMES = {"eng": "English", "spa": "Spanish", "cat": "Catalan", "fra": "French", "ita": "Italian",
                  "por": "Portuguese", "glg": "Galician", "isl": "Icelandic"}

# Short words and phrases of the automatic pair, English and Spanish, as a user picks them.
PAIR_WORDS = [
    ("eng", "cat"), ("eng", "dog"), ("eng", "house"), ("eng", "chair"), ("eng", "table"), ("eng", "water"),
    ("eng", "window"), ("eng", "book"), ("eng", "car"), ("eng", "tree"), ("eng", "friend"), ("eng", "happy"),
    ("eng", "sleep"), ("eng", "bread"), ("eng", "milk"), ("eng", "street"), ("eng", "cheese"),
    ("eng", "good morning"), ("eng", "thank you"), ("eng", "see you later"), ("eng", "the red chair"),
    ("eng", "I love you"), ("eng", "how are you"), ("eng", "my little dog"), ("eng", "where is it"),
    ("spa", "gato"), ("spa", "perro"), ("spa", "casa"), ("spa", "silla"), ("spa", "mesa"), ("spa", "agua"),
    ("spa", "ventana"), ("spa", "libro"), ("spa", "coche"), ("spa", "árbol"), ("spa", "amigo"), ("spa", "feliz"),
    ("spa", "dormir"), ("spa", "leche"), ("spa", "calle"), ("spa", "queso"), ("spa", "buenos días"),
    ("spa", "muchas gracias"), ("spa", "hasta luego"), ("spa", "la silla roja"), ("spa", "te quiero"),
    ("spa", "cómo estás"), ("spa", "mi perro pequeño"), ("spa", "dónde está"),
]
# Short phrases and a sentence of other languages, which the engine tells clearly: they keep their language.
OTHER_TEXTS = [
    ("cat", "bon dia"), ("cat", "moltes gràcies"), ("cat", "el gat"), ("cat", "la cadira vermella"),
    ("fra", "merci beaucoup"), ("fra", "bonjour"), ("fra", "le chat noir"), ("por", "obrigado"), ("por", "bom dia"),
    ("ita", "grazie mille"), ("ita", "buongiorno"), ("ita", "il gatto nero"),
    ("cat", "El gat dorm a la cadira vermella del menjador."),
]


class MainWindow:
    """The program's main window, driven through its controls' messages."""

    def __init__(self, program):
        self.program = program
        self.inspector = program.inspector
        self.source = self.child(IDS["IDC_MAIN_SOURCE"])["hwnd"]

    def shown(self):
        def found():
            windows = self.inspector.windows(MAIN_WINDOW, children=True)
            return next((w for w in windows if w["title"] == "Linguarist" and w["visible"]), None)

        return wait_until(found, 30, "the main window")

    def child(self, control_id):
        return next(c for c in self.shown()["children"] if c["id"] == control_id)

    def send_command(self, control_id):
        """Sent: the command has been handled when this returns."""
        self.inspector.send(MAIN_WINDOW, WM_COMMAND, control_id)

    def translate(self, text_file, timeout):
        """Puts the text of the file into the source field, translates it and returns the
        header and the translation, or the failure's header and the message that came instead."""
        self.send_command(IDS["IDC_MAIN_NEW"])
        self.inspector.call("settext", "--hwnd", self.source, "--text-file", "Z:" + str(text_file).replace("/", "\\"))
        self.send_command(IDS["IDC_MAIN_TRANSLATE"])

        def shown():
            texts = {c["id"]: c["text"] for c in self.shown()["children"]}
            header, translation = texts[IDS["IDC_MAIN_HEADER"]], texts[IDS["IDC_MAIN_TRANSLATION"]]
            # A read may come between the header and the translation, which follows it.
            return header and translation and (header, translation)

        header, translation = wait_until(shown, timeout, "the translation")
        # Its task may still be ending: the next Translate would find the worker busy.
        self.program.wait_idle(timeout)
        return header, translation


@pytest.fixture
def main_window(program_factory, engine):
    """The program with its local Apertium service on the engine, Auto-Detect as the source and
    the pair's automatic target, its main window shown."""
    program = program_factory(services={"Apertium (local)": engine}, options={
        "General": {"TranslateServiceId": 5, "LanguageFrom": 1, "LanguageTo": 1},
        # The engine takes a second for 100 KB, a slow machine several times that.
        "Internet": {"Timeout": 120_000},
        **PAIR,
    })
    program.start()
    program.command(COMMAND_SHOW_MAIN_WINDOW)
    return MainWindow(program)


def test_a_100_kb_text_translates_to_its_end_through_the_local_service(main_window, engine, tmp_path):
    text = long_text(100_000)
    source = tmp_path / "source.txt"
    source.write_text(text, encoding="utf-8")
    header, translation = main_window.translate(source, timeout=150)
    assert header == "English to Spanish"
    assert translation == posted_translation(engine, text).strip()
    assert translation.endswith(posted_translation(engine, LAST_SENTENCE))


def first_best(scores):
    """The language the program took from a reply before it ranked them: the first of the best scores."""
    best, language = 0, None
    for code, score in scores.items():
        if code in LANGUAGE_NAMES and score > best:
            best, language = score, code
    return language


def test_short_words_of_the_pair_are_taken_in_the_pair(main_window, engine, tmp_path, capsys):
    source = tmp_path / "source.txt"
    detected = {}
    for _, text in PAIR_WORDS + OTHER_TEXTS:
        source.write_text(text, encoding="utf-8")
        header, translation = main_window.translate(source, timeout=30)
        detected[text] = translation if header == NOT_TRANSLATED else header.split(" to ")[0]

    before = sum(first_best(post_json(engine, "/identifyLang", q=text)) == language for language, text in PAIR_WORDS)
    now = sum(detected[text] == LANGUAGE_NAMES[language] for language, text in PAIR_WORDS)
    with capsys.disabled():
        print(f"\nshort words of the pair detected in the pair's language: {now} of {len(PAIR_WORDS)}"
              f" (with the best-scored language alone: {before})")
    wrong = {text: detected[text] for language, text in PAIR_WORDS if detected[text] != LANGUAGE_NAMES[language]}
    # Measured: 48 of 49; to the engine "car" is as much Spanish as English.
    assert now >= 0.95 * len(PAIR_WORDS), wrong
    assert {text: detected[text] for _, text in OTHER_TEXTS} == {text: LANGUAGE_NAMES[l] for l, text in OTHER_TEXTS}
