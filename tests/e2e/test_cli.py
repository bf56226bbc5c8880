"""linguarist-cli against the real local engine: translation, detection, the
fall-back from an unreachable current service, the service list and usage
errors, all from a fresh copy of the portable folder that must stay unwritten."""

import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

from fakes import Apertium, Empty, FakeServer
from harness import free_port, point_service_at

CLI_TIMEOUT = 60
SENTENCE = "The cat is sleeping on the red chair."
TRANSLATION = "El gato está durmiendo en la silla roja."



@pytest.fixture(scope="module")
def engine(local_engine):
    return local_engine


class Cli:
    def __init__(self, folder, wine):
        self.folder = folder
        # No display: the companion is a console program. A UTF-8 locale lets
        # Wine hand arguments with accents to the program unchanged.
        self.env = {k: v for k, v in wine.env.items() if k != "DISPLAY"}
        self.env["LC_ALL"] = "C.UTF-8"

    @property
    def data(self):
        return self.folder / "Data"

    def run(self, *arguments, stdin=b""):
        result = self._run(arguments, stdin)
        # Wine's loader now and then fails before the companion runs: a bare exit code 1 with nothing printed,
        # which the companion never gives (each of its failures says why on standard error).
        if result == (1, "", ""):
            time.sleep(0.5)
            result = self._run(arguments, stdin)
        return result

    def _run(self, arguments, stdin):
        # Files rather than pipes: Wine's helper processes could inherit a pipe and hold it open.
        with tempfile.TemporaryFile() as inp, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            inp.write(stdin)
            inp.seek(0)
            done = subprocess.run(
                ["wine", "linguarist-cli.exe", *arguments],
                cwd=self.folder,
                env=self.env,
                stdin=inp,
                stdout=out,
                stderr=err,
                timeout=CLI_TIMEOUT,
            )
            out.seek(0)
            err.seek(0)
            return done.returncode, out.read().decode("utf-8"), err.read().decode("utf-8")

    def seed_options(self, document):
        self.data.mkdir()
        (self.data / "Options.json").write_bytes(b"\xef\xbb\xbf" + json.dumps(document).encode("utf-8"))


@pytest.fixture
def cli(portable, wine, engine):
    """The companion in a fresh portable copy whose local Apertium service talks
    to the engine and whose Google Translate points at a port nobody listens on,
    so that no test can reach the Internet."""
    if not (portable / "linguarist-cli.exe").is_file():
        pytest.fail("linguarist-cli.exe is missing from the portable folder: build the target linguarist-cli")
    point_service_at(portable, "Apertium (local)", engine)
    point_service_at(portable, "Google Translate", free_port())
    return Cli(portable, wine)


def test_translates_with_the_local_service(cli):
    code, out, err = cli.run("translate", "--from", "English", "--to", "Spanish", "--service", "5", SENTENCE)
    assert (code, out, err) == (0, TRANSLATION + "\n", "")
    assert not cli.data.exists(), "the companion created the Data folder"


@pytest.mark.parametrize(
    "text, target, translation",
    [
        ("The weather is very nice today.", "Spanish", "El tiempo es muy bueno hoy."),
        ("El perro come la manzana en la cocina.", "english", "The dog eats the apple in the cookery."),
    ],
)
def test_detects_the_source_language_offline(cli, text, target, translation):
    code, out, err = cli.run("translate", "--to", target, "--service", "5", text)
    assert (code, out, err) == (0, translation + "\n", "")


def test_standard_input_keeps_every_character(cli):
    # Words the engine does not know come back as they were: accents and an
    # emoji outside the basic plane must survive both directions unchanged.
    text = "La canción está aquí 😀 ñandú\n"
    code, out, err = cli.run("translate", "--from", "Spanish", "--to", "English", "--service", "5",
                             stdin=text.encode("utf-8"))
    assert (code, out, err) == (0, "The song is here 😀 ñandú\n", "")


def test_falls_back_to_the_local_service_and_says_so(cli):
    # No Options.json: the current service is Google Translate (id 1), out of reach.
    code, out, err = cli.run("translate", "--from", "English", "--to", "Spanish", SENTENCE)
    assert code == 0, err
    assert out == TRANSLATION + "\n"
    lines = err.splitlines()
    assert len(lines) == 2, err
    assert lines[0].startswith("linguarist-cli: Google Translate (id 1) failed: ")
    assert lines[1] == "linguarist-cli: Apertium (local) (id 5) answered instead."
    assert not cli.data.exists(), "the companion created the Data folder"


def test_a_service_that_cannot_detect_borrows_the_next_detector_and_says_so(cli):
    # The local service's server translates but has no language identification;
    # the online Apertium service (a fake here) detects instead.
    with FakeServer(Apertium({SENTENCE: TRANSLATION}, detects=False)) as server, \
            FakeServer(Apertium()) as detector:
        point_service_at(cli.folder, "Apertium (local)", server)
        point_service_at(cli.folder, "Apertium", detector)
        # The other detectors stay off the Internet.
        for name in ("LibreTranslate", "Lingva"):
            point_service_at(cli.folder, name, free_port())
        code, out, err = cli.run("translate", "--to", "Spanish", "--service", "5", SENTENCE)
        assert (code, out) == (0, TRANSLATION + "\n"), err
        assert err == ("linguarist-cli: Apertium (local) could not detect the language (The service answered with "
                       "an error (HTTP 400).); Apertium detected it.\n")
        assert server.values("langpair") == ["eng|spa"]
        assert detector.texts("/identifyLang") == [SENTENCE]

        # With no detector in reach the user learns why, and nothing is translated.
        point_service_at(cli.folder, "Apertium", free_port())
        code, out, err = cli.run("translate", "--to", "Spanish", "--service", "5", SENTENCE)
        assert (code, out) == (1, "")
        assert "could not detect the language" in err and "no other service could" in err
        assert "Can't detect language" in err


def test_a_named_service_is_never_replaced(cli):
    code, out, err = cli.run("translate", "--to", "Spanish", "--service", "1", SENTENCE)
    assert code == 1
    assert out == ""
    assert "answered" not in err and err.startswith("linguarist-cli: ")


def test_seeded_settings_make_the_local_service_current_and_stay_untouched(cli):
    # As scripts/run seeds a first run: the local service current, English/Spanish the pair.
    cli.seed_options({"General": {"TranslateServiceId": 5}, "AutoDetection": {"LanguageFirst": 17, "LanguageSecond": 50}})
    options = cli.data / "Options.json"
    before = (options.read_bytes(), options.stat().st_mtime_ns)

    code, out, err = cli.run("translate", "--to", "Auto-Detect", SENTENCE)
    assert (code, out, err) == (0, TRANSLATION + "\n", "")
    # A detected second language goes to the first one.
    code, out, err = cli.run("translate", "--to", "auto", TRANSLATION)
    assert (code, out, err) == (0, "The cat is sleeping in the red chair.\n", "")

    assert (options.read_bytes(), options.stat().st_mtime_ns) == before
    assert sorted(p.name for p in cli.data.iterdir()) == ["Options.json"]


def test_lists_the_shipped_services(cli):
    code, out, err = cli.run("services")
    assert (code, err) == (0, "")
    rows = {}
    for line in out.splitlines()[1:]:
        fields = line.split(None, 1)
        if fields and fields[0].isdigit():
            rows[int(fields[0])] = line
    expected = {
        1: "Google Translate",
        5: "Apertium (local)",
        12: "Apertium",
        13: "LibreTranslate",
        9: "MyMemory",
        7: "Lingva",
        10: "Wikipedia",
        14: "Speech (local)",
        15: "Text recognition (local)",
    }
    assert sorted(rows) == sorted(expected), out
    for service_id, name in expected.items():
        assert rows[service_id].split(None, 1)[1].startswith(name + "  "), rows[service_id]
    assert " 127.0.0.1:" in rows[5] and "translate, detect, listen (through 14)" in rows[5]
    assert "  no  " in rows[14] and "detect (through 5), listen" in rows[14]
    assert "  no  " in rows[15] and rows[15].endswith("  recognize text")
    assert "detect (through 1)" in rows[9]
    assert "  no  " in rows[10] and "  yes  " in rows[5]
    assert "translate, detect, listen, romanization" in rows[1]
    # Listed in the default order of the settings; the ones it leaves out follow in folder order.
    assert list(rows) == [1, 5, 12, 13, 9, 7, 14, 15, 10]
    assert "The default service is Google Translate (id 1)." in out
    assert not cli.data.exists()


@pytest.mark.parametrize(
    "arguments, message",
    [
        (["translate", "--from", "English", "--to", "Spansih", "hello"],
         'Unknown language "Spansih" for --to. Did you mean "Spanish"?'),
        (["translate", "--to", "Klingon", "hello"], 'Unknown language "Klingon" for --to.'),
        (["translate", "--from", "English", "hello"], "--to LANG"),
        (["translate", "--to", "Spanish", "--service", "77", "hello"], "No loaded service has the id 77"),
        (["frobnicate"], 'Unknown command "frobnicate"'),
        (["translate", "--to", "Spanish", "--all", "--service", "5", "hello"], "does not go with --service"),
    ],
)
def test_usage_errors_exit_with_2(cli, arguments, message):
    code, out, err = cli.run(*arguments)
    assert code == 2
    assert out == ""
    assert message in err
    assert not cli.data.exists()


def test_help_explains_the_usage(cli):
    code, out, err = cli.run("--help")
    assert (code, err) == (0, "")
    assert "linguarist-cli translate --to LANG [--from LANG] [--service ID | --all] [TEXT...]" in out
    assert "a backslash\n                 is written \\\\" in out
    assert "50 Spanish" in out
    code, out, err = cli.run()
    assert code == 2 and out == "" and "Usage:" in err


def test_translated_text_is_written_nowhere(cli, wine):
    # A word the engine passes through unchanged, and that nothing else on the disk holds.
    word = "Qzxvqwintle" + os.urandom(4).hex()
    since = time.time() - 1
    code, out, err = cli.run("translate", "--from", "English", "--to", "Spanish", "--service", "5", f"The {word}")
    assert code == 0, err
    assert word in out
    prefix = Path(wine.env["WINEPREFIX"])
    forms = [word.encode("utf-8"), word.encode("utf-16-le")]
    found = []
    for path in prefix.rglob("*"):
        try:
            if not path.is_file() or path.is_symlink() or path.stat().st_mtime < since:
                continue
            content = path.read_bytes()
        except OSError:
            continue
        if any(form in content for form in forms):
            found.append(str(path.relative_to(prefix)))
    assert found == [], "the text reached the disk"


@pytest.mark.parametrize(
    "loop",
    [
        pytest.param("function Service_TranslateSendRequest_BuildRequest() { while (true) {} }", id="request-builder"),
        pytest.param("while (true) {}", id="global-code"),
    ],
)
def test_a_service_whose_script_never_ends_is_switched_off(cli, loop):
    script = cli.folder / "Services" / "Apertium (local)" / "Service.js"
    with script.open("a", encoding="utf-8") as f:
        f.write("\n" + loop + "\n")
    started = time.monotonic()
    code, out, err = cli.run("translate", "--from", "English", "--to", "Spanish", "--service", "5", SENTENCE)
    assert time.monotonic() - started < 30
    assert (code, out) == (1, "")
    assert err == (
        "linguarist-cli: The service \u201cApertium (local)\u201d stopped responding and is switched off until the "
        "program restarts.\n"
    )


def test_a_second_folder_with_a_used_id_is_skipped_and_named(cli):
    shutil.copytree(cli.folder / "Services" / "Apertium (local)", cli.folder / "Services" / "Apertium copy")
    code, out, err = cli.run("services")
    assert code == 0
    assert err == "linguarist-cli: Skipped \u201cApertium copy\u201d: id 5 is already used by \u201cApertium (local)\u201d.\n"
    assert sum(1 for line in out.splitlines() if line.split(None, 1)[:1] == ["5"]) == 1


def test_a_self_signed_certificate_is_refused(cli, tmp_path):
    # An https service whose certificate nobody vouches for gets no request, and so not the text.
    key, cert = tmp_path / "key.pem", tmp_path / "cert.pem"
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
         "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
        check=True, capture_output=True, timeout=60,
    )
    with FakeServer(Empty(), tls=(cert, key)) as server:
        point_service_at(cli.folder, "Google Translate", server)
        code, out, err = cli.run("translate", "--from", "English", "--to", "Spanish", "--service", "1", "secret words")
    assert (code, out) == (1, "")
    assert err.startswith("linguarist-cli: ")
    assert server.requests == []
    assert server.handshakes, "no TLS connection reached the server: " + err


class Delayed(Apertium):
    """An Apertium fake that answers after `delay` seconds and notes in the shared
    `events` when each request came and each reply left."""

    def __init__(self, name, delay, events, lock, **apertium):
        super().__init__(**apertium)
        self.name, self.delay, self.events, self.lock = name, delay, events, lock

    def answer(self, request):
        with self.lock:
            self.events.append(("request", self.name))
        time.sleep(self.delay)
        reply = super().answer(request)
        with self.lock:
            self.events.append(("reply", self.name))
        return reply


def install_fake_services(folder, fakes):
    """Leaves only the given fakes in the portable folder's Services, each an Apertium
    service of its own: (id, name, server)."""
    services = folder / "Services"
    for entry in services.iterdir():
        if entry.is_dir():
            shutil.rmtree(entry)
    for number, (service_id, name, server) in enumerate(fakes):
        target = services / f"{10 + number} {name}"
        target.mkdir()
        (target / "Service.js").write_text(
            f'Core_ApertiumService({{ id: {service_id}, name: "{name}", host: "{server.url}", pathPrefix: "/apy", '
            f'languages: [17, 50], info: "A fake." }});\n', encoding="utf-8")


@pytest.fixture
def three_fakes(cli):
    """Fast, slow and failing services, listed in the settings as slow, failing, fast."""
    events, lock = [], threading.Lock()
    fast = Delayed("Fast", 0.0, events, lock, translations={SENTENCE: "uno\tdos\nC:\\x"})
    slow = Delayed("Slow", 0.6, events, lock, translations={SENTENCE: "lento"})
    failing = Delayed("Failing", 0.2, events, lock, status=500)
    with FakeServer(fast) as fast_server, FakeServer(slow) as slow_server, FakeServer(failing) as failing_server:
        install_fake_services(cli.folder, [(21, "Fast", fast_server), (22, "Slow", slow_server),
                                           (23, "Failing", failing_server)])
        cli.seed_options({"ServicesOrder": [22, 23, 21]})
        yield events, {"Fast": fast, "Slow": slow, "Failing": failing}


def test_all_prints_every_service_in_the_settings_order(cli, three_fakes):
    events, fakes = three_fakes
    code, out, err = cli.run("translate", "--all", "--from", "English", "--to", "Spanish", SENTENCE)
    assert code == 0, err
    # One line per service that translated; the tab, line break and backslash of a translation escaped.
    assert out == "Slow\tlento\nFast\tuno\\tdos\\nC:\\\\x\n"
    assert err.startswith("linguarist-cli: Failing (id 23) failed: ") and "HTTP 500" in err, err
    assert len(err.splitlines()) == 1, err
    # Asked side by side: every request came before the slow service replied.
    translations = [event for event in events if event[1] in fakes]
    slow_reply = translations.index(("reply", "Slow"))
    assert {name for kind, name in translations[:slow_reply] if kind == "request"} == {"Fast", "Slow", "Failing"}
    assert translations.index(("reply", "Fast")) < translations.index(("reply", "Failing")) < slow_reply


def test_all_fails_when_no_service_translated(cli, three_fakes):
    _, fakes = three_fakes
    fakes["Fast"].status = 503
    fakes["Slow"].status = 503
    code, out, err = cli.run("translate", "--all", "--from", "English", "--to", "Spanish", SENTENCE)
    assert (code, out) == (1, "")
    assert [line.split(" failed: ")[0] for line in err.splitlines()] == [
        "linguarist-cli: Slow (id 22)", "linguarist-cli: Failing (id 23)", "linguarist-cli: Fast (id 21)"]
