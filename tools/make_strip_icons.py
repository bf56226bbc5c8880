#!/usr/bin/python3
"""Draws the icons of the mouse-mode strip: its logo and its actions in one style.

Writes res/icons/strip_*.ico with 16, 24 and 32 pixel images (100%, 150% and 200%), 32-bit
with alpha. The actions share the logo's two colours: what stands behind is blue, what stands
in front orange, in flat shapes of one stroke weight. The output is deterministic, so the files
are committed and Windows builds need no Python.

    /usr/bin/python3 tools/make_strip_icons.py [--sheet PNG]

--sheet also renders the set, read back from the files, at each size and enlarged.
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw

from make_images import (BLUE, CLEAR, ICON_DIR, ORANGE, RED, RED_DARK, ROOT, WHITE, Canvas, bubbles, ico_bytes,
                         write_if_changed)

SIZES = (16, 24, 32)
LENS = (222, 235, 252, 255)


class Grid:
    """A canvas addressed on a 16-unit grid whatever its size, so one drawing serves every size."""

    def __init__(self, size):
        self.canvas = Canvas(size)
        self.u = size / 16

    def __getattr__(self, name):
        shape = getattr(self.canvas, name)
        u = self.u

        def scaled(*args, **kwargs):
            numbers = [a * u if isinstance(a, (int, float)) and not isinstance(a, bool) else a for a in args]
            return shape(*numbers, **kwargs)

        if name == "polygon":
            return lambda points, fill: shape([(x * u, y * u) for x, y in points], fill)
        if name == "ring":
            return lambda cx, cy, r_out, r_in, a0, a1, fill: shape(cx * u, cy * u, r_out * u, r_in * u, a0, a1, fill)
        return scaled

    def render(self):
        return self.canvas.render()


def logo(s):
    c = Canvas(s)
    bubbles(c, s, BLUE)
    return c.render()


def search(s):
    g = Grid(s)
    g.ellipse(0.5, 0.5, 12, 12, BLUE)
    g.ellipse(2.5, 2.5, 10, 10, LENS)
    g.line(10.5, 10.5, 14.2, 14.2, 2.8, ORANGE, caps=True)
    return g.render()


def headphones(g):
    g.ring(8, 9, 7, 5, 180, 360, BLUE)
    g.rect(1, 9, 3, 10, BLUE)
    g.rect(13, 9, 15, 10, BLUE)
    g.round_rect(0, 9, 5, 16, 1.5, ORANGE)
    g.round_rect(11, 9, 16, 16, 1.5, ORANGE)


def listen(s):
    g = Grid(s)
    headphones(g)
    return g.render()


def listen_stop(s):
    g = Grid(s)
    headphones(g)
    g.ellipse(6.5, 6.5, 17.5, 17.5, CLEAR)
    g.ellipse(8, 8, 16, 16, RED_DARK)
    g.ellipse(9, 9, 15, 15, RED)
    g.rect(10.5, 10.5, 13.5, 13.5, WHITE)
    return g.render()


def copy(s):
    g = Grid(s)
    g.round_rect(1, 0, 11, 12, 1.5, BLUE)
    g.rect(3, 2, 9, 10, WHITE)
    g.round_rect(3.5, 2.5, 16.5, 17, 2, CLEAR)
    g.round_rect(5, 4, 15, 16, 1.5, ORANGE)
    for y in (7, 10, 13):
        g.rect(7, y, 13, y + 1, WHITE)
    return g.render()


# Resource id, file name, drawing.
ICONS = [
    (190, "strip_logo", logo),
    (191, "strip_search", search),
    (192, "strip_listen", listen),
    (193, "strip_listen_stop", listen_stop),
    (194, "strip_copy", copy),
]


def icon_path(name):
    return os.path.join(ICON_DIR, name + ".ico")


def contact_sheet(path):
    """The set as the strip shows it (each size on the strip's default back colour and on white),
    and enlarged four times, read back from the files."""
    zoom = 4
    backgrounds = [(255, 255, 225), (255, 255, 255), (64, 64, 64)]
    row = 32 * zoom + 16
    sheet = Image.new("RGB", (40 + len(ICONS) * (32 * zoom + 16), 3 * row + 40), (210, 214, 220))
    draw = ImageDraw.Draw(sheet)
    for i, (_, name, _) in enumerate(ICONS):
        ico = Image.open(icon_path(name))
        assert sorted(ico.info.get("sizes", [])) == [(s, s) for s in SIZES], ico.info.get("sizes")
        x = 20 + i * (32 * zoom + 16)
        for j, s in enumerate(SIZES):
            ico.size = (s, s)
            im = ico.copy().convert("RGBA")
            for k, bg in enumerate(backgrounds):
                bx, by = x + k * 40, 10 + j * 40
                draw.rectangle([bx, by, bx + 35, by + 35], fill=bg)
                sheet.paste(im, (bx + (36 - s) // 2, by + (36 - s) // 2), im)
            big = im.resize((s * zoom, s * zoom), Image.NEAREST)
            by = 140 + j * (row - 40) // 1
            draw.rectangle([x, by, x + 32 * zoom, by + 32 * zoom], fill=backgrounds[0])
            sheet.paste(big, (x, by), big)
    sheet.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sheet", help="also write a contact sheet PNG to this path")
    args = parser.parse_args()
    for _, name, draw in ICONS:
        if write_if_changed(icon_path(name), ico_bytes([draw(s) for s in SIZES])):
            print("wrote", os.path.relpath(icon_path(name), ROOT))
    if args.sheet:
        contact_sheet(args.sheet)
        print("contact sheet", args.sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
