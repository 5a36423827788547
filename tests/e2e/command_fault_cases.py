"""The cases of the picture command with the faults made for real: files that cannot be written
(a missing folder, a folder the user may not write to, a file size limit), careful files (links
planted by another user, files the user may not write, the old file's owner and mode, signals
while the new file is written), and too little memory (a real limit of the address space).
"""
import os
import pwd
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

from command_runner import (COMMAND_TIMEOUT_SECONDS, NEEDS_ROOT, address_space_limit,
                            as_nobody_through_runuser, as_user, every_name, expect, expect_refused,
                            expect_status, open_place, run_as_nobody, size_limit,
                            with_sanitizer_files_in)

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



def check_careful_files(runner, environments):
    """What the shell's ">" and cp refuse or keep, made for real: links planted by another user,
    files the user may not write, a second name, the old file's owner and mode, a file size
    limit with SIGXFSZ at its default, and a signal while the new file is written."""
    root = os.geteuid() == 0

    def planted_links():
        place = open_place("dragon_links_")
        try:
            shared = os.path.join(place, "shared")
            victim = os.path.join(place, "victim")
            own = os.path.join(place, "own")
            os.mkdir(shared)
            os.chmod(shared, 0o1777)
            os.mkdir(victim, 0o700)
            os.mkdir(own, 0o755)
            secret = os.path.join(victim, "important.conf")
            picture = os.path.join(victim, "picture.png")
            run_as_nobody(["ln", "-s", secret, os.path.join(shared, "report.png")])
            os.symlink(picture, os.path.join(own, "mine.png"))
            os.symlink(os.path.join(victim, "new.png"), os.path.join(own, "dangling.png"))
            cases = [  # the link, what the line must say; None: the picture is written
                (os.path.join(shared, "report.png"), "Permission denied"),
                (os.path.join(own, "dangling.png"), "leads to no file"),
                (os.path.join(own, "mine.png"), None),
            ]
            for setting, environment in environments.items():
                for link, says in cases:
                    with open(secret, "wb") as file:
                        file.write(b"secret")
                    with open(picture, "wb") as file:
                        file.write(b"old")
                    before = every_name(shared, victim, own)
                    result = runner.run(["--render", link, "--preset", "1", "--folds", "9"],
                                        environment)
                    expect(os.path.islink(link), f"{link}: the link is gone")
                    expect(every_name(shared, victim, own) == before,
                           f"{link} with {setting}: {every_name(shared, victim, own)}")
                    with open(secret, "rb") as file:
                        expect(file.read() == b"secret", f"{link} with {setting}: the secret")
                    with open(picture, "rb") as file:
                        written = file.read()
                    if says is None:
                        expect_status(result, 0)
                        expect(written.startswith(b"\x89PNG"), f"{link}: the picture is old")
                    else:
                        expect_refused(result, link, setting, says)
                        expect(written == b"old", f"{link} with {setting}: the picture changed")
        finally:
            shutil.rmtree(place)

    def files_the_user_may_not_write():
        place = open_place("dragon_not_writable_")
        try:
            theirs = os.path.join(place, "theirs")
            anyones = os.path.join(place, "anyones")
            os.mkdir(theirs)
            os.chown(theirs, pwd.getpwnam("nobody").pw_uid, pwd.getpwnam("nobody").pw_gid)
            os.mkdir(anyones)
            os.chmod(anyones, 0o777)
            read_only = os.path.join(theirs, "read-only.bmp")
            roots = os.path.join(anyones, "roots.bmp")
            run_as_nobody(["sh", "-c", f"echo old > {shlex.quote(read_only)}; "
                                       f"chmod 444 {shlex.quote(read_only)}"])
            with open(roots, "wb") as file:
                file.write(b"old\n")
            for setting, environment in environments.items():
                for path in (read_only, roots):
                    result = as_nobody_through_runuser(
                        runner, place, ["--render", path, "--preset", "1"], environment)
                    expect_refused(result, path, setting, "Permission denied")
                    with open(path, "rb") as file:
                        expect(file.read() == b"old\n", f"{path} with {setting} changed")
                    expect(os.stat(roots).st_uid == 0, f"{roots} is no longer root's")
                expect(every_name(theirs, anyones) ==
                       {theirs: ["read-only.bmp"], anyones: ["roots.bmp"]},
                       f"with {setting}: {every_name(theirs, anyones)}")
        finally:
            shutil.rmtree(place)

    def owner_mode_and_other_names():
        folder = runner.folder("careful owner and names")
        nobody = pwd.getpwnam("nobody")
        path = os.path.join(folder, "theirs.bmp")
        first = os.path.join(folder, "first.bmp")
        second = os.path.join(folder, "second.bmp")
        for setting, environment in environments.items():
            for name in (path, first, second):
                if os.path.exists(name):
                    os.unlink(name)
            with open(path, "wb") as file:
                file.write(b"old")
            os.chown(path, nobody.pw_uid, nobody.pw_gid)
            os.chmod(path, 0o640)
            result = runner.run(["--render", path, "--preset", "1"], environment)
            expect_status(result, 0)
            status = os.stat(path)
            expect((status.st_uid, status.st_gid, status.st_mode & 0o7777) ==
                   (nobody.pw_uid, nobody.pw_gid, 0o640),
                   f"with {setting} the file is {status.st_uid}:{status.st_gid} "
                   f"{status.st_mode & 0o7777:o}, not nobody's 640")
            with open(first, "wb") as file:
                file.write(b"one file, two names")
            os.link(first, second)
            result = runner.run(["--render", first, "--preset", "1"], environment)
            expect_refused(result, first, setting, "hard links")
            for name in (first, second):
                with open(name, "rb") as file:
                    expect(file.read() == b"one file, two names", f"{name} with {setting}")
            expect(sorted(os.listdir(folder)) == ["first.bmp", "second.bmp", "theirs.bmp"],
                   f"with {setting} it left {os.listdir(folder)}")

    def file_size_limit_as_a_shell_sets_it():
        # The shell leaves SIGXFSZ at its default, which would end the program at the limit.
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024000, resource.RLIM_INFINITY))
        folder = runner.folder("careful file size limit")
        path = os.path.join(folder, "old.bmp")
        for setting, environment in environments.items():
            with open(path, "wb") as file:
                file.write(b"old")
            result = runner.run(["--render", path, "--preset", "5", "--folds", "10"],
                                environment, preexec=limit_file_size)
            expect_refused(result, path, setting, "File too large")
            expect("file size limit" in result.stderr and "1024000 bytes" in result.stderr,
                   f"with {setting} the line does not name the limit: {result.stderr!r}")
            expect(os.listdir(folder) == ["old.bmp"],
                   f"with {setting} it left {os.listdir(folder)}")
            with open(path, "rb") as file:
                expect(file.read() == b"old", f"with {setting} the old file changed")

    def signal_while_written():
        # As a shell starts a program in the foreground: every signal at its default action.
        def default_signals():
            for number in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
                signal.signal(number, signal.SIG_DFL)
        folder = runner.folder("careful signal")
        path = os.path.join(folder, "dragon.png")
        for setting, environment in environments.items():
            for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with open(path, "wb") as file:
                    file.write(b"old")
                # The gradient's PNG of order 23 keeps its new file open for a while.
                process = subprocess.Popen(
                    [runner.dragon, "--render", path, "--preset", "5", "--folds", "23",
                     "--colour", "gradient"], env=environment, preexec_fn=default_signals,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                shown = False
                while process.poll() is None and not shown:
                    shown = any(name.startswith(".dragon.png.") and name.endswith("~")
                                for name in os.listdir(folder))
                    time.sleep(0.0005)
                if shown:
                    process.send_signal(number)
                process.communicate(timeout=COMMAND_TIMEOUT_SECONDS)
                expect(shown, f"with {setting} it ended, status {process.returncode}, before "
                              "its new file showed")
                expect(process.returncode == -number,
                       f"{number.name} with {setting}: status {process.returncode}")
                expect(os.listdir(folder) == ["dragon.png"],
                       f"{number.name} with {setting} left {os.listdir(folder)}")
                with open(path, "rb") as file:
                    expect(file.read() == b"old", f"{number.name} with {setting}: the old file")

    def needing_root(name, check):
        if root:
            runner.case(name, check)
        else:
            print(f"skip  {name}: {NEEDS_ROOT}")

    needing_root("careful: links that another user planted, and links that lead nowhere",
                 planted_links)
    needing_root("careful: files that the user may not write, as the user nobody",
                 files_the_user_may_not_write)
    needing_root("careful: the owner, group and mode kept, a file with other names refused",
                 owner_mode_and_other_names)
    runner.case("careful: a file size limit with SIGXFSZ at its default",
                file_size_limit_as_a_shell_sets_it)
    runner.case("careful: SIGTERM, SIGINT and SIGHUP while the new file is written",
                signal_while_written)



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

    def largest_surface_beyond_memory():
        folder = runner.folder("memory largest surface")
        for setting, environment in environments.items():
            # Far more than a preset's surface, far less than the largest one's gigabyte.
            limit = least_address_space(environment) + 256
            expect_refused(["--render", os.path.join(folder, "large.png"), "--size",
                            "16384x16384"], environment, address_space_limit(limit),
                           "not enough memory for a 16384 x 16384 surface", setting, folder)

    def png_beyond_memory():
        # The least address space in which the PNG of the largest dragon on the largest preset is
        # written, found as for the smallest picture; below it, some part of the picture's road
        # (the surface, the drawing thread, the encoder's buffers) finds no memory, and each must
        # say so and leave no file. Just below, that is the encoder.
        folder = runner.folder("memory png")
        arguments = ["--render", os.path.join(folder, "large.png"), "--preset", "5", "--folds",
                     "23", "--colour", "gradient"]
        for setting, environment in environments.items():
            low, high = 16, 4096
            while high - low > 1:
                middle = (low + high) // 2
                made = runner.run(arguments, environment, preexec=address_space_limit(middle))
                if made.returncode == 0:
                    high = middle
                else:
                    low = middle
                for name in os.listdir(folder):
                    os.remove(os.path.join(folder, name))
            # Threads take memory in steps that the layout of the moment decides, so near the
            # least a run may still succeed: then with the whole file.
            encoder_ran_short = False
            for limit in range(high - 1, max(high - 24, 16), -1):
                result = runner.run(arguments, environment, preexec=address_space_limit(limit))
                if result.returncode == 0:
                    expect(os.listdir(folder) == ["large.png"],
                           f"with {setting} under {limit} MiB it left {os.listdir(folder)}")
                    os.remove(os.path.join(folder, "large.png"))
                    continue
                expect_status(result, 1)
                lines = result.stderr.splitlines()
                expect(result.stdout == "" and len(lines) == 1 and "memory" in lines[0].lower(),
                       f"with {setting} under {limit} MiB it said {result.stderr!r}")
                expect(os.listdir(folder) == [],
                       f"with {setting} under {limit} MiB it left {os.listdir(folder)}")
                encoder_ran_short |= "cannot write" in lines[0]
            expect(encoder_ran_short, f"with {setting} the encoder never ran short")

    runner.case("memory: a surface that the memory cannot hold", surface_beyond_memory)
    runner.case("memory: the largest surface beyond the memory", largest_surface_beyond_memory)
    runner.case("memory: a drawing thread that cannot be started", thread_beyond_memory)
    runner.case("memory: a PNG whose encoder runs short, and every limit below", png_beyond_memory)

