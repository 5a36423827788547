"""The display and the window manager of the end-to-end runs: an X server (Xvfb, started by
xvfb-run) with openbox managing its windows, weston's headless compositor for Wayland, and the
names of displays where nothing answers.
"""
import glob
import os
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
        self.process = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

        def managed():
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                 capture_output=True, text=True)
            return "window id" in out.stdout

        wait_for(managed, 10, "openbox to manage the screen")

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
    """A real Wayland compositor with no screen: weston's headless backend, drawing with its
    software renderer so that what it composes can be read back, and with its debugging
    protocols on, so that weston-screenshooter may take that picture."""

    def __init__(self, work_dir, short_folder):
        self.work_dir = work_dir
        # A socket's path has room for 107 bytes: its folder lies in the run's short folder.
        self.runtime_dir = tempfile.mkdtemp(prefix="weston-", dir=short_folder)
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
        return Pixels.from_file(path)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
