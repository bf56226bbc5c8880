"""Listening as a user does it: a sentence selected in Wine's notepad, the listen
hot key (Ctrl+E), and the program fetching the speech and playing it into
PulseAudio's null sink. Against a fake speech server, and offline through the
local engine's own speech."""

import array
import subprocess
import tempfile

import pytest

from desktop import desktop_fixtures, notepad_in_desktop
from fakes import Apertium, FakeServer, Speech
from harness import free_port, wait_until

DESKTOP = "linguarist-listen"
SENTENCE = "The cat is sleeping on the red chair."
LISTEN_KEY = "ctrl+e"  # the default HotKeyListenText
TEMP_PREFIX = "Linguarist-audio-"
WM_COMMAND = 0x0111
IDOK = 1
# Apertium (local) current, from Auto-Detect (1) to Spanish.
OPTIONS = {"General": {"TranslateServiceId": 5, "LanguageFrom": 1, "LanguageTo": 50}}


desk, driver, _notepad = desktop_fixtures(DESKTOP)


@pytest.fixture(scope="module")
def notepad(wine, driver, desk, sound_server):
    # The sound server comes first: Wine opens the audio device when the desktop starts.
    with notepad_in_desktop(wine, driver, desk) as program:
        yield program


@pytest.fixture(scope="module")
def apertium():
    with FakeServer(Apertium()) as server:
        yield server


@pytest.fixture(scope="module")
def speech():
    with FakeServer(Speech()) as server:
        yield server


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


def close_message_boxes(desk):
    for box in message_boxes(desk):
        desk.call("post", "--hwnd", box["hwnd"], "--message", WM_COMMAND, "--wparam", IDOK, check=False)


@pytest.fixture
def listener(program_factory, desk, notepad, apertium, speech):
    """The program from a fresh portable folder in the test desktop, Apertium (local) current, both local
    services pointed at the fakes; started by the test."""
    apertium.reset(Apertium())
    speech.reset(Speech())
    yield program_factory(desk, {"Apertium (local)": apertium, "Speech (local)": speech}, OPTIONS)
    # A box left open would stand in the way of the orderly exit.
    close_message_boxes(desk)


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
    listener.start()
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
    assert speech.values("lang", "q") == [("en", SENTENCE)]

    # Once more: each listen is a playback of its own.
    notepad.xdotool("key", LISTEN_KEY)
    hear_it_played(desk)
    assert speech.values("lang", "q") == [("en", SENTENCE)] * 2
    assert listener.exit() == 0
    assert audio_files(wine) == []


@pytest.mark.parametrize("failure", ["unreachable", "http-500"])
def test_audio_that_cannot_be_fetched_says_so(listener, notepad, desk, speech, wine, failure):
    if failure == "unreachable":
        listener.point_service("Speech (local)", free_port())
    else:
        speech.service.status = 500
    listener.start()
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


def test_offline_the_local_engine_speaks_the_selection(program_factory, desk, notepad, local_engine, wine):
    program = program_factory(desk, {"Apertium (local)": local_engine, "Speech (local)": local_engine}, OPTIONS)
    try:
        program.start()
        # Plain letters: xdotool types no accents into Wine.
        notepad.write(["El gato duerme en la silla roja de la casa."])
        notepad.select_last_line()
        with Recording() as recording:
            notepad.xdotool("key", LISTEN_KEY)
            hear_it_played(desk)
        assert recording.loudest() > 1000
        wait_until(lambda: not audio_files(wine), 10, "the audio file deleted after the playback")
        assert program.exit() == 0
    finally:
        close_message_boxes(desk)
