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

The steps themselves, one a line, are in end_to_end_steps.py; the program driver (keys, windows,
waits) in program_driver.py, the display and window manager in display.py, the installation and
the package in package.py, the picture checks in picture_checks.py.

Only the Python standard library is used. The commands it needs are listed in NEEDED_COMMANDS.
"""
import argparse
import os
import shutil
import signal
import sys
import tempfile

from display import run_inside_x_server
from end_to_end_steps import EndToEnd

# Command -> Debian package.
NEEDED_COMMANDS = {
    "xvfb-run": "xvfb",
    "Xvfb": "xvfb",
    "xauth": "xauth",
    "openbox": "openbox",
    "xdotool": "xdotool",
    "xwininfo": "x11-utils",
    "xprop": "x11-utils",
    "xev": "x11-utils",
    "xclip": "xclip",
    "import": "imagemagick",
    "convert": "imagemagick",
    "dpkg-deb": "dpkg",
    "dpkg-shlibdeps": "dpkg-dev",
    "file": "file",
    "weston": "weston",
    "weston-screenshooter": "weston",
}
DIALOG_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"  # fonts-dejavu-core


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
        return run_inside_x_server(__file__, [*sys.argv[1:], "--work-dir", options.work_dir,
                                              "--inside-x"])
    # The work folder may lie deep; sockets and the runtime folders that hold them go here.
    short_folder = tempfile.mkdtemp(prefix="dragon-e2e-")
    end_to_end = EndToEnd(options, short_folder)
    try:
        if options.desktop:
            end_to_end.desktop_run()
        else:
            end_to_end.package_run()
    finally:
        # Stopped from outside (ctest's time limit) the run still takes its package away, and
        # its short folder even when ctest, gone, can no longer read what the run says.
        try:
            end_to_end.stop_everything()
        finally:
            shutil.rmtree(short_folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
