#!/usr/bin/env python3
"""Draws the program's two pictures and writes them into dialogs/pictures:

bitmap_125.bmp  120 x 33, 4 bits per pixel, uncompressed, standard 16-colour palette: a small
                dragon in black with a dark grey shadow on the light grey of the dialog face.
child_icon.ico  32 x 32, one 16-colour and one 256-colour image: a green dragon on a transparent
                background.

It also writes the icon as packaging/dragon.png, 32 x 32 RGBA, which the installation puts among
the desktop's icons for the program's menu entry.

Run it again only to change a picture; the build embeds the files as they are.
"""
import os
import struct
import zlib

VGA_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREEN, LIGHT_GREY, DARK_GREY = 0, 2, 7, 8
STEP = [(-1, 0), (0, 1), (1, 0), (0, -1)]  # codes 1 left, 2 down, 3 right, 4 up


def dragon_points(order, length):
    """The corners of the one-way dragon of the given order, by the paper-folding turn rule."""
    x = y = 0
    heading = 0
    points = [(x, y)]
    for i in range(1, 2 ** order + 1):
        if i > 1:
            m = i - 1
            while m % 2 == 0:
                m //= 2
            heading = (heading + (1 if m % 4 == 1 else -1)) % 4
        dx, dy = STEP[heading]
        for _ in range(length):
            x, y = x + dx, y + dy
            points.append((x, y))
    return points


def plot(points, width, height, background, colours):
    """Centres the points in a width x height grid; colours[k] is drawn offset by k pixels."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    left = (width - (max(xs) - min(xs) + 1)) // 2 - min(xs)
    top = (height - (max(ys) - min(ys) + 1)) // 2 - min(ys)
    grid = [[background] * width for _ in range(height)]
    for offset in reversed(range(len(colours))):
        for px, py in points:
            gx, gy = px + left + offset, py + top + offset
            if 0 <= gx < width and 0 <= gy < height:
                grid[gy][gx] = colours[offset]
    return grid


def packed_rows(grid, bits):
    """Bottom-up rows of palette indices, each padded to a multiple of four bytes."""
    rows = []
    for row in reversed(grid):
        if bits == 4:
            data = bytes((row[i] << 4) | (row[i + 1] if i + 1 < len(row) else 0)
                         for i in range(0, len(row), 2))
        else:
            data = bytes(row)
        rows.append(data + b"\0" * (-len(data) % 4))
    return b"".join(rows)


def palette_bytes(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)


def info_header(width, height, bits, colours, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 2835, 2835,
                       colours, 0)


def write_bitmap(path):
    grid = plot(dragon_points(7, 2), 120, 33, LIGHT_GREY, [BLACK, DARK_GREY])
    pixels = packed_rows(grid, 4)
    palette = palette_bytes(VGA_PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as out:
        out.write(header + info_header(120, 33, 4, 16, len(pixels)) + palette + pixels)


TRANSPARENT = -1


def icon_grid():
    return plot(dragon_points(6, 2), 32, 32, TRANSPARENT, [DARK_GREEN, BLACK])


def icon_image(bits):
    grid = icon_grid()
    colours = VGA_PALETTE if bits == 4 else VGA_PALETTE + [(0, 0, 0)] * 240
    pixels = packed_rows([[max(c, 0) for c in row] for row in grid], bits)
    mask_rows = []
    for row in reversed(grid):
        value = 0
        for c in row:
            value = (value << 1) | (1 if c == TRANSPARENT else 0)
        mask_rows.append(struct.pack(">I", value))
    mask = b"".join(mask_rows)
    header = info_header(32, 64, bits, len(colours), len(pixels) + len(mask))
    return header + palette_bytes(colours) + pixels + mask


def write_icon(path):
    images = [(4, icon_image(4)), (8, icon_image(8))]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for bits, image in images:
        colour_count = 16 if bits == 4 else 0
        entries += struct.pack("<BBBBHHII", 32, 32, colour_count, 0, 1, bits, len(image), offset)
        offset += len(image)
    with open(path, "wb") as out:
        out.write(directory + entries + b"".join(image for _, image in images))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_icon_png(path):
    """The icon as 8-bit RGBA, truecolour with alpha, each row led by filter type 0 (none)."""
    grid = icon_grid()
    rows = b""
    for row in grid:
        rows += b"\0"
        for c in row:
            rows += bytes([0, 0, 0, 0]) if c == TRANSPARENT else bytes(VGA_PALETTE[c]) + b"\xff"
    header = struct.pack(">IIBBBBB", 32, 32, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
                  png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))


if __name__ == "__main__":
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = os.path.join(root, "dialogs", "pictures")
    write_bitmap(os.path.join(folder, "bitmap_125.bmp"))
    write_icon(os.path.join(folder, "child_icon.ico"))
    os.makedirs(os.path.join(root, "packaging"), exist_ok=True)
    write_icon_png(os.path.join(root, "packaging", "dragon.png"))
