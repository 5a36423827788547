#!/usr/bin/env python3
"""The dragon as the strongest script a user would write without our program: numpy on every
edge at once, where bench/pil_dragon.py walks the polyline.

It draws what `dragon --render FILE --preset 5 --folds FOLDS` draws (one way, edge 1, green on
grey, 3200 x 2400): the turn after every edge by the closed rule on all the indices at once, the
corners by cumulative sums, the pixels set by fancy indexing, and the picture saved with PIL in
the format of the file's extension. The benchmark of `dragon --render` times it as a whole
process, and compares its picture with dragon's by pil_dragon.py --same.

    numpy_dragon.py FOLDS FILE
"""
import sys

import numpy
from PIL import Image

WIDTH, HEIGHT = 3200, 2400
START = (750, 350)
GREY, GREEN = (127, 127, 127), (0, 100, 0)
# The headings in the order of a quarter turn to the left: up (the first edge's), left, down,
# right; y grows downwards.
STEP_X = numpy.array([0, -1, 0, 1], dtype=numpy.int32)
STEP_Y = numpy.array([-1, 0, 1, 0], dtype=numpy.int32)


def headings(folds):
    """The heading of every edge. Write i = 2^v * m with m odd: after edge i the strip turns a
    quarter to the left where m is 1 modulo 4, else to the right."""
    i = numpy.arange(1, 2 ** folds, dtype=numpy.int32)
    odd = i // (i & -i)
    turns = numpy.where(odd % 4 == 1, 1, -1).astype(numpy.int32)
    return numpy.concatenate(([0], numpy.cumsum(turns, dtype=numpy.int32))) % 4


def main(arguments):
    folds, path = int(arguments[0]), arguments[1]
    heading = headings(folds)
    # With edges of one pixel the pixels drawn are the corners: the start and every edge's end.
    x = START[0] + numpy.concatenate(([0], numpy.cumsum(STEP_X[heading], dtype=numpy.int32)))
    y = START[1] + numpy.concatenate(([0], numpy.cumsum(STEP_Y[heading], dtype=numpy.int32)))
    on_surface = (x >= 0) & (x < WIDTH) & (y >= 0) & (y < HEIGHT)
    pixels = numpy.empty((HEIGHT, WIDTH, 3), dtype=numpy.uint8)
    pixels[:, :] = GREY
    pixels[y[on_surface], x[on_surface]] = GREEN
    Image.fromarray(pixels, "RGB").save(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
