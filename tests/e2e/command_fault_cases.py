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

from command_runner import (COMMAND_TIMEOUT_SECONDS, ENDING_SIGNALS, NEEDS_ROOT, FileLease,
                            access_list_of, address_space_limit, as_a_shell_starts_it,
                            as_nobody_through_runuser, as_user, every_name, expect, expect_refused,
                            expect_status, open_place, run_as_nobody, size_limit,
                            user_attributes_of, why_no_access_lists_in, with_sanitizer_files_in)

def check_unwritable(runner, environments):
    def expect_not_written(result, path, setting):
        expect_status(result, 1)
        expect(result.stdout == "", f"with {setting} it printed {result.stdout!r}")
        lines = result.stderr.splitlines()
        expect(len(lines) == 1 and path in lines[0],
               f"with {setting} it said {result.stderr!r}, not one line naming {path}")
        reason = lines[0].split(path, 1)[1].lstrip("': ").strip()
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



def check_careful_files(runner, environments, sanitized):
    """What the shell's ">" and cp refuse or keep, made for real: links planted by another user,
    in the last name or before it, files the user may not write, a second name, the old file's
    owner and mode, its access control list and attributes, a file size limit with SIGXFSZ at
    its default, every signal that ends the process while the new file is written, and a limit
    of processor time."""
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
            run_as_nobody(["ln", "-s", victim, os.path.join(shared, "evdir")])
            os.symlink(picture, os.path.join(own, "mine.png"))
            os.symlink(os.path.join(victim, "new.png"), os.path.join(own, "dangling.png"))
            os.symlink(victim, os.path.join(own, "victims"))
            # The link, what follows it in the path, and what the line must say; None: the
            # picture is written.
            cases = [
                (os.path.join(shared, "report.png"), "", "Permission denied"),
                (os.path.join(shared, "evdir"), "picture.png", "Permission denied"),
                (os.path.join(own, "dangling.png"), "", "leads to no file"),
                (os.path.join(own, "mine.png"), "", None),
                (os.path.join(own, "victims"), "picture.png", None),
            ]
            for setting, environment in environments.items():
                for link, then, says in cases:
                    with open(secret, "wb") as file:
                        file.write(b"secret")
                    with open(picture, "wb") as file:
                        file.write(b"old")
                    before = every_name(shared, victim, own)
                    path = os.path.join(link, then) if then else link
                    result = runner.run(["--render", path, "--preset", "1", "--folds", "9"],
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
                        expect(written.startswith(b"\x89PNG"), f"{path}: the picture is old")
                    else:
                        expect_refused(result, path, setting, says)
                        expect(written == b"old", f"{path} with {setting}: the picture changed")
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
        """Each signal whose default ends the process comes while the new file is complete beside
        the old one: the program then opens the old file to read what it carries beside its
        bytes, and this script's lease on the old file holds it in that open for as long as the
        case needs, whatever the machine's speed. It must end by the signal, as it would have,
        with nothing left; a signal that it was started with ignored stays ignored."""
        folder = runner.folder("careful signal")
        path = os.path.join(folder, "dragon.png")
        # The signals of a fault are the sanitizers' own in their builds.
        faults = [] if sanitized else [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE]
        cases = [(number, False) for number in ENDING_SIGNALS + faults]
        cases += [(signal.SIGTERM, True), (signal.SIGPIPE, True), (signal.SIGUSR1, True)]
        for setting, environment in environments.items():
            for number, ignored in cases:
                what = f"{signal.Signals(number).name}{' ignored' if ignored else ''} with {setting}"
                with open(path, "wb") as file:
                    file.write(b"old")
                with FileLease(path) as lease:
                    process = subprocess.Popen(
                        [runner.dragon, "--render", path, "--preset", "1", "--folds", "9"],
                        env=environment, preexec_fn=as_a_shell_starts_it(number if ignored else None),
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    while process.poll() is None and not lease.broken():
                        time.sleep(0.001)
                    expect(lease.broken(), f"{what}: it ended, status {process.returncode}, "
                                           "before it opened the old file")
                    expect(len(os.listdir(folder)) == 2, f"{what}: {os.listdir(folder)}")
                    process.send_signal(number)
                    # An ignored signal is gone once it is sent; the write goes on once the lease
                    # is let go. Another ends the program in its open, under the lease.
                    if ignored:
                        lease.release()
                    process.communicate(timeout=COMMAND_TIMEOUT_SECONDS)
                expect(process.returncode == (0 if ignored else -number),
                       f"{what}: status {process.returncode}")
                expect(os.listdir(folder) == ["dragon.png"], f"{what} left {os.listdir(folder)}")
                with open(path, "rb") as file:
                    written = file.read()
                expect(written.startswith(b"\x89PNG") if ignored else written == b"old",
                       f"{what}: the file holds {written[:8]!r}")

    def processor_time_limit():
        # ulimit -t as a shell sets it, the soft limit alone: the kernel sends SIGXCPU once the
        # process has had a second of processor time, wherever the picture is by then (before,
        # while or after its new file is made); the gradient's largest picture takes far more.
        def limit_processor_time():
            as_a_shell_starts_it(None)()
            resource.setrlimit(resource.RLIMIT_CPU, (1, resource.RLIM_INFINITY))
        folder = runner.folder("careful processor time")
        path = os.path.join(folder, "old.png")
        for setting, environment in environments.items():
            with open(path, "wb") as file:
                file.write(b"old")
            result = runner.run(["--render", path, "--size", "16384x16384", "--folds", "23",
                                 "--colour", "gradient"], environment, preexec=limit_processor_time)
            expect(result.returncode == -signal.SIGXCPU,
                   f"with {setting}: status {result.returncode}, {result.stderr!r}")
            expect(os.listdir(folder) == ["old.png"], f"with {setting} it left {os.listdir(folder)}")
            with open(path, "rb") as file:
                expect(file.read() == b"old", f"with {setting} the old file changed")

    def access_list_and_attributes():
        folder = runner.folder("careful access list")
        why_not = why_no_access_lists_in(folder)
        if why_not:
            print(f"skip  careful: the access control list and attributes kept: {why_not}")
            return
        path = os.path.join(folder, "f.png")
        for setting, environment in environments.items():
            with open(path, "wb") as file:
                file.write(b"x\n")
            os.chmod(path, 0o640)
            shutil.chown(path, group="users")
            subprocess.run(["setfacl", "-m", "u:daemon:rw-", path], check=True)
            subprocess.run(["setfattr", "-n", "user.note", "-v", "kept", path], check=True)
            before = (access_list_of(path), user_attributes_of(path))
            expect("group::r--" in before[0] and "user.note" in before[1], f"made: {before}")
            result = runner.run(["--render", path, "--preset", "1"], environment)
            expect_status(result, 0)
            after = (access_list_of(path), user_attributes_of(path))
            expect(after == before, f"with {setting}: {before} became {after}")
            expect(os.listdir(folder) == ["f.png"], f"with {setting} it left {os.listdir(folder)}")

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
    runner.case("careful: every signal that ends the process, while the new file is written",
                signal_while_written)
    runner.case("careful: a limit of processor time (ulimit -t) ends it by SIGXCPU",
                processor_time_limit)
    needing_root("careful: the access control list and user attributes kept",
                 access_list_and_attributes)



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

