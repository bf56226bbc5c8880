#!/usr/bin/python3
"""Draws the program's icons and the language flag strip.

Writes res/icons/*.ico (16, 32 and 48 pixels, 32-bit with alpha), res/flags.bmp
(960 x 11, 8-bit palettised, 60 images of 16 x 11) and res/flags24.bmp (1440 x 16, the same
flags drawn again at 24 x 16 for screens at 150% and more). The output is deterministic: running
the script again reproduces the files byte for byte, so the results are committed and
Windows builds need no Python.

    /usr/bin/python3 tools/make_images.py [--sheet PNG]

--sheet also renders a contact sheet of everything, read back from the written files.
"""

import argparse
import math
import os
import struct
import sys

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICON_DIR = os.path.join(ROOT, "res", "icons")
FLAGS_PATH = os.path.join(ROOT, "res", "flags.bmp")
LARGE_FLAGS_PATH = os.path.join(ROOT, "res", "flags24.bmp")

ICON_SIZES = (16, 32, 48)
SS = 8  # supersampling factor of the vector drawings

CLEAR = (0, 0, 0, 0)

# The icon palette: flat colours, each with a darker outline shade.
BLUE = (47, 111, 214, 255)
BLUE_DARK = (26, 72, 160, 255)
ORANGE = (240, 138, 36, 255)
ORANGE_DARK = (190, 98, 18, 255)
GREEN = (46, 157, 74, 255)
GREEN_DARK = (26, 112, 48, 255)
RED = (220, 52, 52, 255)
RED_DARK = (160, 28, 28, 255)
WHITE = (255, 255, 255, 255)
INK = (64, 68, 76, 255)
INK_DARK = (40, 43, 48, 255)
GREY = (112, 118, 128, 255)
PAPER = (252, 252, 252, 255)
PAPER_EDGE = (118, 124, 134, 255)
PAPER_FOLD = (214, 218, 224, 255)
LINE = (160, 168, 180, 255)


def pixel_rows(rows):
    """Yields (x, y, char) for every non-blank cell of a pixel-art block."""
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch not in ". ":
                yield x, y, ch


class Canvas:
    """An RGBA drawing surface addressed in target pixels and rendered supersampled.

    Rectangles and pixels given in whole numbers land exactly on the pixel grid, so the
    small sizes stay crisp; curves and diagonals get real anti-aliasing.
    """

    def __init__(self, size):
        self.size = size
        self.image = Image.new("RGBA", (size * SS, size * SS), CLEAR)
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _box(x0, y0, x1, y1):
        return [round(x0 * SS), round(y0 * SS), round(x1 * SS) - 1, round(y1 * SS) - 1]

    def rect(self, x0, y0, x1, y1, fill):
        self.draw.rectangle(self._box(x0, y0, x1, y1), fill=fill)

    def round_rect(self, x0, y0, x1, y1, radius, fill):
        if radius <= 0:
            self.rect(x0, y0, x1, y1, fill)
        else:
            self.draw.rounded_rectangle(self._box(x0, y0, x1, y1), radius=round(radius * SS), fill=fill)

    def ellipse(self, x0, y0, x1, y1, fill):
        self.draw.ellipse(self._box(x0, y0, x1, y1), fill=fill)

    def polygon(self, points, fill):
        self.draw.polygon([(x * SS, y * SS) for x, y in points], fill=fill)

    def line(self, x0, y0, x1, y1, width, fill, caps=False):
        """A straight stroke of the given width, butt ends unless caps is set."""
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], fill)
        if caps:
            r = width / 2
            self.ellipse(x0 - r, y0 - r, x0 + r, y0 + r, fill)
            self.ellipse(x1 - r, y1 - r, x1 + r, y1 + r, fill)

    def ring(self, cx, cy, r_out, r_in, a0, a1, fill, steps=96):
        """An annular sector; angles in degrees, 0 to the right, growing clockwise."""
        outer, inner = [], []
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            outer.append((cx + r_out * math.cos(a), cy + r_out * math.sin(a)))
            inner.append((cx + r_in * math.cos(a), cy + r_in * math.sin(a)))
        self.polygon(outer + inner[::-1], fill)

    def pixels(self, x, y, rows, colours):
        """Whole pixels from a pixel-art block; colours maps each character to a colour."""
        for px, py, ch in pixel_rows(rows):
            self.rect(x + px, y + py, x + px + 1, y + py + 1, colours[ch])

    def paste(self, other):
        self.image.alpha_composite(other.image)

    def render(self, aliased=None):
        """aliased (the default at 16 pixels) samples each pixel at its centre: every pixel takes one colour, which
        keeps the 16-pixel drawings sharp. Otherwise the subpixels are averaged;
        Image.resize does that in premultiplied alpha, so edges do not darken."""
        if aliased is None:
            aliased = self.size <= 16
        if aliased:
            return self.image.resize((self.size, self.size), Image.NEAREST)
        return self.image.resize((self.size, self.size), Image.BOX)


# ---------------------------------------------------------------------------------------
# Glyphs for the program icon. The 16-pixel versions are pixel art; the larger ones are
# strokes in a unit box.

GLYPH_A_16 = [
    ".##.",
    "#..#",
    "####",
    "#..#",
    "#..#",
]

GLYPH_WEN_16 = [
    "...#...",
    "#######",
    ".#...#.",
    "..#.#..",
    "...#...",
    ".##.##.",
    "##...##",
]


def stroke_a(c, x, y, w, h, width, fill):
    top = x + w / 2
    c.polygon([(x, y + h), (top - width * 0.55, y), (top + width * 0.55, y), (x + w, y + h), (x + w - width * 1.1, y + h),
               (top, y + width * 1.6), (x + width * 1.1, y + h)], fill)
    bar = y + h * 0.64
    c.rect(x + w * 0.22, bar - width * 0.45, x + w * 0.78, bar + width * 0.45, fill)


def stroke_wen(c, x, y, w, h, width, fill):
    cx = x + w / 2
    c.rect(cx - width / 2, y, cx + width / 2, y + h * 0.22, fill)
    c.rect(x, y + h * 0.22, x + w, y + h * 0.22 + width, fill)
    c.line(x + w * 0.2, y + h * 0.22 + width, x + w - width * 0.3, y + h - width * 0.3, width, fill)
    c.line(x + w * 0.8, y + h * 0.22 + width, x + width * 0.3, y + h - width * 0.3, width, fill)


def bubbles(c, s, back, tail=True):
    """Two overlapping speech bubbles: an "A" behind and a Chinese character in front,
    kept apart by a transparent gap rather than outlines."""
    if s == 16:
        c.round_rect(0, 0, 11, 10, 2, back)
        if tail:
            c.polygon([(2, 9), (2, 12.5), (5.5, 9)], back)
        c.pixels(2, 2, GLYPH_A_16, {"#": WHITE})
        c.round_rect(6, 4, 16, 15, 2.5, CLEAR)
        c.round_rect(7, 5, 16, 14, 2, ORANGE)
        c.polygon([(11, 13.5), (14.5, 16.5), (14.5, 13.5)], ORANGE)
        c.pixels(8, 6, GLYPH_WEN_16, {"#": WHITE})
        return
    k = s / 32
    gap = 1.5 * k
    c.round_rect(0, 0, 21 * k, 18 * k, 4 * k, back)
    c.polygon([(4 * k, 17 * k), (4 * k, 25 * k), (11 * k, 17 * k)], back)
    stroke_a(c, 3.5 * k, 3 * k, 9 * k, 9.5 * k, 2.4 * k, WHITE)
    fx0, fy0, fx1, fy1 = 13 * k, 11 * k, 32 * k, 28 * k
    c.round_rect(fx0 - gap, fy0 - gap, fx1 + gap, fy1 + gap, 4 * k + gap, CLEAR)
    c.round_rect(fx0, fy0, fx1, fy1, 4 * k, ORANGE)
    c.polygon([(21 * k, fy1 - 1), (28.5 * k, 32 * k), (28.5 * k, fy1 - 1)], ORANGE)
    stroke_wen(c, 16.5 * k, 13.5 * k, 12 * k, 12 * k, 2.2 * k, WHITE)


def icon_app(s):
    c = Canvas(s)
    bubbles(c, s, BLUE)
    return c.render()


CURSOR_16 = [
    "X.....",
    "XX....",
    "XwX...",
    "XwwX..",
    "XwwwX.",
    "XwwXXX",
    "XwX...",
    "XX....",
]


def cursor(c, x, y, h):
    """A mouse pointer whose tip is at x, y and which is h pixels tall."""
    u = h / 16
    outline = [(0, 0), (0, 14), (3.6, 10.8), (6.2, 16), (8.6, 14.8), (6.2, 10), (11, 10)]
    inner = [(1.4, 3.3), (1.4, 11.0), (4.1, 8.6), (6.8, 13.9), (7.0, 13.7), (4.6, 8.8), (7.6, 8.8)]
    halo = [(-1.6, -2.4), (-1.6, 17.8), (3.2, 13.6), (5.6, 18.2), (10.8, 15.6), (8.6, 11.6), (14.4, 11.6)]
    c.polygon([(x + px * u, y + py * u) for px, py in halo], CLEAR)
    c.polygon([(x + px * u, y + py * u) for px, py in outline], INK_DARK)
    c.polygon([(x + px * u, y + py * u) for px, py in inner], WHITE)


def icon_app_mouse(s):
    c = Canvas(s)
    bubbles(c, s, GREEN, tail=False)
    if s == 16:
        # Clear a one-pixel halo, then the pointer itself.
        top = 16 - len(CURSOR_16)
        for px, py, _ in pixel_rows(CURSOR_16):
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    c.rect(px + dx, top + py + dy, px + dx + 1, top + py + dy + 1, CLEAR)
        c.pixels(0, top, CURSOR_16, {"X": INK_DARK, "w": WHITE})
    else:
        cursor(c, 1.5 * s / 32, 12 * s / 32, s / 2)
    return c.render()


def icon_crosshair(s):
    c = Canvas(s)
    if s == 16:
        c.ellipse(1, 1, 15, 15, INK)
        c.ellipse(2, 2, 14, 14, CLEAR)
        c.ellipse(3, 3, 13, 13, (255, 255, 255, 150))
        c.rect(7, 0, 9, 5, INK)
        c.rect(7, 11, 9, 16, INK)
        c.rect(0, 7, 5, 9, INK)
        c.rect(11, 7, 16, 9, INK)
        c.rect(7, 7, 9, 9, RED)
        return c.render()
    k = s / 32
    w = 2 if s == 32 else 3
    m = s / 2
    c.ellipse(3 * k, 3 * k, s - 3 * k, s - 3 * k, INK)
    c.ellipse(3 * k + w, 3 * k + w, s - 3 * k - w, s - 3 * k - w, (255, 255, 255, 150))
    c.rect(m - w / 2, 0, m + w / 2, 11 * k, INK)
    c.rect(m - w / 2, s - 11 * k, m + w / 2, s, INK)
    c.rect(0, m - w / 2, 11 * k, m + w / 2, INK)
    c.rect(s - 11 * k, m - w / 2, s, m + w / 2, INK)
    c.ellipse(m - 2.5 * k, m - 2.5 * k, m + 2.5 * k, m + 2.5 * k, RED)
    return c.render()


CROSS_16 = [
    "##......##",
    "###....###",
    ".###..###.",
    "..######..",
    "...####...",
    "...####...",
    "..######..",
    ".###..###.",
    "###....###",
    "##......##",
]


def icon_close(s):
    c = Canvas(s)
    if s == 16:
        c.pixels(3, 3, CROSS_16, {"#": INK})
        return c.render()
    k = s / 32
    w = 3.4 * k
    c.line(8 * k, 8 * k, s - 8 * k, s - 8 * k, w, INK, caps=True)
    c.line(s - 8 * k, 8 * k, 8 * k, s - 8 * k, w, INK, caps=True)
    return c.render()


def icon_keyboard(s):
    c = Canvas(s)
    if s == 16:
        c.round_rect(0, 3, 16, 13, 1, INK_DARK)
        c.rect(1, 4, 15, 12, INK)
        for row, (start, count) in enumerate(((2, 6), (3, 5))):
            for i in range(count):
                c.rect(start + 2 * i, 5 + 2 * row, start + 2 * i + 1, 6 + 2 * row, WHITE)
        c.rect(4, 9, 12, 10, WHITE)
        return c.render()
    k = s / 32
    c.round_rect(0, 6 * k, s, 26 * k, 3 * k, INK_DARK)
    c.round_rect(1 * k, 7 * k, s - 1 * k, 25 * k, 2 * k, INK)
    key = 3 * k
    step = 4 * k
    for row, (start, count) in enumerate(((3 * k, 7), (5 * k, 6))):
        for i in range(count):
            x = start + step * i
            c.round_rect(x, 10 * k + step * row, x + key, 10 * k + step * row + key, 0.5 * k, WHITE)
    c.round_rect(8 * k, 18 * k, 24 * k, 21 * k, 0.5 * k, WHITE)
    return c.render()


def icon_history(s):
    """A clock inside a circular arrow that runs backwards (anticlockwise)."""
    c = Canvas(s)
    if s == 16:
        c.ring(9, 8, 6.9, 5.2, 180, 505, BLUE)
        c.pixels(0, 8, ["######", ".####.", "..##.."], {"#": BLUE})
        c.ellipse(4, 3, 14, 13, WHITE)
        c.rect(9, 4, 10, 9, INK)
        c.rect(9, 8, 13, 9, INK)
        return c.render()
    k = s / 32
    cx, cy, r_out, r_in = 17.5 * k, 16 * k, 14 * k, 10.5 * k
    c.ring(cx, cy, r_out, r_in, 180, 505, BLUE)
    mid = cx - (r_out + r_in) / 2
    c.polygon([(mid - 6 * k, cy - 0.5 * k), (mid + 6 * k, cy - 0.5 * k), (mid, cy + 6.5 * k)], BLUE)
    c.ellipse(cx - r_in, cy - r_in, cx + r_in, cy + r_in, WHITE)
    w = 2 if s == 32 else 3
    c.line(cx, cy, cx, cy - 7 * k, w, INK, caps=True)
    c.line(cx, cy, cx + 5 * k, cy + 2.5 * k, w, INK, caps=True)
    c.ellipse(cx - w * 0.8, cy - w * 0.8, cx + w * 0.8, cy + w * 0.8, INK_DARK)
    return c.render()


def page(c, x0, y0, x1, y1, fold, edge=1, lines=None):
    """A sheet of paper with a folded top-right corner; lines is a list of (y, x_end)."""
    c.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], PAPER_EDGE)
    c.polygon([(x0 + edge, y0 + edge), (x1 - fold - edge * 0.4, y0 + edge), (x1 - edge, y0 + fold + edge * 0.4),
               (x1 - edge, y1 - edge), (x0 + edge, y1 - edge)], PAPER)
    c.polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], PAPER_EDGE)
    c.polygon([(x1 - fold + edge, y0 + edge * 2.4), (x1 - fold + edge, y0 + fold - edge),
               (x1 - edge * 2.4, y0 + fold - edge)], PAPER_FOLD)
    for ly, lx in lines or []:
        c.rect(x0 + 2 * edge + (x1 - x0) * 0.08, ly, lx, ly + edge, LINE)


def icon_new(s):
    c = Canvas(s)
    if s == 16:
        page(c, 2, 0, 14, 16, 5)
        return c.render()
    k = s / 32
    page(c, 5 * k, 1 * k, 27 * k, 31 * k, 9 * k, edge=1 if s == 32 else 1.5)
    return c.render()


ARROW_RIGHT_16 = [
    ".........#...",
    ".........##..",
    "############.",
    "############.",
    ".........##..",
    ".........#...",
]


def icon_swap(s):
    c = Canvas(s)
    if s == 16:
        c.pixels(1, 1, ARROW_RIGHT_16, {"#": BLUE})
        c.pixels(2, 9, [row[::-1] for row in ARROW_RIGHT_16], {"#": ORANGE})
        return c.render()
    k = s / 32
    t = 3 * k  # shaft thickness
    c.rect(2 * k, 8 * k, 22 * k, 8 * k + t, BLUE)
    c.polygon([(20 * k, 1.5 * k), (30.5 * k, 8 * k + t / 2), (20 * k, 14.5 * k + t - 3 * k)], BLUE)
    c.rect(10 * k, 21 * k, 30 * k, 21 * k + t, ORANGE)
    c.polygon([(12 * k, 14.5 * k), (1.5 * k, 21 * k + t / 2), (12 * k, 27.5 * k + t - 3 * k)], ORANGE)
    return c.render()


def headphones(c, s):
    if s == 16:
        c.ring(8, 9, 7, 5.5, 180, 360, INK)
        c.rect(1, 9, 2.5, 12, INK)
        c.rect(13.5, 9, 15, 12, INK)
        c.round_rect(0, 9, 5, 16, 1, INK_DARK)
        c.round_rect(11, 9, 16, 16, 1, INK_DARK)
        c.rect(1, 10, 4, 15, INK)
        c.rect(12, 10, 15, 15, INK)
        return
    k = s / 32
    c.ring(s / 2, 18 * k, 14.5 * k, 11.5 * k, 180, 360, INK)
    c.rect(1.5 * k, 18 * k, 4.5 * k, 22 * k, INK)
    c.rect(s - 4.5 * k, 18 * k, s - 1.5 * k, 22 * k, INK)
    c.round_rect(0, 18 * k, 10 * k, 31 * k, 2.5 * k, INK_DARK)
    c.round_rect(s - 10 * k, 18 * k, s, 31 * k, 2.5 * k, INK_DARK)
    c.round_rect(1.5 * k, 19.5 * k, 8.5 * k, 29.5 * k, 1.5 * k, INK)
    c.round_rect(s - 8.5 * k, 19.5 * k, s - 1.5 * k, 29.5 * k, 1.5 * k, INK)


def icon_listen(s):
    c = Canvas(s)
    headphones(c, s)
    return c.render()


def icon_listen_stop(s):
    c = Canvas(s)
    headphones(c, s)
    if s == 16:
        c.round_rect(7, 7, 16, 16, 2, CLEAR)
        c.round_rect(8, 8, 16, 16, 2, RED_DARK)
        c.round_rect(9, 9, 15, 15, 1, RED)
        c.rect(10, 10, 14, 14, WHITE)
        return c.render()
    k = s / 32
    c.ellipse(13 * k, 13 * k, s + 1.5 * k, s + 1.5 * k, CLEAR)
    c.ellipse(15 * k, 15 * k, s, s, RED_DARK)
    c.ellipse(15 * k + k, 15 * k + k, s - k, s - k, RED)
    c.round_rect(20 * k, 20 * k, 27 * k, 27 * k, 0.8 * k, WHITE)
    return c.render()


def icon_copy(s):
    c = Canvas(s)
    if s == 16:
        page(c, 1, 0, 10, 11, 3)
        c.rect(4, 3, 16, 16, CLEAR)
        page(c, 5, 4, 15, 16, 3, lines=[(8, 12), (10, 12), (12, 10)])
        return c.render()
    k = s / 32
    e = 1 if s == 32 else 1.5
    page(c, 2 * k, 1 * k, 19 * k, 22 * k, 6 * k, edge=e)
    c.rect(9 * k - 1.5 * k, 8 * k - 1.5 * k, s, s, CLEAR)
    step = 4 * k
    lines = [(16 * k + step * i, (26 if i < 2 else 22) * k) for i in range(3)]
    lines = [(round(y), round(x)) for y, x in lines]
    page(c, 10 * k, 8 * k, 30 * k, 31 * k, 6 * k, edge=e, lines=lines)
    return c.render()


def triangle(s, down):
    c = Canvas(s)
    if s == 16:
        rows = ["#######", ".#####.", "..###..", "...#..."]
        if not down:
            rows = rows[::-1]
        c.pixels(4, 6, rows, {"#": INK})
        return c.render()
    k = s / 32
    top, bottom = 12.5 * k, 20 * k
    if down:
        pts = [(8.5 * k, top), (23.5 * k, top), (16 * k, bottom)]
    else:
        pts = [(8.5 * k, bottom), (23.5 * k, bottom), (16 * k, top)]
    c.polygon(pts, INK)
    return c.render()


ICONS = [
    (132, "app", icon_app),
    (138, "app_mouse", icon_app_mouse),
    (143, "crosshair", icon_crosshair),
    (161, "close", icon_close),
    (163, "keyboard", icon_keyboard),
    (165, "history", icon_history),
    (167, "new", icon_new),
    (168, "swap", icon_swap),
    (175, "listen", icon_listen),
    (176, "listen_stop", icon_listen_stop),
    (180, "copy", icon_copy),
    (182, "arrow_down", lambda s: triangle(s, True)),
    (183, "arrow_up", lambda s: triangle(s, False)),
]


def ico_bytes(images):
    """A Windows icon file of 32-bit DIB entries (with the AND mask that old readers use)."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for img in images:
        w, h = img.size
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        px = img.load()
        xor = bytearray()
        for y in range(h - 1, -1, -1):
            for x in range(w):
                r, g, b, a = px[x, y]
                if a == 0:
                    r = g = b = 0
                xor += bytes((b, g, r, a))
        stride = ((w + 31) // 32) * 4
        mask = bytearray()
        for y in range(h - 1, -1, -1):
            row = bytearray(stride)
            for x in range(w):
                if px[x, y][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        blob = header + bytes(xor) + bytes(mask)
        entries.append(struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


# ---------------------------------------------------------------------------------------
# Flags: 16 x 11 pixel art in a shared palette of plain flag colours. The drawings are made
# in 16 x 11 units and rendered at the cell size: a pixel takes the colour of the shape its
# centre lies in, so a larger cell gets its stripes and crosses drawn anew, sharp, and the
# pixel art its cells as blocks, never a blurred scaling.

FW, FH = 16, 11
LARGE_CELL = (24, 16)
FLAG_COUNT = 60
# The pixel size the flags are drawn at: flag_strip sets it.
cell_size = (FW, FH)

C = {
    "white": (255, 255, 255),
    "black": (24, 24, 24),
    "red": (214, 32, 40),
    "crimson": (186, 18, 43),
    "maroon": (158, 48, 57),
    "orange": (255, 136, 62),
    "saffron": (255, 153, 51),
    "yellow": (255, 206, 0),
    "gold": (241, 191, 0),
    "green": (0, 146, 70),
    "dkgreen": (1, 90, 40),
    "ltgreen": (80, 170, 80),
    "blue": (0, 56, 168),
    "navy": (1, 33, 105),
    "sky": (0, 153, 204),
    "azure": (0, 114, 206),
    "grey": (150, 150, 150),
    "brown": (140, 90, 40),
    "neutral": (222, 226, 232),
    "globe": (120, 131, 146),
    "globe_lt": (176, 185, 198),
    "parchment": (243, 234, 208),
    "ink": (31, 58, 104),
}


def centres_in(a0, a1, scale, count):
    """The pixels (of `count` at `scale` pixels a unit) whose centres lie in [a0, a1) units."""
    edge = lambda a: math.ceil(round(a * scale - 0.5, 9))
    return range(max(0, edge(a0)), min(count, edge(a1)))


class Flag:
    def __init__(self):
        self.w, self.h = cell_size
        self.sx, self.sy = self.w / FW, self.h / FH
        self.img = Image.new("RGB", cell_size, C["white"])
        self.px = self.img.load()

    def fill(self, name):
        self.rect(0, 0, FW, FH, name)

    def rect(self, x0, y0, x1, y1, name):
        for y in centres_in(y0, y1, self.sy, self.h):
            for x in centres_in(x0, x1, self.sx, self.w):
                self.px[x, y] = C[name]

    def hstripes(self, *bands):
        """bands: (colour, height) pairs from the top."""
        y = 0
        for name, h in bands:
            self.rect(0, y, FW, y + h, name)
            y += h

    def vstripes(self, *bands):
        x = 0
        for name, w in bands:
            self.rect(x, 0, x + w, FH, name)
            x += w

    def art(self, x, y, rows, colours):
        for px, py, ch in pixel_rows(rows):
            self.rect(x + px, y + py, x + px + 1, y + py + 1, colours[ch])

    def where(self, predicate, name, samples=4):
        """Colours the pixels whose area is at least half covered by a shape (in flag units)."""
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if predicate((x + (sx + 0.5) / samples) / self.sx, (y + (sy + 0.5) / samples) / self.sy):
                            hits += 1
                if hits * 2 >= samples * samples:
                    self.px[x, y] = C[name]

    def band(self, x0, y0, x1, y1, width, name):
        """A straight band of the given width through two points (flag coordinates)."""
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)

        def inside(x, y):
            return abs((x - x0) * dy - (y - y0) * dx) / length <= width / 2

        self.where(inside, name)

    def nordic(self, field, cross, inner=None):
        self.fill(field)
        self.rect(4, 0, 7, FH, cross)
        self.rect(0, 4, FW, 7, cross)
        if inner:
            self.rect(5, 0, 6, FH, inner)
            self.rect(0, 5, FW, 6, inner)


# Equal thirds: 4, 3 and 4 rows at 11 pixels, 5, 6 and 5 at 16.
def tricolour_h(a, b, c):
    f = Flag()
    f.hstripes((a, FH / 3), (b, FH / 3), (c, FH / 3))
    return f


def tricolour_v(a, b, c):
    f = Flag()
    f.vstripes((a, FW / 3), (b, FW / 3), (c, FW / 3))
    return f


def flag_neutral():
    # A plain globe: shown where no language applies.
    f = Flag()
    f.fill("neutral")
    f.art(4, 1, [
        "..ggggg..",
        ".glglglg.",
        "glglllglg",
        "glglllglg",
        "ggggggggg",
        "glglllglg",
        "glglllglg",
        ".glglglg.",
        "..ggggg..",
    ], {"g": "globe", "l": "globe_lt"})
    return f


def flag_south_africa():
    f = Flag()
    f.art(0, 0, [
        "GGWRRRRRRRRRRRRR",
        "YGGWRRRRRRRRRRRR",
        "KYGGWRRRRRRRRRRR",
        "KKYGGWWWWWWWWWWW",
        "KKKYGGGGGGGGGGGG",
        "KKKKYGGGGGGGGGGG",
        "KKKYGGGGGGGGGGGG",
        "KKYGGWWWWWWWWWWW",
        "KYGGWBBBBBBBBBBB",
        "YGGWBBBBBBBBBBBB",
        "GGWBBBBBBBBBBBBB",
    ], {"G": "green", "W": "white", "R": "red", "Y": "yellow", "K": "black", "B": "blue"})
    return f


def flag_azerbaijan():
    f = tricolour_h("sky", "red", "green")
    f.art(6, 4, [".WW", "W..W", ".WW"], {"W": "white"})
    return f


def flag_albania():
    f = Flag()
    f.fill("red")
    f.art(3, 1, [
        "K.......K",
        "KK.K.K.KK",
        "KKKKKKKKK",
        ".KKKKKKK.",
        "..KKKKK..",
        "...KKK...",
        "..KKKKK..",
        "..K.K.K..",
    ], {"K": "black"})
    return f


def flag_arabic():
    f = Flag()
    f.fill("green")
    f.art(3, 2, [
        "W.W.WW.W.W",
        "WWWWWWWWWW",
        "..........",
        "..........",
        ".WWWWWWWW.",
        ".W........",
    ], {"W": "white"})
    return f


def flag_armenia():
    return tricolour_h("red", "blue", "saffron")


def flag_basque():
    f = Flag()
    f.fill("red")
    f.band(0, 0, FW, FH, 2.4, "green")
    f.band(0, FH, FW, 0, 2.4, "green")
    f.rect(7, 0, 9, FH, "white")
    f.rect(0, 5, FW, 6, "white")
    f.rect(0, 4, FW, 7, "white")
    return f


def flag_belarus():
    f = Flag()
    f.hstripes(("red", 7), ("ltgreen", 4))
    f.rect(0, 0, 3, FH, "white")
    f.art(0, 0, [
        ".R.",
        "R.R",
        ".R.",
        "...",
        ".R.",
        "RRR",
        ".R.",
        "...",
        ".R.",
        "R.R",
        ".R.",
    ], {"R": "red"})
    return f


def flag_bulgaria():
    return tricolour_h("white", "green", "red")


def flag_catalonia():
    f = Flag()
    f.fill("yellow")
    for y in (2, 4, 6, 8):
        f.rect(0, y, FW, y + 1, "red")
    return f


def flag_china():
    f = Flag()
    f.fill("red")
    f.art(1, 1, ["..Y..", "YYYYY", ".YYY.", ".Y.Y."], {"Y": "yellow"})
    f.art(6, 1, ["Y.", ".Y", "..", ".Y", "Y."], {"Y": "yellow"})
    return f


def flag_taiwan():
    f = Flag()
    f.fill("red")
    f.rect(0, 0, 8, 6, "blue")
    f.art(1, 0, [
        "..W..W",
        ".WWWW.",
        "WWWWWWW",
        ".WWWWW.",
        ".WWWW.",
        "..W..W",
    ], {"W": "white"})
    f.rect(7, 0, 8, 6, "blue")
    return f


def flag_croatia():
    f = tricolour_h("red", "white", "blue")
    f.art(6, 2, [
        "RWRW",
        "WRWR",
        "RWRW",
        "WRWR",
        "RWRW",
        ".WR.",
    ], {"R": "red", "W": "white"})
    f.rect(5, 2, 6, 7, "blue")
    f.rect(10, 2, 11, 7, "blue")
    return f


def flag_czech():
    f = Flag()
    f.hstripes(("white", FH / 2), ("red", FH / 2))
    f.where(lambda x, y: x < 8 * (1 - abs(y - FH / 2) / (FH / 2)), "blue")
    return f


def flag_denmark():
    f = Flag()
    f.nordic("red", "white")
    return f


def flag_netherlands():
    return tricolour_h("red", "white", "blue")


def flag_uk():
    f = Flag()
    f.fill("navy")
    f.band(0, 0, FW, FH, 3.0, "white")
    f.band(0, FH, FW, 0, 3.0, "white")
    f.band(0, 0, FW, FH, 1.0, "red")
    f.band(0, FH, FW, 0, 1.0, "red")
    f.rect(6, 0, 10, FH, "white")
    f.rect(0, 3, FW, 8, "white")
    f.rect(7, 0, 9, FH, "red")
    f.rect(0, 4, FW, 7, "red")
    return f


def flag_estonia():
    return tricolour_h("azure", "black", "white")


def flag_finland():
    f = Flag()
    f.nordic("white", "blue")
    return f


def flag_philippines():
    f = Flag()
    f.hstripes(("blue", 5), ("red", 6))
    f.rect(0, 5, FW, 6, "blue")
    f.where(lambda x, y: x < 9.5 * (1 - abs(y - FH / 2) / (FH / 2)), "white")
    f.art(1, 1, [
        "Y.......",
        "........",
        "...Y....",
        "..YYY...",
        "...Y...Y",
        "........",
        "........",
        "........",
        "Y.......",
    ], {"Y": "yellow"})
    return f


def flag_france():
    return tricolour_v("blue", "white", "red")


def flag_galicia():
    f = Flag()
    f.fill("white")
    f.band(0, 0, FW, FH, 3.0, "sky")
    return f


def flag_germany():
    return tricolour_h("black", "red", "yellow")


def flag_greece():
    f = Flag()
    for y in range(FH):
        f.rect(0, y, FW, y + 1, "sky" if y % 2 == 0 else "white")
    f.rect(0, 0, 5, 5, "sky")
    f.rect(2, 0, 3, 5, "white")
    f.rect(0, 2, 5, 3, "white")
    return f


def flag_haiti():
    f = Flag()
    f.hstripes(("blue", 5), ("red", 6))
    f.rect(0, 5, FW, 6, "blue")
    f.rect(5, 3, 11, 8, "white")
    f.art(6, 3, ["..G.", ".GGG", "..B.", "GBBG"], {"G": "green", "B": "brown"})
    f.rect(5, 7, 11, 8, "green")
    return f


def flag_israel():
    f = Flag()
    f.fill("white")
    f.rect(0, 1, FW, 2, "blue")
    f.rect(0, 9, FW, 10, "blue")
    f.art(5, 3, [
        "..BB..",
        "BBBBBB",
        ".B..B.",
        "BBBBBB",
        "..BB..",
    ], {"B": "blue"})
    return f


def flag_india():
    f = tricolour_h("saffron", "white", "green")
    f.art(6, 4, [".NN.", "N..N", ".NN."], {"N": "navy"})
    return f


def flag_hungary():
    return tricolour_h("red", "white", "green")


def flag_iceland():
    f = Flag()
    f.nordic("blue", "white", "red")
    return f


def flag_indonesia():
    f = Flag()
    f.hstripes(("red", FH / 2), ("white", FH / 2))
    return f


def flag_italy():
    return tricolour_v("green", "white", "red")


def flag_ireland():
    return tricolour_v("green", "white", "orange")


def flag_japan():
    f = Flag()
    f.fill("white")
    f.art(5, 3, [".RRRR.", "RRRRRR", "RRRRRR", "RRRRRR", ".RRRR."], {"R": "crimson"})
    return f


def flag_georgia():
    f = Flag()
    f.fill("white")
    f.rect(7, 0, 9, FH, "red")
    f.rect(0, 4, FW, 7, "red")
    for x, y in ((3, 2), (12, 2), (3, 8), (12, 8)):
        f.art(x - 1, y - 1, [".R.", "RRR", ".R."], {"R": "red"})
    return f


def flag_korea():
    f = Flag()
    f.fill("white")
    f.art(5, 3, [
        ".RRRR.",
        "RRRRRR",
        "RRRBBB",
        "BBBBBB",
        ".BBBB.",
    ], {"R": "red", "B": "blue"})
    # the four trigrams, as two short bars across each diagonal
    for x, y, dx, dy in ((2, 2, 1, 1), (13, 2, -1, 1), (2, 8, 1, -1), (13, 8, -1, -1)):
        for bar in (0, 1):
            bx, by = x + bar * dx, y + bar * dy
            f.rect(bx - (1 if dx > 0 else 0), by, bx + (1 if dx < 0 else 0) + 1, by + 1, "black")
    return f


def flag_latvia():
    return tricolour_h("maroon", "white", "maroon")


def flag_lithuania():
    return tricolour_h("yellow", "green", "red")


def flag_macedonia():
    f = Flag()
    f.fill("red")
    cx, cy = FW / 2, FH / 2
    corners = [math.atan2(y - cy, x - cx) for x, y in ((FW, FH), (0, FH), (0, 0), (FW, 0))]
    angles = [0.0, math.pi / 2, math.pi, -math.pi / 2] + corners

    def ray(x, y):
        d = math.hypot(x - cx, y - cy)
        if d < 2.2:
            return True
        a = math.atan2(y - cy, x - cx)
        for r in angles:
            diff = abs((a - r + math.pi) % (2 * math.pi) - math.pi)
            if diff < 0.17:
                return True
        return False

    f.where(ray, "yellow")
    return f


def flag_malaysia():
    f = Flag()
    for y in range(FH):
        f.rect(0, y, FW, y + 1, "red" if y % 2 == 0 else "white")
    f.rect(0, 0, 8, 6, "navy")
    f.art(1, 1, [".YY...", "Y...Y.", "Y..YYY", "Y...Y.", ".YY..."], {"Y": "yellow"})
    return f


def flag_malta():
    f = Flag()
    f.vstripes(("white", 8), ("red", 8))
    f.art(1, 1, [".g.", "ggg", ".g."], {"g": "grey"})
    return f


def flag_norway():
    f = Flag()
    f.nordic("red", "white", "navy")
    return f


def flag_iran():
    f = tricolour_h("green", "white", "red")
    f.art(6, 4, ["R..R", ".RR.", ".RR."], {"R": "red"})
    return f


def flag_poland():
    f = Flag()
    f.hstripes(("white", FH / 2), ("red", FH / 2))
    return f


def flag_portugal():
    f = Flag()
    f.vstripes(("dkgreen", 6), ("red", 10))
    f.art(3, 2, [
        ".YYYY.",
        "YWWWWY",
        "YWRRWY",
        "YWRRWY",
        "YWWWWY",
        ".YYYY.",
    ], {"Y": "yellow", "W": "white", "R": "red"})
    return f


def flag_brazil():
    f = Flag()
    f.fill("green")
    cx, cy = FW / 2, FH / 2
    f.where(lambda x, y: abs(x - cx) / 6.4 + abs(y - cy) / 4.3 <= 1, "yellow")
    disc = lambda x, y: math.hypot(x - cx, y - cy) <= 2.7
    f.where(disc, "navy")
    # The white band across the disc, rising to the right.
    f.where(lambda x, y: disc(x, y) and abs((y - cy) + 0.28 * (x - cx) - 0.2) <= 0.45, "white")
    return f


def flag_romania():
    return tricolour_v("blue", "yellow", "red")


def flag_russia():
    return tricolour_h("white", "blue", "red")


def flag_serbia():
    f = tricolour_h("red", "blue", "white")
    f.art(3, 2, [
        "Y.Y",
        "YYY",
        "RWR",
        "WRW",
        "RWR",
        ".R.",
    ], {"Y": "yellow", "R": "crimson", "W": "white"})
    return f


def flag_slovakia():
    f = tricolour_h("white", "blue", "red")
    f.art(3, 2, [
        "WWWWW",
        "WRWRW",
        "WWWWW",
        "WRWRW",
        "WBBBW",
        ".WBW.",
        "..W..",
    ], {"W": "white", "R": "red", "B": "blue"})
    return f


def flag_slovenia():
    f = tricolour_h("white", "blue", "red")
    f.art(3, 1, [
        "RBBBR",
        "RBWBR",
        "RWWWR",
        ".RBR.",
        "..R..",
    ], {"R": "red", "B": "blue", "W": "white"})
    return f


def flag_spain():
    f = Flag()
    f.hstripes(("crimson", 3), ("gold", 5), ("crimson", 3))
    f.art(3, 4, ["YRY", "RWR", "RRR"], {"Y": "yellow", "R": "crimson", "W": "white"})
    return f


def flag_tanzania():
    f = Flag()
    f.where(lambda x, y: x * FH + y * FW < FW * FH, "green")
    f.where(lambda x, y: x * FH + y * FW >= FW * FH, "sky")
    f.band(0, FH, FW, 0, 5.0, "yellow")
    f.band(0, FH, FW, 0, 3.0, "black")
    return f


def flag_sweden():
    f = Flag()
    f.nordic("azure", "yellow")
    return f


def flag_thailand():
    f = Flag()
    f.hstripes(("crimson", 2), ("white", 2), ("navy", 3), ("white", 2), ("crimson", 2))
    return f


def flag_turkey():
    f = Flag()
    f.fill("red")
    f.art(3, 2, [
        "..WWW....",
        ".WW......",
        "WW.....W.",
        "WW....WWW",
        "WW.....W.",
        ".WW......",
        "..WWW....",
    ], {"W": "white"})
    return f


def flag_ukraine():
    f = Flag()
    f.hstripes(("azure", 5), ("yellow", 6))
    f.rect(0, 5, FW, 6, "azure")
    return f


def flag_pakistan():
    f = Flag()
    f.vstripes(("white", 4), ("dkgreen", 12))
    f.art(6, 2, [
        "W.....W.",
        "W....WWW",
        "WW....W.",
        ".WW...W.",
        "..WWWW..",
    ], {"W": "white"})
    return f


def flag_vietnam():
    f = Flag()
    f.fill("red")
    f.art(4, 2, [
        "...Y...",
        "...Y...",
        "YYYYYYY",
        ".YYYYY.",
        "..YYY..",
        ".YY.YY.",
        ".Y...Y.",
    ], {"Y": "yellow"})
    return f


def flag_wales():
    f = Flag()
    f.hstripes(("white", 6), ("green", 5))
    f.art(2, 1, [
        ".RR....R.R..",
        "RRRR..RRRR..",
        "..RR.RRRR..R",
        "..RRRRRRR.RR",
        "...RRRRRRRR.",
        "...RRRRRR...",
        "...R.R..R.R.",
        "..RR.RR.RR..",
    ], {"R": "red"})
    return f


def flag_yiddish():
    # A neutral stand-in: an aleph on parchment.
    f = Flag()
    f.fill("parchment")
    f.art(5, 2, [
        "II....I",
        "III...I",
        ".III.I.",
        "..III..",
        ".I.III.",
        ".I..III",
        "I....II",
    ], {"I": "ink"})
    return f


# Index = language number - 1; index 0 is the neutral image. The last, Brazil's, is no language's:
# the Portuguese interface is Brazil's, while the language Portuguese keeps Portugal's flag.
FLAGS = [
    flag_neutral,  # none, automatic detection
    flag_south_africa,  # 2 Afrikaans
    flag_azerbaijan,  # 3 Azerbaijani
    flag_albania,  # 4 Albanian
    flag_arabic,  # 5 Arabic
    flag_armenia,  # 6 Armenian
    flag_basque,  # 7 Basque
    flag_belarus,  # 8 Belarusian
    flag_bulgaria,  # 9 Bulgarian
    flag_catalonia,  # 10 Catalan
    flag_china,  # 11 Chinese (Simplified)
    flag_taiwan,  # 12 Chinese (Traditional)
    flag_croatia,  # 13 Croatian
    flag_czech,  # 14 Czech
    flag_denmark,  # 15 Danish
    flag_netherlands,  # 16 Dutch
    flag_uk,  # 17 English
    flag_estonia,  # 18 Estonian
    flag_finland,  # 19 Finnish
    flag_philippines,  # 20 Filipino
    flag_france,  # 21 French
    flag_galicia,  # 22 Galician
    flag_germany,  # 23 German
    flag_greece,  # 24 Greek
    flag_haiti,  # 25 Haitian Creole
    flag_israel,  # 26 Hebrew
    flag_india,  # 27 Hindi
    flag_hungary,  # 28 Hungarian
    flag_iceland,  # 29 Icelandic
    flag_indonesia,  # 30 Indonesian
    flag_italy,  # 31 Italian
    flag_ireland,  # 32 Irish
    flag_japan,  # 33 Japanese
    flag_georgia,  # 34 Georgian
    flag_korea,  # 35 Korean
    flag_latvia,  # 36 Latvian
    flag_lithuania,  # 37 Lithuanian
    flag_macedonia,  # 38 Macedonian
    flag_malaysia,  # 39 Malay
    flag_malta,  # 40 Maltese
    flag_norway,  # 41 Norwegian
    flag_iran,  # 42 Persian
    flag_poland,  # 43 Polish
    flag_portugal,  # 44 Portuguese
    flag_romania,  # 45 Romanian
    flag_russia,  # 46 Russian
    flag_serbia,  # 47 Serbian
    flag_slovakia,  # 48 Slovak
    flag_slovenia,  # 49 Slovenian
    flag_spain,  # 50 Spanish
    flag_tanzania,  # 51 Swahili
    flag_sweden,  # 52 Swedish
    flag_thailand,  # 53 Thai
    flag_turkey,  # 54 Turkish
    flag_ukraine,  # 55 Ukrainian
    flag_pakistan,  # 56 Urdu
    flag_vietnam,  # 57 Vietnamese
    flag_wales,  # 58 Welsh
    flag_yiddish,  # 59 Yiddish
    flag_brazil,  # after the languages: the Brazilian Portuguese interface
]


def shade(rgb, factor=0.74):
    return tuple(int(v * factor) for v in rgb)


def flag_strip(size=(FW, FH)):
    global cell_size
    assert len(FLAGS) == FLAG_COUNT
    cell_size = size
    w, h = size
    strip = Image.new("RGB", (w * FLAG_COUNT, h))
    for i, make in enumerate(FLAGS):
        cell = make().img
        px = cell.load()
        # A darker rim keeps white and pale flags apart from a white list background.
        for y in range(h):
            for x in range(w):
                if x in (0, w - 1) or y in (0, h - 1):
                    px[x, y] = shade(px[x, y])
        strip.paste(cell, (i * w, 0))
    return strip


def bmp8_bytes(img):
    """An uncompressed 8-bit BMP with a full 256-entry palette, rows bottom-up."""
    w, h = img.size
    px = img.load()
    colours = sorted({px[x, y] for y in range(h) for x in range(w)})
    if len(colours) > 256:
        raise SystemExit("flag strip uses %d colours, more than 256" % len(colours))
    index = {c: i for i, c in enumerate(colours)}
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours) + bytes(4 * (256 - len(colours)))
    stride = (w + 3) // 4 * 4
    rows = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytes(index[px[x, y]] for x in range(w))
        rows += row + bytes(stride - w)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return head + info + palette + bytes(rows)


# ---------------------------------------------------------------------------------------


def write_if_changed(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    with open(path, "wb") as f:
        f.write(data)
    return True


def icon_path(name):
    return os.path.join(ICON_DIR, name + ".ico")


def contact_sheet(path):
    """Every icon at its three sizes on light, mid and dark backgrounds, the 16-pixel ones
    also enlarged, and the flag strip enlarged with numbers; read back from the files."""
    from PIL import ImageFont

    font = ImageFont.load_default()
    backgrounds = [(255, 255, 255), (240, 240, 240), (128, 128, 128), (32, 32, 32)]
    row_h = 56
    icon_w = 16 + 32 + 48 + 3 * 6
    width = 100 + len(backgrounds) * (icon_w + 12) + 16 * 8 + 20
    zoom = 4
    flag_rows = (FLAG_COUNT + 14) // 15
    flag_block = flag_rows * (FH * zoom + 18)
    sheet = Image.new("RGB", (max(width, 15 * (FW * zoom + 8) + 20), row_h * len(ICONS) + flag_block + 60 + 3 * 40),
                      (210, 214, 220))
    draw = ImageDraw.Draw(sheet)
    y = 8
    for rid, name, _ in ICONS:
        ico = Image.open(icon_path(name))
        sizes = sorted(ico.info.get("sizes", []))
        draw.text((6, y + 20), "%d %s" % (rid, name), fill=(0, 0, 0), font=font)
        x = 100
        for bg in backgrounds:
            draw.rectangle([x - 4, y - 2, x + icon_w + 4, y + 50], fill=bg)
            for s in ICON_SIZES:
                ico.size = (s, s)
                im = ico.copy().convert("RGBA")
                sheet.paste(im, (x, y + (48 - s) // 2), im)
                x += s + 6
            x += 12
        ico.size = (16, 16)
        im = ico.copy().convert("RGBA").resize((16 * 3, 16 * 3), Image.NEAREST)
        for i, bg in enumerate(((255, 255, 255), (32, 32, 32))):
            draw.rectangle([x + i * 52, y, x + i * 52 + 47, y + 47], fill=bg)
            sheet.paste(im, (x + i * 52, y), im)
        assert sizes == [(16, 16), (32, 32), (48, 48)], sizes
        y += row_h
    # the mouse-mode pair as the tray shows them, at 1x, side by side on a dark taskbar
    draw.rectangle([96, y, 96 + 120, y + 28], fill=(32, 32, 32))
    for i, name in enumerate(("app", "app_mouse")):
        ico = Image.open(icon_path(name))
        ico.size = (16, 16)
        im = ico.copy().convert("RGBA")
        sheet.paste(im, (110 + i * 30, y + 6), im)
    draw.text((6, y + 8), "tray 1x", fill=(0, 0, 0), font=font)
    y += 40
    strip = Image.open(FLAGS_PATH)
    assert strip.mode == "P" and strip.size == (FW * FLAG_COUNT, FH), (strip.mode, strip.size)
    strip = strip.convert("RGB")
    for i in range(FLAG_COUNT):
        cell = strip.crop((i * FW, 0, (i + 1) * FW, FH)).resize((FW * zoom, FH * zoom), Image.NEAREST)
        cx = 10 + (i % 15) * (FW * zoom + 8)
        cy = y + (i // 15) * (FH * zoom + 18)
        draw.text((cx, cy), "%d" % i, fill=(0, 0, 0), font=font)
        sheet.paste(cell, (cx, cy + 12))
    y += flag_block + 4
    # the strip at 1x on white, as a list shows it
    draw.rectangle([6, y, 6 + FW * FLAG_COUNT + 8, y + FH + 8], fill=(255, 255, 255))
    sheet.paste(strip, (10, y + 4))
    sheet.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sheet", help="also write a contact sheet PNG to this path")
    args = parser.parse_args()
    changed = []
    for rid, name, draw in ICONS:
        data = ico_bytes([draw(s) for s in ICON_SIZES])
        if write_if_changed(icon_path(name), data):
            changed.append(icon_path(name))
    for path, size in ((FLAGS_PATH, (FW, FH)), (LARGE_FLAGS_PATH, LARGE_CELL)):
        if write_if_changed(path, bmp8_bytes(flag_strip(size))):
            changed.append(path)
    for path in changed:
        print("wrote", os.path.relpath(path, ROOT))
    if args.sheet:
        contact_sheet(args.sheet)
        print("contact sheet", args.sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
