"""The steps of the end-to-end runs: what a user does with the installed program, one step a
line, in the order of `package_run` (the ctest end_to_end) and of `desktop_run`
(end_to_end_desktop).

To add a step, add its line to the run where it belongs:

    self.step("name-of-the-step", self.what_the_user_does, arguments...)

and, when the user does something new, write `what_the_user_does` among the steps below, from
the program driver's actions (`self.program`: the menus, the dialogs, the waits for a window or
a state; `self.windows`: keys, clicks and the windows' names and places) and the picture checks
(`self.screen`, `self.check_picture`). Wait for what a key needs before sending it, never sleep.
A step fails by raising StepFailed: the run then names the step and keeps a screenshot of that
moment (NN-name-FAILED.png) beside the one that every step leaves (NN-name.png).
"""
import contextlib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import package
import wayland_protocol
from display import (SCREEN_HEIGHT, SCREEN_WIDTH, Weston, WindowManager, another_x_server,
                     unused_x_display)
from picture_checks import (GREY, MDI_BACKGROUND, MULTI, PRESETS, SINGLE_COLOURS, WHITE, Checker,
                            Drawing, Screen, bmp_size, crop, gradient_colours, in_squares,
                            is_whole_png, png_as_bmp, svg_edge_count)
from program_driver import (BUILD_BUTTON, CANCEL_BUTTON, COLOUR_BUTTONS, EDGE_BAR, FOLD_BAR,
                            FRAME_TITLE, INFO_SIZE, MENU_BAR_HEIGHT, PARAMETERS_SIZE, TURN_BUTTONS,
                            VIDEO_MEMORY_BUTTONS, VIDEO_MEMORY_SIZE, DialogWindow, HeldThread,
                            Program, ScarceProgramThread, StepFailed, WindowEvents, Windows,
                            cores_in, parameter_keys, program_environment, video_memory_keys,
                            wait_for, with_unlimited_core)

WHOLE_RUN_LIMIT_SECONDS = 280  # ctest stops the test at 300


class EndToEnd:
    def __init__(self, options, short_folder):
        self.options = options
        self.work_dir = os.path.abspath(options.work_dir)
        # Sockets and the runtime folders that hold them: a socket's path has room for 107 bytes.
        self.short_folder = short_folder
        self.prefix = os.path.join(self.work_dir, "install")
        self.saves = os.path.join(self.work_dir, "saved")
        self.windows = Windows()
        self.screen = Screen()
        self.program = Program(self.windows, self.screen)
        self.checker = Checker(options.checker)
        self.window_manager = WindowManager()
        self.package = package.DebianPackage(self.work_dir)
        self.weston = None
        self.weston_with_keyboard = None
        self.wayland_program = None
        self.wayland_log = None
        self.screen_size = (SCREEN_WIDTH, SCREEN_HEIGHT)  # of the X server the program is on
        self.step_number = 0
        self.step_name = ""
        self.started = time.monotonic()
        self.exec_command = None
        self.locale = None
        self.extra_environment = {}  # for the program, beside its usual environment
        self.preset = None
        self.surface_view = None  # the part of the surface that the window shows: x, y, w, h
        self.shown = None  # (folds, edge) that the parameters dialog will show on opening
        self.checked = None  # (alternating, colour) whose buttons it will show checked
        self.full_screen = 0  # the full-screen view while it is shown
        self.last_screenshot = None
        self.finished_screenshot = None

    # The runs --------------------------------------------------------------------------------

    def package_run(self):
        """The package as a user installs it, and two runs of the program it installs."""
        os.makedirs(self.saves, exist_ok=True)
        self.step("install", self.install)
        self.step("installed-files", self.check_installed_files)
        self.step("package", self.package.make, self.options.cpack, self.options.build_dir)
        self.step("install-package", self.install_package)
        self.step("packaged-files", self.check_installed_files)
        self.step("silent-display", self.start_on_silent_display)
        self.step("window-manager", self.window_manager.start)

        # Run 1: the smallest surface, wholly on the screen. Both turn modes in a single colour,
        # one running off the bottom of the surface, and a gradient; then the frame is closed
        # through the window manager.
        self.start_run("run1", 1, "C.UTF-8")
        self.draw_and_check(Drawing("one-way-pink-clipped", 12, 3, False, 3))
        self.draw_and_check(Drawing("alternating-green", 12, 3, True, 2), also_png=True)
        self.draw_and_check(Drawing("one-way-gradient", 10, 6, False, MULTI))
        self.keep_finished_picture()
        self.step("run1-close-frame", self.close_frame)
        self.step("run1-ended", self.program.expect_exit, "closing the frame")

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

        self.screen.finish_screenshots()
        self.window_manager.stop()
        self.step("remove-package", self.package.remove)
        print(f"\nEND-TO-END PASSED in {time.monotonic() - self.started:.0f} s; "
              f"screenshots and saved pictures in {self.work_dir}")

    def desktop_run(self):
        """The conventions of today's desktops, on the program installed into a folder: Wayland
        (displays that do not answer, a real compositor, and one with a keyboard: the keys right
        after a window closes), then X with openbox at scale 1 (F10, Alt, the items' keys, the
        modal windows within reach, full screen over a drawing with its box, Escape, the drawing
        window's corner, minimise and restore, its size restored, names and folders of saved
        pictures), at scales 2 and 1.5 (the surface pixel for pixel), the "Вид" menu on the
        largest surface (the zooms and the slow drawing), and on a screen of 1600 x 1000 at 1.5
        (full screen as at 1)."""
        os.makedirs(self.saves, exist_ok=True)
        self.step("install", self.install)
        self.step("installed-files", self.check_installed_files)
        self.step("silent-wayland", self.silent_wayland_displays)
        self.weston = Weston(self.work_dir, self.short_folder)
        self.step("weston", self.weston.start)
        self.step("no-wayland-plugin", self.missing_wayland_plugin)
        self.step("wayland-start-up", self.wayland_start_up)
        self.stop_wayland_program()
        self.keys_right_after_windows_close_on_wayland()
        self.step("window-manager", self.window_manager.start)

        self.start_run("desktop", 1, "C.UTF-8")
        self.step("desktop-f10", self.first_menu_by_f10)
        self.step("desktop-alt", self.alt_shows_the_selected_menu)
        self.step("desktop-f10-return", self.f10_then_return_chooses_new)
        self.step("desktop-item-keys", self.keys_open_their_items)
        self.step("modal-windows-in-reach", self.modal_windows_stay_within_reach)
        self.open_full_screen_during(Drawing("full-screen-gradient", 23, 1, True, MULTI))
        self.step("full-screen-box", self.box_above_the_view)
        self.step("full-screen-after-box", self.view_stays_after_the_box)
        self.step("full-screen-escape", self.escape_leaves_full_screen)
        self.step("corner-no-close", self.corner_offers_no_close)
        self.step("minimise-restore", self.minimise_and_restore)
        self.step("restore-shows-surface", self.restored_window_shows_the_surface)
        self.step("save-photo-jpg", self.save_refuses_another_suffix)
        self.step("last-folder", self.dialogs_start_in_the_last_folder)
        self.step("desktop-close-frame", self.close_frame)
        self.step("desktop-ended", self.program.expect_exit, "closing the frame")

        for scale in ("2", "1.5"):
            self.run_at_scale(scale)
        self.watch_the_whole_dragon()
        self.full_screen_where_the_scale_does_not_divide_the_screen()

        self.screen.finish_screenshots()
        self.window_manager.stop()
        self.weston.stop()
        print(f"\nEND-TO-END (DESKTOP) PASSED in {time.monotonic() - self.started:.0f} s; "
              f"screenshots in {self.work_dir}")

    # Scenes: a few steps that go together ------------------------------------------------------

    def start_run(self, run_name, choice, locale, by_keys=False):
        self.locale = locale
        self.step(f"{run_name}-start", self.start_program, run_name, locale)
        self.step(f"{run_name}-video-memory-{PRESETS[choice].button.replace(' ', '')}",
                  self.answer_video_memory, choice, by_keys)
        self.step(f"{run_name}-start-up", self.check_start_up)

    def draw_and_check(self, drawing, also_png=False):
        dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
        self.step(f"{drawing.name}-build", self.build, dialog, drawing.by_keys)
        self.step(f"{drawing.name}-finished", self.program.wait_for_completion)
        self.step(f"{drawing.name}-box-closed", self.program.close_completion)
        self.finished_screenshot = self.last_screenshot
        path = self.step(f"{drawing.name}-save", self.save_picture, f"{drawing.name}.bmp")
        self.step(f"{drawing.name}-check", self.check_picture, path, drawing)
        if also_png:
            # The typed name says the format; the filter stays at "Bitmap Files(*.bmp)".
            png = self.step(f"{drawing.name}-save-png", self.save_picture, f"{drawing.name}.png")
            bmp = self.step(f"{drawing.name}-png-decoded", self.png_as_bmp, png)
            self.step(f"{drawing.name}-check-png", self.check_picture, bmp, drawing)

    @contextlib.contextmanager
    def drawing_slowly(self, drawing, previous_colours, held=False):
        """The drawing built while the program thread is scarce, and caught under way; it has
        its CPU back when the steps within are done. Held, the program thread stands still where
        it was caught for the steps within, which then may need no picture of the surface."""
        dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
        with ScarceProgramThread(self.program.pid) as scarce:
            self.step(f"{drawing.name}-build", self.build, dialog)
            self.step(f"{drawing.name}-under-way", self.wait_for_drawing_to_start, drawing,
                      previous_colours)
            with HeldThread(scarce.thread) if held else contextlib.nullcontext():
                yield

    def stop_and_check(self, drawing, previous_colours):
        with self.drawing_slowly(drawing, previous_colours, held=True):
            self.step(f"{drawing.name}-stop", self.choose_menu_item, "Остановить", "drawing")
            self.step(f"{drawing.name}-menu-closed", self.wait_for_menu_to_close)
        # At full speed again, a drawing that went on would finish within a fraction of this.
        self.step(f"{drawing.name}-no-box", self.expect_no_completion, 2)
        path = self.step(f"{drawing.name}-save", self.save_picture, f"{drawing.name}.bmp")
        self.step(f"{drawing.name}-check", self.check_picture, path, drawing, True)

    def exit_while_drawing(self, drawing, previous_colours):
        with self.drawing_slowly(drawing, previous_colours, held=True):
            self.step(f"{drawing.name}-exit", self.choose_menu_item, "Выход", "drawing")
        # The held thread's end is told to this process once it lets the thread go.
        self.step(f"{drawing.name}-ended", self.program.expect_exit,
                  '"Выход" in the middle of a drawing')

    def open_full_screen_during(self, drawing):
        with self.drawing_slowly(drawing, {GREY, SINGLE_COLOURS[2]}):
            self.step(f"{drawing.name}-alt-enter", self.open_full_screen)

    def run_at_scale(self, scale):
        name = f"scale-{scale}"
        self.extra_environment = {"QT_SCALE_FACTOR": scale}
        self.start_run(name, 1, "C.UTF-8")
        drawing = Drawing(f"{name}-pink", 12, 3, False, 3)
        dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
        self.step(f"{drawing.name}-build", self.build, dialog)
        self.step(f"{drawing.name}-finished", self.program.wait_for_completion)
        self.step(f"{drawing.name}-box-closed", self.program.close_completion)
        self.step(f"{drawing.name}-one-to-one", self.surface_one_to_one, drawing)
        self.step(f"{name}-close-frame", self.close_frame)
        self.step(f"{name}-ended", self.program.expect_exit, "closing the frame")
        self.extra_environment = {}

    def full_screen_where_the_scale_does_not_divide_the_screen(self):
        """On a screen of 1600 x 1000 pixels, 1066.67 x 666.67 units at the scale 1.5 (asked for
        either way), the full-screen view of a dragon of 23 folds on 640 x 480 shows exactly what
        it shows at scale 1, pixel for pixel."""
        views = {}
        with another_x_server(1600, 1000):
            self.screen_size = (1600, 1000)
            for name, environment in (("1", {}), ("1.5", {"QT_SCALE_FACTOR": "1.5"}),
                                      ("screen-1.5", {"QT_SCREEN_SCALE_FACTORS": "1.5"})):
                run = f"full-1600x1000-{name}"
                self.extra_environment = environment
                self.start_run(run, 1, "C.UTF-8")
                drawing = Drawing(f"{run}-gradient", 23, 1, True, MULTI)
                dialog = self.step(f"{drawing.name}-parameters", self.set_parameters, drawing)
                self.step(f"{drawing.name}-build", self.build, dialog)
                self.step(f"{drawing.name}-finished", self.program.wait_for_completion)
                self.step(f"{drawing.name}-box-closed", self.program.close_completion)
                views[name] = self.step(f"{run}-full-screen", self.full_screen_picture, run)
                if name != "1":
                    self.step(f"{run}-same-as-at-1", self.same_view, views["1"], views[name], name)
                self.step(f"{run}-ctrl-q", self.windows.key, "ctrl+q")
                self.step(f"{run}-ended", self.program.expect_exit, "Ctrl+Q")
            self.extra_environment = {}
            self.screen_size = (SCREEN_WIDTH, SCREEN_HEIGHT)

    def keys_right_after_windows_close_on_wayland(self):
        """On weston with a keyboard: F10 and Alt+Enter pressed the moment a dialog, a box or the
        full-screen view has gone reach the frame."""
        self.weston_with_keyboard = Weston(self.work_dir, self.short_folder, backend="x11")
        self.step("weston-with-keyboard", self.weston_with_keyboard.start)
        self.step("weston-keyboard", self.weston_with_keyboard.take_the_keyboard)
        self.step("wayland-keys-start", self.start_on_wayland_with_keyboard)
        self.step("wayland-keys-after-video-memory", self.close_then_press,
                  "the video memory dialog", "Return", "F10")
        self.step("wayland-keys-info", self.open_on_wayland, "the info dialog",
                  ["F10", "Right", "Right", "Return"])
        self.step("wayland-keys-after-info", self.close_then_press, "the info dialog", "Return",
                  "F10")
        self.step("wayland-keys-about", self.open_on_wayland, "the About box",
                  ["F10", "Right", "Right", "Down Return"])
        self.step("wayland-keys-after-about", self.close_then_press, "the About box", "Return",
                  "alt+Return")
        self.step("wayland-keys-after-full-screen", self.close_then_press, "the full-screen view",
                  "Escape", "F10")
        self.step("wayland-keys-parameters", self.open_on_wayland, "the parameters dialog",
                  ["F10", "Return"])
        self.step("wayland-keys-completion", self.build_on_wayland)
        self.step("wayland-keys-after-completion", self.close_then_press, "the completion box",
                  "Return", "F10")
        self.stop_wayland_program()
        self.weston_with_keyboard.stop()

    def watch_the_whole_dragon(self):
        """The largest surface, larger than the screen: zoomed in by Ctrl with the wheel at the
        pointer and by the keys, the whole surface by Ctrl+0, each checked against the saved
        picture; a slow drawing that grows while the user looks and is stopped part way, and at
        full speed again with the item off."""
        self.start_run("views", 5, "C.UTF-8")
        drawing = Drawing("views-gradient", 22, 1, False, MULTI)
        self.draw_and_check(drawing)
        saved = os.path.join(self.saves, f"{drawing.name}.bmp")
        self.step("views-wheel-squares", self.zoom_in_by_the_wheel, saved)
        self.step("views-whole-surface", self.whole_surface_in_the_window, saved)
        self.step("views-keys-squares", self.zoom_by_the_keys)

        slow = Drawing("views-slow", 21, 1, False, 4)  # wholly on the surface
        self.step("views-slow-on", self.program.choose_view_item, "Рисовать медленно")
        dialog = self.step(f"{slow.name}-parameters", self.set_parameters, slow)
        self.step(f"{slow.name}-build", self.build, dialog)
        self.step(f"{slow.name}-under-way", self.wait_for_drawing_to_start, slow,
                  {WHITE} | gradient_colours())
        self.step(f"{slow.name}-growing", self.view_grows)
        self.step(f"{slow.name}-stop", self.choose_menu_item, "Остановить", "drawing")
        self.step(f"{slow.name}-menu-closed", self.wait_for_menu_to_close)
        self.step(f"{slow.name}-no-box", self.expect_no_completion, 2)
        svg = self.step(f"{slow.name}-save-svg", self.save_picture, f"{slow.name}.svg")
        self.step(f"{slow.name}-svg-edges", self.expect_fewer_edges, svg, slow)
        path = self.step(f"{slow.name}-save", self.save_picture, f"{slow.name}.bmp")
        self.step(f"{slow.name}-check", self.check_picture, path, slow, True)

        fast = Drawing("views-fast", 21, 1, False, 3)
        self.step("views-slow-off", self.program.choose_view_item, "Рисовать медленно")
        dialog = self.step(f"{fast.name}-parameters", self.set_parameters, fast)
        self.step(f"{fast.name}-build", self.build, dialog)
        # Slowly it would take ten seconds.
        self.step(f"{fast.name}-finished", self.program.wait_for_completion, 5)
        self.step(f"{fast.name}-box-closed", self.program.close_completion)
        self.step("views-close-frame", self.close_frame)
        self.step("views-ended", self.program.expect_exit, "closing the frame")

    # Steps: installing -------------------------------------------------------------------------

    def install(self):
        package.install_build(self.options.cmake, self.options.build_dir, self.prefix)

    def check_installed_files(self):
        self.exec_command = package.desktop_entry_command(self.prefix)

    def install_package(self):
        self.prefix = self.package.install()

    # Steps: starting the program ---------------------------------------------------------------

    def runtime_folder(self, name):
        return tempfile.mkdtemp(prefix=f"{name}-", dir=self.short_folder)

    def start_program(self, run_name, locale):
        """Starts the program from its desktop entry, in a fresh folder where a core would land."""
        cwd = os.path.join(self.work_dir, run_name)
        os.makedirs(cwd, exist_ok=True)
        environment = program_environment(self.prefix, self.runtime_folder(run_name), locale)
        environment.update(self.extra_environment)
        self.program.start(self.exec_command, cwd, environment,
                           os.path.join(self.work_dir, f"{run_name}.log"))

    def answer_video_memory(self, choice, by_keys=False):
        self.program.wait_for_frame()
        dialog = self.program.wait_for_dialog(VIDEO_MEMORY_SIZE, "the video memory dialog")
        first = self.program.settled_look(dialog.window, "the video memory dialog to be drawn")
        if by_keys:
            self.windows.key(*video_memory_keys(choice))
        else:
            dialog.click_control(VIDEO_MEMORY_BUTTONS[choice])
        wait_for(lambda: self.program.look(dialog.window) != first, 5,
                 f"the dialog to show {PRESETS[choice].button} chosen")
        self.screen.screenshot(self.shot("chosen"))
        self.windows.key("Return")  # presses "Дальше", the default button
        self.preset = choice
        self.shown = (PRESETS[choice].fold_count, 1)
        self.checked = (False, 2)

    def check_start_up(self):
        preset = PRESETS[self.preset]
        title = f"{FRAME_TITLE} - {preset.width} на {preset.height}"
        frame = self.program.frame

        def titled():
            self.program.expect_running()
            return title in self.windows.window_name(frame)

        wait_for(titled, 15, f'the drawing window "{title}"')
        old_style = self.windows.old_style_window_name(frame)
        if old_style != self.windows.window_name(frame):
            raise StepFailed(f"under LANG={self.locale} the frame's WM_NAME reads {old_style!r}, "
                             f"its _NET_WM_NAME {self.windows.window_name(frame)!r}")

        screen_width, screen_height = self.screen_size

        def grey_surface():
            return self.screen.grab(0, 0, screen_width, screen_height).find_rectangle(GREY)

        x, y, width, height = wait_for(grey_surface, 15, "the grey (127, 127, 127) surface")
        # A surface larger than the window is scrolled, and only part of it shows.
        fits = x + preset.width < screen_width and y + preset.height < screen_height - 40
        if (width, height) != (preset.width, preset.height) and \
                (fits or width > preset.width or height > preset.height):
            raise StepFailed(f"the grey surface on the screen is {width} x {height} at ({x}, {y}), "
                             f"not {preset.width} x {preset.height}")
        self.surface_view = (x, y, width, height)
        self.program.wait_for_frame_focus()
        print(f"    surface {width} x {height} shown at ({x}, {y}); title {title!r}")

    def start_on_silent_display(self):
        """Started on a display where no X server answers, the program says so in one line that
        names the display, and ends with status 1 instead of aborting."""
        display = unused_x_display()
        self.start_where_no_display_answers("display", {"DISPLAY": display}, [display])

    def start_where_no_display_answers(self, name, environment_changes, wanted_words, prefix=()):
        """Started where no display that Qt would try answers (a Wayland display, an X display),
        the program says so in one line that names each, and ends with status 1 instead of
        aborting."""
        cwd = os.path.join(self.work_dir, f"silent-{name}")
        os.makedirs(cwd, exist_ok=True)
        environment = program_environment(self.prefix, self.runtime_folder(name), "C.UTF-8")
        for key in ("DISPLAY", "WAYLAND_DISPLAY"):
            environment.pop(key, None)
        environment.update(environment_changes)
        try:
            result = subprocess.run([*prefix, *self.exec_command], cwd=cwd, env=environment,
                                    capture_output=True, text=True, timeout=15,
                                    preexec_fn=with_unlimited_core)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"the program did not end ({name})")
        said = (result.stdout + result.stderr).strip().splitlines()
        cores = cores_in(cwd)
        if result.returncode != 1 or cores:
            raise StepFailed(f"{name}: status {result.returncode}" +
                             (f" and {cores}" if cores else "") + f", not 1; it said: {said}")
        if len(said) != 1 or not all(word in said[0] for word in wanted_words):
            raise StepFailed(f"{name}: one line naming {wanted_words}, not {said}")
        print(f"    {name}: status 1: {said[0]}")

    # Steps: drawing ------------------------------------------------------------------------------

    def choose_menu_item(self, item, state):
        self.program.choose_menu_item(item, state, self.shot("menu"))

    def set_parameters(self, drawing):
        self.choose_menu_item("Новый", "idle")
        dialog = self.program.wait_for_dialog(PARAMETERS_SIZE, "the build parameters dialog")
        if drawing.by_keys:
            self.windows.key(*parameter_keys(self.shown, self.checked, drawing))
        else:
            shown_folds, shown_edge = self.shown
            for bar, now, wanted in ((FOLD_BAR, shown_folds, drawing.folds),
                                     (EDGE_BAR, shown_edge, drawing.edge)):
                if wanted != now:
                    dialog.click_scroll_arrow(bar, wanted > now, abs(wanted - now))
            dialog.click_control(TURN_BUTTONS[drawing.alternating])
            dialog.click_control(COLOUR_BUTTONS[drawing.colour])
        self.shown = (drawing.folds, drawing.edge)
        self.checked = (drawing.alternating, drawing.colour)
        self.program.settled_look(dialog.window, "the parameters dialog to show the values")
        return dialog

    def build(self, dialog, by_keys=False):
        if by_keys:
            self.windows.key("Return")  # on "Построить", where the keys left the focus
        else:
            dialog.click_control(BUILD_BUTTON)
        wait_for(lambda: not self.windows.viewable(dialog.window), 15,
                 "the parameters dialog to close")

    def surface_on_screen(self):
        return self.screen.grab(*self.surface_view)

    def wait_for_drawing_to_start(self, drawing, previous_colours):
        """The drawing clears the surface to a background that the previous picture lacks."""
        background = drawing.background()
        if background in previous_colours:
            raise StepFailed("the previous picture must not hold the new background colour")

        def cleared():
            self.program.expect_running()
            if self.program.completion_boxes():
                raise StepFailed("the drawing finished before it could be caught under way; "
                                 "it needs more edges")
            return self.surface_on_screen().contains(background)

        wait_for(cleared, 20, "the surface to be cleared for the new drawing", interval=0.02)

    def wait_for_menu_to_close(self):
        self.program.wait_for_frame_focus("the menu to close")
        self.program.expect_running()

    def expect_no_completion(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.program.expect_running()
            if self.program.completion_boxes():
                raise StepFailed("the completion box appeared: the drawing was not stopped")
            time.sleep(0.1)

    def close_frame(self):
        self.program.wait_for_frame_focus()
        self.windows.key("alt+F4")  # openbox's close command for the focused window

    # Steps: saving and checking ----------------------------------------------------------------

    def open_save_dialog(self):
        """"Сохранить" chosen: the save dialog, and the popups that stand with it."""
        self.choose_menu_item("Сохранить", "idle")
        dialog = self.program.wait_for_focused_window("the save dialog")
        return dialog, self.windows.popups_of(self.program.pid)

    def save_picture(self, file_name):
        path = os.path.join(self.saves, file_name)
        if os.path.exists(path):
            os.remove(path)
        dialog, popups = self.open_save_dialog()
        self.program.type_into_file_dialog(popups, path)
        self.screen.screenshot(self.shot("named"))
        self.windows.key("Return")
        if path.endswith((".png", ".svg")):
            # The file is written beside its place and renamed into it, so once it is there it
            # is whole.
            def saved():
                self.program.expect_running()
                return os.path.exists(path)

            wait_for(saved, 20, f"{path} to be written")
            with open(path, "rb") as picture:
                if path.endswith(".png") and not is_whole_png(picture.read()):
                    raise StepFailed(f"{path} is not a whole PNG file")
        else:
            preset = PRESETS[self.preset]
            size = bmp_size(preset.width, preset.height)

            def saved():
                self.program.expect_running()
                return os.path.exists(path) and os.path.getsize(path) == size

            wait_for(saved, 20, f"{path} to be written ({size} bytes)")
        wait_for(lambda: not self.windows.viewable(dialog), 10, "the save dialog to close")
        self.program.wait_for_frame_focus()
        return path

    def png_as_bmp(self, path):
        bmp = png_as_bmp(path)
        print(f"    {os.path.basename(path)}: {os.path.getsize(path)} bytes")
        return bmp

    def check_picture(self, path, drawing, stopped=False):
        verdict = self.checker.check(drawing.checker_arguments(self.preset), path, stopped,
                                     keep_artefacts=True)
        print("    " + verdict.said.replace("\n", "\n    "))
        if not verdict.passed:
            base = os.path.splitext(path)[0]
            raise StepFailed(f"the saved picture is wrong: {verdict.said} (expected picture "
                             f"{base}-expected.bmp, differences {base}-diff.bmp)")

    def keep_finished_picture(self):
        """A view of the finished gradient dragon for the README: the top left of the frame, under
        the window manager's title bar."""
        self.screen.finish_screenshots()
        crop(self.finished_screenshot, "760x540+0+19",
             os.path.join(self.work_dir, "finished-picture.png"))

    def save_refuses_another_suffix(self):
        """photo.jpg is refused with a box that names the suffixes; no file appears, and the save
        dialog stays for another name: a picture into a folder of its own."""
        folder = os.path.join(self.saves, "desktop")
        os.makedirs(os.path.join(folder, "later"), exist_ok=True)
        dialog, popups = self.open_save_dialog()
        self.program.type_into_file_dialog(popups, os.path.join(folder, "photo.jpg"))
        self.windows.key("Return")
        box = self.program.wait_for_focused_window("the box that refuses photo.jpg",
                                                   besides=(dialog,), timeout=10)
        self.screen.screenshot(self.shot("refused"))
        self.windows.key("Return")
        wait_for(lambda: self.windows.focused_window() == dialog, 10,
                 "the save dialog to take the focus back")
        if os.listdir(folder) != ["later"]:
            raise StepFailed(f"the refused name left {os.listdir(folder)} in {folder}")
        self.program.type_into_file_dialog(popups, os.path.join(folder, "later", "first.png"))
        self.windows.key("Return")
        wait_for(lambda: os.path.exists(os.path.join(folder, "later", "first.png")), 20,
                 "first.png to be written")
        wait_for(lambda: not self.windows.viewable(dialog), 10, "the save dialog to close")
        self.program.wait_for_frame_focus()
        print(f"    photo.jpg refused (box {box:#x}); first.png written")

    def dialogs_start_in_the_last_folder(self):
        """A name without a folder lands where the last picture went, and the print dialog's
        output file is offered there too."""
        later = os.path.join(self.saves, "desktop", "later")
        dialog, popups = self.open_save_dialog()
        self.program.type_into_file_dialog(popups, "second.bmp")
        self.windows.key("Return")
        wait_for(lambda: os.path.exists(os.path.join(later, "second.bmp")), 20,
                 f"second.bmp to be written into {later}")
        wait_for(lambda: not self.windows.viewable(dialog), 10, "the save dialog to close")
        self.choose_menu_item("Печать", "idle")
        printing = self.program.wait_for_focused_window("the print dialog")
        self.program.settled_look(printing, "the print dialog to be drawn")
        self.windows.key("Return")  # "Печать": with no printer, to the offered PDF file
        wait_for(lambda: os.path.exists(os.path.join(later, "dragon.pdf")), 20,
                 f"the page to be printed to {later}/dragon.pdf")
        wait_for(lambda: not self.windows.viewable(printing), 10, "the print dialog to close")
        self.program.wait_for_frame_focus()
        print(f"    second.bmp and dragon.pdf went to {later}")

    def surface_one_to_one(self, drawing):
        """At the desktop's scale the whole surface shows, each pixel one pixel of the screen:
        what the screen shows is the dragon worked out here, pixel for pixel."""
        x, y, width, height = self.surface_view
        preset = PRESETS[self.preset]
        if (width, height) != (preset.width, preset.height):
            raise StepFailed(f"the surface takes {width} x {height} pixels of the screen")
        shown = os.path.join(self.work_dir, f"{drawing.name}-on-screen.bmp")
        self.screen.grab_as_bmp(x, y, width, height, shown)
        self.check_picture(shown, drawing)

    # Steps: the zoom and the slow drawing ------------------------------------------------------

    def view_shows(self, view_arguments, shot_place, saved, what):
        """Waits until a screenshot of the place passes the checker's view check."""
        shot = os.path.join(self.work_dir, f"{self.step_number:02d}-{self.step_name}-view.bmp")
        verdicts = []

        def shown():
            self.program.expect_running()
            self.screen.grab_as_bmp(*shot_place, shot)
            verdicts.append(self.checker.view(view_arguments, shot, saved))
            return verdicts[-1].passed

        try:
            wait_for(shown, 10, what, interval=0.2)
        except StepFailed:
            raise StepFailed(f"{what}: {verdicts[-1].said if verdicts else 'no look'}")
        print(f"    {verdicts[-1].said}")

    def zoom_in_by_the_wheel(self, saved):
        """At one to one the surface starts at the window's top left; Ctrl with the wheel turned
        away zooms in about the pointer, by one step a notch: the surface pixel under it stays
        there, in a square of two and then three screen pixels."""
        x, y, _, _ = self.surface_view
        pixel = (1200, 700)
        pointer = (x + pixel[0], y + pixel[1])
        self.windows.move_pointer(*pointer)
        for side in (2, 3):
            self.windows.turn_wheel_with_ctrl(1)
            self.view_shows(["--squares-view", "--side", str(side), "--pixel",
                             f"{pixel[0]},{pixel[1]}", "--at", "100,100"],
                            (pointer[0] - 100, pointer[1] - 100, 240, 200), saved,
                            f"squares of {side} about the pointer")

    def whole_surface_in_the_window(self, saved):
        """Ctrl+0, "Весь рисунок": the whole surface in the window, each screen pixel the mean of
        the surface pixels it covers. The frame's left part is kept as a picture of it for the
        README (docs/whole-dragon-in-window.png)."""
        self.windows.key("ctrl+0")
        self.view_shows(["--scaled-view"], self.viewport_beside_the_picture(), saved,
                        "the whole surface scaled by area")
        shot = self.shot("whole")
        self.screen.screenshot(shot)
        crop(shot, "1400x1080+0+0", os.path.join(self.work_dir, "whole-dragon-in-window.png"))

    def viewport_beside_the_picture(self):
        """The drawing window's viewport, once the picture in it is narrower than it: from its
        top left corner to the last pixel of the window's background (the frame's colour) right
        of the picture, along its top row, and down that column."""
        x, y, _, _ = self.surface_view

        def last_background(pixels):
            colours = [tuple(pixels.rgb[i:i + 3]) for i in range(0, len(pixels.rgb), 3)]
            found = [i for i, colour in enumerate(colours) if colour == MDI_BACKGROUND]
            return found[-1] if found else None

        def place():
            right = last_background(self.screen.grab(x, y, SCREEN_WIDTH - x, 1))
            if right is None:
                return None
            bottom = last_background(self.screen.grab(x + right, y, 1, SCREEN_HEIGHT - y))
            return None if bottom is None else (x, y, right + 1, bottom + 1)

        return wait_for(place, 10, "the window's background beside the whole picture")

    def zoom_by_the_keys(self):
        """Ctrl+1 to one to one, then Ctrl++ (Ctrl, Shift and =, as the keyboard gives +) and
        Ctrl+=: each surface pixel a square of two and then of three screen pixels; Ctrl+- back
        to two; Ctrl+0 to the whole surface again."""
        x, y, width, height = self.surface_view
        middle = (x + width // 2 - 100, y + height // 2 - 100, 200, 200)
        for keys, side in ((("ctrl+1", "ctrl+plus"), 2), (("ctrl+equal",), 3),
                           (("ctrl+minus",), 2)):
            before = self.screen.grab(*middle).rgb
            self.windows.key(*keys)
            wait_for(lambda: self.screen.grab(*middle).rgb != before, 10,
                     f"the view to change after {' '.join(keys)}")
            wait_for(lambda: in_squares(self.screen.grab(*middle), side), 10,
                     f"squares of {side} after {' '.join(keys)}")
            print(f"    {' '.join(keys)}: squares of {side}")
        self.windows.key("ctrl+0")

    def view_grows(self):
        """Two screenshots of the view a second apart differ, and the drawing goes on."""
        before = self.surface_on_screen().rgb
        time.sleep(1)  # the second between the two looks is what is checked
        self.program.expect_running()
        if self.program.completion_boxes():
            raise StepFailed("the slow drawing ended within a second")
        after = self.surface_on_screen().rgb
        changed = sum(1 for i in range(0, len(before), 3) if before[i:i + 3] != after[i:i + 3])
        if changed == 0:
            raise StepFailed("the view did not change in a second of a slow drawing")
        print(f"    {changed} pixels of the view changed in a second")

    def expect_fewer_edges(self, svg, drawing):
        edges = svg_edge_count(svg)
        whole = 2 ** drawing.folds
        if not 0 < edges < whole:
            raise StepFailed(f"the SVG of the stopped drawing holds {edges} of {whole} edges")
        print(f"    the SVG holds {edges} of the dragon's {whole} edges")

    # Steps: the frame's keys and windows, and full screen --------------------------------------

    def full_screen_views(self):
        """The program's managed windows that cover the whole screen, but the frame."""
        managed = set(self.window_manager.stacking())
        return [window for window in self.windows.windows_of(self.program.pid) & managed
                if window != self.program.frame and
                self.windows.geometry(window) == (0, 0, *self.screen_size)]

    def first_menu_by_f10(self):
        """F10 opens the first menu ("Дракон"), at the left of the menu bar; Escape closes it."""
        self.program.wait_for_frame_focus()
        before = self.windows.popups_of(self.program.pid)
        self.windows.key("F10")
        menu = self.program.wait_before_any_box(lambda: self.program.new_popup(before),
                                                "F10 to open a menu")
        frame_x = self.windows.geometry(self.program.frame)[0]
        menu_x = self.windows.geometry(menu)[0]
        if menu_x - frame_x > 60:
            raise StepFailed(f"F10 opened a menu at x {menu_x}, not the first one at the left")
        self.windows.key("Escape", "Escape")
        wait_for(lambda: not self.windows.viewable(menu), 10, "Escape to close the menu")
        self.program.wait_for_frame_focus()
        print(f"    F10 opened the menu at x {menu_x}")

    def alt_shows_the_selected_menu(self):
        """Alt pressed and released alone selects the first menu title, and it shows; Escape
        leaves the menu bar as it was."""
        self.program.wait_for_frame_focus()
        plain = self.program.menu_bar_strip()
        self.windows.key("alt")
        selected = wait_for(lambda: (lambda now: now if now != plain else None)(
            self.program.menu_bar_strip()), 5, "the selected menu title to show after Alt")
        changed = sum(1 for i in range(0, len(plain), 3) if plain[i:i + 3] != selected[i:i + 3])
        self.windows.key("Escape")
        wait_for(lambda: self.program.menu_bar_strip() == plain, 5,
                 "the menu bar to look as before after Escape")
        print(f"    Alt marked {changed} pixels of the menu bar; Escape took the mark away")

    def f10_then_return_chooses_new(self):
        """F10 opens "Дракон" on "Новый", and Return chooses it at once: the parameters dialog
        opens."""
        self.program.wait_for_frame_focus()
        before = self.windows.popups_of(self.program.pid)
        self.windows.key("F10")
        menu = self.program.wait_before_any_box(lambda: self.program.new_popup(before),
                                                "F10 to open the menu")
        self.program.settled_look(menu, "the menu to be drawn")
        self.screen.screenshot(self.shot("menu"))
        self.windows.key("Return")
        dialog = self.program.wait_for_dialog(PARAMETERS_SIZE, "Return to open the parameters "
                                              "dialog at once", timeout=10)
        self.cancel_parameters(dialog)

    def cancel_parameters(self, dialog):
        """"Отмена" clicked where the dialog stands once it is drawn: a dialog centres itself
        once it has its frame."""
        self.program.settled_look(dialog.window, "the parameters dialog to be drawn")
        DialogWindow(self.windows, dialog.window, PARAMETERS_SIZE).click_control(CANCEL_BUTTON)
        wait_for(lambda: not self.windows.viewable(dialog.window), 10,
                 "the parameters dialog to close")
        self.program.wait_for_frame_focus()

    def keys_open_their_items(self):
        """Ctrl+N, Ctrl+S and Ctrl+P, as the menu shows them beside "Новый", "Сохранить" and
        "Печать", open the parameters dialog, the save dialog and the print dialog; Escape
        closes the two of Qt's."""
        self.program.wait_for_frame_focus()
        self.windows.key("ctrl+n")
        self.cancel_parameters(self.program.wait_for_dialog(
            PARAMETERS_SIZE, "Ctrl+N to open the parameters dialog", timeout=10))
        for key, what in (("ctrl+s", "the save dialog"), ("ctrl+p", "the print dialog")):
            self.windows.key(key)
            dialog = self.program.wait_for_focused_window(f"{key} to open {what}", timeout=10)
            self.program.settled_look(dialog, f"{what} to be drawn")
            self.windows.key("Escape")
            wait_for(lambda: not self.windows.viewable(dialog), 10, f"Escape to close {what}")
            self.program.wait_for_frame_focus()
        print("    Ctrl+N, Ctrl+S and Ctrl+P opened their items' windows")

    def modal_windows_stay_within_reach(self):
        """The parameters dialog, the info dialog and the About box ask the window manager for a
        title bar and a border alone: their Motif hints allow no minimise, maximise or close.
        openbox offers minimise all the same (_NET_WM_ALLOWED_ACTIONS); minimised there, each is
        back at once, the frame with it, and has the keyboard again."""
        self.program.wait_for_frame_focus()
        self.windows.key("ctrl+n")
        dialog = self.program.wait_for_dialog(PARAMETERS_SIZE, "the parameters dialog")
        self.keep_within_reach(dialog.window, "the parameters dialog")
        self.cancel_parameters(dialog)
        self.program.choose_help_item(0)
        info = self.program.wait_for_dialog(INFO_SIZE, "the info dialog")
        self.keep_within_reach(info.window, "the info dialog")
        self.close_by_return(info.window)
        self.program.choose_help_item(1)
        about = self.program.wait_for_focused_window("the About box")
        self.keep_within_reach(about, "the About box")
        self.close_by_return(about)

    def keep_within_reach(self, window, what):
        self.program.settled_look(window, f"{what} to be drawn")
        self.expect_title_bar_and_border_alone(window, what)
        self.minimise_and_see_it_back(window, what)

    def expect_title_bar_and_border_alone(self, window, what):
        hints = self.windows.cardinals(window, "_MOTIF_WM_HINTS")
        if hints is None or len(hints) < 3:
            raise StepFailed(f"{what} has no Motif hints ({hints})")
        flags, functions, decorations = hints[:3]
        # The Motif hints' bits: which of the fields count, and what they allow or show.
        functions_given, decorations_given = 1, 2
        all_functions, minimise, maximise, close = 1, 8, 16, 32
        menu_button, minimise_button, maximise_button = 16, 32, 64
        if not flags & functions_given or functions & (all_functions | minimise | maximise | close):
            raise StepFailed(f"{what} allows minimise, maximise or close: Motif hints {hints}")
        if flags & decorations_given and \
                decorations & (menu_button | minimise_button | maximise_button):
            raise StepFailed(f"{what} asks for buttons in its title bar: Motif hints {hints}")
        allowed = self.windows.atoms(window, "_NET_WM_ALLOWED_ACTIONS")
        print(f"    {what}: _MOTIF_WM_HINTS {', '.join(hex(value) for value in hints)}; "
              f"openbox allows {', '.join(allowed)}")

    def minimise_and_see_it_back(self, window, what):
        """openbox takes a minimised window off the screen (UnmapNotify), and the frame with it;
        it is back once it shows again (MapNotify)."""
        with WindowEvents(window) as window_events, \
                WindowEvents(self.program.frame) as frame_events:
            self.windows.minimise(window)
            for events, whose in ((window_events, what), (frame_events, "the frame")):
                events.wait_for(lambda seen: "UnmapNotify" in seen, 10, f"{whose} to be minimised")
                events.wait_for(lambda seen: "MapNotify" in seen[seen.index("UnmapNotify"):], 10,
                                f"{whose} to be back after the minimise")
        wait_for(lambda: self.windows.focused_window() == window, 10,
                 f"{what} to have the keyboard again")
        self.screen.screenshot(self.shot("back"))
        print(f"    {what}: minimised by openbox, back at once with the frame")

    def close_by_return(self, window):
        self.windows.key("Return")
        wait_for(lambda: not self.windows.viewable(window), 10, "Return to close the window")
        self.program.wait_for_frame_focus()

    def open_full_screen(self):
        self.program.wait_for_frame_focus()
        self.windows.key("alt+Return")
        views = wait_for(self.full_screen_views, 10, "the full-screen view")
        self.full_screen = views[0]
        if self.program.completion_boxes():
            raise StepFailed("the drawing finished before the view opened; it needs more edges")

    def box_above_the_view(self):
        """The completion box comes while the view is shown: it stands above the view, and the
        view above the frame. The view carries the frame's title."""
        box = self.program.wait_for_completion()
        self.window_manager.expect_above(box, self.full_screen,
                                         "the completion box over the full-screen view")
        self.window_manager.expect_above(self.full_screen, self.program.frame,
                                         "the full-screen view over the frame")
        names = {"_NET_WM_NAME": self.windows.window_name(self.full_screen),
                 "WM_NAME": self.windows.old_style_window_name(self.full_screen)}
        wanted = self.windows.window_name(self.program.frame)
        for key, name in names.items():
            if name != wanted:
                raise StepFailed(f"the full-screen view's {key} is {name!r}, not the frame's "
                                 f"{wanted!r}")
        print(f"    box over view over frame; the view is named {wanted!r}")

    def view_stays_after_the_box(self):
        self.windows.key("Return")
        wait_for(lambda: not self.program.completion_boxes(), 10, "the completion box to close")
        wait_for(lambda: self.windows.focused_window() == self.full_screen, 10,
                 "the full-screen view to have the focus again")
        if not self.windows.viewable(self.full_screen):
            raise StepFailed("the full-screen view is hidden after the box")
        self.window_manager.expect_above(self.full_screen, self.program.frame,
                                         "the full-screen view after the box")

    def escape_leaves_full_screen(self):
        self.windows.key("Escape")
        wait_for(lambda: not self.full_screen_views(), 10, "Escape to leave full screen")
        self.program.wait_for_frame_focus()

    def corner_buttons(self):
        """The buttons that the maximised drawing window puts in the menu bar's right corner,
        counted by their top edges: runs of dark pixels in one row."""
        x, y, width, _ = self.windows.geometry(self.program.frame)
        strip = self.screen.grab(x + width - 100, y, 100, MENU_BAR_HEIGHT)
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
        x, y, width, height = self.windows.geometry(self.program.frame)
        maximised_name = self.windows.window_name(self.program.frame)
        before = self.surface_on_screen().rgb
        self.windows.click(x + width - 31, y + MENU_BAR_HEIGHT // 2)
        wait_for(lambda: self.windows.window_name(self.program.frame) == FRAME_TITLE, 10,
                 "the minimised drawing window to leave the frame's title")
        # The minimised window's title bar lies at the bottom left of the frame; its first button
        # restores it.
        bottom_left = (x, y + height - 26, 200, 26)
        wait_for(lambda: self.screen.grab(*bottom_left).rgb !=
                 bytes(MDI_BACKGROUND) * (200 * 26), 10,
                 "the minimised window's title bar at the bottom left")
        self.screen.screenshot(self.shot("minimised"))
        self.windows.click(x + 140, y + height - 13)
        wait_for(lambda: self.windows.window_name(self.program.frame) == maximised_name, 10,
                 "the restored drawing window to be maximised again")
        wait_for(lambda: self.surface_on_screen().rgb == before, 10,
                 "the surface to show where it did when maximised")

    def restored_window_shows_the_surface(self):
        """The drawing window's restore button in the menu bar's corner gives it a size that
        shows its whole surface: every pixel of it is on the screen. A double click on its title
        bar maximises it again, the surface where it was."""
        x, y, width, height = self.windows.geometry(self.program.frame)
        maximised_name = self.windows.window_name(self.program.frame)
        surface = self.surface_on_screen()
        self.windows.click(x + width - 12, y + MENU_BAR_HEIGHT // 2)
        wait_for(lambda: self.windows.window_name(self.program.frame) == FRAME_TITLE, 10,
                 "the restored drawing window to leave the frame's title")
        at = wait_for(lambda: self.screen.grab(x, y, width, height).find(surface), 10,
                      "the whole surface to show in the restored drawing window")
        self.screen.screenshot(self.shot("restored"))
        # Its title bar lies just above the surface.
        self.windows.click(x + at[0] + 100, y + at[1] - 12, times=2)
        wait_for(lambda: self.windows.window_name(self.program.frame) == maximised_name, 10,
                 "a double click to maximise the drawing window again")
        wait_for(lambda: self.surface_on_screen().rgb == surface.rgb, 10,
                 "the surface to show where it did when maximised")
        print(f"    restored, the whole {surface.width} x {surface.height} surface showed at "
              f"({at[0]}, {at[1]}) in the frame")

    def full_screen_picture(self, run_name):
        """Alt+Enter's view of the whole screen, once it has drawn all of it."""
        self.open_full_screen()
        picture = self.program.settled_look(self.full_screen, "the full-screen view to be drawn")
        self.screen.screenshot(os.path.join(self.work_dir, f"{run_name}-view.png"))
        self.windows.key("Escape")
        wait_for(lambda: not self.full_screen_views(), 10, "Escape to leave full screen")
        self.program.wait_for_frame_focus()
        return picture

    def same_view(self, at_one, here, name):
        colours = len({here[i:i + 3] for i in range(0, len(here), 3)})
        if here != at_one:
            differing = sum(1 for i in range(0, len(here), 3) if here[i:i + 3] != at_one[i:i + 3])
            raise StepFailed(f"the view at {name} differs from the view at 1 in {differing} "
                             f"pixels; it has {colours} colours, the view at 1 "
                             f"{len({at_one[i:i + 3] for i in range(0, len(at_one), 3)})}")
        print(f"    the view at {name} is the view at 1, pixel for pixel, in {colours} colours")

    # Steps: Wayland ----------------------------------------------------------------------------

    def silent_wayland_displays(self):
        silent_x = unused_x_display()
        nowhere = "no-compositor-here"
        for name, changes, wanted in (
                ("wayland-only", {"WAYLAND_DISPLAY": nowhere}, [f"'{nowhere}'", "WAYLAND_DISPLAY"]),
                ("qt-told-wayland", {"QT_QPA_PLATFORM": "wayland"}, ["'wayland-0'", "Wayland"]),
                ("wayland-then-x", {"WAYLAND_DISPLAY": nowhere, "DISPLAY": silent_x},
                 [f"'{nowhere}'", f"'{silent_x}'", "DISPLAY"])):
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
        silent_x = unused_x_display()
        script = f'mount --bind "{kept}" "{folder}" && exec "$@"'
        self.start_where_no_display_answers(
            "no-wayland-plugin",
            {"WAYLAND_DISPLAY": self.weston.socket, "XDG_RUNTIME_DIR": self.weston.runtime_dir,
             "DISPLAY": silent_x},
            ["Wayland platform plugin", "qt6-wayland", f"'{silent_x}'"],
            prefix=["unshare", "--mount", "--", "sh", "-c", script, "sh"])

    def wayland_start_up(self):
        """In a Wayland session without any X display the program opens on the compositor
        itself: the frame and the video memory dialog are windows of its own there, the dialog a
        child of the frame (set_parent), so that the compositor places it over the frame; and
        the compositor shows the frame."""
        cwd = os.path.join(self.work_dir, "wayland")
        os.makedirs(cwd, exist_ok=True)
        environment = program_environment(self.prefix, self.weston.runtime_dir, "C.UTF-8")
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

    def start_on_wayland_with_keyboard(self):
        """The program on the compositor that has a keyboard, its protocol logged; the video
        memory question comes with the keyboard."""
        cwd = os.path.join(self.work_dir, "wayland-keys")
        os.makedirs(cwd, exist_ok=True)
        compositor = self.weston_with_keyboard
        environment = program_environment(self.prefix, compositor.runtime_dir, "C.UTF-8")
        environment.pop("DISPLAY", None)
        environment.update(WAYLAND_DISPLAY=compositor.socket, WAYLAND_DEBUG="client")
        self.wayland_log = os.path.join(self.work_dir, "wayland-keys-protocol.log")
        with open(self.wayland_log, "w") as log:
            self.wayland_program = subprocess.Popen(self.exec_command, cwd=cwd, env=environment,
                                                    stdout=log, stderr=subprocess.STDOUT)
        self.wait_on_wayland(lambda protocol: self.window_with_keyboard(protocol, 1),
                             "the video memory question with the keyboard")

    def wait_on_wayland(self, condition, what, timeout=15):
        def met():
            if self.wayland_program.poll() is not None:
                raise StepFailed(f"the program ended with status {self.wayland_program.returncode}"
                                 f" on Wayland; see {self.wayland_log}")
            return condition(wayland_protocol.read(self.wayland_log))

        return wait_for(met, timeout, what)

    @staticmethod
    def window_with_keyboard(protocol, windows_over_the_frame):
        """The window over the frame that has the keyboard, where that many are open."""
        shown = protocol.open_windows()
        if len(shown) != windows_over_the_frame + 1 or shown[0] is not protocol.frame():
            return None
        return shown[-1] if protocol.keyboard_surface == shown[-1].surface else None

    def open_on_wayland(self, what, keys):
        """The keys in turn, each once the menu that the one before opened is there."""
        for key in keys:
            made = len(wayland_protocol.read(self.wayland_log).popups_made)
            self.windows.key(*key.split())
            if key != keys[-1]:
                self.wait_on_wayland(lambda protocol: len(protocol.popups_made) > made,
                                     f"{key} to open a menu")
        self.wait_on_wayland(lambda protocol: self.window_with_keyboard(protocol, 1),
                             f"{what} with the keyboard")

    def build_on_wayland(self):
        """"Построить" by Return; the completion box comes with the keyboard, a window made
        after the parameters dialog's end."""
        dialog = wayland_protocol.read(self.wayland_log).open_windows()[-1]
        self.windows.key("Return")

        def completion_box(protocol):
            box = self.window_with_keyboard(protocol, 1)
            return box if box and box.made > dialog.made else None

        self.wait_on_wayland(completion_box, "the completion box", timeout=60)

    def close_then_press(self, what, closing_key, key):
        """The window closed by its key; the moment the compositor has taken it away (it took
        the window's keyboard away, after the window's end), F10 opens the first menu, or
        Alt+Enter the full-screen view: the frame has the keyboard."""
        shown = wayland_protocol.read(self.wayland_log).open_windows()
        if len(shown) != 2:
            raise StepFailed(f"{what} is not the one window over the frame: {shown}")
        window = shown[-1]
        self.windows.key(closing_key)

        def gone(protocol):
            """The line of the window's end, once the compositor has taken its keyboard away."""
            ended = next(toplevel.ended for toplevel in protocol.toplevels
                         if toplevel.made == window.made)
            return ended if ended and any(line > ended for line in protocol.keyboard_left) else 0

        ended = self.wait_on_wayland(gone, f"{what} to go")
        self.windows.key(key)
        if key == "F10":
            self.wait_on_wayland(lambda protocol: any(line > ended for line in
                                                      protocol.popups_made),
                                 f"F10 right after {what} to open the menu: the key was lost", 5)
            self.windows.key("Escape")
            self.wait_on_wayland(lambda protocol: protocol.popups_ended and
                                 protocol.popups_ended[-1] > protocol.popups_made[-1],
                                 "Escape to close the menu")
        else:
            self.wait_on_wayland(lambda protocol: any(line > ended for line in
                                                      protocol.fullscreen_asked),
                                 f"Alt+Enter right after {what} to open the full-screen view: "
                                 "the key was lost", 5)
            self.wait_on_wayland(lambda protocol: self.window_with_keyboard(protocol, 1),
                                 "the full-screen view with the keyboard")
        print(f"    {key} right after {what} reached the frame")

    def stop_wayland_program(self):
        program = self.wayland_program
        if program and program.poll() is None:
            program.kill()
            program.wait(5)

    # How a step runs ---------------------------------------------------------------------------

    def shot(self, what):
        """The path of a screenshot of a moment within the step."""
        return os.path.join(self.work_dir, f"{self.step_number:02d}-{self.step_name}-{what}.png")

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
            self.screen.screenshot(self.last_screenshot, wait=False)
        return result

    def fail(self, label, reason):
        self.screen.finish_screenshots()
        shot = os.path.join(self.work_dir, f"{label}-FAILED.png")
        if os.environ.get("DISPLAY"):
            self.screen.screenshot(shot)
            where = f"\n  screenshot of that moment: {shot}"
        else:
            where = ""
        print(f"\nEND-TO-END FAILED at step {self.step_number} ({self.step_name}): {reason}{where}"
              f"\n  all screenshots and saved pictures: {self.work_dir}", flush=True)
        self.stop_everything()
        sys.exit(1)

    def stop_everything(self):
        """Whatever still runs is stopped, and the package taken away: after a failure, and when
        ctest stops the run from outside."""
        self.program.stop()
        self.stop_wayland_program()
        self.window_manager.stop()
        for weston in (self.weston, self.weston_with_keyboard):
            if weston:
                weston.stop()
        self.package.remove_after_failure()
        self.package.release_lock()
