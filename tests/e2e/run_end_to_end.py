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
import re
import resource
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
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
    "weston": "weston",
    "weston-screenshooter": "weston",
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
MDI_BACKGROUND = (159, 159, 159)  # the frame's area around the drawing window
MENU_BAR_HEIGHT = 21  # the frame's menu bar at scale 1, under openbox's title bar
WAYLAND_SIZE = (1280, 800)  # the headless compositor's one output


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


class Weston:
    """A real Wayland compositor with no screen: weston's headless backend, drawing with its
    software renderer so that what it composes can be read back, and with its debugging
    protocols on, so that weston-screenshooter may take that picture."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        # A socket's path has room for 107 bytes: the folder is a short one of its own.
        self.runtime_dir = tempfile.mkdtemp(prefix="dragon-weston-")
        self.socket = "dragon-end-to-end"
        self.process = None

    def environment(self):
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment.update(XDG_RUNTIME_DIR=self.runtime_dir, WAYLAND_DISPLAY=self.socket)
        return environment

    def start(self):
        width, height = WAYLAND_SIZE
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={width}",
             f"--height={height}", f"--socket={self.socket}", "--no-config", "--debug",
             "--idle-time=0", "--log=" + os.path.join(self.work_dir, "weston.log")],
            env=self.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            if self.process.poll() is not None:
                raise StepFailed(f"weston ended with status {self.process.returncode}; see "
                                 f"{self.work_dir}/weston.log")
            return os.path.exists(os.path.join(self.runtime_dir, self.socket))

        wait_for(listening, 15, "weston to listen on its socket")

    def screenshot(self, path):
        """What the compositor shows now, kept at the path and returned as pixels."""
        folder = tempfile.mkdtemp(dir=self.work_dir)
        run(["weston-screenshooter"], cwd=folder, env=self.environment())
        taken = glob.glob(os.path.join(folder, "*.png"))
        if len(taken) != 1:
            raise StepFailed(f"weston-screenshooter left {taken}")
        shutil.move(taken[0], path)
        shutil.rmtree(folder, ignore_errors=True)
        return Pixels.from_ppm(run(["convert", path, "-depth", "8", "ppm:-"], text=False))

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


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
        self.extra_environment = {}  # for the program, beside its usual environment
        self.full_screen = 0  # the full-screen view while it is shown
        self.weston = None
        self.wayland_program = None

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
        self.stop_wayland_program()
        self.stop_openbox()
        if self.weston:
            self.weston.stop()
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
        environment.update(self.extra_environment)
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
        display = f":{self.silent_display_number()}"
        self.start_where_no_display_answers("display", {"DISPLAY": display}, [display])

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

    # Today's desktops: full screen, the frame's keys and windows, names, scales, Wayland --------

    def stacking(self):
        """The managed windows from bottom to top, as the window manager stacks them."""
        out = run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        _, _, ids = out.partition("#")
        return [int(word.strip(), 16) for word in ids.split(",") if word.strip()]

    def expect_above(self, upper, lower, what):
        order = self.stacking()
        if upper not in order or lower not in order:
            raise StepFailed(f"{what}: {upper:#x} or {lower:#x} is not managed ({order})")
        if order.index(upper) < order.index(lower):
            raise StepFailed(f"{what}: window {upper:#x} is beneath {lower:#x} in "
                             f"_NET_CLIENT_LIST_STACKING {[hex(w) for w in order]}")

    def full_screen_views(self):
        """The program's managed windows that cover the whole screen, but the frame."""
        managed = set(self.stacking())
        return [window for window in self.display.windows_of(self.program.pid) & managed
                if window != self.frame and
                self.display.geometry(window) == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)]

    def menu_bar_strip(self):
        """The left part of the frame's menu bar, where the first menu's title stands."""
        x, y, _, _ = self.display.geometry(self.frame)
        return self.display.grab(x, y, 200, MENU_BAR_HEIGHT).rgb

    def first_menu_by_f10(self):
        """F10 opens the first menu ("Дракон"), at the left of the menu bar; Escape closes it."""
        self.wait_for_frame_focus()
        before = self.display.windows_of(self.program.pid)
        self.display.key("F10")

        def opened():
            self.expect_running()
            new = self.display.windows_of(self.program.pid) - before
            return new.pop() if new else None

        menu = wait_for(opened, 10, "F10 to open a menu")
        frame_x = self.display.geometry(self.frame)[0]
        menu_x = self.display.geometry(menu)[0]
        if menu_x - frame_x > 60:
            raise StepFailed(f"F10 opened a menu at x {menu_x}, not the first one at the left")
        self.display.key("Escape", "Escape")
        wait_for(lambda: not self.display.viewable(menu), 10, "Escape to close the menu")
        self.wait_for_frame_focus()
        print(f"    F10 opened the menu at x {menu_x}")

    def alt_shows_the_selected_menu(self):
        """Alt pressed and released alone selects the first menu title, and it shows; Escape
        leaves the menu bar as it was."""
        self.wait_for_frame_focus()
        plain = self.menu_bar_strip()
        self.display.key("alt")
        selected = wait_for(lambda: (lambda now: now if now != plain else None)(
            self.menu_bar_strip()), 5, "the selected menu title to show after Alt")
        changed = sum(1 for i in range(0, len(plain), 3) if plain[i:i + 3] != selected[i:i + 3])
        self.display.key("Escape")
        wait_for(lambda: self.menu_bar_strip() == plain, 5,
                 "the menu bar to look as before after Escape")
        print(f"    Alt marked {changed} pixels of the menu bar; Escape took the mark away")

    def open_full_screen_during(self, drawing):
        dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
        with ScarceProgramThread(self.program.pid):
            self.step(f"{drawing.name}-build", self.build, dialog)
            self.step(f"{drawing.name}-under-way", self.wait_for_drawing_to_start, drawing,
                      {GREY, SINGLE_COLOURS[2]})
            self.step(f"{drawing.name}-alt-enter", self.open_full_screen)

    def open_full_screen(self):
        self.wait_for_frame_focus()
        self.display.key("alt+Return")
        views = wait_for(self.full_screen_views, 10, "the full-screen view")
        self.full_screen = views[0]
        if self.completion_boxes():
            raise StepFailed("the drawing finished before the view opened; it needs more edges")

    def box_above_the_view(self):
        """The completion box comes while the view is shown: it stands above the view, and the
        view above the frame. The view carries the frame's title."""
        self.wait_for_completion()
        box = self.completion_boxes()[0]
        self.expect_above(box, self.full_screen, "the completion box over the full-screen view")
        self.expect_above(self.full_screen, self.frame, "the full-screen view over the frame")
        names = {"_NET_WM_NAME": self.display.window_name(self.full_screen),
                 "WM_NAME": self.display.old_style_window_name(self.full_screen)}
        wanted = self.display.window_name(self.frame)
        for key, name in names.items():
            if name != wanted:
                raise StepFailed(f"the full-screen view's {key} is {name!r}, not the frame's "
                                 f"{wanted!r}")
        print(f"    box over view over frame; the view is named {wanted!r}")

    def view_stays_after_the_box(self):
        self.display.key("Return")
        wait_for(lambda: not self.completion_boxes(), 10, "the completion box to close")
        wait_for(lambda: self.display.focused_window() == self.full_screen, 10,
                 "the full-screen view to have the focus again")
        if not self.display.viewable(self.full_screen):
            raise StepFailed("the full-screen view is hidden after the box")
        self.expect_above(self.full_screen, self.frame, "the full-screen view after the box")

    def escape_leaves_full_screen(self):
        self.display.key("Escape")
        wait_for(lambda: not self.full_screen_views(), 10, "Escape to leave full screen")
        self.wait_for_frame_focus()

    def corner_buttons(self):
        """The buttons that the maximised drawing window puts in the menu bar's right corner,
        counted by their top edges: runs of dark pixels in one row."""
        x, y, width, _ = self.display.geometry(self.frame)
        strip = self.display.grab(x + width - 100, y, 100, MENU_BAR_HEIGHT)
        best = 0
        for row in range(strip.height):
            line = strip.row(row)
            dark = [sum(line[i:i + 3]) < 3 * 170 for i in range(0, len(line), 3)]
            runs, length = 0, 0
            for pixel in dark + [False]:
                if pixel:
                    length += 1
                    continue
                if length >= 8:
                    runs += 1
                length = 0
            best = max(best, runs)
        return best

    def corner_offers_no_close(self):
        buttons = self.corner_buttons()
        if buttons != 2:
            raise StepFailed(f"the menu bar's corner shows {buttons} buttons, not minimise and "
                             "restore alone")
        print("    the corner shows two buttons: minimise and restore, no close")

    def minimise_and_restore(self):
        """The drawing window minimised from its corner button and restored from its own
        button comes back maximised: the frame names it again and the surface shows where it
        did, as it was."""
        x, y, width, height = self.display.geometry(self.frame)
        maximised_name = self.display.window_name(self.frame)
        before = self.surface_on_screen().rgb
        self.display.click(x + width - 31, y + MENU_BAR_HEIGHT // 2)
        wait_for(lambda: self.display.window_name(self.frame) == "Дракон Ксорта", 10,
                 "the minimised drawing window to leave the frame's title")
        time.sleep(0.3)
        self.display.screenshot(os.path.join(
            self.work_dir, f"{self.step_number:02d}-{self.step_name}-minimised.png"))
        # The minimised window's title bar lies at the bottom left of the frame; its first button
        # restores it.
        self.display.click(x + 140, y + height - 13)
        wait_for(lambda: self.display.window_name(self.frame) == maximised_name, 10,
                 "the restored drawing window to be maximised again")
        wait_for(lambda: self.surface_on_screen().rgb == before, 10,
                 "the surface to show where it did when maximised")

    def save_refuses_another_suffix(self):
        """photo.jpg is refused with a box that names the suffixes; no file appears, and the save
        dialog stays for another name: a picture into a folder of its own."""
        folder = os.path.join(self.saves, "desktop")
        os.makedirs(os.path.join(folder, "later"), exist_ok=True)
        self.choose_menu_item("Сохранить", "idle")
        dialog = wait_for(lambda: (lambda w: w if w not in (0, self.frame) else None)(
            self.display.focused_window()), 15, "the save dialog")
        time.sleep(0.3)
        self.display.key("ctrl+a")
        self.display.type_text(os.path.join(folder, "photo.jpg"))
        self.display.key("Return")
        box = wait_for(lambda: (lambda w: w if w not in (0, self.frame, dialog) else None)(
            self.display.focused_window()), 10, "the box that refuses photo.jpg")
        self.display.screenshot(os.path.join(
            self.work_dir, f"{self.step_number:02d}-{self.step_name}-refused.png"))
        self.display.key("Return")
        wait_for(lambda: self.display.focused_window() == dialog, 10,
                 "the save dialog to take the focus back")
        if os.listdir(folder) != ["later"]:
            raise StepFailed(f"the refused name left {os.listdir(folder)} in {folder}")
        self.display.key("ctrl+a")
        self.display.type_text(os.path.join(folder, "later", "first.png"))
        self.display.key("Return")
        wait_for(lambda: os.path.exists(os.path.join(folder, "later", "first.png")), 20,
                 "first.png to be written")
        wait_for(lambda: not self.display.viewable(dialog), 10, "the save dialog to close")
        self.wait_for_frame_focus()
        print(f"    photo.jpg refused (box {box:#x}); first.png written")

    def dialogs_start_in_the_last_folder(self):
        """A name without a folder lands where the last picture went, and the print dialog's
        output file is offered there too."""
        later = os.path.join(self.saves, "desktop", "later")
        self.choose_menu_item("Сохранить", "idle")
        dialog = wait_for(lambda: (lambda w: w if w not in (0, self.frame) else None)(
            self.display.focused_window()), 15, "the save dialog")
        time.sleep(0.3)
        self.display.key("ctrl+a")
        self.display.type_text("second.bmp")
        self.display.key("Return")
        wait_for(lambda: os.path.exists(os.path.join(later, "second.bmp")), 20,
                 f"second.bmp to be written into {later}")
        wait_for(lambda: not self.display.viewable(dialog), 10, "the save dialog to close")
        self.choose_menu_item("Печать", "idle")
        printing = wait_for(lambda: (lambda w: w if w not in (0, self.frame) else None)(
            self.display.focused_window()), 15, "the print dialog")
        time.sleep(0.5)
        self.display.key("Return")  # "Печать": with no printer, to the offered PDF file
        wait_for(lambda: os.path.exists(os.path.join(later, "dragon.pdf")), 20,
                 f"the page to be printed to {later}/dragon.pdf")
        wait_for(lambda: not self.display.viewable(printing), 10, "the print dialog to close")
        self.wait_for_frame_focus()
        print(f"    second.bmp and dragon.pdf went to {later}")

    def surface_one_to_one(self, drawing):
        """At the desktop's scale the whole surface shows, each pixel one pixel of the screen:
        what the screen shows is the dragon worked out here, pixel for pixel."""
        x, y, width, height = self.surface_view
        preset = PRESETS[self.preset]
        if (width, height) != (preset.width, preset.height):
            raise StepFailed(f"the surface takes {width} x {height} pixels of the screen")
        shown = os.path.join(self.work_dir, f"{drawing.name}-on-screen.bmp")
        run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
             "-type", "TrueColor", "BMP3:" + shown])
        self.check_picture(shown, drawing)

    def run_at_scale(self, scale):
        name = f"scale-{scale}"
        self.extra_environment = {"QT_SCALE_FACTOR": scale}
        self.start_run(name, 1, "C.UTF-8")
        drawing = Drawing(f"{name}-pink", 12, 3, False, 3)
        dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
        self.step(f"{drawing.name}-build", self.build, dialog)
        self.step(f"{drawing.name}-finished", self.wait_for_completion)
        self.step(f"{drawing.name}-box-closed", self.close_completion)
        self.step(f"{drawing.name}-one-to-one", self.surface_one_to_one, drawing)
        self.step(f"{name}-close-frame", self.close_frame)
        self.step(f"{name}-ended", self.expect_exit, "closing the frame")
        self.extra_environment = {}

    def start_where_no_display_answers(self, name, environment_changes, wanted_words, prefix=()):
        """Started where no display that Qt would try answers (a Wayland display, an X display),
        the program says so in one line that names each, and ends with status 1 instead of
        aborting."""
        cwd = os.path.join(self.work_dir, f"silent-{name}")
        os.makedirs(cwd, exist_ok=True)
        runtime_dir = os.path.join(cwd, "xdg-runtime")
        os.makedirs(runtime_dir, mode=0o700, exist_ok=True)
        environment = self.program_environment(runtime_dir, "C.UTF-8")
        for key in ("DISPLAY", "WAYLAND_DISPLAY"):
            environment.pop(key, None)
        environment.update(environment_changes)
        command = [*prefix, *self.exec_command]
        try:
            result = subprocess.run(
                command, cwd=cwd, env=environment, capture_output=True, text=True, timeout=15,
                preexec_fn=lambda: resource.setrlimit(
                    resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY)))
        except subprocess.TimeoutExpired:
            raise StepFailed(f"the program did not end ({name})")
        said = (result.stdout + result.stderr).strip().splitlines()
        cores = [entry for entry in os.listdir(cwd) if entry.startswith("core")]
        if result.returncode != 1 or cores:
            raise StepFailed(f"{name}: status {result.returncode}" +
                             (f" and {cores}" if cores else "") + f", not 1; it said: {said}")
        if len(said) != 1 or not all(word in said[0] for word in wanted_words):
            raise StepFailed(f"{name}: one line naming {wanted_words}, not {said}")
        print(f"    {name}: status 1: {said[0]}")

    def silent_display_number(self):
        return next(n for n in range(150, 1000) if not any(
            os.path.exists(path) for path in (f"/tmp/.X{n}-lock", f"/tmp/.X11-unix/X{n}")))

    def silent_wayland_displays(self):
        silent_x = f":{self.silent_display_number()}"
        nowhere = "no-compositor-here"
        for name, changes, wanted in (
                ("wayland-only", {"WAYLAND_DISPLAY": nowhere}, [f'"{nowhere}"', "WAYLAND_DISPLAY"]),
                ("qt-told-wayland", {"QT_QPA_PLATFORM": "wayland"}, ['"wayland-0"', "Wayland"]),
                ("wayland-then-x", {"WAYLAND_DISPLAY": nowhere, "DISPLAY": silent_x},
                 [f'"{nowhere}"', f'"{silent_x}"', "DISPLAY"])):
            self.start_where_no_display_answers(name, changes, wanted)

    def missing_wayland_plugin(self):
        """Qt's Wayland plugin hidden for real (a folder with Qt's X plugin alone mounted over Qt's
        platform plugins, in a mount namespace of the program's own): with a compositor that
        answers and an X display that does not, one line names both reasons."""
        plugins = glob.glob("/usr/lib/*/qt6/plugins/platforms/libqxcb.so")
        if os.geteuid() != 0 or not shutil.which("unshare") or not plugins:
            print("    SKIPPED: hiding Qt's Wayland plugin needs root, unshare and Qt's plugins")
            return
        folder = os.path.dirname(plugins[0])
        kept = os.path.join(self.work_dir, "platforms-without-wayland")
        os.makedirs(kept, exist_ok=True)
        shutil.copy(plugins[0], kept)
        silent_x = f":{self.silent_display_number()}"
        script = f'mount --bind "{kept}" "{folder}" && exec "$@"'
        self.start_where_no_display_answers(
            "no-wayland-plugin",
            {"WAYLAND_DISPLAY": self.weston.socket, "XDG_RUNTIME_DIR": self.weston.runtime_dir,
             "DISPLAY": silent_x},
            ["Wayland platform plugin", "qt6-wayland", f'"{silent_x}"'],
            prefix=["unshare", "--mount", "--", "sh", "-c", script, "sh"])

    def wayland_start_up(self):
        """In a Wayland session without any X display the program opens on the compositor
        itself: the frame and the video memory dialog are windows of its own there, the dialog a
        child of the frame (set_parent), so that the compositor places it over the frame; and
        the compositor shows the frame."""
        cwd = os.path.join(self.work_dir, "wayland")
        os.makedirs(cwd, exist_ok=True)
        environment = self.program_environment(self.weston.runtime_dir, "C.UTF-8")
        environment.pop("DISPLAY", None)
        environment.update(WAYLAND_DISPLAY=self.weston.socket, WAYLAND_DEBUG="client")
        log_path = os.path.join(self.work_dir, "wayland-protocol.log")
        with open(log_path, "w") as log:
            self.wayland_program = subprocess.Popen(self.exec_command, cwd=cwd, env=environment,
                                                    stdout=log, stderr=subprocess.STDOUT)

        def windows():
            if self.wayland_program.poll() is not None:
                raise StepFailed(f"the program ended with status {self.wayland_program.returncode}"
                                 f" on Wayland; see {log_path}")
            with open(log_path, errors="replace") as log:
                protocol = log.read()
            made = re.findall(r"get_toplevel\(new id xdg_toplevel@(\d+)\)", protocol)
            parents = re.findall(r"xdg_toplevel@(\d+)\.set_parent\(xdg_toplevel@(\d+)\)",
                                 protocol)
            return (made, parents) if len(made) >= 2 and parents else None

        made, parents = wait_for(windows, 20, "the frame and the video memory dialog on Wayland")
        if (made[1], made[0]) not in parents:
            raise StepFailed(f"the dialog (xdg_toplevel@{made[1]}) is not a child of the frame "
                             f"(xdg_toplevel@{made[0]}): {parents}")

        def frame_shown():
            shot = self.weston.screenshot(os.path.join(self.work_dir, "wayland-start-up.png"))
            return shot if shot.find_rectangle(MDI_BACKGROUND, 400) else None

        wait_for(frame_shown, 15, "the compositor to show the frame", interval=0.5)
        print(f"    frame xdg_toplevel@{made[0]}, dialog xdg_toplevel@{made[1]} its child")

    def stop_wayland_program(self):
        program = self.wayland_program
        if program and program.poll() is None:
            program.kill()
            program.wait(5)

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

    def main_desktop(self):
        """The conventions of today's desktops, on the program installed into a folder: Wayland
        (displays that do not answer, a real compositor), then X with openbox at scale 1 (F10,
        Alt, full screen over a drawing with its box, Escape, the drawing window's corner,
        minimise and restore, names and folders of saved pictures) and at scales 2 and 1.5 (the
        surface pixel for pixel)."""
        os.makedirs(self.saves, exist_ok=True)
        self.step("install", self.install)
        self.step("installed-files", self.check_installed_files)
        self.step("silent-wayland", self.silent_wayland_displays)
        self.weston = Weston(self.work_dir)
        self.step("weston", self.weston.start)
        self.step("no-wayland-plugin", self.missing_wayland_plugin)
        self.step("wayland-start-up", self.wayland_start_up)
        self.stop_wayland_program()
        self.step("window-manager", self.start_window_manager)

        self.start_run("desktop", 1, "C.UTF-8")
        self.step("desktop-f10", self.first_menu_by_f10)
        self.step("desktop-alt", self.alt_shows_the_selected_menu)
        self.open_full_screen_during(Drawing("full-screen-gradient", 23, 1, True, MULTI))
        self.step("full-screen-box", self.box_above_the_view)
        self.step("full-screen-after-box", self.view_stays_after_the_box)
        self.step("full-screen-escape", self.escape_leaves_full_screen)
        self.step("corner-no-close", self.corner_offers_no_close)
        self.step("minimise-restore", self.minimise_and_restore)
        self.step("save-photo-jpg", self.save_refuses_another_suffix)
        self.step("last-folder", self.dialogs_start_in_the_last_folder)
        self.step("desktop-close-frame", self.close_frame)
        self.step("desktop-ended", self.expect_exit, "closing the frame")

        for scale in ("2", "1.5"):
            self.run_at_scale(scale)

        self.display.finish_screenshots()
        self.stop_openbox()
        self.weston.stop()
        print(f"\nEND-TO-END (DESKTOP) PASSED in {time.monotonic() - self.started:.0f} s; "
              f"screenshots in {self.work_dir}")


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
    parser.add_argument("--desktop", action="store_true",
                        help="the conventions of today's desktops instead of the package's run")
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
        if options.desktop:
            end_to_end.main_desktop()
        else:
            end_to_end.main()
    finally:
        # Stopped from outside (ctest's time limit) the run still takes its package away.
        end_to_end.stop_program()
        end_to_end.stop_wayland_program()
        end_to_end.stop_openbox()
        if end_to_end.weston:
            end_to_end.weston.stop()
        end_to_end.remove_package_after_failure()
        if end_to_end.package_lock:
            end_to_end.package_lock.close()
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
