#!/usr/bin/python3
"""Draws the icons of the shipped translation services.

Writes Services/<service folder>/Service.ico: a 16 x 16 image drawn pixel by pixel,
and 24 x 24 and 32 x 32 images drawn smooth for screens at 150% and 200%, each
32-bit with alpha and an AND mask, stored as bitmaps (not PNG) so that every Windows
version and Wine load them. The output is deterministic, so the icons are committed
next to the scripts.

    /usr/bin/python3 tools/make_service_icons.py [--sheet PNG]

--sheet also renders an enlarged sheet of the icons, read back from the written files.
"""

import argparse
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVICES_DIR = os.path.join(ROOT, "Services")
SIZE = 16
LARGE_SIZES = (24, 32)
# Drawn this many times larger, then reduced: smooth edges without blur.
SUPERSAMPLE = 8
GLYPH_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)

# Letters drawn with two-pixel strokes, 8 rows high.
GLYPHS = {
    "G": [
        "..####..",
        ".######.",
        "##....#.",
        "##......",
        "##..####",
        "##....##",
        ".######.",
        "..####..",
    ],
    "A": [
        "...##...",
        "..####..",
        ".##..##.",
        ".##..##.",
        "##....##",
        "########",
        "##....##",
        "##....##",
    ],
    "LT": [
        "##...######",
        "##...######",
        "##.....##..",
        "##.....##..",
        "##.....##..",
        "##.....##..",
        "#####..##..",
        "#####..##..",
    ],
    "M": [
        "##....##",
        "###..###",
        "########",
        "##.##.##",
        "##.##.##",
        "##....##",
        "##....##",
        "##....##",
    ],
    "Li": [
        "##....##",
        "##......",
        "##...###",
        "##....##",
        "##....##",
        "##....##",
        "#####.##",
        "#####.##",
    ],
    "S": [
        ".######.",
        "##....##",
        "##......",
        ".######.",
        "......##",
        "......##",
        "##....##",
        ".######.",
    ],
    "T": [
        "########",
        "########",
        "...##...",
        "...##...",
        "...##...",
        "...##...",
        "...##...",
        "...##...",
    ],
    "W": [
        "##....##",
        "##....##",
        "##....##",
        "##.##.##",
        "##.##.##",
        "########",
        "###..###",
        "##....##",
    ],
}

# folder name -> (fill, outline, glyph, glyph colour, badge)
ICONS = {
    "Google Translate": ((66, 133, 244, 255), (25, 84, 180, 255), "G", WHITE, None),
    "Apertium": ((236, 112, 33, 255), (170, 70, 12, 255), "A", WHITE, None),
    "Apertium (local)": ((236, 112, 33, 255), (170, 70, 12, 255), "A", WHITE, "local"),
    "LibreTranslate": ((20, 120, 132, 255), (8, 78, 88, 255), "LT", WHITE, None),
    "MyMemory": ((200, 40, 56, 255), (138, 20, 32, 255), "M", WHITE, None),
    "Lingva": ((118, 72, 196, 255), (76, 40, 140, 255), "Li", WHITE, None),
    "Speech (local)": ((56, 104, 176, 255), (28, 60, 120, 255), "S", WHITE, "local"),
    "Text recognition (local)": ((96, 108, 120, 255), (52, 60, 70, 255), "T", WHITE, "local"),
    "Wikipedia": ((250, 250, 250, 255), (120, 124, 132, 255), "W", (24, 24, 24, 255), None),
}

BADGE_FILL = (52, 178, 72, 255)
BADGE_EDGE = (20, 100, 36, 255)


def tile(fill, outline):
    """A rounded square filling the icon: one-pixel outline, corners cut."""
    image = Image.new("RGBA", (SIZE, SIZE), CLEAR)
    pixels = image.load()
    last = SIZE - 1
    for y in range(SIZE):
        for x in range(SIZE):
            corner = (x in (0, last)) and (y in (0, last))
            if corner:
                continue
            edge = x in (0, last) or y in (0, last)
            # The pixels next to a cut corner complete the rounding.
            inner_corner = (x in (1, last - 1)) and (y in (1, last - 1))
            pixels[x, y] = outline if edge or inner_corner else fill
    return image


def draw_glyph(image, rows, colour):
    pixels = image.load()
    width = len(rows[0])
    left = (SIZE - width + 1) // 2
    top = (SIZE - len(rows)) // 2
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "#":
                pixels[left + x, top + y] = colour


def draw_badge(image):
    """A small green square in the lower right corner: the service runs on this computer."""
    pixels = image.load()
    for y in range(11, 16):
        for x in range(11, 16):
            edge = x in (11, 15) or y in (11, 15)
            pixels[x, y] = BADGE_EDGE if edge else BADGE_FILL


def make_icon(fill, outline, glyph, colour, badge):
    image = tile(fill, outline)
    draw_glyph(image, GLYPHS[glyph], colour)
    if badge == "local":
        draw_badge(image)
    return image


def make_large_icon(size, fill, outline, glyph, colour, badge):
    """The same design at a larger size: a rounded tile, the letters in a bold face, the badge."""
    big = size * SUPERSAMPLE
    unit = big / 16  # one pixel of the 16 x 16 design
    image = Image.new("RGBA", (big, big), CLEAR)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle([0, 0, big - 1, big - 1], radius=2.2 * unit, fill=outline)
    draw.rounded_rectangle([unit, unit, big - 1 - unit, big - 1 - unit], radius=1.4 * unit, fill=fill)
    # The letters fill the same share of the tile as the pixel design's eight rows.
    font = ImageFont.truetype(GLYPH_FONT, int(10.5 * unit if len(glyph) == 1 else 8.6 * unit))
    left, top, right, bottom = draw.textbbox((0, 0), glyph, font=font)
    draw.text(((big - (right - left)) / 2 - left, (big - (bottom - top)) / 2 - top), glyph, font=font, fill=colour)
    if badge == "local":
        draw.rectangle([11 * unit, 11 * unit, big - 1, big - 1], fill=BADGE_EDGE)
        draw.rectangle([12 * unit, 12 * unit, big - 1 - unit, big - 1 - unit], fill=BADGE_FILL)
    return image.resize((size, size), Image.LANCZOS)


def dib_bytes(image):
    """One image of an .ico: BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask."""
    width, height = image.size
    pixels = image.load()
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for y in range(height - 1, -1, -1):
        row_mask = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = pixels[x, y]
            xor += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    """An .ico of the images, smallest first."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for image in images:
        dib = dib_bytes(image)
        width, height = image.size
        entries += struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(dib), offset + len(data))
        data += dib
    return directory + entries + data


def write_icons():
    written = []
    for folder, design in ICONS.items():
        folder_path = os.path.join(SERVICES_DIR, folder)
        if not os.path.isdir(folder_path):
            sys.exit("missing service folder: %s" % folder_path)
        path = os.path.join(folder_path, "Service.ico")
        with open(path, "wb") as f:
            f.write(ico_bytes([make_icon(*design)] + [make_large_icon(size, *design) for size in LARGE_SIZES]))
        written.append((folder, path))
    return written


def render_sheet(written, sheet_path):
    scale = 8
    cell = SIZE * scale + 24
    sheet = Image.new("RGBA", (cell * len(written), cell + 48), (255, 255, 255, 255))
    draw = ImageDraw.Draw(sheet)
    for i, (folder, path) in enumerate(written):
        icons = {}
        for size in (SIZE,) + LARGE_SIZES:
            with Image.open(path) as ico:
                ico.size = (size, size)
                icons[size] = ico.convert("RGBA")
        icon = icons[SIZE]
        left = i * cell + 12
        # Checks behind the icon show its transparency.
        for y in range(SIZE):
            for x in range(SIZE):
                shade = 220 if (x + y) % 2 else 190
                draw.rectangle([left + x * scale, 12 + y * scale, left + (x + 1) * scale - 1,
                                12 + (y + 1) * scale - 1], fill=(shade, shade, shade, 255))
        big = icon.resize((SIZE * scale, SIZE * scale), Image.NEAREST)
        sheet.alpha_composite(big, (left, 12))
        x = left
        for size in (SIZE,) + LARGE_SIZES:
            sheet.alpha_composite(icons[size], (x, cell + 4))
            x += size + 4
        draw.text((x + 2, cell + 6), folder, fill=(0, 0, 0, 255))
    sheet.save(sheet_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sheet", help="also write an enlarged sheet of the icons to this PNG file")
    args = parser.parse_args()
    written = write_icons()
    if args.sheet:
        render_sheet(written, args.sheet)


if __name__ == "__main__":
    main()
