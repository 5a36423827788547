"""The program driver of the picture command's run: dragon as a script starts it, with no display,
the two settings every case runs in, the limits and the other user it may run under, and how a
case reports.

Only the Python standard library is used, with runuser for the cases of another user.
"""
import fcntl
import os
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile

from display import unused_x_display

COMMAND_TIMEOUT_SECONDS = 120
NEEDS_ROOT = "needs root, to act as another user (nobody) and to give files to that user"


class CaseFailed(Exception):
    pass


def settings():
    """The two settings of every case: no display at all, and an X display that nothing serves
    while Qt is asked for X. Neither may matter."""
    base = {key: value for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR",
                           "XAUTHORITY")}
    missing = dict(base, DISPLAY=unused_x_display(), QT_QPA_PLATFORM="xcb")
    return {"no display": base, "a missing display": missing}


class Runner:
    """Runs the program for the cases. The work folder may lie deep: sockets and other names
    whose length is bound go to the short folder, in the temporary folder, removed at the end."""

    def __init__(self, dragon, checker, work_dir):
        self.dragon = dragon
        self.checker = checker
        self.work_dir = work_dir
        self.short_folder = tempfile.mkdtemp(prefix="dragon-picture-command-")
        self.failures = []

    def run(self, arguments, environment, preexec=None, program=None):
        command = [program or self.dragon] + list(arguments)
        try:
            return subprocess.run(command, env=environment, capture_output=True, text=True,
                                  timeout=COMMAND_TIMEOUT_SECONDS, preexec_fn=preexec)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"{shlex.join(command)} did not end in {COMMAND_TIMEOUT_SECONDS} s")

    def run_bytes(self, arguments, environment, stdout=subprocess.PIPE):
        """The program with arguments as bytes, its output as bytes."""
        try:
            return subprocess.run([os.fsencode(self.dragon)] + arguments, env=environment,
                                  stdout=stdout, stderr=subprocess.PIPE,
                                  timeout=COMMAND_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"{arguments!r} did not end in {COMMAND_TIMEOUT_SECONDS} s")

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

    def short_path(self, name):
        """A name in the short folder, for a socket: its path has room for 107 bytes."""
        return os.path.join(self.short_folder, name)

    def remove_short_folder(self):
        shutil.rmtree(self.short_folder, ignore_errors=True)


def expect(condition, message):
    if not condition:
        raise CaseFailed(message)


def expect_status(result, status):
    expect(result.returncode == status,
           f"exit status {result.returncode} instead of {status}; stderr: {result.stderr!r}")


def expect_refused(result, path, setting, says):
    """Status 1 and one line on the standard error that names the file and gives the reason."""
    expect_status(result, 1)
    expect(result.stdout == "", f"with {setting} it printed {result.stdout!r}")
    lines = result.stderr.splitlines()
    expect(len(lines) == 1 and path in lines[0] and says in lines[0],
           f"with {setting} it said {result.stderr!r}, not one line naming {path} with {says!r}")


def contents(folder):
    """Every file in the folder with its bytes."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as file:
            found[name] = file.read()
    return found


def every_name(*folders):
    """Every name in the folders, the hidden ones too, so that a new file left behind shows."""
    return {folder: sorted(os.listdir(folder)) for folder in folders}


# Limits, signals and users, as a shell would set them before it starts the program ------------

# The signals whose default action ends a process (signal(7)), but those of a fault: the program
# must not let any of them leave its new file behind.
ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGILL, signal.SIGTRAP,
                  signal.SIGABRT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGPIPE, signal.SIGALRM,
                  signal.SIGTERM, signal.SIGSTKFLT, signal.SIGXCPU, signal.SIGXFSZ,
                  signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR, signal.SIGSYS,
                  signal.SIGRTMIN, signal.SIGRTMAX]


def as_a_shell_starts_it(ignored):
    """Every signal at its default action and none held, as a shell starts a program in the
    foreground; the one given ignored, as nohup or a parent that ignores it would hand it down."""
    def default_signals():
        for number in signal.valid_signals():
            if number not in (signal.SIGKILL, signal.SIGSTOP):
                signal.signal(number, signal.SIG_IGN if number == ignored else signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_SETMASK, [])
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a fault's core file, which none needs
    return default_signals


class FileLease:
    """A write lease on a file of this process's own (fcntl F_SETLEASE), while the block runs:
    another process that opens the file waits in its open until the lease is let go, or the
    kernel's lease-break-time (45 s) runs out. The kernel tells of a break by SIGIO, which this
    process ignores meanwhile."""

    def __init__(self, path):
        self.path = path
        self.descriptor = None

    def __enter__(self):
        self.before = signal.signal(signal.SIGIO, signal.SIG_IGN)
        self.descriptor = os.open(self.path, os.O_WRONLY)
        fcntl.fcntl(self.descriptor, fcntl.F_SETLEASE, fcntl.F_WRLCK)
        return self

    def broken(self):
        """Whether another process waits in its open of the file: the lease shows then the type
        that it is to become."""
        return fcntl.fcntl(self.descriptor, fcntl.F_GETLEASE) != fcntl.F_WRLCK

    def release(self):
        if self.descriptor is not None:
            fcntl.fcntl(self.descriptor, fcntl.F_SETLEASE, fcntl.F_UNLCK)
            os.close(self.descriptor)
            self.descriptor = None

    def __exit__(self, *exception):
        self.release()
        signal.signal(signal.SIGIO, self.before)
        return False


# What a file carries beside its bytes, as setfacl, getfacl, setfattr and getfattr see it ------

def why_no_access_lists_in(folder):
    """Why files in the folder cannot carry an access control list and user attributes, tried
    for real on a file of its own; empty when they can."""
    probe = os.path.join(folder, ".access-list-probe")
    with open(probe, "wb"):
        pass
    try:
        for command in (["setfacl", "-m", "u:daemon:r--", probe],
                        ["setfattr", "-n", "user.probe", "-v", "1", probe]):
            try:
                result = subprocess.run(command, capture_output=True, text=True)
            except FileNotFoundError:
                return f"{command[0]} is missing (Debian: acl and attr)"
            if result.returncode != 0:
                return f"{command[0]} on {folder}: {result.stderr.strip()}"
        return ""
    finally:
        os.remove(probe)


def access_list_of(path):
    return subprocess.run(["getfacl", "-p", path], capture_output=True, text=True).stdout


def user_attributes_of(path):
    return subprocess.run(["getfattr", "-d", "-m", r"^user\.", "--absolute-names", path],
                          capture_output=True, text=True).stdout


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


def address_space_limit(mebibytes, stack_bytes=None):
    def limit_address_space():
        if stack_bytes is not None:
            resource.setrlimit(resource.RLIMIT_STACK, (stack_bytes, stack_bytes))
        limit = mebibytes << 20
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return limit_address_space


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

