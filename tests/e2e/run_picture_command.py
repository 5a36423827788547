#!/usr/bin/env python3
"""dragon --render, --help and --version, run as a script runs them: the real program, no display.

Every command runs in two settings: with no display at all (DISPLAY, WAYLAND_DISPLAY,
QT_QPA_PLATFORM and XDG_RUNTIME_DIR unset), and with DISPLAY naming an X display that does not
exist while QT_QPA_PLATFORM asks for X. Neither may matter.

- Pictures: a table of cases (every preset, both turn modes, the single colours and the gradient,
  edges longer than 1, a few fold counts, BMP and PNG). Each must exit 0 and print nothing, and
  its file must be, pixel for pixel, the picture that dragon_picture_check works out on its own
  from the closed turn rule, with the defaults that the interactive program would use for every
  option left out. The two settings must give the same file.
- Mistakes: every bad option once, an unknown option, a stray argument, a picture option without
  --render, an unknown extension. Each must exit 2 with one line on the standard error that names
  the option, the value and what is allowed, and touch no file.
- Files that cannot be written: a missing folder, a folder the user may not write to, and a write
  that the system cuts short (a file size limit). Each must exit 1 with the reason, leave an
  existing file as it was and leave nothing else behind.
- Too little memory (a real limit of the address space, RLIMIT_AS): a surface that the memory
  cannot hold, and a drawing thread whose stack cannot be had. Each must exit 1 with one line
  that says so, and write nothing. The sanitizers reserve more address space than any such limit
  allows, so their builds (--sanitized) leave these out.
- --help lists every option with its range and default; --version prints the About text's first
  line; started with no options and no display, the program says so as it always has, and Qt's
  own options still go to the window.

    run_picture_command.py --dragon BUILD/dragon --checker BUILD/tests/e2e/dragon_picture_check
                           --work-dir FOLDER [--sanitized]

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
import subprocess
import sys
import tempfile

VERSION_LINE = "Дракон Ксорта версия 2.1"
NO_DISPLAY_MESSAGE = ("dragon: no display to show the window on (DISPLAY is not set).\n"
                      "Start it from a desktop session, or under a virtual X server:\n"
                      "    xvfb-run -a -s '-screen 0 1920x1080x24' dragon\n")
COMMAND_TIMEOUT_SECONDS = 120

# The preset's own fold count, which a picture without --folds gets.
PRESET_FOLDS = {1: 17, 2: 19, 3: 20, 4: 21, 5: 22}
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
    extension: str = "bmp"
    extra: tuple = ()  # more arguments, which must change nothing

    def arguments(self, path):
        given = [("--preset", self.preset), ("--folds", self.folds), ("--edge", self.edge),
                 ("--turns", self.turns), ("--colour", self.colour)]
        return (["--render", path] + [text for option, value in given if value is not None
                                      for text in (option, str(value))] + list(self.extra))

    def checker_arguments(self):
        """The same dragon for the checker, with the interactive program's defaults filled in."""
        preset = self.preset or 3
        return ["--preset", str(preset), "--folds", str(self.folds or PRESET_FOLDS[preset]),
                "--edge", str(self.edge or 1), "--turns", self.turns or "one-way",
                "--colour", COLOUR_NUMBERS[self.colour or "green"]]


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
]


@dataclasses.dataclass(frozen=True)
class Mistake:
    """A wrong command line: the words that its one line must hold."""
    name: str
    arguments: tuple  # TARGET stands for a file that exists and must stay as it is
    says: tuple


MISTAKES = [
    Mistake("preset out of range", ("--render", "TARGET", "--preset", "6"),
            ("--preset 6", "1 to 5")),
    Mistake("folds out of range", ("--render", "TARGET", "--folds", "24"),
            ("--folds 24", "1 to 23")),
    Mistake("folds not a number", ("--render", "TARGET", "--folds", "ten"),
            ("--folds ten", "1 to 23")),
    Mistake("edge out of range", ("--render", "TARGET", "--edge", "0"), ("--edge 0", "1 to 25")),
    Mistake("turns unknown", ("--render", "TARGET", "--turns", "sideways"),
            ("--turns sideways", "one-way", "alternating")),
    Mistake("colour unknown", ("--render", "TARGET", "--colour", "red"),
            ("--colour red", "white", "green", "pink", "blue", "gradient")),
    Mistake("option given twice", ("--render", "TARGET", "--edge", "2", "--edge", "3"),
            ("--edge", "2", "3", "once")),
    Mistake("render without its file", ("--render",), ("--render", "value")),
    Mistake("unknown extension", ("--render", "NEW.gif"), ("--render", "NEW.gif", ".bmp", ".png")),
    Mistake("unknown option with a picture", ("--render", "TARGET", "--bogus"),
            ("unknown option --bogus", "dragon --help")),
    Mistake("unknown option for the window", ("-bogus",), ("unknown option -bogus", "dragon --help")),
    Mistake("stray argument", ("TARGET",), ("unexpected argument", "TARGET", "dragon --help")),
    Mistake("picture option without --render", ("--folds", "5"),
            ("--folds", "--render", "dragon --help")),
]

# What --help must say of each option: its name, range or words, and default.
HELP_ENTRIES = {
    "--render": ("FILE", ".bmp", ".png"),
    "--preset": ("1-5", "default 3", "1: 512 Kb, 640 x 480", "2: 1 Mb, 1152 x 864",
                 "3: 2 Mb, 1600 x 1200", "4: 4 Mb, 2260 x 1750", "5: 8 Mb, 3200 x 2400"),
    "--folds": ("1-23", "17, 19, 20, 21 and 22"),
    "--edge": ("1-25", "default 1"),
    "--turns": ("one-way|alternating", "default one-way"),
    "--colour": ("white|green|pink|blue|gradient", "768-colour gradient", "default green"),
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
        signature = b"\x89PNG" if picture.extension.lower() == "png" else b"BM"
        expect(first.startswith(signature), f"the file is not a {picture.extension.upper()} file")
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

    runner.case("memory: a surface that the memory cannot hold", surface_beyond_memory)
    runner.case("memory: a drawing thread that cannot be started", thread_beyond_memory)


def check_answers(runner, environments):
    def help_text():
        for option in ("--help", "-h"):
            for setting, environment in environments.items():
                result = runner.run([option], environment)
                expect_status(result, 0)
                expect(result.stderr == "", f"{option} with {setting} said {result.stderr!r}")
                text = result.stdout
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
                result = runner.run([option], environment)
                expect_status(result, 0)
                expect(result.stdout == VERSION_LINE + "\n" and result.stderr == "",
                       f"{option} with {setting} gave {result.stdout!r} {result.stderr!r}")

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
        # its user, until it is ended here.
        try:
            result = subprocess.run([runner.dragon, "-platform", "offscreen"],
                                    env=environments["no display"], capture_output=True,
                                    text=True, timeout=3)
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

    runner.case("--help lists every option with its range and default", help_text)
    runner.case("--version prints the About text's first line", version)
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
        check_picture(runner, picture, environments)
    for mistake in MISTAKES:
        check_mistake(runner, mistake, environments)
    check_unwritable(runner, environments)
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
