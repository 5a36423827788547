#!/usr/bin/env python3
"""The end-to-end test: the installed program on a real X server, used as a person would.

It installs the build into a folder of its own (cmake --install) and checks what lands there,
makes the Debian package (cpack -G DEB) and installs it as a user would (apt-get install
./dragon_*.deb, as root; otherwise it unpacks the package into a folder of its own and says so),
starts an X server (Xvfb, through xvfb-run) with a window manager (openbox), starts the packaged
program the way its desktop entry says, and drives it only with keyboard and mouse events
(xdotool): the video memory size, "Дракон" -> "Новый", the build parameters, "Построить", the
completion box, "Сохранить" under a chosen name, as BMP and once as PNG. The second run answers
the video memory question and sets its first dragon's parameters with the keyboard alone. Every
saved picture is checked pixel for pixel by dragon_picture_check against the dragon that it works
out on its own from the closed turn rule (a PNG once ImageMagick has turned it into a BMP). At the
end, and after a failure too, the package is removed again, and nothing of it may remain. It
covers both turn modes, single colours and the gradient, a drawing stopped part way, "Выход" in
the middle of a drawing and closing the frame, each ending with exit status 0 and no core file.
The second run starts under LANG=C, where the frame's old-style window name (WM_NAME) must read as
its _NET_WM_NAME does; and the program started on a display that does not answer must say so in
one line and end with status 1.

Every step leaves a screenshot in the work folder (NN-step.png); a failing step says which step
failed and why, and keeps the screenshot of that moment (NN-step-FAILED.png).

    run_end_to_end.py --build-dir BUILD --checker BUILD/tests/e2e/dragon_picture_check
                      [--cmake cmake] [--cpack cpack] [--work-dir BUILD/tests/e2e/end_to_end]

Only the Python standard library is used. The commands it needs are listed in NEEDED_COMMANDS.
"""
import argparse
import configparser
import dataclasses
import fcntl
import glob
import os
import resource
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import time

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
WHOLE_RUN_LIMIT_SECONDS = 280  # ctest stops the test at 300

# Command -> Debian package.
NEEDED_COMMANDS = {
    "xvfb-run": "xvfb",
    "Xvfb": "xvfb",
    "xauth": "xauth",
    "openbox": "openbox",
    "xdotool": "xdotool",
    "xwininfo": "x11-utils",
    "xprop": "x11-utils",
    "import": "imagemagick",
    "convert": "imagemagick",
    "dpkg-deb": "dpkg",
    "dpkg-shlibdeps": "dpkg-dev",
    "file": "file",
}
# Two runs of this test on one machine would install and remove the one package under each other;
# the second waits for the first, and after this long unpacks the package instead.
PACKAGE_LOCK = "/run/lock/dragon-end-to-end-package.lock"
PACKAGE_LOCK_WAIT_SECONDS = 120
DIALOG_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"  # fonts-dejavu-core

# The display presets as the user meets them: the video memory button, the surface size and the
# fold count that the parameters dialog first shows. The checker knows the rest of each preset.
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

GREY = (127, 127, 127)
WHITE = (255, 255, 255)
SINGLE_COLOURS = {1: (255, 255, 255), 2: (0, 100, 0), 3: (230, 140, 140), 4: (0, 0, 120)}
MULTI = "multi"

# Dialog templates in dialog units: (x, y) of a point to click, or (x, y, width, height).
VIDEO_MEMORY_SIZE = (186, 126)
VIDEO_MEMORY_BUTTONS = {1: (73, 20), 2: (73, 32), 3: (73, 44), 4: (73, 56), 5: (73, 68)}
PARAMETERS_SIZE = (195, 167)
FOLD_BAR = (84, 11, 65, 10)
EDGE_BAR = (84, 35, 65, 10)
TURN_BUTTONS = {False: (17, 67), True: (17, 81)}
COLOUR_BUTTONS = {1: (115, 66), 2: (115, 79), 3: (115, 92), 4: (115, 105), MULTI: (115, 118)}
BUILD_BUTTON = (13, 136, 50, 14)

# The keyboard's way round the dialogs. The video memory dialog starts on "Дальше", and Tab goes to
# the checked size; Down goes on round "Дальше" and the five sizes, checking each size it reaches.
VIDEO_MEMORY_RING = ["Дальше", 1, 2, 3, 4, 5]
# The parameters dialog starts on "Построить"; Tab goes on to the turns, the edge bar, the fold bar,
# "Отмена" and the colours. Down goes round a radio group; a focused bar takes Page Down (5) and
# Right (1) towards its maximum, Page Up and Left back.
COLOUR_RING = [1, 2, 3, 4, MULTI]
TRANSLATED = {"PageDown": "Next", "PageUp": "Prior"}  # xdotool's names

# The "Дракон" menu, separators as None, and which items each menu state enables.
DRAGON_MENU = ["Новый", "Остановить", None, "Полный экран    Alt+Enter", None, "Сохранить",
               "Печать", None, "Выход"]
ENABLED = {
    "idle": {"Новый", "Полный экран    Alt+Enter", "Сохранить", "Печать", "Выход"},
    "drawing": {"Остановить", "Полный экран    Alt+Enter", "Выход"},
}

COMPLETION_CAPTION = "KSORTA"  # caption of the "Новый Дракон построен" box


@dataclasses.dataclass
class Drawing:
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


class StepFailed(Exception):
    pass


def run(command, **kwargs):
    """Runs a command and returns its standard output; a failure is a failed step."""
    result = subprocess.run(command, capture_output=True, text=kwargs.pop("text", True), **kwargs)
    if result.returncode != 0:
        raise StepFailed(f"{shlex.join(command)} failed ({result.returncode}): "
                         f"{result.stderr.strip() if isinstance(result.stderr, str) else ''}")
    return result.stdout


def wait_for(condition, timeout, what, interval=0.05):
    """Polls the condition until it returns something true, or fails the step after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise StepFailed(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def program_thread(pid):
    """The program thread: the one thread of the process that runs one priority step below
    normal (nice 1), as the window run time starts it."""
    lowered = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as stat:
                fields = stat.read().rpartition(")")[2].split()
        except OSError:
            continue
        if int(fields[16]) == 1:
            lowered.append(int(tid))
    if len(lowered) != 1:
        raise StepFailed(f"expected one thread at one priority step below normal, found {lowered}")
    return lowered[0]


class ScarceProgramThread:
    """Makes the program thread slow, as on a busy machine, while the window thread runs freely.

    On these machines the largest dragon is drawn in well under a tenth of a second, too fast to
    be caught under way. For the cases that need a drawing in progress, the program thread is
    moved to one CPU at the lowest priority and that CPU is kept busy by four loops at normal
    priority, so that the drawing gets about one part in 270 of it. Nothing else about the program
    changes; once the loops end, the thread has its CPU back."""

    LOOPS = 4

    def __init__(self, pid):
        self.pid = pid

    def __enter__(self):
        self.thread = program_thread(self.pid)
        self.cpus = os.sched_getaffinity(0)
        cpu = max(self.cpus)
        self.hogs = [subprocess.Popen(["sh", "-c", "while :; do :; done"],
                                      preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
                     for _ in range(self.LOOPS)]
        os.sched_setaffinity(self.thread, {cpu})
        os.setpriority(os.PRIO_PROCESS, self.thread, 19)
        if len(self.cpus) > 1:
            os.sched_setaffinity(self.pid, self.cpus - {cpu})  # the window thread
        return self

    def __exit__(self, *exception):
        for hog in self.hogs:
            hog.kill()
            hog.wait()
        for thread, nice in ((self.thread, 1), (self.pid, None)):
            try:
                os.sched_setaffinity(thread, self.cpus)
                if nice is not None:
                    os.setpriority(os.PRIO_PROCESS, thread, nice)
            except OSError:
                pass  # ended, or back to nice 1 needs a privilege; idle CPUs serve it all the same
        return False


# ---------------------------------------------------------------------------------------------
# The X display: windows, screenshots, keyboard and mouse.

class Display:
    def __init__(self):
        self.pending_shots = []

    def focused_window(self):
        out = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True)
        return int(out.stdout.strip()) if out.returncode == 0 and out.stdout.strip() else 0

    def geometry(self, window):
        """(x, y, width, height) of the window's own area on the screen, without decoration."""
        out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True)
        if out.returncode != 0:
            return None
        fields = {}
        for line in out.stdout.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        try:
            return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                    int(fields["Width"]), int(fields["Height"]))
        except (KeyError, ValueError):
            return None

    def viewable(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True)
        return out.returncode == 0 and "IsViewable" in out.stdout

    def window_name(self, window):
        out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_NAME"], capture_output=True,
                             text=True)
        _, _, value = out.stdout.partition(" = ")
        return value.strip().strip('"') if out.returncode == 0 else ""

    def old_style_window_name(self, window):
        """WM_NAME as a window manager of the old school reads it, decoded by xprop."""
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        out = subprocess.run(["xprop", "-id", str(window), "WM_NAME"], capture_output=True,
                             text=True, env=environment)
        _, _, value = out.stdout.partition(" = ")
        return value.strip().strip('"') if out.returncode == 0 else ""

    def viewable_windows(self, *criteria):
        """The viewable windows that xdotool search finds by the criteria."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", *criteria],
                             capture_output=True, text=True)
        return [int(w) for w in out.stdout.split()]

    def windows_named(self, name):
        return self.viewable_windows("--name", f"^{name}$")

    def windows_of(self, pid):
        """The windows of a process, its menus included."""
        return set(self.viewable_windows("--pid", str(pid), ""))

    def windows_with_name_containing(self, text):
        return self.viewable_windows("--name", text)

    def key(self, *keys):
        run(["xdotool", "key", "--delay", "40", *keys])

    def type_text(self, text):
        run(["xdotool", "type", "--delay", "20", text])

    def click(self, x, y, times=1):
        run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        time.sleep(0.05)
        for _ in range(times):
            run(["xdotool", "click", "1"])
            time.sleep(0.06)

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
        """The screen's pixels in a rectangle as 8-bit RGB rows."""
        data = run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                    "-depth", "8", "ppm:-"], text=False)
        return Pixels.from_ppm(data)


class Pixels:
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


class DialogWindow:
    """A dialog of the program, with its dialog units worked out from its size on the screen."""

    def __init__(self, display, window, size_in_units):
        self.display = display
        self.window = window
        self.x, self.y, self.width, self.height = display.geometry(window)
        self.unit_x = self.width / size_in_units[0]
        self.unit_y = self.height / size_in_units[1]

    def point(self, x_units, y_units):
        return (self.x + round(x_units * self.unit_x), self.y + round(y_units * self.unit_y))

    def click_control(self, control, times=1):
        """Clicks a radio button on its indicator, or a push button in its middle."""
        if len(control) == 2:
            x, y = self.point(control[0] + 4, control[1] + 5)
        else:
            x, y = self.point(control[0] + control[2] / 2, control[1] + control[3] / 2)
        self.display.click(x, y, times)

    def click_scroll_arrow(self, bar, towards_maximum, times):
        left, top, width, height = bar
        _, y = self.point(left, top + height / 2)
        if towards_maximum:
            x = self.x + round((left + width) * self.unit_x) - 3
        else:
            x = self.x + round(left * self.unit_x) + 3
        self.display.click(x, y, times)


# ---------------------------------------------------------------------------------------------
# The test itself.

class EndToEnd:
    def __init__(self, options):
        self.options = options
        self.work_dir = os.path.abspath(options.work_dir)
        self.prefix = os.path.join(self.work_dir, "install")
        self.saves = os.path.join(self.work_dir, "saved")
        self.display = Display()
        self.step_number = 0
        self.step_name = ""
        self.started = time.monotonic()
        self.program = None
        self.program_cwd = None
        self.frame = 0
        self.surface_view = None  # the part of the surface that the window shows: x, y, w, h
        self.exec_command = None
        self.preset = None
        self.shown = None  # (folds, edge) that the parameters dialog will show on opening
        self.checked = None  # (alternating, colour) whose buttons it will show checked
        self.openbox = None
        self.last_screenshot = None
        self.locale = None
        self.finished_screenshot = None
        self.package = None  # the .deb made from the build
        self.package_lock = None
        self.package_installed = False  # by apt-get, to be removed at the end
        self.package_files = []  # what dpkg says the installed package holds

    # Steps -----------------------------------------------------------------------------------

    def step(self, name, action, *arguments):
        self.step_number += 1
        self.step_name = name
        label = f"{self.step_number:02d}-{name}"
        print(f"[{time.monotonic() - self.started:6.1f} s] step {self.step_number:2d}: {name}",
              flush=True)
        if time.monotonic() - self.started > WHOLE_RUN_LIMIT_SECONDS:
            self.fail(label, f"the whole run took longer than {WHOLE_RUN_LIMIT_SECONDS} s")
        try:
            result = action(*arguments)
        except StepFailed as failure:
            self.fail(label, str(failure))
        except Exception as error:  # a fault of this script still names its step
            self.fail(label, f"{type(error).__name__}: {error}")
        if os.environ.get("DISPLAY"):
            self.last_screenshot = os.path.join(self.work_dir, f"{label}.png")
            self.display.screenshot(self.last_screenshot, wait=False)
        return result

    def fail(self, label, reason):
        self.display.finish_screenshots()
        shot = os.path.join(self.work_dir, f"{label}-FAILED.png")
        if os.environ.get("DISPLAY"):
            self.display.screenshot(shot)
            where = f"\n  screenshot of that moment: {shot}"
        else:
            where = ""
        print(f"\nEND-TO-END FAILED at step {self.step_number} ({self.step_name}): {reason}{where}"
              f"\n  all screenshots and saved pictures: {self.work_dir}", flush=True)
        self.stop_program()
        self.stop_openbox()
        self.remove_package_after_failure()
        sys.exit(1)

    # Installing ------------------------------------------------------------------------------

    def install(self):
        shutil.rmtree(self.prefix, ignore_errors=True)
        run([self.options.cmake, "--install", self.options.build_dir, "--prefix", self.prefix])

    def check_installed_files(self):
        """The program, its desktop entry and icon under the prefix; the entry's command must
        start the program there."""
        binary = os.path.join(self.prefix, "bin", "dragon")
        if not os.access(binary, os.X_OK):
            raise StepFailed(f"{binary} is not an installed program")
        entry_path = os.path.join(self.prefix, "share", "applications", "dragon.desktop")
        if not os.path.isfile(entry_path):
            raise StepFailed(f"no desktop entry at {entry_path}")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(entry_path, encoding="utf-8")
        if not entry.has_section("Desktop Entry"):
            raise StepFailed(f"{entry_path} has no [Desktop Entry] group")
        fields = entry["Desktop Entry"]
        for key, value in (("Type", "Application"), ("Terminal", "false")):
            if fields.get(key) != value:
                raise StepFailed(f"{entry_path}: {key} is {fields.get(key)!r}, not {value!r}")
        for key in ("Name", "Exec", "Icon", "Categories"):
            if not fields.get(key):
                raise StepFailed(f"{entry_path} has no {key}")
        icon = os.path.join(self.prefix, "share", "icons", "hicolor", "32x32", "apps",
                            fields["Icon"] + ".png")
        with open(icon, "rb") as png:
            head = png.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (32, 32):
            raise StepFailed(f"{icon} is not a 32 x 32 PNG")
        command = [word for word in shlex.split(fields["Exec"]) if not word.startswith("%")]
        found = shutil.which(command[0], path=os.path.join(self.prefix, "bin"))
        if found is None or os.path.realpath(found) != os.path.realpath(binary):
            raise StepFailed(f"Exec={fields['Exec']} does not name the installed program")
        self.exec_command = command
        print(f"    desktop entry {entry_path}: Exec={fields['Exec']}, Icon={fields['Icon']}")

    # The Debian package ------------------------------------------------------------------------

    def make_package(self):
        folder = os.path.join(self.work_dir, "package")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        run([self.options.cpack, "-G", "DEB", "--config",
             os.path.join(self.options.build_dir, "CPackConfig.cmake"), "-B", folder])
        made = glob.glob(os.path.join(folder, "dragon_*.deb"))
        if len(made) != 1:
            raise StepFailed(f"cpack made {made} in {folder}, not one dragon_*.deb")
        self.package = made[0]
        print(f"    {os.path.basename(self.package)}, {os.path.getsize(self.package)} bytes")

    def package_state(self):
        """dpkg's word for the package: "ii" when installed, "" when it knows none."""
        out = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "dragon"],
                             capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 else ""

    def apt_get(self, *arguments):
        environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        run(["apt-get", "-y", "-o", "DPkg::Lock::Timeout=120", *arguments],
            cwd=os.path.dirname(self.package), env=environment)

    def take_package_lock(self):
        folder = os.path.dirname(PACKAGE_LOCK) if os.path.isdir(os.path.dirname(PACKAGE_LOCK)) \
            else "/tmp"
        self.package_lock = open(os.path.join(folder, os.path.basename(PACKAGE_LOCK)), "w")
        deadline = time.monotonic() + PACKAGE_LOCK_WAIT_SECONDS
        while True:
            try:
                fcntl.flock(self.package_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return True
            except BlockingIOError:
                if time.monotonic() > deadline:
                    self.package_lock.close()
                    self.package_lock = None
                    return False
                time.sleep(0.5)

    def install_package(self):
        """apt-get install ./dragon_*.deb as a user would, then the files dpkg says it holds; or,
        without root, without apt-get or while another run has the package installed, the package
        unpacked into a folder of its own."""
        why_not = None
        if os.geteuid() != 0:
            why_not = "installing a package needs root"
        elif not shutil.which("apt-get"):
            why_not = "there is no apt-get"
        elif not self.take_package_lock():
            why_not = f"another run kept the package installed for {PACKAGE_LOCK_WAIT_SECONDS} s"
        if why_not:
            unpacked = os.path.join(self.work_dir, "unpacked")
            shutil.rmtree(unpacked, ignore_errors=True)
            run(["dpkg-deb", "-x", self.package, unpacked])
            self.prefix = os.path.join(unpacked, "usr")
            print(f"    NOTE: {why_not}, so the package is unpacked into {unpacked} instead")
            return
        if self.package_state():
            print(f"    NOTE: a dragon package was installed before this run "
                  f"({self.package_state()}); it is replaced, and removed at the end")
        self.package_installed = True
        self.apt_get("install", "--no-install-recommends", "./" + os.path.basename(self.package))
        if self.package_state() != "ii":
            raise StepFailed(f"after apt-get install dpkg says {self.package_state()!r}, not ii")
        listed = run(["dpkg-query", "-L", "dragon"]).split("\n")
        self.package_files = [path for path in listed if path and not os.path.isdir(path)]
        for wanted in ("/usr/bin/dragon", "/usr/share/applications/dragon.desktop",
                       "/usr/share/icons/hicolor/32x32/apps/dragon.png",
                       "/usr/share/man/man1/dragon.1.gz",
                       "/usr/share/doc/dragon/changelog.Debian.gz",
                       "/usr/share/doc/dragon/copyright"):
            if wanted not in self.package_files or not os.path.isfile(wanted):
                raise StepFailed(f"the installed package has no {wanted}")
        self.prefix = "/usr"
        print(f"    installed: {len(self.package_files)} files, "
              f"{', '.join(path for path in self.package_files if '/bin/' in path)}")

    def remove_package(self):
        """apt-get remove, after which dpkg knows nothing of the package and none of its files or
        own folders remain."""
        if not self.package_installed:
            print("    nothing to remove: the package was not installed")
            return
        self.apt_get("remove", "dragon")
        self.package_installed = False
        if self.package_state() not in ("", "un"):
            raise StepFailed(f"after apt-get remove dpkg still says {self.package_state()!r}")
        left = [path for path in self.package_files + ["/usr/share/doc/dragon"]
                if os.path.lexists(path)]
        if left:
            raise StepFailed(f"apt-get remove left {left}")
        print(f"    removed; none of its {len(self.package_files)} files remain")

    def remove_package_after_failure(self):
        if self.package_installed:
            try:
                self.apt_get("remove", "dragon")
                self.package_installed = False
                print("  the package has been removed again")
            except StepFailed as failure:
                print(f"  the package could not be removed: {failure}")

    # The X session -----------------------------------------------------------------------------

    def start_window_manager(self):
        self.openbox = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

        def managed():
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                 capture_output=True, text=True)
            return "window id" in out.stdout

        wait_for(managed, 10, "openbox to manage the screen")

    def stop_openbox(self):
        if self.openbox and self.openbox.poll() is None:
            self.openbox.terminate()
            self.openbox.wait(5)

    def start_program(self, run_name, locale):
        """Starts the program from its desktop entry, in a fresh folder where a core would land."""
        self.program_cwd = os.path.join(self.work_dir, run_name)
        os.makedirs(self.program_cwd, exist_ok=True)
        runtime_dir = os.path.join(self.program_cwd, "xdg-runtime")
        os.makedirs(runtime_dir, exist_ok=True)
        os.chmod(runtime_dir, 0o700)
        environment = self.program_environment(runtime_dir, locale)
        self.program_log = open(os.path.join(self.work_dir, f"{run_name}.log"), "w")
        self.program = subprocess.Popen(
            self.exec_command, cwd=self.program_cwd, env=environment, stdout=self.program_log,
            stderr=subprocess.STDOUT,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE,
                                                  (resource.RLIM_INFINITY, resource.RLIM_INFINITY)))

    def program_environment(self, runtime_dir, locale):
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("QT_QPA_PLATFORM", "LANGUAGE") and not name.startswith("LC_")}
        environment.update(PATH=os.path.join(self.prefix, "bin") + os.pathsep + environment["PATH"],
                           XDG_RUNTIME_DIR=runtime_dir, LANG=locale,
                           XDG_DATA_DIRS=os.path.join(self.prefix, "share") + ":/usr/share")
        return environment

    def start_on_silent_display(self):
        """Started on a display where no X server answers, the program says so in one line that
        names the display, and ends with status 1 instead of aborting."""
        number = next(n for n in range(150, 1000) if not any(
            os.path.exists(path) for path in (f"/tmp/.X{n}-lock", f"/tmp/.X11-unix/X{n}")))
        display = f":{number}"
        cwd = os.path.join(self.work_dir, "silent-display")
        os.makedirs(cwd, exist_ok=True)
        runtime_dir = os.path.join(cwd, "xdg-runtime")
        os.makedirs(runtime_dir, mode=0o700, exist_ok=True)
        environment = self.program_environment(runtime_dir, "C.UTF-8")
        environment.pop("WAYLAND_DISPLAY", None)
        environment["DISPLAY"] = display
        try:
            result = subprocess.run(
                self.exec_command, cwd=cwd, env=environment, capture_output=True, text=True,
                timeout=15, preexec_fn=lambda: resource.setrlimit(
                    resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY)))
        except subprocess.TimeoutExpired:
            raise StepFailed(f"the program did not end on the silent display {display}")
        said = (result.stdout + result.stderr).strip().splitlines()
        cores = [name for name in os.listdir(cwd) if name.startswith("core")]
        if result.returncode != 1 or cores:
            raise StepFailed(f"on the silent display {display} the program ended with status "
                             f"{result.returncode}" + (f" and left {cores}" if cores else "") +
                             f", not 1; it said: {said}")
        if len(said) != 1 or display not in said[0]:
            raise StepFailed(f"on the silent display {display} the program should say one line "
                             f"naming it, not {said}")
        print(f"    status 1: {said[0]}")

    def stop_program(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait(5)

    def expect_running(self):
        if self.program.poll() is not None:
            raise StepFailed(f"the program ended unexpectedly with status {self.program.returncode}")

    def wait_for_dialog(self, size_in_units, what, timeout=15):
        """Waits for a new window with the focus whose size fits the dialog template."""

        def dialog():
            self.expect_running()
            window = self.display.focused_window()
            if window in (0, self.frame):
                return None
            geometry = self.display.geometry(window)
            if not geometry:
                return None
            unit_x = geometry[2] / size_in_units[0]
            unit_y = geometry[3] / size_in_units[1]
            # A dialog unit is a quarter of a character's width and an eighth of its height.
            if 1.0 <= unit_x <= 4.0 and 1.0 <= unit_y <= 4.0:
                return window
            return None

        return DialogWindow(self.display, wait_for(dialog, timeout, what), size_in_units)

    def wait_for_frame_focus(self, what="the frame to have the focus again"):
        def focused():
            self.expect_running()
            return self.display.focused_window() == self.frame

        wait_for(focused, 15, what)

    # The program's steps --------------------------------------------------------------------

    def answer_video_memory(self, choice, by_keys=False):
        def frame_shown():
            self.expect_running()
            windows = self.display.windows_with_name_containing("Дракон Ксорта")
            return windows[0] if windows else None

        self.frame = wait_for(frame_shown, 15, 'the frame window "Дракон Ксорта"')
        dialog = self.wait_for_dialog(VIDEO_MEMORY_SIZE, "the video memory dialog")
        if by_keys:
            downs = (VIDEO_MEMORY_RING.index(choice) - VIDEO_MEMORY_RING.index(3)) % 6
            self.display.key("Tab", *["Down"] * downs)
        else:
            dialog.click_control(VIDEO_MEMORY_BUTTONS[choice])
        time.sleep(0.2)
        self.display.screenshot(os.path.join(self.work_dir,
                                             f"{self.step_number:02d}-{self.step_name}-chosen.png"))
        self.display.key("Return")  # presses "Дальше", the default button
        self.preset = choice
        self.shown = (PRESETS[choice].fold_count, 1)
        self.checked = (False, 2)

    def check_start_up(self):
        preset = PRESETS[self.preset]
        title = f"Дракон Ксорта - {preset.width} на {preset.height}"

        def titled():
            self.expect_running()
            return title in self.display.window_name(self.frame)

        wait_for(titled, 15, f'the drawing window "{title}"')
        old_style = self.display.old_style_window_name(self.frame)
        if old_style != self.display.window_name(self.frame):
            raise StepFailed(f"under LANG={self.locale} the frame's WM_NAME reads {old_style!r}, "
                             f"its _NET_WM_NAME {self.display.window_name(self.frame)!r}")

        def grey_surface():
            return self.display.grab(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT).find_rectangle(GREY)

        x, y, width, height = wait_for(grey_surface, 15, "the grey (127, 127, 127) surface")
        # A surface larger than the window is scrolled, and only part of it shows.
        fits = x + preset.width < SCREEN_WIDTH and y + preset.height < SCREEN_HEIGHT - 40
        if (width, height) != (preset.width, preset.height) and \
                (fits or width > preset.width or height > preset.height):
            raise StepFailed(f"the grey surface on the screen is {width} x {height} at ({x}, {y}), "
                             f"not {preset.width} x {preset.height}")
        self.surface_view = (x, y, width, height)
        self.wait_for_frame_focus()
        print(f"    surface {width} x {height} shown at ({x}, {y}); title {title!r}")

    def choose_menu_item(self, item, state):
        """Alt opens the menu bar, Down opens "Дракон" on its first enabled item; Down moves on.

        Returns once the program has taken the choice: the menu it opened has closed again."""
        self.wait_for_frame_focus("the frame to have the focus for the menu")
        enabled = [text for text in DRAGON_MENU if text in ENABLED[state]]
        before = self.display.windows_of(self.program.pid)
        self.display.key("alt")
        time.sleep(0.1)
        self.display.key("Down")

        def menu_opened():
            self.expect_running()
            opened = self.display.windows_of(self.program.pid) - before
            if opened and self.completion_boxes():
                raise StepFailed("the completion box appeared instead of the menu")
            return opened.pop() if opened else None

        menu = wait_for(menu_opened, 10, 'the "Дракон" menu to open')
        downs = enabled.index(item)
        if downs:
            self.display.key(*["Down"] * downs)
        time.sleep(0.1)
        self.display.screenshot(os.path.join(
            self.work_dir, f"{self.step_number:02d}-{self.step_name}-menu.png"), wait=False)
        self.display.key("Return")
        wait_for(lambda: self.program.poll() is not None or not self.display.viewable(menu), 10,
                 f'the menu to close on "{item}"')

    def wait_for_menu_to_close(self):
        self.wait_for_frame_focus("the menu to close")
        self.expect_running()

    def set_parameters(self, drawing):
        self.choose_menu_item("Новый", "idle")
        dialog = self.wait_for_dialog(PARAMETERS_SIZE, "the build parameters dialog")
        shown_folds, shown_edge = self.shown
        if drawing.by_keys:
            self.display.key(*self.parameter_keys(drawing))
        else:
            for bar, now, wanted in ((FOLD_BAR, shown_folds, drawing.folds),
                                     (EDGE_BAR, shown_edge, drawing.edge)):
                if wanted != now:
                    dialog.click_scroll_arrow(bar, wanted > now, abs(wanted - now))
            dialog.click_control(TURN_BUTTONS[drawing.alternating])
            dialog.click_control(COLOUR_BUTTONS[drawing.colour])
        self.shown = (drawing.folds, drawing.edge)
        self.checked = (drawing.alternating, drawing.colour)
        time.sleep(0.2)
        return dialog

    def parameter_keys(self, drawing):
        """The keys from "Построить" round the dialog to the drawing's values and back."""
        def bar_keys(now, wanted):
            distance = abs(wanted - now)
            page, arrow = ("PageDown", "Right") if wanted > now else ("PageUp", "Left")
            return [page] * (distance // 5) + [arrow] * (distance % 5)

        (shown_folds, shown_edge), (alternating, colour) = self.shown, self.checked
        colour_downs = (COLOUR_RING.index(drawing.colour) - COLOUR_RING.index(colour)) % 5
        keys = (["Tab"] + ["Down"] * (drawing.alternating != alternating)
                + ["Tab"] + bar_keys(shown_edge, drawing.edge)
                + ["Tab"] + bar_keys(shown_folds, drawing.folds)
                + ["Tab", "Tab"] + ["Down"] * colour_downs + ["Tab"])
        return [TRANSLATED.get(key, key) for key in keys]

    def build(self, dialog, by_keys=False):
        if by_keys:
            self.display.key("Return")  # on "Построить", where the keys left the focus
        else:
            dialog.click_control(BUILD_BUTTON)
        wait_for(lambda: not self.display.viewable(dialog.window), 15,
                 "the parameters dialog to close")

    def completion_boxes(self):
        return self.display.windows_named(COMPLETION_CAPTION)

    def wait_for_completion(self, timeout=60):
        def box():
            self.expect_running()
            boxes = self.completion_boxes()
            return boxes[0] if boxes and self.display.focused_window() == boxes[0] else None

        wait_for(box, timeout, f'the completion box "{COMPLETION_CAPTION}"', interval=0.1)

    def close_completion(self):
        self.display.key("Return")
        wait_for(lambda: not self.completion_boxes(), 10, "the completion box to close")
        self.wait_for_frame_focus()

    def save_picture(self, file_name):
        path = os.path.join(self.saves, file_name)
        if os.path.exists(path):
            os.remove(path)
        self.choose_menu_item("Сохранить", "idle")
        dialog = wait_for(lambda: (lambda w: w if w not in (0, self.frame) else None)(
            self.display.focused_window()), 15, "the save dialog")
        time.sleep(0.3)
        self.display.key("ctrl+a")
        self.display.type_text(path)
        time.sleep(0.2)
        self.display.screenshot(os.path.join(
            self.work_dir, f"{self.step_number:02d}-{self.step_name}-named.png"))
        self.display.key("Return")
        if path.endswith(".png"):
            # The file is written beside its place and renamed into it, so once it is there it
            # is whole: a PNG's last chunk is IEND.
            def saved():
                self.expect_running()
                return os.path.exists(path)

            wait_for(saved, 20, f"{path} to be written")
            with open(path, "rb") as png:
                content = png.read()
            if not content.startswith(b"\x89PNG\r\n\x1a\n") or content[-8:-4] != b"IEND":
                raise StepFailed(f"{path} is not a whole PNG file")
        else:
            preset = PRESETS[self.preset]
            size = 54 + (preset.width * 3 + 3) // 4 * 4 * preset.height

            def saved():
                self.expect_running()
                return os.path.exists(path) and os.path.getsize(path) == size

            wait_for(saved, 20, f"{path} to be written ({size} bytes)")
        wait_for(lambda: not self.display.viewable(dialog), 10, "the save dialog to close")
        self.wait_for_frame_focus()
        return path

    def png_as_bmp(self, path):
        """The saved PNG as a 24-bit BMP, decoded and written by ImageMagick."""
        bmp = os.path.splitext(path)[0] + "-from-png.bmp"
        run(["convert", path, "-type", "TrueColor", "BMP3:" + bmp])
        print(f"    {os.path.basename(path)}: {os.path.getsize(path)} bytes")
        return bmp

    def check_picture(self, path, drawing, stopped=False):
        base = os.path.splitext(path)[0]
        command = [self.options.checker, *drawing.checker_arguments(self.preset),
                   "--check-stopped" if stopped else "--check", path,
                   "--expected-out", base + "-expected.bmp", "--diff-out", base + "-diff.bmp"]
        result = subprocess.run(command, capture_output=True, text=True)
        print("    " + (result.stdout + result.stderr).strip().replace("\n", "\n    "))
        if result.returncode != 0:
            raise StepFailed(f"the saved picture is wrong: {result.stdout.strip()} "
                             f"(expected picture {base}-expected.bmp, differences {base}-diff.bmp)")

    def surface_on_screen(self):
        return self.display.grab(*self.surface_view)

    def wait_for_drawing_to_start(self, drawing, previous_colours):
        """The drawing clears the surface to a background that the previous picture lacks."""
        background = drawing.background()
        if background in previous_colours:
            raise StepFailed("the previous picture must not hold the new background colour")

        def cleared():
            self.expect_running()
            if self.completion_boxes():
                raise StepFailed("the drawing finished before it could be caught under way; "
                                 "it needs more edges")
            return self.surface_on_screen().contains(background)

        wait_for(cleared, 20, "the surface to be cleared for the new drawing", interval=0.02)

    def expect_no_completion(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.expect_running()
            if self.completion_boxes():
                raise StepFailed("the completion box appeared: the drawing was not stopped")
            time.sleep(0.1)

    def expect_exit(self, how):
        try:
            status = self.program.wait(15)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"the program did not end after {how}")
        cores = [name for name in os.listdir(self.program_cwd) if name.startswith("core")]
        if status != 0:
            raise StepFailed(f"the program ended with status {status} after {how}"
                             + (" (killed by a signal)" if status < 0 else ""))
        if cores:
            raise StepFailed(f"the program left {cores} in {self.program_cwd}")
        print(f"    ended with status 0 after {how}; no core file")

    # Scenarios ------------------------------------------------------------------------------

    def draw_and_check(self, drawing, also_png=False):
        dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
        self.step(f"{drawing.name}-build", self.build, dialog, drawing.by_keys)
        self.step(f"{drawing.name}-finished", self.wait_for_completion)
        self.step(f"{drawing.name}-box-closed", self.close_completion)
        self.finished_screenshot = self.last_screenshot
        path = self.step(f"{drawing.name}-save", self.save_picture, f"{drawing.name}.bmp")
        self.step(f"{drawing.name}-check", self.check_picture, path, drawing)
        if also_png:
            # The typed name says the format; the filter stays at "Bitmap Files(*.bmp)".
            png = self.step(f"{drawing.name}-save-png", self.save_picture, f"{drawing.name}.png")
            bmp = self.step(f"{drawing.name}-png-decoded", self.png_as_bmp, png)
            self.step(f"{drawing.name}-check-png", self.check_picture, bmp, drawing)

    def stop_and_check(self, drawing, previous_colours):
        dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
        with ScarceProgramThread(self.program.pid):
            self.step(f"{drawing.name}-build", self.build, dialog)
            self.step(f"{drawing.name}-under-way", self.wait_for_drawing_to_start, drawing,
                      previous_colours)
            self.step(f"{drawing.name}-stop", self.choose_menu_item, "Остановить", "drawing")
            self.step(f"{drawing.name}-menu-closed", self.wait_for_menu_to_close)
        # At full speed again, a drawing that went on would finish within a fraction of this.
        self.step(f"{drawing.name}-no-box", self.expect_no_completion, 2)
        path = self.step(f"{drawing.name}-save", self.save_picture, f"{drawing.name}.bmp")
        self.step(f"{drawing.name}-check", self.check_picture, path, drawing, True)

    def exit_while_drawing(self, drawing, previous_colours):
        dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
        with ScarceProgramThread(self.program.pid):
            self.step(f"{drawing.name}-build", self.build, dialog)
            self.step(f"{drawing.name}-under-way", self.wait_for_drawing_to_start, drawing,
                      previous_colours)
            self.step(f"{drawing.name}-exit", self.choose_menu_item, "Выход", "drawing")
            self.step(f"{drawing.name}-ended", self.expect_exit,
                      '"Выход" in the middle of a drawing')

    def start_run(self, run_name, choice, locale, by_keys=False):
        self.locale = locale
        self.step(f"{run_name}-start", self.start_program, run_name, locale)
        self.step(f"{run_name}-video-memory-{PRESETS[choice].button.replace(' ', '')}",
                  self.answer_video_memory, choice, by_keys)
        self.step(f"{run_name}-start-up", self.check_start_up)

    def keep_finished_picture(self):
        """A view of the finished gradient dragon for the README: the top left of the frame, under
        the window manager's title bar."""
        self.display.finish_screenshots()
        run(["convert", self.finished_screenshot, "-crop", "760x540+0+19", "+repage",
             os.path.join(self.work_dir, "finished-picture.png")])

    def close_frame(self):
        self.wait_for_frame_focus()
        self.display.key("alt+F4")  # openbox's close command for the focused window

    def main(self):
        os.makedirs(self.saves, exist_ok=True)
        self.step("install", self.install)
        self.step("installed-files", self.check_installed_files)
        self.step("package", self.make_package)
        self.step("install-package", self.install_package)
        self.step("packaged-files", self.check_installed_files)
        self.step("silent-display", self.start_on_silent_display)
        self.step("window-manager", self.start_window_manager)

        # Run 1: the smallest surface, wholly on the screen. Both turn modes in a single colour,
        # one running off the bottom of the surface, and a gradient; then the frame is closed
        # through the window manager.
        self.start_run("run1", 1, "C.UTF-8")
        self.draw_and_check(Drawing("one-way-pink-clipped", 12, 3, False, 3))
        self.draw_and_check(Drawing("alternating-green", 12, 3, True, 2), also_png=True)
        self.draw_and_check(Drawing("one-way-gradient", 10, 6, False, MULTI))
        self.keep_finished_picture()
        self.step("run1-close-frame", self.close_frame)
        self.step("run1-ended", self.expect_exit, "closing the frame")

        # Run 2: a surface larger than the screen, scrolled. A gradient that runs off the right,
        # the largest dragon stopped part way (it leaves the surface only for its last 66,832
        # edges, so any earlier stop leaves a picture of its own), and "Выход" in the middle of
        # a dragon of the same order with edges of 25 pixels. This run has the plain C locale, and
        # its first answers are given with the keyboard alone.
        self.start_run("run2", 4, "C", by_keys=True)
        gradient = Drawing("alternating-gradient-clipped", 15, 16, True, MULTI, by_keys=True)
        self.draw_and_check(gradient)
        stopped = Drawing("stopped-blue", 23, 1, True, 4)
        self.stop_and_check(stopped, {WHITE} | gradient_colours())
        self.exit_while_drawing(Drawing("exit-while-drawing", 23, 25, False, MULTI),
                                {GREY, SINGLE_COLOURS[4]})

        self.display.finish_screenshots()
        self.stop_openbox()
        self.step("remove-package", self.remove_package)
        print(f"\nEND-TO-END PASSED in {time.monotonic() - self.started:.0f} s; "
              f"screenshots and saved pictures in {self.work_dir}")


def gradient_colours():
    colours = set()
    for k in range(1, 769):
        entry = (k - 1) % 768 + 1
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


def missing_prerequisites():
    missing = {package for command, package in NEEDED_COMMANDS.items() if not shutil.which(command)}
    if not os.path.exists(DIALOG_FONT):
        missing.add("fonts-dejavu-core")
    return sorted(missing)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--work-dir")
    parser.add_argument("--inside-x", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    options.build_dir = os.path.abspath(options.build_dir)
    options.checker = os.path.abspath(options.checker)
    if not options.work_dir:
        options.work_dir = os.path.join(options.build_dir, "tests", "e2e", "end_to_end")
    if not options.inside_x:
        missing = missing_prerequisites()
        if missing:
            print("END-TO-END FAILED before it started: missing packages: " + " ".join(missing) +
                  "\n  install them with: apt-get install " + " ".join(missing))
            return 1
        shutil.rmtree(options.work_dir, ignore_errors=True)
        os.makedirs(options.work_dir)
        command = ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
                   sys.executable, os.path.abspath(__file__), *sys.argv[1:], "--work-dir",
                   options.work_dir, "--inside-x"]
        return subprocess.run(command).returncode
    end_to_end = EndToEnd(options)
    try:
        end_to_end.main()
    finally:
        # Stopped from outside (ctest's time limit) the run still takes its package away.
        end_to_end.stop_program()
        end_to_end.stop_openbox()
        end_to_end.remove_package_after_failure()
        if end_to_end.package_lock:
            end_to_end.package_lock.close()
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
