"""The installer and its uninstaller, in a Wine prefix of their own: a silent
install that the program counts as installed, one in the system's language,
start with Windows, an upgrade over a running older copy, and an uninstall that
leaves nothing behind."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import zipfile
from pathlib import Path

import pytest

from harness import APPLICATION_WINDOW, WM_CLOSE, Inspector, Wine, wait_until, with_system_language

ROOT = Path(__file__).resolve().parents[2]
VERSION = (ROOT / "version").read_text().strip()
OLDER_VERSION = "3.0.0"

PROGRAM_FOLDER = r"C:\Program Files\Linguarist"
PROGRAM = PROGRAM_FOLDER + r"\Linguarist.exe"
UNINSTALLER = PROGRAM_FOLDER + r"\uninstall.exe"
SHORTCUT = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Linguarist.lnk"
UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Linguarist"
RUN_KEY = r"HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
# What the program's own "Start with Windows" writes: its path in quotation marks.
OUR_RUN_VALUE = f'"{PROGRAM}"'
# A file only the older version has, in a folder of its own.
RETIRED = Path("Locales/English/Retired/notes.txt")

SEEDED_OPTIONS = {"General": {"TextSize": 14, "EnableHistory": True}}
SEEDED_HISTORY = [
    [5, "good morning", 17, "buenos días", 50, "", 1700000000],
    [5, "thank you", 17, "gracias", 50, "", 1700000100],
]

INSTALL_TIMEOUT = 120
VALUE_LINE = re.compile(r"^    (.+?)    (REG_[A-Z_]+)(?:    (.*))?$")


def files_under(folder):
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())


def read_json(path):
    return json.loads(path.read_bytes().decode("utf-8-sig"))


def installer_texts(locale):
    """Our installer's texts that a locale's lang.json holds, by name."""
    return dict(read_json(ROOT / "Locales" / locale / "lang.json")["Installer"])


def shortcut_description(path):
    """The description of a shell link (.lnk) file, None when it has none."""
    data = path.read_bytes()
    flags = int.from_bytes(data[20:24], "little")
    assert flags & 0x80, "the link's strings are not Unicode"
    offset = 76  # the header
    if flags & 0x01:  # a target id list, after its size
        offset += 2 + int.from_bytes(data[offset:offset + 2], "little")
    if flags & 0x02:  # link info, whose size counts itself
        offset += int.from_bytes(data[offset:offset + 4], "little")
    if not flags & 0x04:
        return None
    length = int.from_bytes(data[offset:offset + 2], "little")
    # Wine counts a closing zero in the length, Windows does not.
    return data[offset + 2:offset + 2 + 2 * length].decode("utf-16-le").split("\0")[0]


def write_json(path, document):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\xef\xbb\xbf" + json.dumps(document, ensure_ascii=False).encode("utf-8"))


class Machine:
    """A Windows machine: a fresh Wine prefix with its own wineserver."""

    def __init__(self, wine, inspector):
        self.wine = wine
        self.inspector = inspector
        self.drive = wine.prefix / "drive_c"

    def host_path(self, windows_path):
        assert windows_path[:3] == "C:\\"
        return self.drive.joinpath(*windows_path[3:].split("\\"))

    @property
    def program_folder(self):
        return self.host_path(PROGRAM_FOLDER)

    @property
    def shortcut(self):
        return self.host_path(SHORTCUT)

    @property
    def roaming(self):
        users = [p for p in (self.drive / "users").iterdir() if p.name != "Public"]
        assert len(users) == 1, users
        return users[0] / "AppData" / "Roaming" / "Linguarist"

    def run(self, *args, timeout=INSTALL_TIMEOUT, system_language=None):
        # Output goes through files: a program started meanwhile would inherit a
        # pipe and hold it open after the command ended.
        env = with_system_language(self.wine.env, system_language) if system_language else self.wine.env
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run(["wine", *map(str, args)], env=env, timeout=timeout, stdout=out, stderr=err)
            out.seek(0)
            err.seek(0)
            done.stdout = out.read().decode("utf-8", errors="replace")
            done.stderr = err.read().decode("utf-8", errors="replace")
        return done

    def install(self, installer, *switches, system_language=None):
        done = self.run(installer, "/S", *switches, system_language=system_language)
        assert done.returncode == 0, done.stderr

    def uninstall(self, *switches):
        # The uninstaller goes on from a copy of itself in the temporary folder,
        # and removes the installation folder last.
        done = self.run(UNINSTALLER, "/S", *switches)
        assert done.returncode == 0, done.stderr
        wait_until(lambda: not self.program_folder.exists(), 60, "the uninstaller to remove the program folder")

    def values(self, key):
        """The values of a registry key by name, as (type, text); None when there is no key."""
        done = self.run("reg", "query", key, timeout=60)
        if done.returncode != 0:
            return None
        values = {}
        for line in done.stdout.splitlines():
            found = VALUE_LINE.match(line)
            if found:
                values[found.group(1)] = (found.group(2), found.group(3) or "")
        return values

    def run_value(self):
        return (self.values(RUN_KEY) or {}).get("Linguarist", (None, None))[1]

    def set_run_value(self, text):
        done = self.run("reg", "add", RUN_KEY, "/v", "Linguarist", "/t", "REG_SZ", "/d", text, "/f", timeout=60)
        assert done.returncode == 0, done.stderr

    def program_process_id(self):
        """The host's process id of the running program of this prefix."""
        for entry in Path("/proc").iterdir():
            try:
                command = (entry / "cmdline").read_bytes().split(b"\0")[0]
                environment = (entry / "environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if command.endswith(b"Linguarist.exe") and f"WINEPREFIX={self.wine.prefix}".encode() in environment:
                return int(entry.name)
        return None

    def program_window(self):
        found = self.inspector.windows(APPLICATION_WINDOW)
        return found[0] if found else None

    def start_program(self):
        """The installed program, started by its path; its wine process."""
        assert self.program_window() is None
        process = subprocess.Popen(["wine", PROGRAM], env=self.wine.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_until(self.program_window, 60, "the installed program's window")
        return process

    def close_program(self):
        """Exit through a close request, as a user's Exit or a shutdown would."""
        self.inspector.post(APPLICATION_WINDOW, WM_CLOSE)
        wait_until(lambda: self.program_window() is None, 30, "the program to end")

    def reset(self):
        """Back to a machine without the program, whatever a failed test left."""
        if self.program_window() is not None:
            self.inspector.post(APPLICATION_WINDOW, WM_CLOSE)
            wait_until(lambda: self.program_window() is None, 30, "the program to end")
        self.run("reg", "delete", UNINSTALL_KEY, "/f", timeout=60)
        self.run("reg", "delete", RUN_KEY, "/v", "Linguarist", "/f", timeout=60)
        for path in (self.program_folder, self.roaming):
            shutil.rmtree(path, ignore_errors=True)
        self.shortcut.unlink(missing_ok=True)


@pytest.fixture(scope="module")
def installer(build_dir):
    path = build_dir / "release" / f"Linguarist-{VERSION}-setup.exe"
    if not path.is_file():
        pytest.fail(f"{path} is missing: build the target release (makensis comes with scripts/setup)")
    return path


@pytest.fixture(scope="module")
def stage(build_dir):
    return build_dir / "release" / "stage" / "Linguarist"


@pytest.fixture(scope="module")
def older_installer(stage, tmp_path_factory):
    """The same installer script made as an older version, with one file more."""
    makensis = shutil.which("makensis")
    if makensis is None:
        pytest.fail("makensis is missing: run scripts/setup")
    work = tmp_path_factory.mktemp("older-installer")
    portable = work / "portable"
    shutil.copytree(stage, portable)
    (portable / RETIRED).parent.mkdir(parents=True)
    (portable / RETIRED).write_text("A file the newer version no longer has.\n")
    files = work / "Files.nsh"
    subprocess.run(["cmake", f"-DPORTABLE={portable}", f"-DSTAGE={work / 'stage'}", f"-DLIST={files}",
                    "-P", str(ROOT / "cmake" / "StageRelease.cmake")], check=True, capture_output=True, timeout=60)
    output = work / f"Linguarist-{OLDER_VERSION}-setup.exe"
    subprocess.run([makensis, "-V2", f"-DVERSION={OLDER_VERSION}", f"-DSTAGE={work / 'stage'}", f"-DFILES={files}",
                    f"-DOUTFILE={output}", f"-DICON={ROOT / 'res' / 'icons' / 'app.ico'}",
                    str(ROOT / "installer" / "Linguarist.nsi")],
                   check=True, capture_output=True, timeout=300)
    return output


def test_the_release_ships_the_program_and_neither_data_nor_defaults(build_dir, stage, tmp_path):
    # What running a portable folder leaves in it: the user's data and scripts/run's defaults.
    portable = tmp_path / "portable"
    shutil.copytree(build_dir / "Linguarist", portable)
    write_json(portable / "Data" / "Options.json", SEEDED_OPTIONS)
    write_json(portable / "Defaults.json", SEEDED_OPTIONS)
    staged = tmp_path / "stage"
    subprocess.run(["cmake", f"-DPORTABLE={portable}", f"-DSTAGE={staged}", f"-DLIST={tmp_path / 'Files.nsh'}",
                    "-P", str(ROOT / "cmake" / "StageRelease.cmake")], check=True, capture_output=True, timeout=60)
    shipped = files_under(staged)
    assert {"Linguarist.exe", "linguarist-cli.exe", "Services/Core.js"} <= set(shipped)
    assert not [name for name in shipped if name.startswith("Data/") or name == "Defaults.json"]
    # The zip holds the build's staged folder under one top folder.
    with zipfile.ZipFile(build_dir / "release" / f"Linguarist-{VERSION}-portable.zip") as archive:
        names = sorted(n[len("Linguarist/"):] for n in archive.namelist() if not n.endswith("/"))
        assert all(n.startswith("Linguarist/") for n in archive.namelist())
    assert names == files_under(stage)


@pytest.fixture(scope="module")
def fresh_wine(build_dir, display, tmp_path_factory):
    """A prefix made for this module, never the build's shared one. Wine's menu
    builder stays off, so shortcuts do not reach the host's desktop menus."""
    prefix = tmp_path_factory.mktemp("installer-machine") / "prefix"
    wine = Wine(build_dir, display, prefix=prefix, dll_overrides="mscoree=;mshtml=;winemenubuilder.exe=d")
    try:
        wine.ensure_prefix()
        wine.start_server()
        yield wine
    finally:
        wine.stop_server()
        wine.run(["wineserver", "-k"], timeout=30)
        shutil.rmtree(prefix, ignore_errors=True)


@pytest.fixture
def machine(fresh_wine, build_dir):
    inspector = Inspector(fresh_wine, build_dir / "tests" / "inspector.exe")
    machine = Machine(fresh_wine, inspector)
    machine.reset()
    yield machine
    machine.reset()


def test_silent_install_is_an_installed_copy_started_from_its_shortcut(machine, installer, stage):
    machine.install(installer)

    assert files_under(machine.program_folder) == sorted(files_under(stage) + ["uninstall.exe"])
    entry = machine.values(UNINSTALL_KEY)
    assert entry["UninstallString"] == ("REG_SZ", f'"{UNINSTALLER}"')
    expected = {
        "DisplayName": ("REG_SZ", "Linguarist"),
        "DisplayVersion": ("REG_SZ", VERSION),
        "Publisher": ("REG_SZ", "The Linguarist team"),
        "DisplayIcon": ("REG_SZ", PROGRAM),
        "InstallLocation": ("REG_SZ", PROGRAM_FOLDER),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    assert {name: entry.get(name) for name in expected} == expected
    size_kb = sum(p.stat().st_size for p in machine.program_folder.rglob("*") if p.is_file()) / 1024
    assert entry["EstimatedSize"][0] == "REG_DWORD"
    assert abs(int(entry["EstimatedSize"][1], 16) - size_kb) <= 0.1 * size_kb
    # Start with Windows is off unless chosen.
    assert machine.run_value() is None

    # The shortcut is what a user starts.
    assert machine.shortcut.is_file()
    started = machine.run("start", SHORTCUT, timeout=60)
    assert started.returncode == 0, started.stderr
    wait_until(machine.program_window, 60, "the program started from the shortcut")
    machine.close_program()

    # It counted as installed: its data went to the roaming folder, nothing beside it.
    wait_until(lambda: (machine.roaming / "Options.json").is_file(), 10, "Options.json in the roaming folder")
    assert not (machine.program_folder / "Data").exists()
    assert files_under(machine.program_folder) == sorted(files_under(stage) + ["uninstall.exe"])


def test_a_german_system_installs_with_the_german_texts(machine, installer):
    german, english = installer_texts("German"), installer_texts("English")
    assert german["ShortcutDescription"] != english["ShortcutDescription"]
    machine.install(installer, system_language="de_DE.UTF-8")
    assert shortcut_description(machine.shortcut) == german["ShortcutDescription"]
    # The entry's name is the product's in every language.
    assert machine.values(UNINSTALL_KEY)["DisplayName"] == ("REG_SZ", "Linguarist")


def test_start_with_windows_switch_writes_the_programs_run_value(machine, installer):
    machine.install(installer, "/STARTWITHWINDOWS")
    assert machine.run_value() == OUR_RUN_VALUE
    machine.uninstall()
    assert machine.run_value() is None


def test_upgrade_closes_the_running_copy_and_keeps_the_users_data(machine, installer, older_installer, stage):
    machine.install(older_installer)
    assert machine.values(UNINSTALL_KEY)["DisplayVersion"] == ("REG_SZ", OLDER_VERSION)
    assert (machine.program_folder / RETIRED).is_file()
    write_json(machine.roaming / "Options.json", SEEDED_OPTIONS)
    write_json(machine.roaming / "History.json", SEEDED_HISTORY)
    process = machine.start_program()

    machine.install(installer)

    # The upgrade waited for the program's own shutdown, which wrote every setting
    # (the seeded file had two), kept the seeded ones and the history.
    assert machine.program_window() is None
    assert process.wait(timeout=30) == 0
    options = read_json(machine.roaming / "Options.json")
    assert options["General"]["TextSize"] == 14 and options["General"]["EnableHistory"] is True
    assert "ServicesOrder" in options and "HotKeys" in options
    assert read_json(machine.roaming / "History.json") == SEEDED_HISTORY
    assert machine.values(UNINSTALL_KEY)["DisplayVersion"] == ("REG_SZ", VERSION)
    # Only this version's files: the older one's own is gone with its folder.
    assert files_under(machine.program_folder) == sorted(files_under(stage) + ["uninstall.exe"])
    assert not (machine.program_folder / RETIRED.parent).exists()

    # The upgraded copy reads the kept settings.
    machine.start_program()
    machine.close_program()
    assert read_json(machine.roaming / "Options.json")["General"]["TextSize"] == 14


def test_an_upgrade_over_a_copy_that_does_not_close_fails_and_changes_nothing(machine, installer, older_installer):
    machine.install(older_installer)
    process = machine.start_program()
    pid = machine.program_process_id()
    assert pid is not None
    # A copy that never answers, so the close request waits in its queue.
    os.kill(pid, signal.SIGSTOP)
    try:
        done = machine.run(installer, "/S")
        assert done.returncode != 0
        assert machine.values(UNINSTALL_KEY)["DisplayVersion"] == ("REG_SZ", OLDER_VERSION)
        assert (machine.program_folder / RETIRED).is_file()
    finally:
        os.kill(pid, signal.SIGCONT)
    # Going on, the program takes the request it was sent and ends the orderly way.
    wait_until(lambda: machine.program_window() is None, 30, "the program to take the close request")
    assert process.wait(timeout=30) == 0
    assert (machine.roaming / "Options.json").is_file()


@pytest.mark.parametrize(
    "switches, running, other_copy, data_kept",
    [
        # Start with Windows chosen at install; the program not running; the data stays.
        ((), False, False, True),
        # The program running, which the uninstaller closes before the data goes;
        # the Run value of a portable copy elsewhere is that copy's and stays.
        (("/REMOVEDATA",), True, True, False),
    ],
    ids=["keeps-data", "removes-data"],
)
def test_uninstall_leaves_nothing_behind(machine, installer, switches, running, other_copy, data_kept):
    other_value = r'"D:\Tools\Linguarist\Linguarist.exe"'
    machine.install(installer, *(() if other_copy else ("/STARTWITHWINDOWS",)))
    if other_copy:
        machine.set_run_value(other_value)
    write_json(machine.roaming / "History.json", SEEDED_HISTORY)
    process = machine.start_program() if running else None

    machine.uninstall(*switches)

    if process is not None:
        assert process.wait(timeout=30) == 0
    assert not machine.program_folder.exists()
    assert not machine.shortcut.exists()
    assert machine.values(UNINSTALL_KEY) is None
    assert machine.run_value() == (other_value if other_copy else None)
    if data_kept:
        assert read_json(machine.roaming / "History.json") == SEEDED_HISTORY
    else:
        assert not machine.roaming.exists()
