"""The translation windows' rich text field and the hot-key field on the
gallery's text page, driven with real input inside a Wine desktop, with spell
checking and completions from the local engine (no Internet)."""

import os
import re
import subprocess

import pytest
from PIL import Image

from harness import WM_CLOSE, wait_until

PAGE_CLASS = "Linguarist_TextGallery"
LIST_CLASS = "Linguarist_SuggestionsListCtrl"
MENU_CLASS = "#32768"
# The colour of a sure misspelling's wavy line.
MARK_COLOUR = (255, 0, 255)


class TextPage:
    def __init__(self, wine, inspector, screenshots):
        self.wine = wine
        self.inspector = inspector
        self.screenshots = screenshots
        self.shots = 0

    def xdotool(self, *args):
        self.wine.run(["xdotool", *[str(a) for a in args]], timeout=30, check=True)

    def control(self, class_name):
        page = self.inspector.windows(PAGE_CLASS, children=True)[0]
        return next(c for c in page["children"] if c["class"] == class_name)

    def text(self):
        return self.control("RichEdit20W")["text"]

    def visible(self, class_name):
        return [w for w in self.inspector.windows(class_name) if w["visible"]]

    def mark_columns(self):
        """The screen columns inside the text field where a wavy mark is drawn, in runs of neighbours."""
        self.shots += 1
        path = self.screenshots / f"shot-{self.shots}.png"
        self.wine.run(["import", "-window", "root", str(path)], timeout=30, check=True)
        left, top, right, bottom = self.control("RichEdit20W")["rect"]
        image = Image.open(path).convert("RGB")
        pixels = image.load()
        columns = sorted(
            {x for x in range(left, right) for y in range(top, bottom) if pixels[x, y] == MARK_COLOUR}
        )
        runs = []
        for x in columns:
            if runs and x - runs[-1][1] <= 2:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        return runs


@pytest.fixture
def page(wine, inspector, build_dir, local_engine, tmp_path):
    desktop = f"text-field-{os.getpid()}"
    process = subprocess.Popen(
        [
            "wine",
            "explorer",
            f"/desktop={desktop},1280x800",
            str(build_dir / "tests" / "controls-gallery.exe"),
            "--text",
            f"127.0.0.1:{local_engine}",
        ],
        env=wine.env,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    within = inspector.within(desktop)
    try:
        # The desktop may not exist yet: until it does the inspector cannot join it.
        wait_until(lambda: (within.call("windows", "--class", PAGE_CLASS, check=False)[1] or None), 60, "the page")
        text_page = TextPage(wine, within, tmp_path)
        left, top, _, _ = text_page.control("RichEdit20W")["rect"]
        text_page.xdotool("mousemove", left + 40, top + 40, "click", "1")
        yield text_page
    finally:
        within.call("post", "--class", PAGE_CLASS, "--message", WM_CLOSE, check=False)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=10)


def test_misspelled_words_are_marked_and_a_suggestion_replaces_the_word(page):
    page.xdotool("type", "--delay", "20", "Teh cat sat on teh mat")
    # Two marks, one under each "teh", none under the words between.
    runs = wait_until(lambda: (lambda r: r if len(r) == 2 else None)(page.mark_columns()), 30, "two wavy marks")
    left, top, _, _ = page.control("RichEdit20W")["rect"]
    first, second = runs
    assert first[0] - left < 15 and 10 < first[1] - first[0] < 40
    assert second[0] - first[1] > 60

    # Right-click on the first word: its suggestions head the context menu; the first is "The".
    page.xdotool("mousemove", (first[0] + first[1]) // 2, top + 10, "click", "3")
    wait_until(lambda: page.visible(MENU_CLASS), 20, "the context menu")
    page.xdotool("key", "Down", "Return")
    wait_until(lambda: page.text() == "The cat sat on teh mat", 20, "the suggestion in place of the word")
    # The field checks again: only the second word stays marked.
    remaining = wait_until(lambda: (lambda r: r if len(r) == 1 else None)(page.mark_columns()), 30, "one mark")
    assert abs(remaining[0][0] - second[0]) <= 12


def test_ctrl_space_lists_completions_under_the_word_and_enter_takes_one(page):
    page.xdotool("type", "--delay", "20", "I would like transl")
    page.xdotool("key", "ctrl+space")
    shown = wait_until(lambda: page.visible(LIST_CLASS), 30, "the completion list")[0]
    field = page.control("RichEdit20W")["rect"]
    # Below the first line, starting under the word (well to the right of the field's left edge).
    assert field[1] + 10 < shown["rect"][1] < field[1] + 60
    assert shown["rect"][0] > field[0] + 60
    page.xdotool("key", "Return")
    wait_until(lambda: not page.visible(LIST_CLASS), 20, "the list to close")
    # The typed part of the word is replaced by a whole word of the dictionary.
    assert re.fullmatch(r"I would like transl[a-z]+", page.text()), page.text()
