#!/usr/bin/env python3
"""dragon --render, --help and --version, run as a script runs them: the real program, no display.

Every command runs in two settings: with no display at all (DISPLAY, WAYLAND_DISPLAY,
QT_QPA_PLATFORM and XDG_RUNTIME_DIR unset), and with DISPLAY naming an X display that does not
exist while QT_QPA_PLATFORM asks for X. Neither may matter.

- Pictures: a table of cases (every preset, both turn modes, the single colours and the gradient,
  edges longer than 1, a few fold counts, BMP, PNG and SVG, surfaces of other sizes, first
  corners given, dragons fitted). Each must exit 0 and print nothing, and its file must be, pixel
  for pixel, the picture that dragon_picture_check works out on its own from the closed turn
  rule, with the defaults that the interactive program would use for every option left out. An
  SVG is rendered first by an independent renderer, rsvg-convert at scale 1. Where the dragon is
  fitted, this script works out the polyline's box itself, walking the directions of the closed
  turn rule, and from it the edge length and the first corner that the fit rule gives; the
  checker then draws the dragon there. The two settings must give the same file.
- Mistakes: every bad option once, an unknown option, a stray argument, a picture option without
  --render, an unknown extension. Each must exit 2 with one line on the standard error that names
  the option, the value and what is allowed, and touch no file.
- Files that cannot be written: a missing folder, a folder the user may not write to, and a write
  that the system cuts short (a file size limit). Each must exit 1 with the reason, leave an
  existing file as it was and leave nothing else behind.
- Careful files, with the faults made for real: a link that the user nobody planted in a sticky
  folder that anyone may write, and a link that leads nowhere, are refused, while the user's own
  link is written through; files that nobody may not write are refused when nobody runs the
  program (through runuser); the old file's owner, group and mode are kept, and a file with
  other names is refused; a file size limit with SIGXFSZ at its default is a reason, not the end
  of the program; SIGTERM, SIGINT and SIGHUP while the new file is written remove it, and the
  program ends by the signal. The cases with another user need root, and say so when skipped.
- The command line's words: a name that is no UTF-8 reaches the file of exactly that name, and
  not the one that reading it as UTF-8 would give; --help and --version to a full standard
  output exit 1 with a line; a FIFO, a device and a socket are refused in English alone.
- Too little memory (a real limit of the address space, RLIMIT_AS): a surface that the memory
  cannot hold (a preset's, and the largest size), a drawing thread whose stack cannot be had, and
  every limit just below what a PNG of the largest dragon needs. Each must exit 1 with one line
  that says so, and write nothing. The sanitizers reserve more address space than any such limit
  allows, so their builds (--sanitized) leave these out.
- --help lists every option with its range and default, in lines of at most 80 columns;
  --version prints the program's name and version, its copyright and its licence, in English as
  the help is, whatever the locale; started with no options and no display, the program says so
  as it always has, and Qt's own options still go to the window.

    run_picture_command.py --dragon BUILD/dragon --checker BUILD/tests/e2e/dragon_picture_check
                           --work-dir FOLDER [--sanitized]

--sanitized also leaves out the largest surface, whose gigabyte the sanitizers multiply.

Only the Python standard library is used.
"""
import argparse
import dataclasses
import os
import pwd
import resource
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

VERSION_TEXT = ("dragon 2.1\n"
                "Copyright (C) 2026 Dragon Curve maintainers\n"
                "The maintainers have not yet chosen a licence for this program. Until they do,\n"
                "all rights are reserved by them.\n")
NO_DISPLAY_MESSAGE = ("dragon: no display to show the window on (DISPLAY is not set).\n"
                      "Start it from a desktop session, or under a virtual X server:\n"
                      "    xvfb-run -a -s '-screen 0 1920x1080x24' dragon\n")
COMMAND_TIMEOUT_SECONDS = 120

# The presets: the surface, the own fold count that a picture without --folds gets, and the
# direction of the first edge one way and alternating (1 left, 2 down, 3 right, 4 up).
PRESET_SIZES = {1: (640, 480), 2: (1152, 864), 3: (1600, 1200), 4: (2260, 1750), 5: (3200, 2400)}
PRESET_FOLDS = {1: 17, 2: 19, 3: 20, 4: 21, 5: 22}
PRESET_FIRST_CODES = {1: (4, 3), 2: (1, 3), 3: (1, 3), 4: (4, 3), 5: (4, 1)}
COLOUR_NUMBERS = {"white": "1", "green": "2", "pink": "3", "blue": "4", "gradient": "multi"}
LONGEST_EDGE = 25


def turn_after_edge(i, alternating):
    """The closed rule of the paper-folding sequence: with i = 2^v * m, m odd, fold v + 1 made the
    crease after edge i, and it bends as its fold did where m mod 4 is 1. One way, every fold
    turns left (+1); alternating, the odd folds turn right."""
    v = (i & -i).bit_length() - 1
    sign = -1 if alternating and (v + 1) % 2 == 1 else 1
    return sign if (i >> v) % 4 == 1 else -sign


BOXES = {}


def polyline_box(first_code, folds, alternating):
    """The extremes of the corners, in edges from the first corner: min_x, max_x, min_y, max_y."""
    key = (first_code, folds, alternating)
    if key not in BOXES:
        step_x, step_y = (0, -1, 0, 1, 0), (0, 0, 1, 0, -1)
        code, x, y = first_code, 0, 0
        min_x = max_x = min_y = max_y = 0
        for i in range(1, (1 << folds) + 1):
            if i > 1:
                code = (code - 1 + turn_after_edge(i - 1, alternating)) % 4 + 1
            x += step_x[code]
            y += step_y[code]
            min_x, max_x, min_y, max_y = min(min_x, x), max(max_x, x), min(min_y, y), max(max_y, y)
        BOXES[key] = (min_x, max_x, min_y, max_y)
    return BOXES[key]


def fitted(box, width, height, edge):
    """The fit rule: the longest edge from 1 to 25 with which the box fits (or the edge given,
    or 1), and the first corner that centres the box, by floor division."""
    min_x, max_x, min_y, max_y = box
    if edge is None:
        fitting = [length for length in range(1, LONGEST_EDGE + 1)
                   if (max_x - min_x) * length <= width - 1 and (max_y - min_y) * length <= height - 1]
        edge = max(fitting, default=1)
    start_x = (width - 1 - (max_x - min_x) * edge) // 2 - min_x * edge
    start_y = (height - 1 - (max_y - min_y) * edge) // 2 - min_y * edge
    return edge, start_x, start_y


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

    def arguments(self, path):
        given = [("--preset", self.preset), ("--folds", self.folds), ("--edge", self.edge),
                 ("--turns", self.turns), ("--colour", self.colour), ("--size", self.size),
                 ("--start", self.start)]
        return (["--render", path] + [text for option, value in given if value is not None
                                      for text in (option, str(value))] +
                (["--fit"] if self.fit else []) + list(self.extra))

    def checker_arguments(self):
        """The same dragon for the checker, with the interactive program's defaults filled in,
        and where it is fitted, the edge length and first corner that the fit rule gives."""
        preset = self.preset or 3
        folds = self.folds or PRESET_FOLDS[preset]
        alternating = self.turns == "alternating"
        edge = self.edge or 1
        size = tuple(map(int, self.size.split("x"))) if self.size else PRESET_SIZES[preset]
        placement = ["--size", f"{size[0]}x{size[1]}"]
        if self.start:
            placement += ["--start", self.start]
        elif self.fit or self.size:
            first_code = PRESET_FIRST_CODES[preset][1 if alternating else 0]
            edge, x, y = fitted(polyline_box(first_code, folds, alternating), *size, self.edge)
            placement += ["--start", f"{x},{y}"]
        return ["--preset", str(preset), "--folds", str(folds), "--edge", str(edge),
                "--turns", self.turns or "one-way",
                "--colour", COLOUR_NUMBERS[self.colour or "green"]] + placement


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
    Mistake("folds out of range", ("--render", "TARGET", "--folds", "24"),
            ("--folds '24'", "1 to 23")),
    Mistake("folds not a number", ("--render", "TARGET", "--folds", "ten"),
            ("--folds 'ten'", "1 to 23")),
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
    Mistake("unknown option for the window", ("-bogus",), ("unknown option -bogus", "dragon --help")),
    Mistake("stray argument", ("TARGET",), ("unexpected argument 'TARGET'", "dragon --help")),
    Mistake("picture option without --render", ("--folds", "5"),
            ("--folds", "--render", "dragon --help")),
]

# What --help must say of each option: its name, range or words, and default.
HELP_ENTRIES = {
    "--render": ("FILE", ".bmp", ".png", ".svg"),
    "--preset": ("1-5", "default 3", "1: 512 Kb, 640 x 480", "2: 1 Mb, 1152 x 864",
                 "3: 2 Mb, 1600 x 1200", "4: 4 Mb, 2260 x 1750", "5: 8 Mb, 3200 x 2400"),
    "--folds": ("1-23", "17, 19, 20, 21 and 22"),
    "--edge": ("1-25", "default 1"),
    "--turns": ("one-way|alternating", "default one-way"),
    "--colour": ("white|green|pink|blue|gradient", "768-colour gradient", "default green"),
    "--size": ("WxH", "16-16384", "fitted unless --start", "1 GiB for 16384 x 16384"),
    "--start": ("X,Y", "-1000000000 to 1000000000", "default: the preset's start point"),
    "--fit": ("middle of the surface", "from 1 to 25", "--edge that is given is kept",
              "cut at the borders"),
    "--verbose": (),
    "--help": ("-h",),
    "--version": ("-v",),
}


class CaseFailed(Exception):
    pass


def missing_x_display():
    """The name of an X display that nothing serves."""
    for number in range(91, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise SystemExit("no free X display number to stand for a missing display")


def settings():
    base = {key: value for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR",
                           "XAUTHORITY")}
    missing = dict(base, DISPLAY=missing_x_display(), QT_QPA_PLATFORM="xcb")
    return {"no display": base, "a missing display": missing}


class Runner:
    def __init__(self, dragon, checker, work_dir):
        self.dragon = dragon
        self.checker = checker
        self.work_dir = work_dir
        self.failures = []

    def run(self, arguments, environment, preexec=None, program=None):
        command = [program or self.dragon] + list(arguments)
        try:
            return subprocess.run(command, env=environment, capture_output=True, text=True,
                                  timeout=COMMAND_TIMEOUT_SECONDS, preexec_fn=preexec)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"{shlex.join(command)} did not end in {COMMAND_TIMEOUT_SECONDS} s")

    def case(self, name, check):
        try:
            check()
            print(f"ok    {name}")
        except CaseFailed as failure:
            print(f"FAIL  {name}: {failure}")
            self.failures.append(name)

    def folder(self, name):
        path = os.path.join(self.work_dir, name.replace(" ", "_").replace(",", ""))
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path


def expect(condition, message):
    if not condition:
        raise CaseFailed(message)


def expect_status(result, status):
    expect(result.returncode == status,
           f"exit status {result.returncode} instead of {status}; stderr: {result.stderr!r}")


def contents(folder):
    """Every file in the folder with its bytes."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as file:
            found[name] = file.read()
    return found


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
        if picture.extension.lower() == "svg":
            rendered = path + ".png"
            renderer = subprocess.run(["rsvg-convert", "-o", rendered, path],
                                      capture_output=True, text=True)
            expect(renderer.returncode == 0, f"rsvg-convert: {renderer.stderr.strip()}")
            path = rendered
        verdict = subprocess.run([runner.checker] + picture.checker_arguments() +
                                 ["--check", path], capture_output=True, text=True)
        expect(verdict.returncode == 0, verdict.stdout.strip() + verdict.stderr.strip())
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


def size_limit(limit):
    def limit_file_size():
        # The signal would end the process at the limit; ignored, the write just fails.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limit_file_size


def as_user(user):
    def drop_privileges():
        os.setgid(user.pw_gid)
        os.setgroups([])
        os.setuid(user.pw_uid)
    return drop_privileges


def with_sanitizer_files_in(place, environment):
    """The environment with every sanitizer's suppressions file copied into the place, for a user
    who may not reach the build's own copy."""
    moved = dict(environment)
    for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"):
        if "suppressions=" not in moved.get(key, ""):
            continue
        options = []
        for option in moved[key].replace(":", " ").split():
            name, _, value = option.partition("=")
            if name == "suppressions" and value:
                value = shutil.copy(value, os.path.join(place, f"{key.lower()}.supp"))
                os.chmod(value, 0o644)
                option = f"{name}={value}"
            options.append(option)
        moved[key] = " ".join(options)
    return moved


def check_unwritable(runner, environments):
    def expect_not_written(result, path, setting):
        expect_status(result, 1)
        expect(result.stdout == "", f"with {setting} it printed {result.stdout!r}")
        lines = result.stderr.splitlines()
        expect(len(lines) == 1 and path in lines[0],
               f"with {setting} it said {result.stderr!r}, not one line naming {path}")
        reason = lines[0].split(path, 1)[1].lstrip(": ").strip()
        expect(reason != "", f"{lines[0]!r} gives no reason")

    def missing_folder():
        folder = runner.folder("unwritable missing folder")
        path = os.path.join(folder, "no such folder", "dragon.bmp")
        for setting, environment in environments.items():
            result = runner.run(["--render", path, "--preset", "1"], environment)
            expect_not_written(result, path, setting)
            expect(os.listdir(folder) == [], f"with {setting} it left {os.listdir(folder)}")

    def cut_short():
        for extension in ("bmp", "png"):
            folder = runner.folder(f"unwritable cut short {extension}")
            path = os.path.join(folder, f"old.{extension}")
            old = bytes(range(256)) * 40
            with open(path, "wb") as file:
                file.write(old)
            for setting, environment in environments.items():
                # Preset 3's BMP has 5,760,054 bytes, its PNG some 40 KB: both pass the limit.
                result = runner.run(["--render", path], environment, preexec=size_limit(8192))
                expect_not_written(result, path, setting)
                expect(os.listdir(folder) == [f"old.{extension}"],
                       f"with {setting} it left {os.listdir(folder)}")
                with open(path, "rb") as file:
                    expect(file.read() == old, f"with {setting} the old {extension} changed")

    def read_only_folder():
        # Root may write anywhere, so as root the command runs as the user nobody, from a copy of
        # the program and of the sanitizers' files in a folder of its own: the build may lie where
        # nobody may not go.
        user = pwd.getpwnam("nobody") if os.geteuid() == 0 else None
        place = tempfile.mkdtemp(prefix="dragon_read_only_")
        folder = os.path.join(place, "pictures")
        try:
            os.chmod(place, 0o755)
            program = shutil.copy2(runner.dragon, place) if user else runner.dragon
            os.makedirs(folder)
            path = os.path.join(folder, "old.bmp")
            old = b"an old picture"
            with open(path, "wb") as file:
                file.write(old)
            # The file itself may be written; the temporary file beside it may not be made.
            os.chmod(path, 0o666)
            os.chmod(folder, 0o555)
            for setting, environment in environments.items():
                if user:
                    environment = with_sanitizer_files_in(place, environment)
                result = runner.run(["--render", path, "--preset", "1"], environment,
                                    preexec=as_user(user) if user else None, program=program)
                expect_not_written(result, path, setting)
                expect(os.listdir(folder) == ["old.bmp"], f"it left {os.listdir(folder)}")
                with open(path, "rb") as file:
                    expect(file.read() == old, f"with {setting} the old file changed")
        finally:
            if os.path.isdir(folder):
                os.chmod(folder, 0o755)
            shutil.rmtree(place)

    runner.case("unwritable: a folder that does not exist", missing_folder)
    runner.case("unwritable: a write cut short by the file size limit", cut_short)
    runner.case("unwritable: a folder the user may not write to", read_only_folder)


NEEDS_ROOT = "needs root, to act as another user (nobody) and to give files to that user"


def expect_refused(result, path, setting, says):
    """Status 1 and one line on the standard error that names the file and gives the reason."""
    expect_status(result, 1)
    expect(result.stdout == "", f"with {setting} it printed {result.stdout!r}")
    lines = result.stderr.splitlines()
    expect(len(lines) == 1 and path in lines[0] and says in lines[0],
           f"with {setting} it said {result.stderr!r}, not one line naming {path} with {says!r}")


def every_name(*folders):
    """Every name in the folders, the hidden ones too, so that a new file left behind shows."""
    return {folder: sorted(os.listdir(folder)) for folder in folders}


def open_place(prefix):
    """A folder of its own that the user nobody may enter, outside the build, which may lie
    where nobody may not go."""
    place = tempfile.mkdtemp(prefix=prefix)
    os.chmod(place, 0o755)
    return place


def run_as_nobody(command):
    subprocess.run(["runuser", "-u", "nobody", "--"] + command, check=True)


def as_nobody_through_runuser(runner, place, arguments, environment):
    """The program as the user nobody, started with runuser as a user would start it, from a copy
    that nobody may reach."""
    program = os.path.join(place, "dragon")
    if not os.path.exists(program):
        shutil.copy2(runner.dragon, program)
    environment = with_sanitizer_files_in(place, environment)
    return runner.run(["-u", "nobody", "--", program] + list(arguments), environment,
                      program="runuser")


def check_careful_files(runner, environments):
    """What the shell's ">" and cp refuse or keep, made for real: links planted by another user,
    files the user may not write, a second name, the old file's owner and mode, a file size
    limit with SIGXFSZ at its default, and a signal while the new file is written."""
    root = os.geteuid() == 0

    def planted_links():
        place = open_place("dragon_links_")
        try:
            shared = os.path.join(place, "shared")
            victim = os.path.join(place, "victim")
            own = os.path.join(place, "own")
            os.mkdir(shared)
            os.chmod(shared, 0o1777)
            os.mkdir(victim, 0o700)
            os.mkdir(own, 0o755)
            secret = os.path.join(victim, "important.conf")
            picture = os.path.join(victim, "picture.png")
            run_as_nobody(["ln", "-s", secret, os.path.join(shared, "report.png")])
            os.symlink(picture, os.path.join(own, "mine.png"))
            os.symlink(os.path.join(victim, "new.png"), os.path.join(own, "dangling.png"))
            cases = [  # the link, what the line must say; None: the picture is written
                (os.path.join(shared, "report.png"), "Permission denied"),
                (os.path.join(own, "dangling.png"), "leads to no file"),
                (os.path.join(own, "mine.png"), None),
            ]
            for setting, environment in environments.items():
                for link, says in cases:
                    with open(secret, "wb") as file:
                        file.write(b"secret")
                    with open(picture, "wb") as file:
                        file.write(b"old")
                    before = every_name(shared, victim, own)
                    result = runner.run(["--render", link, "--preset", "1", "--folds", "9"],
                                        environment)
                    expect(os.path.islink(link), f"{link}: the link is gone")
                    expect(every_name(shared, victim, own) == before,
                           f"{link} with {setting}: {every_name(shared, victim, own)}")
                    with open(secret, "rb") as file:
                        expect(file.read() == b"secret", f"{link} with {setting}: the secret")
                    with open(picture, "rb") as file:
                        written = file.read()
                    if says is None:
                        expect_status(result, 0)
                        expect(written.startswith(b"\x89PNG"), f"{link}: the picture is old")
                    else:
                        expect_refused(result, link, setting, says)
                        expect(written == b"old", f"{link} with {setting}: the picture changed")
        finally:
            shutil.rmtree(place)

    def files_the_user_may_not_write():
        place = open_place("dragon_not_writable_")
        try:
            theirs = os.path.join(place, "theirs")
            anyones = os.path.join(place, "anyones")
            os.mkdir(theirs)
            os.chown(theirs, pwd.getpwnam("nobody").pw_uid, pwd.getpwnam("nobody").pw_gid)
            os.mkdir(anyones)
            os.chmod(anyones, 0o777)
            read_only = os.path.join(theirs, "read-only.bmp")
            roots = os.path.join(anyones, "roots.bmp")
            run_as_nobody(["sh", "-c", f"echo old > {shlex.quote(read_only)}; "
                                       f"chmod 444 {shlex.quote(read_only)}"])
            with open(roots, "wb") as file:
                file.write(b"old\n")
            for setting, environment in environments.items():
                for path in (read_only, roots):
                    result = as_nobody_through_runuser(
                        runner, place, ["--render", path, "--preset", "1"], environment)
                    expect_refused(result, path, setting, "Permission denied")
                    with open(path, "rb") as file:
                        expect(file.read() == b"old\n", f"{path} with {setting} changed")
                    expect(os.stat(roots).st_uid == 0, f"{roots} is no longer root's")
                expect(every_name(theirs, anyones) ==
                       {theirs: ["read-only.bmp"], anyones: ["roots.bmp"]},
                       f"with {setting}: {every_name(theirs, anyones)}")
        finally:
            shutil.rmtree(place)

    def owner_mode_and_other_names():
        folder = runner.folder("careful owner and names")
        nobody = pwd.getpwnam("nobody")
        path = os.path.join(folder, "theirs.bmp")
        first = os.path.join(folder, "first.bmp")
        second = os.path.join(folder, "second.bmp")
        for setting, environment in environments.items():
            for name in (path, first, second):
                if os.path.exists(name):
                    os.unlink(name)
            with open(path, "wb") as file:
                file.write(b"old")
            os.chown(path, nobody.pw_uid, nobody.pw_gid)
            os.chmod(path, 0o640)
            result = runner.run(["--render", path, "--preset", "1"], environment)
            expect_status(result, 0)
            status = os.stat(path)
            expect((status.st_uid, status.st_gid, status.st_mode & 0o7777) ==
                   (nobody.pw_uid, nobody.pw_gid, 0o640),
                   f"with {setting} the file is {status.st_uid}:{status.st_gid} "
                   f"{status.st_mode & 0o7777:o}, not nobody's 640")
            with open(first, "wb") as file:
                file.write(b"one file, two names")
            os.link(first, second)
            result = runner.run(["--render", first, "--preset", "1"], environment)
            expect_refused(result, first, setting, "hard links")
            for name in (first, second):
                with open(name, "rb") as file:
                    expect(file.read() == b"one file, two names", f"{name} with {setting}")
            expect(sorted(os.listdir(folder)) == ["first.bmp", "second.bmp", "theirs.bmp"],
                   f"with {setting} it left {os.listdir(folder)}")

    def file_size_limit_as_a_shell_sets_it():
        # The shell leaves SIGXFSZ at its default, which would end the program at the limit.
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024000, resource.RLIM_INFINITY))
        folder = runner.folder("careful file size limit")
        path = os.path.join(folder, "old.bmp")
        for setting, environment in environments.items():
            with open(path, "wb") as file:
                file.write(b"old")
            result = runner.run(["--render", path, "--preset", "5", "--folds", "10"],
                                environment, preexec=limit_file_size)
            expect_refused(result, path, setting, "File too large")
            expect("file size limit" in result.stderr and "1024000 bytes" in result.stderr,
                   f"with {setting} the line does not name the limit: {result.stderr!r}")
            expect(os.listdir(folder) == ["old.bmp"],
                   f"with {setting} it left {os.listdir(folder)}")
            with open(path, "rb") as file:
                expect(file.read() == b"old", f"with {setting} the old file changed")

    def signal_while_written():
        # As a shell starts a program in the foreground: every signal at its default action.
        def default_signals():
            for number in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
                signal.signal(number, signal.SIG_DFL)
        folder = runner.folder("careful signal")
        path = os.path.join(folder, "dragon.png")
        for setting, environment in environments.items():
            for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with open(path, "wb") as file:
                    file.write(b"old")
                # The gradient's PNG of order 23 keeps its new file open for a while.
                process = subprocess.Popen(
                    [runner.dragon, "--render", path, "--preset", "5", "--folds", "23",
                     "--colour", "gradient"], env=environment, preexec_fn=default_signals,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                shown = False
                while process.poll() is None and not shown:
                    shown = any(name.startswith(".dragon.png.") and name.endswith("~")
                                for name in os.listdir(folder))
                    time.sleep(0.0005)
                if shown:
                    process.send_signal(number)
                process.communicate(timeout=COMMAND_TIMEOUT_SECONDS)
                expect(shown, f"with {setting} it ended, status {process.returncode}, before "
                              "its new file showed")
                expect(process.returncode == -number,
                       f"{number.name} with {setting}: status {process.returncode}")
                expect(os.listdir(folder) == ["dragon.png"],
                       f"{number.name} with {setting} left {os.listdir(folder)}")
                with open(path, "rb") as file:
                    expect(file.read() == b"old", f"{number.name} with {setting}: the old file")

    def needing_root(name, check):
        if root:
            runner.case(name, check)
        else:
            print(f"skip  {name}: {NEEDS_ROOT}")

    needing_root("careful: links that another user planted, and links that lead nowhere",
                 planted_links)
    needing_root("careful: files that the user may not write, as the user nobody",
                 files_the_user_may_not_write)
    needing_root("careful: the owner, group and mode kept, a file with other names refused",
                 owner_mode_and_other_names)
    runner.case("careful: a file size limit with SIGXFSZ at its default",
                file_size_limit_as_a_shell_sets_it)
    runner.case("careful: SIGTERM, SIGINT and SIGHUP while the new file is written",
                signal_while_written)


def check_command_line_words(runner, environments):
    """The command line's smaller promises: a name that is no UTF-8 is used byte for byte; the
    help and the version report a failed write to the standard output; a FIFO, a device or a
    socket is refused in the command line's own words, one language in the line."""

    def run_bytes(arguments, environment, stdout=subprocess.PIPE):
        try:
            return subprocess.run([os.fsencode(runner.dragon)] + arguments, env=environment,
                                  stdout=stdout, stderr=subprocess.PIPE,
                                  timeout=COMMAND_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"{arguments!r} did not end in {COMMAND_TIMEOUT_SECONDS} s")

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
            result = run_bytes([b"--render", given, b"--preset", b"1", b"--folds", b"5"],
                               environment)
            expect(result.returncode == 0 and result.stderr == b"",
                   f"with {setting}: status {result.returncode}, {result.stderr!r}")
            expect(os.path.exists(given), f"with {setting} nothing has the name given")
            with open(given, "rb") as file:
                expect(file.read().startswith(b"\x89PNG"), f"with {setting} no PNG at the name")
            with open(look_alike, "rb") as file:
                expect(file.read() == b"another file", f"with {setting} the look-alike changed")
            # A refusal names the file by the very bytes given.
            missing = os.path.join(folder, b"no\xfe folder", b"x\xff.png")
            result = run_bytes([b"--render", missing, b"--preset", b"1"], environment)
            expect(result.returncode == 1 and result.stderr.count(b"\n") == 1 and
                   missing in result.stderr,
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
                    result = run_bytes([option.encode()], environment, stdout=full)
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
        socket_path = os.path.join(folder, "socket.png")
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

    runner.case("words: a name that is no UTF-8 is used byte for byte", names_that_are_no_utf8)
    runner.case("words: --help and --version report a full standard output", full_standard_output)
    runner.case("words: a FIFO, a device and a socket are refused in the line's own words",
                files_that_are_no_files)


def address_space_limit(mebibytes, stack_bytes=None):
    def limit_address_space():
        if stack_bytes is not None:
            resource.setrlimit(resource.RLIMIT_STACK, (stack_bytes, stack_bytes))
        limit = mebibytes << 20
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return limit_address_space


def check_memory_limits(runner, environments):
    """The limits are found on the program itself: the least address space in which it makes the
    smallest picture (preset 1, one fold). That leaves some 30 MB too few for the surface of
    preset 5, and no room for a thread whose stack is as large as the whole limit (a thread's
    stack takes the size of the stack limit)."""
    def small_picture_made(folder, mebibytes, environment):
        path = os.path.join(folder, "small.bmp")
        result = runner.run(["--render", path, "--preset", "1", "--folds", "1"], environment,
                            preexec=address_space_limit(mebibytes))
        return result.returncode == 0

    def least_address_space(environment):
        # A write cut short by the limit may leave its own leftovers: they go to a folder of
        # their own, which nothing checks.
        folder = runner.folder("memory search")
        low, high = 16, 4096
        expect(small_picture_made(folder, high, environment),
               f"the smallest picture is not made even in {high} MiB of address space")
        while high - low > 1:
            middle = (low + high) // 2
            if small_picture_made(folder, middle, environment):
                high = middle
            else:
                low = middle
        return high + 4  # a margin for the noise of the layout, far below the surface's 30 MB

    def expect_refused(arguments, environment, preexec, says, setting, folder):
        result = runner.run(arguments, environment, preexec=preexec)
        expect_status(result, 1)
        lines = result.stderr.splitlines()
        expect(result.stdout == "" and len(lines) == 1 and says in lines[0],
               f"with {setting} it said {result.stdout!r} {result.stderr!r}, not one line "
               f"saying {says!r}")
        expect(os.listdir(folder) == [], f"with {setting} it left {os.listdir(folder)}")

    def surface_beyond_memory():
        folder = runner.folder("memory surface")
        for setting, environment in environments.items():
            limit = least_address_space(environment)
            expect_refused(["--render", os.path.join(folder, "large.bmp"), "--preset", "5"],
                           environment, address_space_limit(limit),
                           "not enough memory for a 3200 x 2400 surface", setting, folder)

    def thread_beyond_memory():
        folder = runner.folder("memory thread")
        for setting, environment in environments.items():
            limit = least_address_space(environment) + 64
            expect_refused(["--render", os.path.join(folder, "small.bmp"), "--preset", "1"],
                           environment, address_space_limit(limit, stack_bytes=2 * limit << 20),
                           "could not start a thread", setting, folder)

    def largest_surface_beyond_memory():
        folder = runner.folder("memory largest surface")
        for setting, environment in environments.items():
            # Far more than a preset's surface, far less than the largest one's gigabyte.
            limit = least_address_space(environment) + 256
            expect_refused(["--render", os.path.join(folder, "large.png"), "--size",
                            "16384x16384"], environment, address_space_limit(limit),
                           "not enough memory for a 16384 x 16384 surface", setting, folder)

    def png_beyond_memory():
        # The least address space in which the PNG of the largest dragon on the largest preset is
        # written, found as for the smallest picture; below it, some part of the picture's road
        # (the surface, the drawing thread, the encoder's buffers) finds no memory, and each must
        # say so and leave no file. Just below, that is the encoder.
        folder = runner.folder("memory png")
        arguments = ["--render", os.path.join(folder, "large.png"), "--preset", "5", "--folds",
                     "23", "--colour", "gradient"]
        for setting, environment in environments.items():
            low, high = 16, 4096
            while high - low > 1:
                middle = (low + high) // 2
                made = runner.run(arguments, environment, preexec=address_space_limit(middle))
                if made.returncode == 0:
                    high = middle
                else:
                    low = middle
                for name in os.listdir(folder):
                    os.remove(os.path.join(folder, name))
            # Threads take memory in steps that the layout of the moment decides, so near the
            # least a run may still succeed: then with the whole file.
            encoder_ran_short = False
            for limit in range(high - 1, max(high - 24, 16), -1):
                result = runner.run(arguments, environment, preexec=address_space_limit(limit))
                if result.returncode == 0:
                    expect(os.listdir(folder) == ["large.png"],
                           f"with {setting} under {limit} MiB it left {os.listdir(folder)}")
                    os.remove(os.path.join(folder, "large.png"))
                    continue
                expect_status(result, 1)
                lines = result.stderr.splitlines()
                expect(result.stdout == "" and len(lines) == 1 and "memory" in lines[0].lower(),
                       f"with {setting} under {limit} MiB it said {result.stderr!r}")
                expect(os.listdir(folder) == [],
                       f"with {setting} under {limit} MiB it left {os.listdir(folder)}")
                encoder_ran_short |= "cannot write" in lines[0]
            expect(encoder_ran_short, f"with {setting} the encoder never ran short")

    runner.case("memory: a surface that the memory cannot hold", surface_beyond_memory)
    runner.case("memory: the largest surface beyond the memory", largest_surface_beyond_memory)
    runner.case("memory: a drawing thread that cannot be started", thread_beyond_memory)
    runner.case("memory: a PNG whose encoder runs short, and every limit below", png_beyond_memory)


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
        # would otherwise make one in the temporary folder and leave it there.
        runtime_dir = runner.folder("runtime for the offscreen window")
        os.chmod(runtime_dir, 0o700)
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
    runner.case("Qt's own options still go to the window", qt_options_for_the_window)
    runner.case("--verbose tells the edges and the time", verbose)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dragon", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--sanitized", action="store_true",
                        help="a sanitizer build: leave out the cases under memory limits")
    options = parser.parse_args()

    shutil.rmtree(options.work_dir, ignore_errors=True)
    os.makedirs(options.work_dir)
    runner = Runner(os.path.abspath(options.dragon), os.path.abspath(options.checker),
                    os.path.abspath(options.work_dir))
    environments = settings()
    for picture in PICTURES:
        if picture.large and options.sanitized:
            print(f"skip  picture {picture.name}: its gigabyte is too much for the sanitizers")
            continue
        check_picture(runner, picture, environments)
    for mistake in MISTAKES:
        check_mistake(runner, mistake, environments)
    check_unwritable(runner, environments)
    check_careful_files(runner, environments)
    check_command_line_words(runner, environments)
    if options.sanitized:
        print("skip  memory: the sanitizers' address space exceeds any limit that would test it")
    else:
        check_memory_limits(runner, environments)
    check_answers(runner, environments)

    if runner.failures:
        print(f"\n{len(runner.failures)} failed: {', '.join(runner.failures)}")
        return 1
    print("\nall passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
