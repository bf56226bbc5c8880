"""The pieces the end-to-end tests drive: the Wine prefix, the inspector and the
program itself."""

import contextlib
import json
import os
import re
import runpy
import shutil
import socket
import subprocess
import tempfile
import time
import types
from pathlib import Path

import pytest

APPLICATION_WINDOW = "Linguarist_ApplicationWindow"
# The window that shows the program has loaded its services (App.wait_loaded).
LOADED_WINDOW = "Linguarist_WindowPopup"

ROOT = Path(__file__).resolve().parents[2]
LOCAL_ENGINE = ROOT / "scripts" / "local-engine"
RESOURCE_HEADER = ROOT / "res" / "resource.h"


def resource_ids(header=RESOURCE_HEADER):
    """The numbers the program's resource header defines, by name."""
    pattern = re.compile(r"^\s*#define\s+(\w+)\s+(\d+)\b", re.MULTILINE)
    return {name: int(value) for name, value in pattern.findall(header.read_text(encoding="utf-8"))}


def source_constant(relative_path, name):
    """The number that a constant of the program's source is given (`constexpr ... name = N;`)."""
    source = (ROOT / relative_path).read_text(encoding="utf-8")
    found = re.search(rf"\bconstexpr\b[^=;]*\b{name}\s*=\s*(\d+)\s*;", source)
    assert found, f"{name} is not in {relative_path}"
    return int(found.group(1))


_IDS = resource_ids()
COMMAND_EXIT = _IDS["ID_EXIT"]
COMMAND_SHOW_MAIN_WINDOW = _IDS["ID_SHOW_MAIN_WINDOW"]
COMMAND_MOUSE_MODE_ICONS = _IDS["ID_MOUSE_MODE_SHOW_ICON"]
COMMAND_MOUSE_MODE_TRANSLATION = _IDS["ID_MOUSE_MODE_SHOW_TRANSLATION"]
# The header over a failure's message, in the popup and the main window.
NOT_TRANSLATED = "Not translated"

WM_CLOSE = 0x0010
WM_ENDSESSION = 0x0016
WM_COMMAND = 0x0111
# Sent to the application window: 1 when the worker is idle, 0 while it is busy.
UWM_QUERY_IDLE = 0x0400 + 301

# Wine's first process in a prefix can take several seconds; later ones are fast.
START_TIMEOUT = 30.0
EXIT_TIMEOUT = 20.0
POLL_INTERVAL = 0.05


def wait_until(condition, timeout, what):
    """Polls `condition` until it returns something true; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            pytest.fail(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(POLL_INTERVAL)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def local_engine_module():
    """scripts/local-engine.py loaded as a module, for its limits and its pieces."""
    return types.SimpleNamespace(**runpy.run_path(str(ROOT / "scripts" / "local-engine.py"), run_name="local_engine"))


def run_local_engine(state_dir, *arguments, timeout=120):
    """scripts/local-engine with its state (pid and log files) in `state_dir`."""
    return subprocess.run(
        ["bash", str(LOCAL_ENGINE), *arguments],
        env=dict(os.environ, BUILD_DIR=str(state_dir)),
        capture_output=True,
        text=True,
        timeout=timeout,
    )


def point_service_at(folder, service, host):
    """Makes the service of a portable folder ask `host`: a host, a bare port (on 127.0.0.1),
    or a fake server (its address)."""
    if isinstance(host, int):
        host = f"127.0.0.1:{host}"
    elif not isinstance(host, str):
        host = host.url
    # The last declaration of a function is the one JScript keeps.
    with (folder / "Services" / service / "Service.js").open("a", encoding="utf-8") as f:
        f.write(f'\nfunction Service_GetHost() {{ return "{host}"; }}\n')


def with_system_language(env, name):
    """`env` for a Wine program whose system language is that of the host locale `name`
    (as de_DE.UTF-8). Wine falls back to English for a locale the host lacks."""
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True, timeout=10).stdout.split()
    if name.replace(".UTF-8", ".utf8") not in listed:
        pytest.fail(f"the locale {name} is missing: run scripts/setup")
    changed = {key: value for key, value in env.items() if not key.startswith("LC_")}
    changed["LANG"] = name
    return changed


def free_display():
    number = 90
    while Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
        number += 1
    return number


class Wine:
    """The environment of the build's private Wine prefix, or of another one."""

    def __init__(self, build_dir, display, prefix=None, dll_overrides="mscoree=;mshtml="):
        self.prefix = Path(prefix) if prefix is not None else build_dir / "wineprefix"
        self.env = dict(os.environ)
        self.env.update(
            WINEPREFIX=str(self.prefix),
            WINEDEBUG="-all",
            WINEDLLOVERRIDES=dll_overrides,
            DISPLAY=display,
        )
        self.server = None

    def run(self, args, timeout, **kwargs):
        return subprocess.run(args, env=self.env, timeout=timeout, **kwargs)

    def ensure_prefix(self):
        if not (self.prefix / "system.reg").exists():
            self.run(["wineboot", "-i"], timeout=180, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.run(["wineserver", "-w"], timeout=120)
        # The scripts' own way: Wine's fonts (the caption glyphs, Tahoma), which a new prefix
        # lacks, and the Chinese font the dialog faces fall back to.
        self.run(["bash", "-c", 'source "$0" && install_wine_fonts "$1"', str(ROOT / "scripts" / "lib.sh"),
                  str(self.prefix)], timeout=120, check=True)

    def _server_socket(self):
        # Wine keeps the name of its temporary folder in the prefix.
        try:
            folder = (self.prefix / "wineserver").read_text().strip()
            info = self.prefix.stat()
        except OSError:
            return None
        return Path("/tmp") / folder / f"server-{info.st_dev:x}-{info.st_ino:x}" / "socket"

    def start_server(self):
        """A persistent wineserver, so that every program starts quickly. When
        one already runs for the prefix, it is used and left alone."""
        self.server = subprocess.Popen(
            ["wineserver", "-f", "-p"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )

        def ready():
            if self.server.poll() is not None:
                return True  # another server was there already
            socket = self._server_socket()
            return socket is not None and socket.exists()

        deadline = time.monotonic() + 5
        while not ready() and time.monotonic() < deadline:
            time.sleep(POLL_INTERVAL)

    def stop_server(self):
        if self.server is not None and self.server.poll() is None:
            # Ours: end it together with whatever still runs in the prefix.
            self.run(["wineserver", "-k"], timeout=30)
            try:
                self.server.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait(timeout=10)
        self.server = None

    @contextlib.contextmanager
    def serving(self):
        """The persistent wineserver for the time of a with block."""
        self.start_server()
        try:
            yield self
        finally:
            self.stop_server()


def wine_at_150_percent(build_dir, display, prefix):
    """The Wine environment of a new prefix at 144 dots per inch (150%), set before the first program
    starts there, as a user's changed scale would be. Its server is not started."""
    scaled = Wine(build_dir, display, prefix=prefix)
    scaled.ensure_prefix()
    scaled.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                "144", "/f"], timeout=120, check=True, capture_output=True)
    scaled.run(["wineserver", "-w"], timeout=60)
    return scaled


class Inspector:
    """Runs inspector.exe, which reports on windows and the clipboard as JSON.
    With a desktop it works inside that Wine desktop, whose windows cannot be
    seen from outside."""

    def __init__(self, wine, exe, desktop=None):
        self.wine = wine
        self.exe = str(exe)
        self.desktop = desktop

    def command_line(self, *args):
        prefix = ["--desktop", self.desktop] if self.desktop else []
        return ["wine", self.exe, *prefix, *[str(a) for a in args]]

    def within(self, desktop):
        """The same inspector, inside another desktop."""
        return Inspector(self.wine, self.exe, desktop)

    def call(self, *args, check=True, timeout=20):
        code, text, errors = self._run(args, timeout)
        # Every failure of the inspector's own says why on stderr after "inspector:".
        # Any other failure comes from Wine's loader, seen now and then: a bare exit
        # code 1 before the inspector ran (nothing printed, nothing done), or an
        # assertion of ld.so as the process ends (after the answer was printed).
        if code != 0 and "inspector:" not in errors:
            if self._answer(text) is not None:
                code = 0
            elif not text:
                time.sleep(0.5)
                code, text, errors = self._run(args, timeout)
        if check and code != 0:
            raise AssertionError(f"inspector {' '.join(map(str, args))} gave {code}: {errors}")
        return code, self._answer(text)

    @staticmethod
    def _answer(text):
        """The JSON the inspector printed, None for none or a cut-off one."""
        try:
            return json.loads(text) if text else None
        except ValueError:
            return None

    def _run(self, args, timeout):
        # Output goes through files, not pipes: Wine's background processes,
        # started by whichever program comes first, would inherit a pipe and
        # keep it open long after the inspector ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = self.wine.run(self.command_line(*args), timeout=timeout, stdout=out, stderr=err)
            out.seek(0)
            err.seek(0)
            return done.returncode, out.read().decode("utf-8", errors="replace").strip(), err.read().decode(
                errors="replace")

    def windows(self, class_name=None, all=False, children=False, pid=None):
        args = ["windows"]
        if class_name:
            args += ["--class", class_name]
        if pid is not None:
            args += ["--pid", pid]
        if all:
            args.append("--all")
        if children:
            args.append("--children")
        return self.call(*args)[1]

    def post(self, class_name, message, wparam=0, lparam=0):
        return self.call("post", "--class", class_name, "--message", message, "--wparam", wparam, "--lparam", lparam)

    def send(self, class_name, message, wparam=0, lparam=0):
        return self.call("send", "--class", class_name, "--message", message, "--wparam", wparam,
                         "--lparam", lparam)[1]["result"]

    def command(self, class_name, command_id):
        return self.call("command", "--class", class_name, "--id", command_id)

    def combo_items(self, hwnd):
        """The items of an extended combo box: [{"text", "data"}, ...] in the list's order."""
        return self.call("items", "--hwnd", hwnd)[1]

    def clipboard(self):
        return self.call("clipboard")[1]

    def focus(self):
        """The window with the keyboard focus in the foreground, or None."""
        return self.call("focus")[1]


class App:
    """Linguarist.exe running from its own portable folder."""

    def __init__(self, folder, wine, inspector, system_language=None):
        self.folder = folder
        self.wine = wine
        self.inspector = inspector
        self.system_language = system_language
        self.process = None

    @property
    def data(self):
        return self.folder / "Data"

    @property
    def options_path(self):
        return self.data / "Options.json"

    def point_service(self, service, host):
        point_service_at(self.folder, service, host)

    def launch(self):
        """Starts a copy of the program and returns its process, without waiting.
        In a desktop the inspector starts it there and ends with its exit code."""
        command = self.inspector.command_line("run", "Linguarist.exe") if self.inspector.desktop else ["wine", "Linguarist.exe"]
        # Wine's own errors are kept, so that a start that fails says why.
        env = dict(self.wine.env, WINEDEBUG="-all,err+all")
        if self.system_language:
            env = with_system_language(env, self.system_language)
        with open(self.stderr_path, "ab") as log:
            return subprocess.Popen(command, cwd=self.folder, env=env, stdout=subprocess.DEVNULL, stderr=log)

    @property
    def stderr_path(self):
        # Beside the folder, not in it: tests compare what the program leaves there.
        return self.folder.parent / f"{self.folder.name}-wine-errors.log"

    def wine_errors(self, lines=30):
        try:
            return "\n".join(self.stderr_path.read_text(errors="replace").splitlines()[-lines:])
        except OSError:
            return ""

    def start(self, loaded=True, timeout=START_TIMEOUT):
        """Starts the program and waits until its services are loaded; returns its application
        window. A start meant to fail (loaded false) waits for nothing."""
        assert self.process is None or self.process.poll() is not None, "already running"
        # A copy left over from elsewhere would take the command and this start would only ask it to show itself.
        assert self.find_window(APPLICATION_WINDOW) is None, "another copy of the program is running"
        self.process = self.launch()
        if not loaded:
            return None
        # Wine's loader now and then fails before a program runs (a bare exit code 1, no window
        # ever made), as the inspector and the companion meet it: such a start is made once more.
        # A start that fails for a reason of the program's own fails again, and is reported.
        first = wait_until(
            lambda: "ended" if self.process.poll() is not None else self.find_window(APPLICATION_WINDOW),
            timeout,
            f"the window {APPLICATION_WINDOW}",
        )
        if first == "ended" and self.process.returncode == 1:
            time.sleep(0.5)
            self.process = self.launch()
        return self.wait_loaded(timeout)

    def wait_loaded(self, timeout=START_TIMEOUT):
        """Waits until the program has loaded its services, and returns its application window.
        The popup's window is the last thing the application window makes once they are
        loaded (ApplicationWindow::OnServicesLoaded): the tray icon, the settings put into
        effect and the main window of a first run come before it."""
        self.wait_for_window(LOADED_WINDOW, timeout)
        return self.find_window(APPLICATION_WINDOW)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def find_window(self, class_name):
        found = self.inspector.windows(class_name)
        return found[0] if found else None

    def wait_for_window(self, class_name, timeout=START_TIMEOUT):
        def found():
            if self.process is not None and self.process.poll() is not None:
                pytest.fail(
                    f"the program ended with code {self.process.returncode} before {class_name} appeared;"
                    f" Wine's last errors:\n{self.wine_errors()}"
                )
            return self.find_window(class_name)

        return wait_until(found, timeout, f"the window {class_name}")

    def command(self, command_id):
        self.inspector.command(APPLICATION_WINDOW, command_id)

    def post(self, message, wparam=0, lparam=0):
        self.inspector.post(APPLICATION_WINDOW, message, wparam, lparam)

    def send(self, message, wparam=0, lparam=0):
        return self.inspector.send(APPLICATION_WINDOW, message, wparam, lparam)

    def idle(self):
        """Whether the worker reports itself idle: no task runs, and any request a task made was sent."""
        return self.send(UWM_QUERY_IDLE) == 1

    def wait_idle(self, timeout=20):
        wait_until(self.idle, timeout, "the worker to be idle")

    def wait(self, timeout=EXIT_TIMEOUT):
        """Waits for the program to end and returns its exit code."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pytest.fail(f"the program did not end within {timeout:.0f} s")

    def exit(self, timeout=EXIT_TIMEOUT):
        """The tray menu's Exit; returns the exit code."""
        self.command(COMMAND_EXIT)
        return self.wait(timeout)

    def options(self):
        """Options.json as written by the program (UTF-8 with a byte-order mark)."""
        raw = self.options_path.read_bytes()
        assert raw.startswith(b"\xef\xbb\xbf"), "Options.json has no UTF-8 byte-order mark"
        return json.loads(raw.decode("utf-8-sig"))

    def write_options(self, document):
        self.data.mkdir(exist_ok=True)
        self.options_path.write_bytes(b"\xef\xbb\xbf" + json.dumps(document).encode("utf-8"))

    def stop(self):
        """Ends a program that is still running: orderly when it answers, else killed."""
        if not self.running():
            return
        try:
            if self.find_window(APPLICATION_WINDOW):
                self.command(COMMAND_EXIT)
                self.process.wait(timeout=10)
        except (AssertionError, subprocess.TimeoutExpired):
            pass
        if self.running():
            self.process.kill()
            self.process.wait(timeout=10)


def portable_program(build_dir, folder, wine, inspector, services=None, options=None, system_language=None):
    """The program in a fresh copy of the build's portable folder at `folder` (its Data
    folder starts empty), working with `inspector` (the plain one, or one inside a Wine
    desktop, where the program then runs). `services` points service folders at hosts
    ({name: host, port or fake server}); `options`, when given, is written as Options.json
    (without it the start is a first run); `system_language`, a host locale (as
    ru_RU.UTF-8), is the language Wine reports as the system's."""
    shutil.copytree(build_dir / "Linguarist", folder, ignore=shutil.ignore_patterns("Data"))
    program = App(folder, wine, inspector, system_language)
    for service, host in (services or {}).items():
        program.point_service(service, host)
    if options is not None:
        program.write_options(options)
    return program
