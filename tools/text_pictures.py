"""Pictures of text for measuring text recognition: rendered here with PIL in
the fonts a Windows program shows under Wine, with the words they hold.

Used by tests/e2e/test_ocr.py and bench/ocr_bench.py.
"""

import difflib
import io
import itertools

from PIL import Image, ImageDraw, ImageFont

FONTS = {
    "DejaVu Sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "DejaVu Serif": "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "Tahoma": "/usr/share/wine/fonts/tahoma.ttf",
}
SIZES = [11, 12, 13, 16, 24]
# Pack name and the two lines of its paragraph.
TEXTS = {
    "eng": ["The quick brown fox jumps over the lazy dog near the river.",
            "Please save your work before closing the window."],
    "spa": ["El gato duerme en la silla roja junto a la ventana.",
            "Mañana compraremos pan, leche y azúcar en la tienda."],
    "deu": ["Die Straße führt über die Brücke zum großen Schloss.",
            "Bitte schließen Sie das Fenster, bevor Sie gehen."],
    "rus": ["Кошка спит на красном стуле у окна.",
            "Завтра мы поедем в город на поезде."],
}
DARK, LIGHT = (20, 20, 20), (245, 245, 245)


def render(lines, font="DejaVu Sans", size=13, dark_on_light=True, margin=4, line_gap=1.25):
    """A picture of the lines as a screen shows them: `size` px type, grey edges
    (antialiased), a narrow margin as a drag around text leaves."""
    face = ImageFont.truetype(FONTS[font], size)
    step = round(size * line_gap)
    width = max(round(face.getlength(line)) for line in lines) + 2 * margin
    height = step * len(lines) + 2 * margin
    ink, ground = (DARK, LIGHT) if dark_on_light else (LIGHT, DARK)
    picture = Image.new("RGB", (width, height), ground)
    draw = ImageDraw.Draw(picture)
    for row, line in enumerate(lines):
        draw.text((margin, margin + row * step), line, font=face, fill=ink)
    return picture


def encoded(picture, kind="PNG"):
    data = io.BytesIO()
    picture.save(data, kind)
    return data.getvalue()


def cases(sizes=SIZES):
    """The table: every font, size, polarity, language and one or two lines."""
    for font, size, dark, language, count in itertools.product(FONTS, sizes, (True, False), TEXTS, (1, 2)):
        yield {"font": font, "size": size, "dark_on_light": dark, "language": language,
               "lines": TEXTS[language][:count]}


def words_right(expected, read):
    """How many of the expected words were read exactly, in order, and how many there were."""
    wanted, got = expected.split(), read.split()
    matcher = difflib.SequenceMatcher(None, wanted, got, autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks()), len(wanted)
