#!/usr/bin/env python3
"""The dragon the usual way, without our program: PIL's ImageDraw.line over the polyline.

It draws what `dragon --render FILE --preset 5 --folds FOLDS` draws (one way, edge 1, green on
grey, 3200 x 2400) and saves it in the format of the file's extension. The benchmark of
`dragon --render` times it as a whole process, and compares the two pictures with --same.

    pil_dragon.py FOLDS FILE       draw and save
    pil_dragon.py --same A B       exit status 0 when the two pictures have the same pixels
"""
import sys

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 3200, 2400
START = (750, 350)
FIRST_CODE = 4  # up
GREY, GREEN = (127, 127, 127), (0, 100, 0)
STEPS = {1: (-1, 0), 2: (0, 1), 3: (1, 0), 4: (0, -1)}  # left, down, right, up


def direction_codes(folds):
    """Each fold appends the strip so far, reversed and turned a quarter to the left."""
    codes = [FIRST_CODE]
    for _ in range(folds):
        codes += [code % 4 + 1 for code in reversed(codes)]
    return codes


def polyline(codes):
    x, y = START
    points = [(x, y)]
    for code in codes:
        step_x, step_y = STEPS[code]
        x += step_x
        y += step_y
        points.append((x, y))
    return points


def main(arguments):
    if arguments[0] == "--same":
        first, second = (Image.open(path).convert("RGB") for path in arguments[1:3])
        return 0 if first.size == second.size and first.tobytes() == second.tobytes() else 1
    folds, path = int(arguments[0]), arguments[1]
    image = Image.new("RGB", (WIDTH, HEIGHT), GREY)
    ImageDraw.Draw(image).line(polyline(direction_codes(folds)), fill=GREEN, width=1)
    image.save(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
