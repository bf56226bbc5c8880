"""The windows on a screen at 150%: a placement saved at another scale, and the
language lists' flags, in a Wine prefix of its own at 144 dots per inch."""

import pytest

from desktop import capture_driver, notepad_in_desktop
from harness import COMMAND_SHOW_MAIN_WINDOW, Inspector, portable_program, wait_until, wine_at_150_percent

DESKTOP = "linguarist-scaled"
DIALOG_CLASS = "#32770"
OPTIONS = {"General": {"TranslateServiceId": 5, "LanguageFrom": 17, "LanguageTo": 50}}


@pytest.fixture(scope="module")
def wine_at_150(build_dir, display, tmp_path_factory):
    wine = wine_at_150_percent(build_dir, display, tmp_path_factory.mktemp("prefix-144"))
    with wine.serving():
        yield wine


@pytest.fixture(scope="module")
def desks(build_dir, inspector, wine, wine_at_150):
    """The Wine desktop in each prefix, kept open by notepad: {dpi: inspector inside it}."""
    at_96 = inspector.within(DESKTOP)
    at_144 = Inspector(wine_at_150, inspector.exe, DESKTOP)
    with notepad_in_desktop(wine, capture_driver(wine, build_dir, DESKTOP), at_96):
        with notepad_in_desktop(wine_at_150, capture_driver(wine_at_150, build_dir, DESKTOP), at_144):
            yield {96: at_96, 144: at_144}


@pytest.fixture
def run(build_dir, desks, tmp_path):
    """run(dpi, options): the program at 96 or 144 dots per inch with those options, its main
    window shown; gives the window's rectangle and, after Exit, Options.json."""
    made = []

    def start(dpi, options):
        desk = desks[dpi]
        environment = desk.wine
        program = portable_program(build_dir, tmp_path / f"program-{len(made)}" / "Linguarist", environment, desk,
                                   options=options)
        made.append(program)
        program.start()
        program.command(COMMAND_SHOW_MAIN_WINDOW)

        def shown():
            found = [w for w in desk.windows(DIALOG_CLASS) if w["title"] == "Linguarist" and w["visible"]]
            return found[0]["rect"] if found else None

        rect = wait_until(shown, 30, "the main window")
        assert program.exit() == 0
        return rect, program.options()

    yield start
    for program in made:
        program.stop()


def size(rect):
    return rect[2] - rect[0], rect[3] - rect[1]


def test_a_main_window_saved_at_100_percent_reopens_at_150_percent_at_least_as_large_as_a_first_run(run):
    first_at_96, saved_at_96 = run(96, OPTIONS)
    assert saved_at_96["General"]["WindowMainPlacementDpi"] == 96
    first_at_144, saved_at_144 = run(144, OPTIONS)
    assert saved_at_144["General"]["WindowMainPlacementDpi"] == 144
    width, height = size(first_at_144)
    assert width > size(first_at_96)[0] * 1.4, "the first run at 150% is sized for its screen"

    # The file as this version writes it, and as an earlier one did, without the Dpi key.
    without_dpi = {section: dict(values) for section, values in saved_at_96.items() if isinstance(values, dict)}
    del without_dpi["General"]["WindowMainPlacementDpi"]
    for what, options in (("saved at 96", saved_at_96), ("no Dpi key", without_dpi)):
        reopened, saved = run(144, options)
        assert 0 <= reopened[0] and 0 <= reopened[1] and reopened[2] <= 1280 and reopened[3] <= 800, what
        assert size(reopened)[0] >= width and size(reopened)[1] >= height, f"{what}: {reopened} {first_at_144}"
        assert saved["General"]["WindowMainPlacementDpi"] == 144
