"""The program driver of the end-to-end runs: the program started as its desktop entry says, its
windows found and waited for, and keys and clicks sent to it as a person sends them (xdotool),
each once the program is in the state that the key needs.

Only the Python standard library is used, with xdotool, xwininfo, xprop and xclip.
"""
import ctypes
import os
import resource
import shlex
import subprocess
import sys
import threading
import time

from picture_checks import MULTI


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


# The program's windows as the user meets them. Dialog templates in dialog units: (x, y) of a
# point to click, or (x, y, width, height).
VIDEO_MEMORY_SIZE = (186, 126)
VIDEO_MEMORY_BUTTONS = {1: (73, 20), 2: (73, 32), 3: (73, 44), 4: (73, 56), 5: (73, 68)}
PARAMETERS_SIZE = (195, 167)
FOLD_BAR = (84, 11, 65, 10)
EDGE_BAR = (84, 35, 65, 10)
TURN_BUTTONS = {False: (17, 67), True: (17, 81)}
COLOUR_BUTTONS = {1: (115, 66), 2: (115, 79), 3: (115, 92), 4: (115, 105), MULTI: (115, 118)}
BUILD_BUTTON = (13, 136, 50, 14)
CANCEL_BUTTON = (130, 136, 50, 14)
INFO_SIZE = (282, 86)

# The keyboard's way round the dialogs. The video memory dialog starts on "Дальше", and Tab goes to
# the checked size; Down goes on round "Дальше" and the five sizes, checking each size it reaches.
VIDEO_MEMORY_RING = ["Дальше", 1, 2, 3, 4, 5]
FIRST_CHECKED_SIZE = 3
# The parameters dialog starts on "Построить"; Tab goes on to the turns, the edge bar, the fold bar,
# "Отмена" and the colours. Down goes round a radio group; a focused bar takes Page Down (5) and
# Right (1) towards its maximum, Page Up and Left back.
COLOUR_RING = [1, 2, 3, 4, MULTI]

# The "Дракон" menu, separators as None, and which items each menu state enables.
DRAGON_MENU = ["Новый", "Остановить", None, "Полный экран    Alt+Enter", None, "Сохранить",
               "Печать", None, "Выход"]
ENABLED = {
    "idle": {"Новый", "Полный экран    Alt+Enter", "Сохранить", "Печать", "Выход"},
    "drawing": {"Остановить", "Полный экран    Alt+Enter", "Выход"},
}
# The platform's own "Вид" menu, after "Дракон" in the bar; all its items are always enabled.
VIEW_MENU = ["Крупнее", "Мельче", "Весь рисунок", "Один к одному", None, "Рисовать медленно"]
FRAME_TITLE = "Дракон Ксорта"
COMPLETION_CAPTION = "KSORTA"  # caption of the "Новый Дракон построен" box
MENU_BAR_HEIGHT = 21  # the frame's menu bar at scale 1, under openbox's title bar
TRANSLATED = {"PageDown": "Next", "PageUp": "Prior"}  # xdotool's names of keys




def video_memory_keys(choice):
    """The keys from "Дальше" to the size, checked."""
    downs = (VIDEO_MEMORY_RING.index(choice) - VIDEO_MEMORY_RING.index(FIRST_CHECKED_SIZE)) % 6
    return ["Tab", *["Down"] * downs]


def parameter_keys(shown, checked, drawing):
    """The keys from "Построить" round the parameters dialog to the drawing's values and back,
    from the fold count and edge length shown and the turns and colour checked."""
    def bar_keys(now, wanted):
        distance = abs(wanted - now)
        page, arrow = ("PageDown", "Right") if wanted > now else ("PageUp", "Left")
        return [page] * (distance // 5) + [arrow] * (distance % 5)

    (shown_folds, shown_edge), (alternating, colour) = shown, checked
    colour_downs = (COLOUR_RING.index(drawing.colour) - COLOUR_RING.index(colour)) % 5
    return (["Tab"] + ["Down"] * (drawing.alternating != alternating)
            + ["Tab"] + bar_keys(shown_edge, drawing.edge)
            + ["Tab"] + bar_keys(shown_folds, drawing.folds)
            + ["Tab", "Tab"] + ["Down"] * colour_downs + ["Tab"])


# ---------------------------------------------------------------------------------------------
# The X display's windows, keyboard and mouse.

class Windows:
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

    def cardinals(self, window, name):
        """A property of numbers (xprop prints them in hexadecimal), or None where it is not set."""
        out = subprocess.run(["xprop", "-id", str(window), name], capture_output=True, text=True)
        _, equals, value = out.stdout.partition(" = ")
        if out.returncode != 0 or not equals:
            return None
        return [int(word.strip(), 0) for word in value.split(",")]

    def atoms(self, window, name):
        """A property of atoms by their names; empty where it is not set."""
        out = subprocess.run(["xprop", "-id", str(window), name], capture_output=True, text=True)
        _, equals, value = out.stdout.partition(" = ")
        return [word.strip() for word in value.split(",")] if equals else []

    def minimise(self, window):
        """Asks the window manager to minimise the window, as its title bar's button does."""
        run(["xdotool", "windowminimize", str(window)])

    def viewable_windows(self, *criteria):
        """The viewable windows that xdotool search finds by the criteria."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", *criteria],
                             capture_output=True, text=True)
        return [int(w) for w in out.stdout.split()]

    def windows_named(self, name):
        return self.viewable_windows("--name", f"^{name}$")

    def windows_with_name_containing(self, text):
        return self.viewable_windows("--name", text)

    def windows_of(self, pid):
        """The windows of a process, its menus included."""
        return set(self.viewable_windows("--pid", str(pid), ""))

    def popups_of(self, pid):
        """The windows of a process that lie straight on the screen, where the window manager
        frames none: its menus and completion lists, and a few of Qt's own that never change."""
        return set(self.viewable_windows("--maxdepth", "1", "--pid", str(pid), ""))

    def selected_text(self):
        """The text that the X selection holds (PRIMARY: what is selected now), as its owner
        gives it; None while no owner gives any."""
        try:
            out = subprocess.run(["xclip", "-o", "-selection", "primary", "-t", "UTF8_STRING"],
                                 capture_output=True, text=True, timeout=5)
        except subprocess.TimeoutExpired:
            return None
        return out.stdout if out.returncode == 0 else None

    def set_clipboard(self, text):
        """Puts the text on the CLIPBOARD selection, as a copy does; xclip goes on serving it in
        the background until another owner takes the selection."""
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text, text=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                       timeout=10)

    def key(self, *keys):
        run(["xdotool", "key", "--delay", "40", *[TRANSLATED.get(key, key) for key in keys]])

    def pointer(self):
        out = run(["xdotool", "getmouselocation", "--shell"])
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["X"]), int(fields["Y"])

    def click(self, x, y, times=1):
        # --sync returns once the pointer has moved there, and waits a long while for a pointer
        # that is there already; the clicks follow at a person's pace.
        if self.pointer() != (x, y):
            run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        run(["xdotool", "click", "--repeat", str(times), "--delay", "60", "1"])

    def move_pointer(self, x, y):
        """To a point where the pointer is not yet: --sync waits until it has moved, and for a
        pointer already there until its own time runs out."""
        run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def turn_wheel_with_ctrl(self, notches):
        """The wheel turned away from the user (button 4) by the notches, with Ctrl held, where
        the pointer is."""
        run(["xdotool", "keydown", "ctrl", "click", "--repeat", str(notches), "--delay", "60", "4",
             "keyup", "ctrl"])


class WindowEvents:
    """The X events of a window from now on, by their names in order, as xev tells them: its
    structure's (UnmapNotify when the window manager takes it off the screen, MapNotify when it
    shows it again) and its properties'. Each event is told as it came, however soon the next
    one follows."""

    MARK = "_DRAGON_END_TO_END_MARK"

    def __init__(self, window):
        self.window = window
        self.lines = []
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(
            # xev leaves its output to the C library's buffering, which a pipe fills in blocks.
            ["stdbuf", "-oL", "xev", "-id", str(self.window), "-event", "structure", "-event",
             "property"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self.read, daemon=True).start()
        # xev says nothing once it watches: a property of our own, set on the window until xev
        # tells of it, shows that it does.
        def watching():
            run(["xprop", "-id", str(self.window), "-f", self.MARK, "8s", "-set", self.MARK, "1"])
            return any(self.MARK in line for line in list(self.lines))

        wait_for(watching, 5, f"xev to watch window {self.window:#x}", interval=0.1)
        return self

    def __exit__(self, *exception):
        self.process.kill()
        self.process.wait(5)
        run(["xprop", "-id", str(self.window), "-remove", self.MARK])
        return False

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line)

    def names(self):
        return [line.split()[0] for line in list(self.lines) if line.split()[1:2] == ["event,"]]

    def wait_for(self, condition, timeout, what):
        wait_for(lambda: condition(self.names()), timeout, what)


class DialogWindow:
    """A dialog of the program, with its dialog units worked out from its size on the screen."""

    def __init__(self, windows, window, size_in_units):
        self.windows = windows
        self.window = window
        self.x, self.y, self.width, self.height = windows.geometry(window)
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
        self.windows.click(x, y, times)

    def click_scroll_arrow(self, bar, towards_maximum, times):
        left, top, width, height = bar
        _, y = self.point(left, top + height / 2)
        if towards_maximum:
            x = self.x + round((left + width) * self.unit_x) - 3
        else:
            x = self.x + round(left * self.unit_x) + 3
        self.windows.click(x, y, times)


# ---------------------------------------------------------------------------------------------
# The program's threads.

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


# A loop that keeps a CPU busy in short turns: it asks the scheduler for slices of a tenth of a
# millisecond (where the kernel takes such a wish) and sleeps a tenth of a millisecond in every
# four, so that each time it wakes it takes the CPU back from a thread of lower priority. It says
# so on its standard output the moment it starts to loop.
SHORT_TURNS_LOOP = """
import ctypes, os, platform, time
class Attributes(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32), ("policy", ctypes.c_uint32), ("flags", ctypes.c_uint64),
                ("nice", ctypes.c_int32), ("priority", ctypes.c_uint32),
                ("runtime", ctypes.c_uint64),
                ("deadline", ctypes.c_uint64), ("period", ctypes.c_uint64),
                ("util_min", ctypes.c_uint32), ("util_max", ctypes.c_uint32)]
call = {"x86_64": 314, "aarch64": 274}.get(platform.machine())
if call:
    wish = Attributes(size=ctypes.sizeof(Attributes), runtime=100000)
    ctypes.CDLL(None).syscall(call, 0, ctypes.byref(wish), 0)
os.write(1, b"looping")
while True:
    end = time.perf_counter() + 0.0003
    while time.perf_counter() < end:
        pass
    time.sleep(0.0001)
"""


class ScarceProgramThread:
    """Makes the program thread slow, as on a busy machine, while the window thread runs freely.

    On these machines the largest dragon is drawn in well under a tenth of a second, too fast to
    be caught under way. For the cases that need a drawing in progress, the program thread is
    moved to one CPU at the lowest priority and that CPU is kept busy by four loops at normal
    priority, so that the drawing gets about one part in 200 of it. The loops take the CPU in
    short turns: the thread then runs in many short pieces, not in a few whole ticks of the clock,
    and a repaint, which waits at most a few milliseconds for the surface that the drawing holds,
    soon finds it running and gets the surface. Nothing else about the program changes; once the
    loops end, the thread has its CPU back.

    The thread is scarce only once every loop runs: each is a Python of its own, which on a busy
    machine may take seconds to start, while the drawing would be done in a tenth of one. So the
    block begins only once each loop has said that it loops."""

    LOOPS = 4

    def __init__(self, pid):
        self.pid = pid

    def __enter__(self):
        self.thread = program_thread(self.pid)
        self.cpus = os.sched_getaffinity(0)
        cpu = max(self.cpus)
        self.hogs = [subprocess.Popen([sys.executable, "-c", SHORT_TURNS_LOOP],
                                      stdout=subprocess.PIPE,
                                      preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
                     for _ in range(self.LOOPS)]
        for hog in self.hogs:
            if hog.stdout.read(len(b"looping")) != b"looping":
                self.__exit__()
                raise StepFailed(f"a loop to keep CPU {cpu} busy ended, status {hog.poll()}")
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


class HeldThread:
    """Holds one thread of the program where it is, the others running on (ptrace's
    PTRACE_INTERRUPT, which stops that thread alone), and lets it go again at the end of the
    block. A drawing caught under way stays under way for as long as the steps within take,
    whatever the machine's speed. The thread may hold the surface meanwhile: only steps that need
    no picture of it (a menu, "Остановить", "Выход") may run within."""

    SEIZE, INTERRUPT, DETACH = 0x4206, 0x4207, 17
    ALL_THREADS = 0x40000000  # __WALL: wait for a thread that is not a child

    def __init__(self, thread):
        self.thread = thread
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p,
                                     ctypes.c_void_p]

    def __enter__(self):
        for request in (self.SEIZE, self.INTERRUPT):
            if self.libc.ptrace(request, self.thread, None, None) != 0:
                raise StepFailed(f"ptrace {request:#x} of thread {self.thread}: "
                                 f"{os.strerror(ctypes.get_errno())}")
        os.waitpid(self.thread, self.ALL_THREADS)  # until it stands still
        return self

    def __exit__(self, *exception):
        # A program that ended meanwhile ("Выход") took the thread with it: its end is told to
        # this process, the tracer, which must take it, or the program's own end is never told.
        if self.libc.ptrace(self.DETACH, self.thread, None, None) != 0:
            try:
                os.waitpid(self.thread, self.ALL_THREADS)
            except ChildProcessError:
                pass
        return False


# ---------------------------------------------------------------------------------------------
# The program itself.

def with_unlimited_core():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def program_environment(prefix, runtime_dir, locale):
    """The environment of a desktop session for the program installed under the prefix."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("QT_QPA_PLATFORM", "LANGUAGE") and not name.startswith("LC_")}
    environment.update(PATH=os.path.join(prefix, "bin") + os.pathsep + environment["PATH"],
                       XDG_RUNTIME_DIR=runtime_dir, LANG=locale,
                       XDG_DATA_DIRS=os.path.join(prefix, "share") + ":/usr/share")
    return environment


def cores_in(folder):
    return [name for name in os.listdir(folder) if name.startswith("core")]


class Program:
    """The program running on the X display, started in a folder of its own where a core would
    land, and the windows it shows."""

    def __init__(self, windows, screen):
        self.windows = windows
        self.screen = screen
        self.process = None
        self.cwd = None
        self.frame = 0

    @property
    def pid(self):
        return self.process.pid

    def start(self, command, cwd, environment, log_path):
        self.cwd = cwd
        self.frame = 0
        with open(log_path, "w") as log:
            self.process = subprocess.Popen(command, cwd=cwd, env=environment, stdout=log,
                                            stderr=subprocess.STDOUT,
                                            preexec_fn=with_unlimited_core)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)

    def expect_running(self):
        if self.process.poll() is not None:
            raise StepFailed("the program ended unexpectedly with status "
                             f"{self.process.returncode}")

    def expect_exit(self, how):
        """The program ends by itself with status 0 and leaves no core file."""
        try:
            status = self.process.wait(15)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"the program did not end after {how}")
        if status != 0:
            raise StepFailed(f"the program ended with status {status} after {how}"
                             + (" (killed by a signal)" if status < 0 else ""))
        if cores_in(self.cwd):
            raise StepFailed(f"the program left {cores_in(self.cwd)} in {self.cwd}")
        print(f"    ended with status 0 after {how}; no core file")

    # Windows ---------------------------------------------------------------------------------

    def wait_for_frame(self):
        def frame_shown():
            self.expect_running()
            windows = self.windows.windows_with_name_containing(FRAME_TITLE)
            return windows[0] if windows else None

        self.frame = wait_for(frame_shown, 15, f'the frame window "{FRAME_TITLE}"')

    def wait_for_frame_focus(self, what="the frame to have the focus again"):
        def focused():
            self.expect_running()
            return self.windows.focused_window() == self.frame

        wait_for(focused, 15, what)

    def wait_for_focused_window(self, what, besides=(), timeout=15):
        """A window other than the frame (and those besides) that has the focus."""
        def focused():
            self.expect_running()
            window = self.windows.focused_window()
            return window if window not in (0, self.frame, *besides) else None

        return wait_for(focused, timeout, what)

    def wait_for_dialog(self, size_in_units, what, timeout=15):
        """Waits for a new window with the focus whose size fits the dialog template."""

        def dialog():
            self.expect_running()
            window = self.windows.focused_window()
            if window in (0, self.frame):
                return None
            geometry = self.windows.geometry(window)
            if not geometry:
                return None
            unit_x = geometry[2] / size_in_units[0]
            unit_y = geometry[3] / size_in_units[1]
            # A dialog unit is a quarter of a character's width and an eighth of its height.
            if 1.0 <= unit_x <= 4.0 and 1.0 <= unit_y <= 4.0:
                return window
            return None

        return DialogWindow(self.windows, wait_for(dialog, timeout, what), size_in_units)

    def wait_before_any_box(self, condition, what, timeout=10):
        """Waits for the condition; the completion box coming meanwhile fails the step, since the
        keys meant for the frame would go to the box."""
        def met():
            self.expect_running()
            if self.completion_boxes():
                raise StepFailed(f"the completion box appeared while waiting for {what}")
            return condition()

        return wait_for(met, timeout, what)

    def new_popup(self, before):
        """The one menu or list that the program opened since the popups before, if one."""
        opened = self.windows.popups_of(self.pid) - before
        return opened.pop() if len(opened) == 1 else None

    def completion_boxes(self):
        return self.windows.windows_named(COMPLETION_CAPTION)

    def wait_for_completion(self, timeout=60):
        def box():
            self.expect_running()
            boxes = self.completion_boxes()
            return boxes[0] if boxes and self.windows.focused_window() == boxes[0] else None

        return wait_for(box, timeout, f'the completion box "{COMPLETION_CAPTION}"', interval=0.1)

    def close_completion(self):
        self.windows.key("Return")
        wait_for(lambda: not self.completion_boxes(), 10, "the completion box to close")
        self.wait_for_frame_focus()

    # Keys --------------------------------------------------------------------------------------

    def menu_bar_strip(self):
        """The left part of the frame's menu bar, where the first menu's title stands."""
        x, y, _, _ = self.windows.geometry(self.frame)
        return self.screen.grab(x, y, 200, MENU_BAR_HEIGHT).rgb

    def look(self, window):
        return self.screen.grab(*self.windows.geometry(window)).rgb

    def settled_look(self, window, what):
        """The window's pixels once two looks in a row agree: drawn, and nothing under way."""
        looks = [self.look(window)]

        def settled():
            looks.append(self.look(window))
            return looks[-1] if looks[-1] == looks[-2] else None

        return wait_for(settled, 5, what)

    def choose_menu_item(self, item, state, menu_screenshot=None):
        """Alt selects the menu bar, Down opens "Дракон" on its first enabled item; Down moves on,
        and Return chooses. Each key waits for what the one before did to show. Returns once the
        program has taken the choice: the menu it opened has closed again."""
        self.wait_for_frame_focus("the frame to have the focus for the menu")
        enabled = [text for text in DRAGON_MENU if text in ENABLED[state]]
        before = self.windows.popups_of(self.pid)
        plain = self.menu_bar_strip()
        self.windows.key("alt")
        self.wait_before_any_box(lambda: self.menu_bar_strip() != plain,
                                 "the selected menu title to show after Alt")
        self.windows.key("Down")
        menu = self.wait_before_any_box(lambda: self.new_popup(before),
                                        'the "Дракон" menu to open')
        downs = enabled.index(item)
        if downs:
            opened = self.settled_look(menu, "the menu to be drawn")
            self.windows.key(*["Down"] * downs)
            wait_for(lambda: self.look(menu) != opened, 5, f'the menu to mark "{item}"')
        if menu_screenshot:
            self.screen.screenshot(menu_screenshot)
        self.windows.key("Return")
        wait_for(lambda: self.process.poll() is not None or not self.windows.viewable(menu), 10,
                 f'the menu to close on "{item}"')

    def choose_help_item(self, downs):
        """F10 opens "Дракон", Right "Вид" and Right again the "Help" menu on its first item; Down
        moves on, and Return chooses. Each key waits for what the one before did to show."""
        self.wait_for_frame_focus("the frame to have the focus for the menu")
        before = self.windows.popups_of(self.pid)
        self.windows.key("F10")
        menu = self.wait_before_any_box(lambda: self.new_popup(before), 'F10 to open "Дракон"')
        for name in ("Вид", "Help"):
            self.windows.key("Right")
            left = menu

            def next_menu():
                popup = self.new_popup(before)
                return popup if popup not in (None, left) else None

            menu = self.wait_before_any_box(next_menu, f'Right to open "{name}"')
        opened = self.settled_look(menu, "the menu to be drawn")
        if downs:
            self.windows.key(*["Down"] * downs)
            wait_for(lambda: self.look(menu) != opened, 5, "the menu to mark the item")
        self.windows.key("Return")
        wait_for(lambda: self.process.poll() is not None or not self.windows.viewable(menu), 10,
                 "the menu to close")

    def choose_view_item(self, item):
        """Alt selects the menu bar, Right goes on to "Вид", Down opens it on its first item, Down
        moves on and Return chooses; as choose_menu_item, each key waiting for the one before."""
        self.wait_for_frame_focus("the frame to have the focus for the menu")
        before = self.windows.popups_of(self.pid)
        plain = self.menu_bar_strip()
        self.windows.key("alt")
        selected = self.wait_before_any_box(
            lambda: (lambda now: now if now != plain else None)(self.menu_bar_strip()),
            "the selected menu title to show after Alt")
        self.windows.key("Right")
        self.wait_before_any_box(lambda: self.menu_bar_strip() != selected,
                                 'the "Вид" title to be selected')
        self.windows.key("Down")
        menu = self.wait_before_any_box(lambda: self.new_popup(before), 'the "Вид" menu to open')
        downs = [text for text in VIEW_MENU if text].index(item)
        if downs:
            opened = self.settled_look(menu, "the menu to be drawn")
            self.windows.key(*["Down"] * downs)
            wait_for(lambda: self.look(menu) != opened, 5, f'the menu to mark "{item}"')
        self.windows.key("Return")
        wait_for(lambda: self.process.poll() is not None or not self.windows.viewable(menu), 10,
                 f'the menu to close on "{item}"')

    def type_into_file_dialog(self, popups_at_opening, name):
        """Puts the name over the focused name field of a file dialog, and returns once the field
        holds exactly that name and no completion list stands open: Qt's completer takes a Return
        while its list is open, and the dialog would stay. The name must start no other name in
        its folder, or the list would stay open for it. The name is pasted, as a path copied from
        elsewhere is: typed a key at a time, it has the dialog's completer list every folder on its
        way on the window thread, and in a crowded folder on a busy machine (a temporary folder
        shared with the rest of the system) the keys wait behind those lists longer than any
        wait here would."""
        self.windows.set_clipboard(name)
        self.windows.key("ctrl+a", "ctrl+v")
        self.windows.key("ctrl+a")  # the name selected, so that the X selection gives it
        wait_for(lambda: self.windows.selected_text() == name, 10,
                 f"the name field to hold {name!r}")
        wait_for(lambda: not (self.windows.popups_of(self.pid) - popups_at_opening), 10,
                 "the completion list to close")
