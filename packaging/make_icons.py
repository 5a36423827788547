#!/usr/bin/env python3
"""Draws the program's icon for the desktop at the sizes that the icon theme and the software
centres ask for, and writes it into packaging/:

dragon.svg       the scalable icon: the green dragon of 6 folds over its black shadow, on a
                 32-unit square, every line on whole units so that it is sharp at 32 pixels and at
                 every multiple of them.
dragon-SIZE.png  SIZE x SIZE, 8-bit RGBA, for 48, 64, 128 and 256 pixels: the same dragon drawn
                 on the size's own pixels, each line and shadow a whole number of pixels wide.

Each is the 32 x 32 icon (dragon.png, which make_pictures.py writes) drawn larger: at 64, 128 and
256 pixels it is the scalable icon exactly; at 48, where one unit would be a pixel and a half, the
line takes two pixels and the shadow one, so that nothing falls between two pixels.

Run it again only to change the icon; the build installs the files as they are.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from make_pictures import DARK_GREEN, BLACK, VGA_PALETTE, dragon_points, png_chunk  # noqa: E402

FOLDS = 6
# The dragon on the 32-unit square: its first corner, and the length of an edge. The dragon and
# its shadow stand in the middle, 16 units wide and 24 high.
START = (12, 22)
EDGE = 2
# Pixels: (a unit, the line's width, the shadow's offset) on each size of the icon.
SIZES = {48: (1.5, 2, 1), 64: (2, 2, 2), 128: (4, 4, 4), 256: (8, 8, 8)}


def corners(unit):
    """The dragon's corners in pixels on an icon of the given unit, the start's pixel first."""
    left, top = int(START[0] * unit), int(START[1] * unit)
    edge = int(EDGE * unit)
    return [(left + x * edge, top + y * edge) for x, y in dragon_points(FOLDS, 1)]


def draw(size, unit, line, shadow):
    """Rows of colours (None for transparent): a square pen of the line's width along the edges,
    in green over the same in black moved by the shadow's offset right and down."""
    grid = [[None] * size for _ in range(size)]
    points = corners(unit)
    for colour, offset in ((VGA_PALETTE[BLACK], shadow), (VGA_PALETTE[DARK_GREEN], 0)):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            for y in range(min(y0, y1) + offset, max(y0, y1) + offset + line):
                for x in range(min(x0, x1) + offset, max(x0, x1) + offset + line):
                    grid[y][x] = colour
    return grid


def write_png(path, grid):
    """8-bit RGBA, each row led by filter type 0 (none), as make_pictures.py writes dragon.png."""
    rows = b"".join(b"\0" + b"".join(b"\0\0\0\0" if colour is None else bytes(colour) + b"\xff"
                                     for colour in row) for row in grid)
    header = struct.pack(">IIBBBBB", len(grid[0]), len(grid), 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
                  png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))


def svg_path(offset):
    """The dragon as one path through the middles of the 32-unit square's pixels, moved by the
    offset right and down: a move to the first corner, then each edge as a step across (h) or
    down (v)."""
    points = corners(1)
    steps = []
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        steps.append(f"h{x1 - x0}" if y0 == y1 else f"v{y1 - y0}")
    lines = [" ".join(steps[i:i + 16]) for i in range(0, len(steps), 16)]
    start = f"M{points[0][0] + offset}.5 {points[0][1] + offset}.5"
    return "\n".join([start] + lines)


def svg_colour(index):
    return "#{:02x}{:02x}{:02x}".format(*VGA_PALETTE[index])


def write_svg(path):
    shapes = [f'    <path stroke="{svg_colour(colour)}"\n          d="' +
              svg_path(offset).replace("\n", "\n             ") + '"/>'
              for colour, offset in ((BLACK, 1), (DARK_GREEN, 0))]
    text = "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        f"<!-- The icon of the dragon curve: the dragon of {FOLDS} folds in green over its black"
        " shadow. -->",
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
        '  <g fill="none" stroke-width="1" stroke-linecap="square" stroke-linejoin="miter">',
        *shapes,
        "  </g>",
        "</svg>",
        ""])
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    folder = os.path.dirname(os.path.abspath(__file__))
    write_svg(os.path.join(folder, "dragon.svg"))
    for size, (unit, line, shadow) in SIZES.items():
        write_png(os.path.join(folder, f"dragon-{size}.png"), draw(size, unit, line, shadow))
