"""The display and the window manager of the end-to-end runs: an X server (Xvfb, started by
xvfb-run) with openbox managing its windows, a second one of another size, weston for Wayland
(headless, or in a window of the X server, where it has a keyboard), and the names of displays
where nothing answers.
"""
import contextlib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from picture_checks import Pixels
from program_driver import StepFailed, run, wait_for

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
WAYLAND_SIZE = (1280, 800)  # the headless compositor's one output


def run_inside_x_server(script, arguments):
    """Runs the script again with the arguments on a new X server of the screen's size, and
    returns its exit status."""
    command = ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
               sys.executable, os.path.abspath(script), *arguments]
    return subprocess.run(command).returncode


@contextlib.contextmanager
def another_x_server(width, height):
    """A second X server (Xvfb) of the size for what is inside the block, with its own openbox:
    what runs there finds it in DISPLAY, and the first one is back after the block."""
    display = unused_x_display()
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{width}x{height}x24",
                               "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    first = os.environ["DISPLAY"]
    window_manager = WindowManager()
    try:
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"), 15,
                 f"Xvfb to serve {display}")
        os.environ["DISPLAY"] = display
        window_manager.start()
        yield
    finally:
        window_manager.stop()
        os.environ["DISPLAY"] = first
        server.terminate()
        server.wait(10)


def unused_x_display():
    """The name of an X display that nothing serves: no server holds its lock or its socket."""
    for number in range(150, 1000):
        if not any(os.path.exists(path)
                   for path in (f"/tmp/.X{number}-lock", f"/tmp/.X11-unix/X{number}")):
            return f":{number}"
    raise StepFailed("no free X display number to stand for a display that does not answer")


class WindowManager:
    """openbox on the X server: it frames, stacks and closes the windows as a desktop would."""

    def __init__(self):
        self.process = None

    def start(self):
        # What openbox says is kept, for a window manager that ends before it manages the screen.
        said = tempfile.TemporaryFile()
        self.process = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=said)
        display = os.environ["DISPLAY"]

        def managed():
            if self.process.poll() is not None:
                said.seek(0)
                raise StepFailed(f"openbox ended with status {self.process.returncode} before it "
                                 f"managed the screen {display}: "
                                 f"{said.read().decode(errors='replace').strip()!r}")
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                 capture_output=True, text=True)
            return "window id" in out.stdout

        wait_for(managed, 10, f"openbox to manage the screen {display}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)

    @staticmethod
    def stacking():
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


class Weston:
    """A real Wayland compositor: weston with no screen (its headless backend), or in a window of
    the X server (its X11 backend), where it takes the keys that the X server gives that window,
    as a compositor takes a keyboard's. It draws with its software renderer so that what it
    composes can be read back, and has its debugging protocols on, so that weston-screenshooter
    may take that picture."""

    def __init__(self, work_dir, short_folder, backend="headless"):
        self.work_dir = work_dir
        self.backend = backend
        # A socket's path has room for 107 bytes: its folder lies in the run's short folder.
        self.runtime_dir = tempfile.mkdtemp(prefix="weston-", dir=short_folder)
        self.socket = "dragon-end-to-end" if backend == "headless" else f"dragon-{backend}"
        self.log = os.path.join(work_dir, "weston.log" if backend == "headless"
                                else f"weston-{backend}.log")
        self.process = None

    def environment(self):
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment.update(XDG_RUNTIME_DIR=self.runtime_dir, WAYLAND_DISPLAY=self.socket)
        return environment

    def start(self):
        width, height = WAYLAND_SIZE
        environment = self.environment()
        if self.backend == "x11":
            environment["DISPLAY"] = os.environ["DISPLAY"]
        self.process = subprocess.Popen(
            ["weston", f"--backend={self.backend}-backend.so", "--use-pixman", f"--width={width}",
             f"--height={height}", f"--socket={self.socket}", "--no-config", "--debug",
             "--idle-time=0", "--log=" + self.log],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            if self.process.poll() is not None:
                raise StepFailed(f"weston ended with status {self.process.returncode}; see "
                                 f"{self.log}")
            return os.path.exists(os.path.join(self.runtime_dir, self.socket))

        wait_for(listening, 15, "weston to listen on its socket")

    def take_the_keyboard(self):
        """The X11 backend's window gets the X server's keyboard, and with it weston."""
        def window():
            with open(self.log, errors="replace") as log:
                found = re.findall(r"x11 output \d+x\d+, window id (\d+)", log.read())
            return int(found[-1]) if found else None

        x_window = wait_for(window, 15, "weston's window on the X server")
        run(["xdotool", "windowfocus", "--sync", str(x_window)])

    def screenshot(self, path):
        """What the compositor shows now, kept at the path and returned as pixels."""
        folder = tempfile.mkdtemp(dir=self.work_dir)
        run(["weston-screenshooter"], cwd=folder, env=self.environment())
        taken = glob.glob(os.path.join(folder, "*.png"))
        if len(taken) != 1:
            raise StepFailed(f"weston-screenshooter left {taken}")
        shutil.move(taken[0], path)
        shutil.rmtree(folder, ignore_errors=True)
        return Pixels.from_file(path)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
