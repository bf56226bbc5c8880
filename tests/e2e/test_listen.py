"""Listening as a user does it: a sentence selected in Wine's notepad, the listen
hot key (Ctrl+E), and the program fetching the speech and playing it into
PulseAudio's null sink. Against a fake speech server, and offline through the
local engine's own speech."""

import array
import os
import socket
import subprocess
import tempfile
from pathlib import Path

import pytest
from PIL import Image

from desktop import desktop_fixtures, notepad_in_desktop
from fakes import FakeApertium, FakeSpeech
from harness import App, point_service_at, wait_until

DESKTOP = "linguarist-listen"
SENTENCE = "The cat is sleeping on the red chair."
LISTEN_KEY = "ctrl+e"  # the default HotKeyListenText
TEMP_PREFIX = "Linguarist-audio-"
LOCAL_ENGINE = Path(__file__).resolve().parents[2] / "scripts" / "local-engine"
WM_COMMAND = 0x0111
IDOK = 1
# The notification area of the Wine desktop's taskbar.
TRAY_AREA = (1180, 781, 1280, 800)


desk, driver, _notepad = desktop_fixtures(DESKTOP)


@pytest.fixture(scope="module")
def notepad(wine, driver, desk, sound_server):
    # The sound server comes first: Wine opens the audio device when the desktop starts.
    with notepad_in_desktop(wine, driver, desk) as program:
        yield program


@pytest.fixture(scope="module")
def apertium():
    server = FakeApertium().start()
    yield server
    server.stop()


@pytest.fixture(scope="module")
def speech():
    server = FakeSpeech().start()
    yield server
    server.stop()



def temp_folders(wine):
    """The users' temporary folders of the prefix (Wine 8 keeps TEMP in the profile's Temp)."""
    users = wine.prefix / "drive_c" / "users"
    return [p for pattern in ("*/Temp", "*/AppData/Local/Temp") for p in users.glob(pattern) if p.is_dir()]


def audio_files(wine):
    return [p for folder in temp_folders(wine) for p in folder.glob(TEMP_PREFIX + "*")]


def sink_inputs():
    """The program's streams playing into PulseAudio now, as `pactl list sink-inputs` describes them."""
    listing = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True, timeout=10).stdout
    return [
        block
        for block in listing.split("\n\n")
        if block.strip().startswith("Sink Input #") and 'application.name = "Linguarist"' in block
    ]


class Recording:
    """What PulseAudio's default sink plays, recorded from its monitor while the block runs."""

    def __enter__(self):
        sink = subprocess.run(["pactl", "get-default-sink"], capture_output=True, text=True, timeout=10).stdout.strip()
        assert sink, "PulseAudio has no default sink"
        self.file = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["parec", f"--device={sink}.monitor", "--format=s16le", "--channels=1", "--rate=8000"],
            stdout=self.file,
            stderr=subprocess.DEVNULL,
        )
        return self

    def __exit__(self, *exception):
        self.process.terminate()
        self.process.wait(timeout=10)
        return False

    def loudest(self):
        self.file.seek(0)
        samples = array.array("h", self.file.read())
        return max((abs(s) for s in samples), default=0)


def message_boxes(desk):
    return [w for w in desk.windows("#32770", children=True) if w["visible"] and w["title"] == "Linguarist"]


def box_text(box):
    return " ".join(c["text"] for c in box["children"] if c["class"].lower() == "static" and c["text"])


@pytest.fixture
def listener(portable, wine, desk, notepad, apertium, speech, build_dir, request):
    """The program from a fresh portable folder in the test desktop, Apertium (local) current, both local
    services pointed at the fakes; started by the test."""
    point_service_at(portable, "Apertium (local)", apertium.port)
    point_service_at(portable, "Speech (local)", speech.port)
    apertium.clear()
    speech.clear()
    speech.status = 200
    program = App(portable, wine, desk)
    program.write_options({"General": {"TranslateServiceId": 5, "LanguageFrom": 1, "LanguageTo": 50}})
    yield program
    report = getattr(request.node, "report_call", None)
    if report is not None and report.failed:
        folder = build_dir / "e2e-output"
        folder.mkdir(exist_ok=True)
        wine.run(["import", "-window", "root", str(folder / f"{request.node.name}.png")], timeout=20)
    for box in message_boxes(desk):
        desk.call("post", "--hwnd", box["hwnd"], "--message", WM_COMMAND, "--wparam", IDOK, check=False)
    program.stop()


def tray_icon_shown(wine):
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        wine.run(["import", "-window", "root", shot.name], timeout=20, check=True)
        area = Image.open(shot.name).convert("RGB").crop(TRAY_AREA)
    background = area.getpixel((0, 10))
    return any(pixel != background for pixel in area.getdata())


def start(program):
    program.start()
    # The services are loaded once the icon is in the tray.
    wait_until(lambda: tray_icon_shown(program.wine), 30, "the tray icon")


def hear_it_played(desk):
    """Waits for the playback's stream in PulseAudio and for its end; no box may come up meanwhile."""
    wait_until(lambda: sink_inputs() or message_boxes(desk), 30, "a stream playing into PulseAudio")
    assert message_boxes(desk) == []
    assert len(sink_inputs()) == 1
    wait_until(lambda: not sink_inputs(), 30, "the end of the playback")


def test_the_listen_hot_key_speaks_the_selection_and_leaves_no_file(listener, notepad, desk, speech, apertium, wine):
    # A file left by a run that crashed goes at the next start; another one is never named after the text.
    stale = [folder / f"{TEMP_PREFIX}2147483000-1.tmp" for folder in temp_folders(wine)]
    assert stale
    for path in stale:
        path.write_bytes(b"RIFF")
    start(listener)
    wait_until(lambda: not any(p.exists() for p in stale), 20, "the stale audio file removed at start-up")

    notepad.write([SENTENCE])
    notepad.select_last_line()
    with Recording() as recording:
        notepad.xdotool("key", LISTEN_KEY)
        # While it plays, the file exists, named without the text.
        wait_until(lambda: audio_files(wine), 30, "the downloaded audio file")
        assert all("cat" not in p.name for p in audio_files(wine))
        hear_it_played(desk)
    # The speech was heard, not silence.
    assert recording.loudest() > 1000
    # The completion reached the program: it deleted the file while it runs on.
    wait_until(lambda: not audio_files(wine), 10, "the audio file deleted after the playback")
    assert listener.running()

    # Auto-Detect: the local Apertium told the language, then the speech was asked for it.
    assert apertium.texts("/identifyLang") == [SENTENCE]
    assert speech.spoken() == [("en", SENTENCE)]

    # Once more: each listen is a playback of its own.
    notepad.xdotool("key", LISTEN_KEY)
    hear_it_played(desk)
    assert speech.spoken() == [("en", SENTENCE)] * 2
    assert listener.exit() == 0
    assert audio_files(wine) == []


@pytest.mark.parametrize("failure", ["unreachable", "http-500"])
def test_audio_that_cannot_be_fetched_says_so(listener, notepad, desk, speech, wine, failure):
    if failure == "unreachable":
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            closed_port = probe.getsockname()[1]
        point_service_at(listener.folder, "Speech (local)", closed_port)
    else:
        speech.status = 500
    start(listener)
    notepad.write([SENTENCE])
    notepad.select_last_line()
    notepad.xdotool("key", LISTEN_KEY)

    box = wait_until(lambda: (message_boxes(desk) or [None])[0], 30, "the message box")
    assert box_text(box) == "Can't play audio stream."
    assert sink_inputs() == []
    assert audio_files(wine) == []
    desk.call("post", "--hwnd", box["hwnd"], "--message", WM_COMMAND, "--wparam", IDOK)
    wait_until(lambda: not message_boxes(desk), 10, "the box closed")
    assert listener.running()


@pytest.fixture(scope="module")
def engine(tmp_path_factory):
    """The real local engine (apertium-apy and espeak-ng) on a free port."""
    build_dir = tmp_path_factory.mktemp("listen-engine")
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]

    def script(command):
        return subprocess.run(
            ["bash", str(LOCAL_ENGINE), command, str(port)],
            env=dict(os.environ, BUILD_DIR=str(build_dir)),
            capture_output=True,
            text=True,
            timeout=120,
        )

    started = script("start")
    try:
        assert started.returncode == 0, started.stderr
        yield port
    finally:
        script("stop")


def test_offline_the_local_engine_speaks_the_selection(portable, wine, desk, notepad, engine, build_dir, request):
    point_service_at(portable, "Apertium (local)", engine)
    point_service_at(portable, "Speech (local)", engine)
    program = App(portable, wine, desk)
    program.write_options({"General": {"TranslateServiceId": 5, "LanguageFrom": 1, "LanguageTo": 50}})
    try:
        start(program)
        # Plain letters: xdotool types no accents into Wine.
        notepad.write(["El gato duerme en la silla roja de la casa."])
        notepad.select_last_line()
        with Recording() as recording:
            notepad.xdotool("key", LISTEN_KEY)
            hear_it_played(desk)
        assert recording.loudest() > 1000
        wait_until(lambda: not audio_files(wine), 10, "the audio file deleted after the playback")
        assert program.exit() == 0
    except BaseException:
        folder = build_dir / "e2e-output"
        folder.mkdir(exist_ok=True)
        wine.run(["import", "-window", "root", str(folder / f"{request.node.name}.png")], timeout=20)
        raise
    finally:
        for box in message_boxes(desk):
            desk.call("post", "--hwnd", box["hwnd"], "--message", WM_COMMAND, "--wparam", IDOK, check=False)
        program.stop()
