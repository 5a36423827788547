#!/usr/bin/env python3
"""The accessibility run: the program as a screen reader reads it, through the real bus.

It starts an X server (Xvfb, through xvfb-run) with a window manager (openbox), a session bus of
its own with the AT-SPI bus on it (at-spi-bus-launcher), and the program with Qt's accessibility
bridge on. It drives the program with real keys (xdotool) as a user of a screen reader would, and
reads what the bus tells with libatspi (python3-gi, gi.repository.Atspi), as Orca does: the video
memory question and the parameters dialog each named by what it asks; their radio buttons as
radio buttons, checked or not, inside the group box that frames them; the scroll bars named by
their captions, with their values and ranges, and tied to their captions and the marks of their
ranges; the focus announced at every key, and the values and checked states as they change; the
completion box; and the drawing window's view named, and described once the drawing is finished
with its folds, edges, colour and turns.

The trees of the parameters dialog and of the drawing window after the drawing are kept in the
work folder (parameters-dialog-tree.txt, drawing-window-tree.txt), as are a screenshot of every
step and of a failure.

    run_accessibility.py --dragon BUILD/dragon [--work-dir BUILD/tests/e2e/accessibility]

It runs under Debian's own python3, the one that python3-gi serves.
"""
import argparse
import os
import re
import shutil
import signal
import sys
import tempfile
import time

from accessibility_bus import (QT_ACCESSIBILITY, Buses, Reader, children, relation_targets,
                               states, tree_text, value_of)
from display import WindowManager, run_inside_x_server
from picture_checks import Screen
from program_driver import Program, StepFailed, Windows, video_memory_keys, wait_for

# Command or file -> Debian package.
NEEDED = {
    "xvfb-run": "xvfb",
    "xauth": "xauth",
    "openbox": "openbox",
    "xdotool": "xdotool",
    "xwininfo": "x11-utils",
    "xprop": "x11-utils",
    "import": "imagemagick",
    "dbus-daemon": "dbus-daemon",
    "dbus-send": "dbus-bin",
    "/usr/libexec/at-spi-bus-launcher": "at-spi2-core",
}

VIDEO_MEMORY_NAME = "Объём видеопамяти"
PARAMETERS_NAME = "Параметры нового дракона"
PICTURE_NAME = "Рисунок дракона"
SIZES = ["512 Kb", "1 Mb", "2 Mb", "4 Mb", "8 Mb"]
COLOURS = ["белый", "зелёный", "розовый", "синий", "разноцветный"]
TURNS = ["в одну сторону", "чередовать"]
DRAWING_WINDOW = re.compile(r"^Дракон Ксорта - \d+ на \d+$")


def missing_prerequisites():
    missing = {package for needed, package in NEEDED.items()
               if not (os.path.exists(needed) if needed.startswith("/") else shutil.which(needed))}
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
    except (ImportError, ValueError):
        missing |= {"python3-gi", "gir1.2-atspi-2.0"}
    return sorted(missing)


class AccessibilityRun:
    def __init__(self, options):
        self.work_dir = os.path.abspath(options.work_dir)
        self.dragon = os.path.abspath(options.dragon)
        self.windows = Windows()
        self.screen = Screen()
        self.program = Program(self.windows, self.screen)
        self.window_manager = WindowManager()
        self.buses = Buses()
        self.reader = None
        self.keep_going = options.keep_going
        self.failed_steps = []
        self.problems = []  # the faults that the step in progress has found
        self.step_number = 0
        self.started = time.monotonic()

    def run(self):
        self.step("window-manager", self.window_manager.start)
        self.step("buses", self.buses.start)
        self.step("start", self.start_program)
        self.step("video-memory-tree", self.video_memory_question)
        self.step("video-memory-keys", self.answer_by_keys)
        self.step("drawing-window-at-start", self.drawing_window_at_start)
        self.step("parameters-tree", self.parameters_dialog)
        self.step("parameters-keys", self.set_parameters_by_keys)
        self.step("completion-box", self.completion_box)
        self.step("drawing-window-after", self.drawing_window_after)
        self.stop_everything()
        if self.failed_steps:
            print(f"\nACCESSIBILITY FAILED at steps {', '.join(self.failed_steps)}; "
                  f"screenshots and trees in {self.work_dir}")
            sys.exit(1)
        print(f"\nACCESSIBILITY PASSED in {time.monotonic() - self.started:.0f} s; trees and "
              f"screenshots in {self.work_dir}")

    # Steps -----------------------------------------------------------------------------------
    # Each check that finds a fault notes it and the step goes on, so that a failed step tells
    # every fault that it met; a step cannot go on only where the program is not where it must be.

    def start_program(self):
        runtime = tempfile.mkdtemp(prefix="runtime-", dir=self.work_dir)
        os.chmod(runtime, 0o700)
        environment = {name: value for name, value in os.environ.items()
                       if name != "QT_QPA_PLATFORM"}
        environment.update(QT_ACCESSIBILITY, XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8")
        # Listening before the program starts, so that its first focus is heard too.
        self.reader = Reader()
        self.program.start([self.dragon], self.work_dir, environment,
                           os.path.join(self.work_dir, "program.log"))
        self.reader.pid = self.program.pid
        wait_for(self.reader.application, 15, "the program on the accessibility bus")

    def video_memory_question(self):
        dialog = self.open_dialog(VIDEO_MEMORY_NAME, "video-memory-tree.txt")
        self.expect(self.radio_group, dialog, "Сколько у вас видеопамяти?", SIZES, "2 Mb")
        self.expect(self.reader.wait_for_focus, "push button", "Дальше")

    def answer_by_keys(self):
        """Tab to the checked size, then Down round "Дальше" to "512 Kb", each focus heard."""
        heard = [("radio button", "2 Mb"), ("radio button", "4 Mb"), ("radio button", "8 Mb"),
                 ("push button", "Дальше"), ("radio button", "512 Kb")]
        for key, (role, name) in zip(video_memory_keys(1), heard):
            self.key_then_focus(key, role, name)
        self.expect(self.reader.wait_for_event, "object:state-changed:checked", "radio button",
                    "512 Kb")
        self.windows.key("Return")
        self.program.wait_for_frame()

    def drawing_window_at_start(self):
        self.expect(self.picture_told, "Дракон ещё не построен: поле пустое.",
                    "drawing-window-at-start-tree.txt")
        self.expect(self.reader.wait_for_focus, "filler", PICTURE_NAME)

    def parameters_dialog(self):
        self.program.choose_menu_item("Новый", "idle")
        dialog = self.open_dialog(PARAMETERS_NAME, "parameters-dialog-tree.txt")
        self.expect(self.radio_group, dialog, "Повороты", TURNS, "в одну сторону")
        self.expect(self.radio_group, dialog, "Цвет", COLOURS, "зелёный")
        self.expect(self.scroll_bar, dialog, "Число сгибов", (17, 1, 23), ["1", "23"])
        self.expect(self.scroll_bar, dialog, "Длина ребра", (1, 1, 25), ["25", "1"])
        self.expect(self.reader.wait_for_focus, "push button", "Построить")

    def set_parameters_by_keys(self):
        """Round the dialog to alternating turns, edges of 2, 10 folds and pink, each focus,
        value and check heard as it comes, and back to "Построить", which Return presses."""
        checked = "object:state-changed:checked"
        self.key_then_focus("Tab", "radio button", "в одну сторону")
        self.key_then_focus("Down", "radio button", "чередовать")
        self.expect(self.reader.wait_for_event, checked, "radio button", "чередовать")
        self.key_then_focus("Tab", "scroll bar", "Длина ребра")
        self.key_then_value("Right", "Длина ребра", 2)
        self.key_then_focus("Tab", "scroll bar", "Число сгибов")
        self.key_then_value("PageUp", "Число сгибов", 12)
        self.key_then_value("Left", "Число сгибов", 11)
        self.key_then_value("Left", "Число сгибов", 10)
        self.key_then_focus("Tab", "push button", "Отмена")
        self.key_then_focus("Tab", "radio button", "зелёный")
        self.key_then_focus("Down", "radio button", "розовый")
        self.expect(self.reader.wait_for_event, checked, "radio button", "розовый")
        self.key_then_focus("Tab", "push button", "Построить")
        self.windows.key("Return")

    def completion_box(self):
        box = self.reader.wait_for_object("alert", "KSORTA", timeout=60)
        texts = [child.get_name() for child in self.reader.walk(box)
                 if child.get_role_name() == "label"]
        if "Новый Дракон построен" not in texts:
            self.problems.append(f"the completion box tells {texts}")
        self.expect(self.reader.wait_for_focus, "push button", "OK")
        self.windows.key("Return")

    def drawing_window_after(self):
        wait_for(lambda: not self.reader.find("alert"), 10, "the completion box to close")
        self.expect(self.picture_told, "Дракон построен. Число сгибов: 10. Ребер: 1024. Длина "
                    "ребра: 2. Цвет: розовый. Повороты: чередовать.", "drawing-window-tree.txt")
        self.expect(self.reader.wait_for_event, "object:property-change:accessible-description",
                    "filler", PICTURE_NAME)
        self.expect(self.reader.wait_for_focus, "filler", PICTURE_NAME)

    # Checks ----------------------------------------------------------------------------------

    def expect(self, check, *arguments):
        """Runs the check; a fault that it finds is noted for the step's end."""
        try:
            check(*arguments)
        except StepFailed as fault:
            self.problems.append(str(fault))

    def open_dialog(self, name, tree_file):
        """The one dialog that is open, its tree kept, and its name checked."""
        dialog = wait_for(lambda: self.reader.find("dialog"), 15, f"the dialog {name!r}")
        try:
            wait_for(lambda: dialog.get_name() == name, 5, f"the dialog's name {name!r}")
        except StepFailed:
            self.problems.append(f"the dialog is named {dialog.get_name()!r}, not {name!r}:\n"
                                 f"{tree_text(dialog)}")
        self.keep_tree(dialog, tree_file)
        return dialog

    def radio_group(self, dialog, caption, buttons, checked):
        panel = self.reader.find("panel", caption, below=dialog)
        if panel is None:
            raise StepFailed(f"no group {caption!r} in the dialog")
        found = [(child.get_role_name(), child.get_name()) for child in children(panel)]
        if found != [("radio button", name) for name in buttons]:
            raise StepFailed(f"the group {caption!r} holds {found}, not the radio buttons "
                             f"{buttons}")
        for child in children(panel):
            name = child.get_name()
            if ("checked" in states(child)) != (name == checked):
                raise StepFailed(f"{name!r} is {'' if name != checked else 'not '}checked")
            if relation_targets(child, "labelled-by") != [caption]:
                raise StepFailed(f"{name!r} is labelled by "
                                 f"{relation_targets(child, 'labelled-by')}, not {[caption]}")

    def scroll_bar(self, dialog, caption, value, marks):
        bar = self.reader.find("scroll bar", caption, below=dialog)
        if bar is None:
            raise StepFailed(f"no scroll bar named {caption!r}")
        if value_of(bar) != value:
            raise StepFailed(f"the scroll bar {caption!r} has the value and range "
                             f"{value_of(bar)}, not {value}")
        if relation_targets(bar, "labelled-by") != [caption, *marks]:
            raise StepFailed(f"the scroll bar {caption!r} is labelled by "
                             f"{relation_targets(bar, 'labelled-by')}, not {[caption, *marks]}")
        labels = [node.get_name() for node in Reader.walk(dialog)
                  if node.get_role_name() == "label"
                  and caption in relation_targets(node, "label-for")]
        if sorted(labels) != sorted([caption, *marks]):
            raise StepFailed(f"the labels for {caption!r} are {labels}")

    def picture_told(self, description, tree_file):
        """The drawing window's view named, and soon telling the description; the window's
        tree is kept as it is then, or as the time ran out."""
        window = self.drawing_window()

        def described():
            view = self.reader.find("filler", PICTURE_NAME, below=window)
            return view is not None and view.get_description() == description

        try:
            wait_for(described, 10, f"the description {description!r}")
        except StepFailed:
            raise StepFailed(f"the drawing window's view is not named {PICTURE_NAME!r} with the "
                             f"description {description!r}:\n{tree_text(window)}")
        finally:
            self.keep_tree(window, tree_file)

    def key_then_focus(self, key, role, name):
        self.windows.key(key)
        self.expect(self.reader.wait_for_focus, role, name)

    def key_then_value(self, key, bar_name, value):
        self.reader.forget_events()
        self.windows.key(key)
        self.expect(self.reader.wait_for_event, "object:property-change:accessible-value",
                    "scroll bar", bar_name)
        bar = self.reader.find("scroll bar", bar_name)
        if bar is None:
            self.problems.append(f"no scroll bar named {bar_name!r}")
            return
        self.expect(wait_for, lambda: value_of(bar)[0] == value, 10, f"{bar_name!r} at {value}")

    def drawing_window(self):
        return wait_for(lambda: self.reader.find_where(
            lambda node: node.get_role_name() == "frame" and DRAWING_WINDOW.match(node.get_name())),
            15, "the drawing window on the bus")

    def keep_tree(self, node, file_name):
        with open(os.path.join(self.work_dir, file_name), "w") as kept:
            kept.write(tree_text(node) + "\n")

    # How a step runs -------------------------------------------------------------------------

    def step(self, name, action):
        self.step_number += 1
        label = f"{self.step_number:02d}-{name}"
        print(f"[{time.monotonic() - self.started:6.1f} s] step {self.step_number:2d}: {name}",
              flush=True)
        self.problems = []
        try:
            action()
            if self.program.process:
                self.program.expect_running()
            if self.problems:
                raise StepFailed("\n  ".join(self.problems))
        except StepFailed as failure:
            self.fail(label, str(failure))
        except Exception as error:  # a fault of this script still names its step
            self.fail(label, f"{type(error).__name__}: {error}")
        self.screen.screenshot(os.path.join(self.work_dir, f"{label}.png"))

    def fail(self, label, reason):
        shot = os.path.join(self.work_dir, f"{label}-FAILED.png")
        self.screen.screenshot(shot)
        print(f"\nACCESSIBILITY FAILED at step {label}: {reason}\n  screenshot of that moment: "
              f"{shot}\n  all screenshots and trees: {self.work_dir}", flush=True)
        if self.keep_going and self.program.process and self.program.process.poll() is None:
            self.failed_steps.append(label)
            return
        self.stop_everything()
        sys.exit(1)

    def stop_everything(self):
        self.program.stop()
        if self.buses:
            self.buses.stop()
        self.window_manager.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dragon", required=True)
    parser.add_argument("--work-dir")
    parser.add_argument("--keep-going", action="store_true",
                        help="go on after a failed step, as far as the program runs, and tell "
                             "every failed step at the end")
    parser.add_argument("--inside-x", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if not options.work_dir:
        options.work_dir = os.path.join(os.path.dirname(os.path.abspath(options.dragon)),
                                        "tests", "e2e", "accessibility")
    if not options.inside_x:
        missing = missing_prerequisites()
        if missing:
            print("ACCESSIBILITY FAILED before it started: missing packages: "
                  + " ".join(missing) + "\n  install them with: apt-get install "
                  + " ".join(missing))
            return 1
        shutil.rmtree(options.work_dir, ignore_errors=True)
        os.makedirs(options.work_dir)
        return run_inside_x_server(__file__, [*sys.argv[1:], "--work-dir", options.work_dir,
                                              "--inside-x"])
    run = AccessibilityRun(options)
    try:
        run.run()
    finally:
        run.stop_everything()
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
