"""The picture checks of both runs: the presets and colours as the user meets them, screenshots
and the pixels in them, the saved pictures turned into what the checker reads, the checker
(dragon_picture_check) itself, and the fit rule, whose box the checker works out.

Only the Python standard library is used, with ImageMagick (import, convert) and rsvg-convert.
"""
import dataclasses
import os
import re
import shlex
import subprocess


# The display presets as the user meets them: the video memory button, the surface size and the
# fold count that the parameters dialog first shows, and a picture without --folds gets. The
# checker knows the rest of each preset.
@dataclasses.dataclass(frozen=True)
class Preset:
    button: str
    width: int
    height: int
    fold_count: int


PRESETS = {
    1: Preset("512 Kb", 640, 480, 17),
    2: Preset("1 Mb", 1152, 864, 19),
    3: Preset("2 Mb", 1600, 1200, 20),
    4: Preset("4 Mb", 2260, 1750, 21),
    5: Preset("8 Mb", 3200, 2400, 22),
}
LONGEST_EDGE = 25

GREY = (127, 127, 127)
WHITE = (255, 255, 255)
SINGLE_COLOURS = {1: (255, 255, 255), 2: (0, 100, 0), 3: (230, 140, 140), 4: (0, 0, 120)}
MULTI = "multi"
MDI_BACKGROUND = (159, 159, 159)  # the frame's area around the drawing window


@dataclasses.dataclass
class Drawing:
    """A dragon as the user sets it in the build parameters dialog."""
    name: str
    folds: int
    edge: int
    alternating: bool
    colour: object  # 1 to 4, or MULTI
    by_keys: bool = False  # the parameters set and "Построить" pressed with the keyboard alone

    def checker_arguments(self, preset):
        return ["--preset", str(preset), "--folds", str(self.folds), "--edge", str(self.edge),
                "--turns", "alternating" if self.alternating else "one-way",
                "--colour", "multi" if self.colour == MULTI else str(self.colour)]

    def background(self):
        return WHITE if self.colour == MULTI else GREY


def gradient_colours():
    """Every colour of the 768-colour gradient: red, green and blue rising in turn, with a black
    entry between the runs."""
    colours = set()
    for entry in range(1, 769):
        if entry <= 255:
            colours.add((entry, 0, 0))
        elif entry in (256, 511, 767):
            colours.add((0, 0, 0))
        elif entry <= 510:
            colours.add((0, entry - 255, 0))
        elif entry in (512, 768):
            colours.add((0, 0, 1))
        else:
            colours.add((0, 0, entry - 511))
    return colours


def bmp_size(width, height):
    """The bytes of a 24-bit BMP file of the size: the headers, then rows padded to 4 bytes."""
    return 54 + (width * 3 + 3) // 4 * 4 * height


def is_whole_png(content):
    """A PNG file from its signature to its last chunk, IEND."""
    return content.startswith(b"\x89PNG\r\n\x1a\n") and content[-8:-4] == b"IEND"


class ToolFailed(Exception):
    pass


def tool_output(command):
    """Runs a converter and returns its standard output as bytes."""
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0:
        raise ToolFailed(f"{shlex.join(command)} failed ({result.returncode}): "
                         f"{result.stderr.decode(errors='replace').strip()}")
    return result.stdout


# ---------------------------------------------------------------------------------------------
# Screenshots and their pixels.

class Pixels:
    """A picture as 8-bit RGB rows, read from ImageMagick's PPM."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        # P6 <width> <height> <maxval> then one byte per component.
        fields, position = [], 2
        while len(fields) < 3:
            while data[position:position + 1].isspace():
                position += 1
            start = position
            while not data[position:position + 1].isspace():
                position += 1
            fields.append(int(data[start:position]))
        width, height, _ = fields
        return Pixels(width, height, data[position + 1:position + 1 + width * height * 3])

    @staticmethod
    def from_file(path):
        return Pixels.from_ppm(tool_output(["convert", path, "-depth", "8", "ppm:-"]))

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]

    def contains(self, colour):
        pattern = bytes(colour)
        position = self.rgb.find(pattern)
        while position >= 0:
            if position % 3 == 0:
                return True
            position = self.rgb.find(pattern, position + 1)
        return False

    def find(self, part):
        """The top-left corner of the first place where the whole of the part shows, pixel for
        pixel; None where it shows nowhere."""
        first = part.row(0)
        for y in range(self.height - part.height + 1):
            row = self.row(y)
            position = row.find(first)
            while position >= 0:
                x = position // 3
                if position % 3 == 0 and all(
                        self.row(y + line)[position:position + part.width * 3] == part.row(line)
                        for line in range(1, part.height)):
                    return x, y
                position = row.find(first, position + 1)
        return None

    def find_rectangle(self, colour, min_run=100):
        """The top-left corner, width and height of the first solid rectangle of the colour."""
        run_bytes = bytes(colour) * min_run
        for y in range(self.height):
            row = self.row(y)
            position = row.find(run_bytes)
            while position >= 0 and position % 3 != 0:
                position = row.find(run_bytes, position + 1)
            if position < 0:
                continue
            x = position // 3
            width = 0
            while x + width < self.width and \
                    row[(x + width) * 3:(x + width) * 3 + 3] == bytes(colour):
                width += 1
            solid = bytes(colour) * width
            height = 0
            while y + height < self.height and \
                    self.row(y + height)[x * 3:(x + width) * 3] == solid:
                height += 1
            return x, y, width, height
        return None


class Screen:
    """The X screen's pixels, through ImageMagick's import."""

    def __init__(self):
        self.pending_shots = []

    def screenshot(self, path, wait=True):
        """A screenshot of the whole screen; without waiting it is taken alongside what follows."""
        shot = subprocess.Popen(["import", "-window", "root", path], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.pending_shots.append(shot)
        if wait:
            self.finish_screenshots()

    def finish_screenshots(self):
        for shot in self.pending_shots:
            shot.wait()
        self.pending_shots.clear()

    def grab(self, x, y, width, height):
        """The screen's pixels in a rectangle."""
        return Pixels.from_ppm(tool_output(["import", "-window", "root", "-crop",
                                            f"{width}x{height}+{x}+{y}", "-depth", "8", "ppm:-"]))

    def grab_as_bmp(self, x, y, width, height, path):
        """The screen's pixels in a rectangle, kept as a 24-bit BMP for the checker."""
        tool_output(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                     "+repage", "-type", "TrueColor", "BMP3:" + path])
        return path


def crop(path, geometry, kept):
    """A part of a screenshot (WxH+X+Y), kept as a file of its own."""
    tool_output(["convert", path, "-crop", geometry, "+repage", kept])


def png_as_bmp(path):
    """A saved PNG as a 24-bit BMP, decoded and written by ImageMagick."""
    bmp = os.path.splitext(path)[0] + "-from-png.bmp"
    tool_output(["convert", path, "-type", "TrueColor", "BMP3:" + bmp])
    return bmp


def svg_edge_count(path):
    """The edges of a dragon in an SVG file that the program wrote: each is one h or v of a
    path, for a dragon's edges all turn."""
    with open(path, encoding="utf-8") as svg:
        paths = re.findall(r' d="([^"]*)"', svg.read())
    return sum(commands.count("h") + commands.count("v") for commands in paths)


def in_squares(pixels, side):
    """Whether the pixels are squares of side by side pixels of one colour each, the squares
    lying on some grid of that side."""
    def pixel(x, y):
        at = (y * pixels.width + x) * 3
        return pixels.rgb[at:at + 3]

    def squares_from(phase_x, phase_y):
        return all(pixel(x, y) == pixel(x - (x - phase_x) % side, y - (y - phase_y) % side)
                   for y in range(phase_y, pixels.height) for x in range(phase_x, pixels.width))

    return any(squares_from(phase_x, phase_y)
               for phase_y in range(side) for phase_x in range(side))


def svg_as_png(path, size=None, background=None):
    """An SVG rendered by an independent renderer, rsvg-convert: at scale 1, or at exactly the
    size of pixels (width, height) that its view box holds, for one whose size is in millimetres;
    on a background colour ("#rrggbb") where it has none of its own."""
    rendered = path + ".png"
    options = ["-w", str(size[0]), "-h", str(size[1])] if size else []
    options += ["-b", background] if background else []
    tool_output(["rsvg-convert", *options, "-o", rendered, path])
    return rendered


# ---------------------------------------------------------------------------------------------
# The checker, and the fit rule.

@dataclasses.dataclass(frozen=True)
class Verdict:
    passed: bool
    said: str


class Checker:
    """dragon_picture_check: the dragon worked out on its own from the closed turn rule. The
    arguments name the dragon: --preset, --folds, --edge, --turns, --colour, and --size and
    --start where they are not the preset's."""

    def __init__(self, path):
        self.path = path
        self.boxes = {}

    def check(self, arguments, picture, stopped=False, keep_artefacts=False, action=None):
        """Whether the picture (BMP or PNG) is the finished dragon, or with stopped that of a
        drawing stopped part way. Kept artefacts: the expected picture and the differences,
        beside the picture as NAME-expected.bmp and NAME-diff.bmp. Another action checks
        something else of the file: --check-density the size of a pixel that a BMP or a PNG
        states, --check-plotter the paths of an SVG for a plotter."""
        action = action or ("--check-stopped" if stopped else "--check")
        command = [self.path, *arguments, action, picture]
        if keep_artefacts:
            base = os.path.splitext(picture)[0]
            command += ["--expected-out", base + "-expected.bmp", "--diff-out", base + "-diff.bmp"]
        result = subprocess.run(command, capture_output=True, text=True)
        return Verdict(result.returncode == 0, (result.stdout + result.stderr).strip())

    def view(self, view_arguments, shot, picture):
        """Whether a screenshot of the zoomed drawing window shows the saved picture as the
        view's check says (--scaled-view, or --squares-view with its side and places)."""
        command = [self.path, "--of", picture, *view_arguments[:1], shot, *view_arguments[1:]]
        result = subprocess.run(command, capture_output=True, text=True)
        return Verdict(result.returncode == 0, (result.stdout + result.stderr).strip())

    def polyline_box(self, preset, folds, alternating):
        """The extremes of the corners of the whole dragon, in edges from its first corner:
        min_x, max_x, min_y, max_y."""
        key = (preset, folds, alternating)
        if key not in self.boxes:
            self.boxes[key] = self.measured_box(*key)
        return self.boxes[key]

    def measured_box(self, preset, folds, alternating):
        command = [self.path, "--preset", str(preset), "--folds", str(folds), "--edge", "1",
                   "--turns", "alternating" if alternating else "one-way", "--colour", "2",
                   "--start", "0,0", "--bounds"]
        said = subprocess.run(command, capture_output=True, text=True, check=True).stdout
        corners = re.match(r"corners from \((-?\d+), (-?\d+)\) to \((-?\d+), (-?\d+)\)", said)
        if not corners:
            raise ToolFailed(f"{shlex.join(command)} said {said!r}, not the corners")
        min_x, min_y, max_x, max_y = map(int, corners.groups())
        return min_x, max_x, min_y, max_y


def fitted(box, width, height, edge):
    """The fit rule: the longest edge from 1 to 25 with which the box fits (or the edge given,
    or 1), and the first corner that centres the box, by floor division."""
    min_x, max_x, min_y, max_y = box
    if edge is None:
        fitting = [length for length in range(1, LONGEST_EDGE + 1)
                   if (max_x - min_x) * length <= width - 1
                   and (max_y - min_y) * length <= height - 1]
        edge = max(fitting, default=1)
    start_x = (width - 1 - (max_x - min_x) * edge) // 2 - min_x * edge
    start_y = (height - 1 - (max_y - min_y) * edge) // 2 - min_y * edge
    return edge, start_x, start_y
