"""The cases of the picture command that a user meets on the command line: the pictures drawn,
pixel for pixel; the mistakes in a command line; the words of the command line (names that are
no UTF-8, a full standard output, files that are no files); --help, --version and Qt's options.
"""
import dataclasses
import os
import socket
import subprocess

from command_runner import (COMMAND_TIMEOUT_SECONDS, CaseFailed, contents, expect,
                            expect_refused, expect_status)
from display import unused_x_display
from program_driver import with_unlimited_core
from picture_checks import PRESETS, ToolFailed, fitted, svg_as_png

VERSION_TEXT = ("dragon 2.1\n"
                "Copyright (C) 2026 Dragon Curve maintainers\n"
                "The maintainers have not yet chosen a licence for this program. Until they do,\n"
                "all rights are reserved by them.\n")
NO_DISPLAY_MESSAGE = ("dragon: no display to show the window on (DISPLAY is not set).\n"
                      "Start it from a desktop session, or under a virtual X server:\n"
                      "    xvfb-run -a -s '-screen 0 1920x1080x24' dragon\n")

COLOUR_NUMBERS = {"white": "1", "green": "2", "pink": "3", "blue": "4", "gradient": "multi"}


@dataclasses.dataclass(frozen=True)
class Picture:
    """One picture: the options given (None: left out) and the file's extension."""
    name: str
    preset: int = None
    folds: int = None
    edge: int = None
    turns: str = None
    colour: str = None
    size: str = None  # "WxH"
    start: str = None  # "X,Y"
    fit: bool = False
    extension: str = "bmp"
    extra: tuple = ()  # more arguments, which must change nothing
    large: bool = False  # too large for the sanitizers' builds
    plotter: bool = False  # an SVG of the line, checked by its paths and rendered
    dpi: str = None  # the size of a pixel on paper, which the file states or is measured by
    # rsvg-convert reads it: not a plotter's file of more than 10 MB, nor of a million paths
    rendered: bool = True

    def arguments(self, path):
        given = [("--preset", self.preset), ("--folds", self.folds), ("--edge", self.edge),
                 ("--turns", self.turns), ("--colour", self.colour), ("--size", self.size),
                 ("--start", self.start), ("--dpi", self.dpi)]
        return (["--render", path] + [text for option, value in given if value is not None
                                      for text in (option, str(value))] +
                (["--fit"] if self.fit else []) + (["--plotter"] if self.plotter else []) +
                list(self.extra))

    def checker_arguments(self, checker):
        """The same dragon for the checker, with the interactive program's defaults filled in,
        and where it is fitted, the edge length and first corner that the fit rule gives for the
        box that the checker works out."""
        preset = self.preset or 3
        folds = self.folds or PRESETS[preset].fold_count
        alternating = self.turns == "alternating"
        edge = self.edge or 1
        size = (tuple(map(int, self.size.split("x"))) if self.size
                else (PRESETS[preset].width, PRESETS[preset].height))
        placement = ["--size", f"{size[0]}x{size[1]}"]
        if self.start:
            placement += ["--start", self.start]
        elif self.fit or self.size:
            box = checker.polyline_box(preset, folds, alternating)
            edge, x, y = fitted(box, *size, self.edge)
            placement += ["--start", f"{x},{y}"]
        return (["--preset", str(preset), "--folds", str(folds), "--edge", str(edge),
                 "--turns", self.turns or "one-way",
                 "--colour", COLOUR_NUMBERS[self.colour or "green"]] + placement +
                (["--dpi", self.dpi] if self.dpi else []))

    def surface(self):
        """The surface's width and height."""
        if self.size:
            return tuple(map(int, self.size.split("x")))
        preset = PRESETS[self.preset or 3]
        return preset.width, preset.height


PICTURES = [
    Picture("every default"),
    Picture("preset 1, its own folds", preset=1),
    Picture("preset 2 alternating white", preset=2, turns="alternating", colour="white"),
    Picture("preset 3 gradient png", preset=3, colour="gradient", extension="png"),
    Picture("preset 4 its own folds, gradient", preset=4, colour="gradient"),
    Picture("preset 5 alternating gradient, mostly off the surface", preset=5,
            turns="alternating", colour="gradient"),
    Picture("preset 5 order 23 blue", preset=5, folds=23, colour="blue"),
    Picture("preset 1 pink, edge 5, alternating", preset=1, folds=12, edge=5,
            turns="alternating", colour="pink"),
    Picture("preset 2 gradient, edge 25, png", preset=2, folds=11, edge=25, colour="gradient",
            extension="png"),
    Picture("preset 3 order 1, edge 25, alternating", preset=3, folds=1, edge=25,
            turns="alternating", colour="blue"),
    Picture("preset 4 edge 3 alternating pink png", preset=4, folds=16, edge=3,
            turns="alternating", colour="pink", extension="png"),
    Picture("preset 5 edge 10 gradient", preset=5, folds=14, edge=10, colour="gradient"),
    Picture("preset 1 order 21, edge 25: far beyond the 16-bit range", preset=1, folds=21,
            edge=25, colour="white"),
    Picture("upper-case extension, Qt's options ignored", preset=2, folds=9, edge=7,
            extension="BMP", extra=("-platform", "xcb", "-style", "fusion")),
    # First corners and sizes of one's own.
    Picture("a first corner on the preset's surface, partly off it", preset=1, folds=14,
            start="-40,300", colour="pink"),
    Picture("a first corner far beyond 16 bits, the dragon reaching back", preset=1, folds=21,
            edge=25, start="70000,-40000", colour="white"),
    Picture("a size of one's own with a first corner", size="500x300", start="120,200",
            folds=13, edge=2, turns="alternating", colour="gradient", extension="png"),
    # Fitted.
    Picture("fitted on the preset's surface", preset=5, folds=16, fit=True),
    Picture("fitted on a size of one's own: a 3840 x 2160 wallpaper", size="3840x2160",
            folds=20, colour="gradient", extension="png"),
    Picture("fitted, the edge given kept", size="800x600", folds=12, edge=3, turns="alternating",
            colour="blue"),
    Picture("fitted, tall and thin", size="16x4000", folds=10, turns="alternating"),
    Picture("fitted, order 23 into 16 x 16: cut at the borders", size="16x16", folds=23),
    Picture("fitted, order 23 with edge 25 into 16 x 16: far beyond 16 bits", size="16x16",
            folds=23, edge=25, colour="gradient"),
    Picture("the largest size, fitted", size="16384x16384", folds=12, colour="gradient",
            extension="png", large=True),
    # Beyond the window's 23 folds: crops of the dragons of 25 and 27 folds, each a surface of its
    # own with the first corner placed so that it shows a part of the dragon, from its middle or
    # along its border; and the whole dragon of 27 folds on the largest surface.
    Picture("order 27 fitted on the largest size", size="16384x16384", folds=27,
            colour="gradient", extension="png", large=True),
    Picture("order 27, a crop of its middle, gradient", size="1024x768", start="-2218,-3712",
            folds=27, colour="gradient", extension="png"),
    Picture("order 27, a crop at its edge, alternating blue", size="900x700", start="-11000,-4200",
            folds=27, turns="alternating", colour="blue"),
    Picture("order 25, a crop, pink, edge 3", size="800x600", start="6544,-3795", folds=25,
            edge=3, colour="pink", extension="png"),
    # SVG, rendered by rsvg-convert.
    Picture("svg every default", extension="svg"),
    Picture("svg preset 1 white alternating, edge 2", preset=1, folds=14, edge=2,
            turns="alternating", colour="white", extension="svg"),
    Picture("svg preset 2 gradient, edge 3", preset=2, folds=15, edge=3, colour="gradient",
            extension="svg"),
    Picture("svg preset 3 gradient alternating, edge 1", preset=3, colour="gradient",
            turns="alternating", extension="svg"),
    Picture("svg preset 4 pink alternating, edge 7", preset=4, folds=13, edge=7,
            turns="alternating", colour="pink", extension="svg"),
    Picture("svg preset 5 blue, order 23", preset=5, folds=23, colour="blue", extension="svg"),
    Picture("svg preset 5 gradient, order 23", preset=5, folds=23, colour="gradient",
            extension="svg"),
    Picture("svg preset 2 green, edge 25", preset=2, folds=11, edge=25, extension="svg"),
    Picture("svg gradient, edge 25, alternating", preset=1, folds=10, edge=25,
            turns="alternating", colour="gradient", extension="svg"),
    Picture("svg fitted 3840 x 2160 gradient", size="3840x2160", folds=18, colour="gradient",
            extension="svg"),
    Picture("svg fitted, order 23 with edge 25 into 16 x 16", size="16x16", folds=23, edge=25,
            colour="gradient", extension="svg"),
    Picture("svg order 25, a crop, gradient", size="640x480", start="2368,-1125", folds=25,
            colour="gradient", extension="svg"),
    # SVG for a plotter: its paths read against the line, then rendered at its density.
    Picture("plotter every default", extension="svg", plotter=True),
    Picture("plotter preset 1 gradient alternating, edge 3", preset=1, folds=13, edge=3,
            turns="alternating", colour="gradient", extension="svg", plotter=True),
    Picture("plotter partly off the surface, nothing cut", preset=1, folds=14,
            start="-40,300", colour="pink", extension="svg", plotter=True),
    Picture("plotter fitted on 800 x 600 at 25.4 dpi: a millimetre a pixel", size="800x600",
            folds=12, colour="blue", extension="svg", plotter=True, dpi="25.4"),
    Picture("plotter at 300 dpi, edge 25, far beyond 16 bits", preset=1, folds=17, edge=25,
            colour="white", extension="svg", plotter=True, dpi="300"),
    Picture("plotter preset 5 blue, order 23: four paths", preset=5, folds=23, colour="blue",
            extension="svg", plotter=True, rendered=False),
    Picture("plotter preset 5 gradient, order 20: a path an edge", preset=5, folds=20,
            colour="gradient", extension="svg", plotter=True, rendered=False),
    # The size of a pixel that a BMP and a PNG state.
    Picture("bmp at 300 dpi", preset=1, folds=12, dpi="300"),
    Picture("png at 72.5 dpi", preset=2, folds=12, colour="gradient", extension="png",
            dpi="72.5"),
]


@dataclasses.dataclass(frozen=True)
class Mistake:
    """A wrong command line: the words that its one line must hold."""
    name: str
    arguments: tuple  # TARGET stands for a file that exists and must stay as it is
    says: tuple


MISTAKES = [
    Mistake("preset out of range", ("--render", "TARGET", "--preset", "6"),
            ("--preset '6'", "1 to 5")),
    Mistake("folds out of range", ("--render", "TARGET", "--folds", "28"),
            ("--folds '28'", "1 to 27")),
    Mistake("folds not a number", ("--render", "TARGET", "--folds", "ten"),
            ("--folds 'ten'", "1 to 27")),
    Mistake("an svg of more folds than it takes", ("--render", "NEW.svg", "--folds", "26"),
            ("--folds '26'", ".svg", "up to 25 folds", ".png")),
    Mistake("a plotter's svg of more folds than it takes",
            ("--render", "NEW.svg", "--plotter", "--folds", "26"),
            ("--folds '26'", ".svg", "up to 25 folds", ".png")),
    Mistake("edge out of range", ("--render", "TARGET", "--edge", "0"), ("--edge '0'", "1 to 25")),
    Mistake("turns unknown", ("--render", "TARGET", "--turns", "sideways"),
            ("--turns 'sideways'", "one-way", "alternating")),
    Mistake("colour unknown", ("--render", "TARGET", "--colour", "red"),
            ("--colour 'red'", "white", "green", "pink", "blue", "gradient")),
    Mistake("option given twice", ("--render", "TARGET", "--edge", "2", "--edge", "3"),
            ("--edge", "'2'", "'3'", "once")),
    Mistake("render without its file", ("--render",), ("--render needs a file name",)),
    Mistake("render followed by another option", ("--render", "--folds", "3"),
            ("--render needs a file name", "dragon --help")),
    Mistake("a value that is another option", ("--render", "TARGET", "--edge", "--verbose"),
            ("--edge needs a value", "dragon --help")),
    Mistake("render followed by the size", ("--render", "--size", "100x100"),
            ("--render needs a file name", "dragon --help")),
    Mistake("a start that is the fit", ("--render", "TARGET", "--start", "--fit"),
            ("--start needs a value", "dragon --help")),
    Mistake("an empty value", ("--render", "TARGET", "--preset", ""), ("--preset ''", "1 to 5")),
    Mistake("an empty file name", ("--render", ""), ("--render ''", ".bmp", ".png")),
    Mistake("unknown extension", ("--render", "NEW.gif"),
            ("--render 'NEW.gif'", ".bmp", ".png", ".svg")),
    Mistake("size too small", ("--render", "TARGET", "--size", "15x100"),
            ("--size '15x100'", "WIDTHxHEIGHT", "16 to 16384")),
    Mistake("size too large", ("--render", "TARGET", "--size", "640x16385"),
            ("--size '640x16385'", "16 to 16384")),
    Mistake("size not two numbers", ("--render", "TARGET", "--size", "640"),
            ("--size '640'", "WIDTHxHEIGHT")),
    Mistake("start not two numbers", ("--render", "TARGET", "--start", "10;20"),
            ("--start '10;20'", "X,Y", "-1000000000 to 1000000000")),
    Mistake("start out of range", ("--render", "TARGET", "--start", "0,-1000000001"),
            ("--start '0,-1000000001'", "-1000000000 to 1000000000")),
    Mistake("fit and start together", ("--render", "TARGET", "--fit", "--start", "1,2"),
            ("--fit", "--start '1,2'", "one of them")),
    Mistake("size without --render", ("--size", "100x100"), ("--size", "--render")),
    Mistake("unknown option with a picture", ("--render", "TARGET", "--bogus"),
            ("unknown option --bogus", "dragon --help")),
    Mistake("unknown option for the window", ("-bogus",),
            ("unknown option -bogus", "dragon --help")),
    Mistake("stray argument", ("TARGET",), ("unexpected argument 'TARGET'", "dragon --help")),
    Mistake("picture option without --render", ("--folds", "5"),
            ("--folds", "--render", "dragon --help")),
    Mistake("plotter for a png", ("--render", "NEW.png", "--plotter"),
            ("--plotter:", "only an .svg", ".svg")),
    Mistake("dpi for an svg of pixels", ("--render", "NEW.svg", "--dpi", "300"),
            ("--dpi '300'", "CSS pixels", "--plotter")),
    Mistake("dpi out of range", ("--render", "TARGET", "--dpi", "0"),
            ("--dpi '0'", "from 1 to 10000", "decimal point")),
    Mistake("dpi too large", ("--render", "TARGET", "--dpi", "10000.5"),
            ("--dpi '10000.5'", "from 1 to 10000")),
    Mistake("dpi not a number", ("--render", "TARGET", "--dpi", "1e3"),
            ("--dpi '1e3'", "from 1 to 10000", "decimal point")),
]

# What --help must say of each option: its name, range or words, and default.
HELP_ENTRIES = {
    "--render": ("FILE", ".bmp", ".png", ".svg"),
    "--preset": ("1-5", "default 3", "1: 512 Kb, 640 x 480", "2: 1 Mb, 1152 x 864",
                 "3: 2 Mb, 1600 x 1200", "4: 4 Mb, 2260 x 1750", "5: 8 Mb, 3200 x 2400"),
    "--folds": ("1-27", "17, 19, 20, 21 and 22", "134,217,728 for 27 folds", "up to 23",
                "An .svg takes up to 25 folds"),
    "--edge": ("1-25", "default 1"),
    "--turns": ("one-way|alternating", "default one-way"),
    "--colour": ("white|green|pink|blue|gradient", "768-colour gradient", "default green"),
    "--size": ("WxH", "16-16384", "fitted unless --start", "1 GiB for 16384 x 16384"),
    "--start": ("X,Y", "-1000000000 to 1000000000", "default: the preset's start point"),
    "--fit": ("middle of the surface", "from 1 to 25", "--edge that is given is kept",
              "cut at the borders"),
    "--plotter": ("centre line", "pen plotter", "order of drawing", "millimetres",
                  "same pixels", "46 in the gradient"),
    "--dpi": ("1-10000", "pixels an inch", "3937 pixels a metre", "CSS pixels, 96 an inch"),
    "--verbose": (),
    "--help": ("-h",),
    "--version": ("-v",),
}


def check_picture(runner, picture, environments):
    def check():
        folder = runner.folder("picture " + picture.name)
        made = {}
        for setting, environment in environments.items():
            path = os.path.join(folder, f"{setting.replace(' ', '_')}.{picture.extension}")
            result = runner.run(picture.arguments(path), environment)
            expect_status(result, 0)
            expect(result.stdout == "" and result.stderr == "",
                   f"with {setting} a picture printed {result.stdout!r} {result.stderr!r}")
            with open(path, "rb") as file:
                made[setting] = file.read()
        first, *others = made.values()
        expect(all(other == first for other in others), "the two settings gave different files")
        expect(len(os.listdir(folder)) == len(environments),
               f"the folder holds more than the pictures: {os.listdir(folder)}")
        signatures = {"png": b"\x89PNG", "svg": b"<?xml", "bmp": b"BM"}
        expect(first.startswith(signatures[picture.extension.lower()]),
               f"the file is not a {picture.extension.upper()} file")
        arguments = picture.checker_arguments(runner.checker)
        if picture.plotter:
            verdict = runner.checker.check(arguments, path, action="--check-plotter")
            expect(verdict.passed, verdict.said)
            folds = picture.folds or PRESETS[picture.preset or 3].fold_count
            if picture.colour != "gradient" and folds <= 21:
                expect("in 1 paths with 1 moves" in verdict.said,
                       f"a single colour is not one path with one move: {verdict.said}")
            if not picture.rendered:
                return
        elif picture.extension.lower() != "svg":
            verdict = runner.checker.check(arguments, path, action="--check-density")
            expect(verdict.passed, verdict.said)
        if picture.extension.lower() == "svg":
            background = "#ffffff" if picture.colour == "gradient" else "#7f7f7f"
            try:
                path = (svg_as_png(path, picture.surface(), background) if picture.plotter
                        else svg_as_png(path))
            except ToolFailed as failure:
                raise CaseFailed(str(failure))
        verdict = runner.checker.check(arguments, path)
        expect(verdict.passed, verdict.said)
    runner.case(f"picture {picture.name}", check)


def check_mistake(runner, mistake, environments):
    def check():
        folder = runner.folder("mistake " + mistake.name)
        target = os.path.join(folder, "existing.bmp")
        with open(target, "wb") as file:
            file.write(b"an existing file that must stay as it is")
        before = contents(folder)
        arguments = [argument.replace("TARGET", target).replace("NEW", os.path.join(folder, "new"))
                     for argument in mistake.arguments]
        for setting, environment in environments.items():
            result = runner.run(arguments, environment)
            expect_status(result, 2)
            expect(result.stdout == "", f"with {setting} it printed {result.stdout!r}")
            lines = result.stderr.splitlines()
            expect(len(lines) == 1, f"with {setting} it said {len(lines)} lines: {result.stderr!r}")
            words = [word.replace("TARGET", target).replace("NEW", os.path.join(folder, "new"))
                     for word in mistake.says]
            for word in words:
                expect(word in lines[0], f"{lines[0]!r} does not say {word!r}")
            expect(contents(folder) == before, f"with {setting} the folder changed")
    runner.case(f"mistake {mistake.name}", check)



def named_in_line(line):
    """The quoted name in the program's line "dragon: cannot write NAME: reason"."""
    return line.split(b"dragon: cannot write ", 1)[1].rstrip(b"\n").rsplit(b": ", 1)[0]


def coreutils_quoted(path):
    """The name as coreutils quote it in their messages: as ls names a file that is not there."""
    said = subprocess.run([b"ls", b"-d", b"--", path], capture_output=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8")).stderr
    return said.split(b"cannot access ", 1)[1].rstrip(b"\n").rsplit(b": ", 1)[0]


def pasted_back(quoted):
    """The bytes that the quoted name stands for, pasted into a shell."""
    return subprocess.run([b"bash", b"-c", b"printf %s " + quoted], capture_output=True).stdout


def check_command_line_words(runner, environments):
    """The command line's smaller promises: a name that is no UTF-8 is used byte for byte; the
    help and the version report a failed write to the standard output; a FIFO, a device or a
    socket is refused in the command line's own words, one language in the line."""

    def names_that_are_no_utf8():
        folder = os.fsencode(runner.folder("words names"))
        given = os.path.join(folder, b"x\xff.png")
        # What the name would become read as UTF-8 with U+FFFD for the byte: another file.
        look_alike = os.path.join(folder, b"x\xef\xbf\xbd.png")
        for setting, environment in environments.items():
            with open(look_alike, "wb") as file:
                file.write(b"another file")
            if os.path.exists(given):
                os.unlink(given)
            result = runner.run_bytes([b"--render", given, b"--preset", b"1", b"--folds", b"5"],
                               environment)
            expect(result.returncode == 0 and result.stderr == b"",
                   f"with {setting}: status {result.returncode}, {result.stderr!r}")
            expect(os.path.exists(given), f"with {setting} nothing has the name given")
            with open(given, "rb") as file:
                expect(file.read().startswith(b"\x89PNG"), f"with {setting} no PNG at the name")
            with open(look_alike, "rb") as file:
                expect(file.read() == b"another file", f"with {setting} the look-alike changed")
            # A refusal names the file by the very bytes given, quoted so that they paste back.
            missing = os.path.join(folder, b"no\xfe folder", b"x\xff.png")
            result = runner.run_bytes([b"--render", missing, b"--preset", b"1"], environment)
            expect(result.returncode == 1 and result.stderr.count(b"\n") == 1 and
                   pasted_back(named_in_line(result.stderr)) == missing,
                   f"with {setting}: status {result.returncode}, {result.stderr!r}")
            expect(sorted(os.listdir(folder)) == sorted([given.rsplit(b"/", 1)[1],
                                                         look_alike.rsplit(b"/", 1)[1]]),
                   f"with {setting} the folder holds {os.listdir(folder)}")

    def full_standard_output():
        if not os.path.exists("/dev/full"):
            print("skip  words: /dev/full is missing, which the full standard output needs")
            return
        for option in ("--help", "--version"):
            for setting, environment in environments.items():
                with open("/dev/full", "wb") as full:
                    result = runner.run_bytes([option.encode()], environment, stdout=full)
                lines = result.stderr.decode().splitlines()
                expect(result.returncode == 1 and len(lines) == 1 and
                       "write error" in lines[0] and "standard output" in lines[0],
                       f"{option} >/dev/full with {setting}: status {result.returncode}, "
                       f"{result.stderr!r}")

    def files_that_are_no_files():
        folder = runner.folder("words no files")
        fifo = os.path.join(folder, "pipe.bmp")
        os.mkfifo(fifo)
        device = os.path.join(folder, "device.png")
        os.symlink("/dev/null", device)
        socket_path = runner.short_path("socket.png")
        listening = socket.socket(socket.AF_UNIX)
        listening.bind(socket_path)
        try:
            cases = [(fifo, "a named pipe"), (device, "a device"), (socket_path, "a socket")]
            for setting, environment in environments.items():
                for path, says in cases:
                    result = runner.run(["--render", path, "--preset", "1"], environment)
                    expect_refused(result, path, setting, says)
                    expect(result.stderr.isascii(),
                           f"with {setting} the line mixes languages: {result.stderr!r}")
        finally:
            listening.close()

    def names_quoted_as_coreutils_quote_them():
        folder = os.fsencode(runner.folder("words quoted"))
        missing = os.path.join(folder, b"no such folder")
        names = [b"plain.png", b"a\nb.png", b"a\x1b[31mRED.png", b"tab\there.png", b"x\xff\xfe.png",
                 b"it's.png", b"it's $HOME.png", b"a\"b.png", "ü.png".encode(), b"\x7f.png"]
        for setting, environment in environments.items():
            for name in names:
                path = os.path.join(missing, name)
                result = runner.run_bytes([b"--render", path], dict(environment, LC_ALL="C.UTF-8"))
                said = result.stderr
                expect(result.returncode == 1 and said.count(b"\n") == 1 and
                       said.endswith(b"\n") and not any(byte < 0x20 for byte in said[:-1]),
                       f"{name!r} with {setting}: status {result.returncode}, {said!r}")
                quoted = named_in_line(said)
                expect(quoted == coreutils_quoted(path),
                       f"{name!r} with {setting}: {quoted!r}, where ls says "
                       f"{coreutils_quoted(path)!r}")
                expect(pasted_back(quoted) == path,
                       f"{name!r} with {setting}: {quoted!r} pastes back as {pasted_back(quoted)!r}")
            # Beyond coreutils, a character that turns the rest of the line round is escaped too.
            path = os.path.join(missing, "a\u202eb.png".encode())
            said = runner.run_bytes([b"--render", path], environment).stderr
            expect("\u202e".encode() not in said and b"$'\\342\\200\\256'" in said and
                   pasted_back(named_in_line(said)) == path,
                   f"U+202E with {setting}: {said!r}")
        expect(os.listdir(folder) == [], f"the folder holds {os.listdir(folder)}")

    runner.case("words: a name that is no UTF-8 is used byte for byte", names_that_are_no_utf8)
    runner.case("words: names in the line are quoted as coreutils quote them, and paste back",
                names_quoted_as_coreutils_quote_them)
    runner.case("words: --help and --version report a full standard output", full_standard_output)
    runner.case("words: a FIFO, a device and a socket are refused in the line's own words",
                files_that_are_no_files)



def check_answers(runner, environments):
    def help_text():
        for option in ("--help", "-h"):
            for setting, environment in environments.items():
                result = runner.run([option], environment)
                expect_status(result, 0)
                expect(result.stderr == "", f"{option} with {setting} said {result.stderr!r}")
                text = result.stdout
                wide = [line for line in text.splitlines() if len(line) > 80]
                expect(not wide, f"{option}: lines wider than 80 columns: {wide}")
                for name, says in HELP_ENTRIES.items():
                    # The entry runs from the option's line to the next line naming an option.
                    lines = text.splitlines()
                    starts = [i for i, line in enumerate(lines)
                              if line.lstrip().startswith(name) or f", {name}" in line]
                    expect(starts, f"{option} does not list {name}")
                    entry = [lines[starts[0]]]
                    for line in lines[starts[0] + 1:]:
                        if not line.startswith(" " * 8) or line.lstrip().startswith("-"):
                            break
                        entry.append(line)
                    entry = " ".join(part.strip() for part in entry)
                    for word in says:
                        expect(word in entry, f"{option}: the entry {entry!r} lacks {word!r}")

    def version():
        for option in ("--version", "-v"):
            for setting, environment in environments.items():
                for locale in ("C", "C.UTF-8"):
                    result = runner.run([option], dict(environment, LC_ALL=locale))
                    expect_status(result, 0)
                    expect(result.stdout == VERSION_TEXT and result.stderr == "",
                           f"{option} with {setting} under LC_ALL={locale} gave "
                           f"{result.stdout!r} {result.stderr!r}")

    def window_without_display():
        result = runner.run([], environments["no display"])
        expect_status(result, 1)
        expect(result.stdout == "" and result.stderr == NO_DISPLAY_MESSAGE,
               f"started without options it said {result.stdout!r} {result.stderr!r}")

    def qt_options_for_the_window():
        # Qt's options are the window's: without a display it says so, as without options.
        result = runner.run(["-style", "fusion", "-reverse", "-qwindowtitle=Dragon"],
                            environments["no display"])
        expect_status(result, 1)
        expect(result.stderr == NO_DISPLAY_MESSAGE, f"with Qt's options it said {result.stderr!r}")
        # With -platform offscreen the window needs no display: the program starts and waits for
        # its user, until it is ended here. Its runtime folder is one of the test's own, where Qt
        # would otherwise make one in the temporary folder and leave it there; like every folder
        # that may hold sockets, it lies in the short folder.
        runtime_dir = runner.short_path("runtime")
        os.mkdir(runtime_dir, 0o700)
        try:
            result = subprocess.run([runner.dragon, "-platform", "offscreen"],
                                    env=dict(environments["no display"],
                                             XDG_RUNTIME_DIR=runtime_dir),
                                    capture_output=True, text=True, timeout=3)
        except subprocess.TimeoutExpired:
            return
        raise CaseFailed(f"with -platform offscreen it ended at once, status {result.returncode}: "
                         f"{result.stderr!r}")

    def verbose():
        folder = runner.folder("verbose")
        path = os.path.join(folder, "dragon.png")
        for setting, environment in environments.items():
            result = runner.run(["--render", path, "--preset", "1", "--folds", "15", "--verbose"],
                                environment)
            expect_status(result, 0)
            lines = result.stderr.splitlines()
            expect(result.stdout == "" and len(lines) == 1 and "32768 edges" in lines[0] and
                   " ms" in lines[0], f"--verbose with {setting} said {result.stderr!r}")
            # A fitted dragon says its edge length, and that it is cut where it is.
            for size, folds, cut in (("800x600", "10", False), ("16x16", "23", True)):
                result = runner.run(["--render", path, "--size", size, "--folds", folds,
                                     "--verbose"], environment)
                expect_status(result, 0)
                lines = result.stderr.splitlines()
                expect(len(lines) == (2 if cut else 1) and " pixel" in lines[0] and
                       all("cut at the borders" in line for line in lines[1:]),
                       f"--verbose for {size} with {setting} said {result.stderr!r}")

    runner.case("--help lists every option with its range and default, in 80 columns",
                help_text)
    runner.case("--version prints the name and version, the copyright and the licence", version)
    runner.case("started without options and without a display, it says so as before",
                window_without_display)
    def window_options_that_name_no_display():
        # Qt's own options for the window's display get the check that the environment's
        # displays get: one line that names what does not answer or does not exist, status 1,
        # and no core file, where Qt would abort.
        silent_x = unused_x_display()
        runtime_dir = runner.short_path("empty-runtime")
        os.makedirs(runtime_dir, mode=0o700, exist_ok=True)
        base = dict(environments["no display"], XDG_RUNTIME_DIR=runtime_dir)
        cases = [
            (["-platform", "xcb"], {"DISPLAY": silent_x}, [f"'{silent_x}'", "DISPLAY"]),
            (["-display", silent_x], {}, [f"'{silent_x}'", "-display"]),
            (["--platform", "xcb", "--display", silent_x], {"DISPLAY": ":0"},
             [f"'{silent_x}'", "-display"]),
            (["-platform", "wayland"], {}, ["'wayland-0'", "WAYLAND_DISPLAY is not set"]),
            (["-platform", "nope"], {}, ["'nope'", "-platform", "xcb"]),
            ([], {"QT_QPA_PLATFORM": "nope"}, ["'nope'", "QT_QPA_PLATFORM"]),
            (["-platform", "nope", "-platformpluginpath", runtime_dir], {}, ["'nope'"]),
        ]
        folder = runner.folder("answers window options")
        for arguments, changes, words in cases:
            result = subprocess.run([runner.dragon, *arguments], env=dict(base, **changes),
                                    cwd=folder, capture_output=True, text=True,
                                    timeout=COMMAND_TIMEOUT_SECONDS, preexec_fn=with_unlimited_core)
            lines = (result.stdout + result.stderr).splitlines()
            expect(result.returncode == 1 and len(lines) == 1 and
                   all(word in lines[0] for word in words),
                   f"{arguments} {changes}: status {result.returncode}, {lines}, not one line "
                   f"naming {words}")
            expect(os.listdir(folder) == [], f"{arguments} {changes} left {os.listdir(folder)}")

    runner.case("Qt's own options still go to the window", qt_options_for_the_window)
    runner.case("Qt's own options for a display that does not answer say so in one line",
                window_options_that_name_no_display)
    runner.case("--verbose tells the edges and the time", verbose)

