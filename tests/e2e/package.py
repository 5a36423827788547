"""The program as it is installed: the build installed into a folder of its own (cmake --install),
its desktop entry and icon, and the Debian package made by cpack and installed by apt-get (as
root; otherwise unpacked into a folder of its own), removed again at the end.

Only the Python standard library is used, with cmake, cpack, apt-get, dpkg-query and dpkg-deb.
"""
import configparser
import fcntl
import glob
import os
import shlex
import shutil
import struct
import subprocess
import time

from program_driver import StepFailed, run

# Two runs of this test on one machine would install and remove the one package under each other;
# the second waits for the first, and after this long unpacks the package instead.
PACKAGE_LOCK = "/run/lock/dragon-end-to-end-package.lock"
PACKAGE_LOCK_WAIT_SECONDS = 120
PACKAGED_FILES = ("/usr/bin/dragon", "/usr/share/applications/dragon.desktop",
                  "/usr/share/icons/hicolor/32x32/apps/dragon.png",
                  "/usr/share/man/man1/dragon.1.gz", "/usr/share/doc/dragon/changelog.Debian.gz",
                  "/usr/share/doc/dragon/copyright")


def install_build(cmake, build_dir, prefix):
    shutil.rmtree(prefix, ignore_errors=True)
    run([cmake, "--install", build_dir, "--prefix", prefix])


def desktop_entry_command(prefix):
    """The program, its desktop entry and icon under the prefix; returns the entry's command,
    which must start the program there."""
    binary = os.path.join(prefix, "bin", "dragon")
    if not os.access(binary, os.X_OK):
        raise StepFailed(f"{binary} is not an installed program")
    entry_path = os.path.join(prefix, "share", "applications", "dragon.desktop")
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
    icon = os.path.join(prefix, "share", "icons", "hicolor", "32x32", "apps",
                        fields["Icon"] + ".png")
    with open(icon, "rb") as png:
        head = png.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (32, 32):
        raise StepFailed(f"{icon} is not a 32 x 32 PNG")
    command = [word for word in shlex.split(fields["Exec"]) if not word.startswith("%")]
    found = shutil.which(command[0], path=os.path.join(prefix, "bin"))
    if found is None or os.path.realpath(found) != os.path.realpath(binary):
        raise StepFailed(f"Exec={fields['Exec']} does not name the installed program")
    print(f"    desktop entry {entry_path}: Exec={fields['Exec']}, Icon={fields['Icon']}")
    return command


class DebianPackage:
    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.path = None  # the .deb made from the build
        self.lock = None
        self.installed = False  # by apt-get, to be removed at the end
        self.files = []  # what dpkg says the installed package holds

    def make(self, cpack, build_dir):
        folder = os.path.join(self.work_dir, "package")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        run([cpack, "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
             "-B", folder])
        made = glob.glob(os.path.join(folder, "dragon_*.deb"))
        if len(made) != 1:
            raise StepFailed(f"cpack made {made} in {folder}, not one dragon_*.deb")
        self.path = made[0]
        print(f"    {os.path.basename(self.path)}, {os.path.getsize(self.path)} bytes")

    @staticmethod
    def state():
        """dpkg's word for the package: "ii" when installed, "" when it knows none."""
        out = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "dragon"],
                             capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 else ""

    def apt_get(self, *arguments):
        environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        run(["apt-get", "-y", "-o", "DPkg::Lock::Timeout=120", *arguments],
            cwd=os.path.dirname(self.path), env=environment)

    def take_lock(self):
        folder = os.path.dirname(PACKAGE_LOCK) if os.path.isdir(os.path.dirname(PACKAGE_LOCK)) \
            else "/tmp"
        self.lock = open(os.path.join(folder, os.path.basename(PACKAGE_LOCK)), "w")
        deadline = time.monotonic() + PACKAGE_LOCK_WAIT_SECONDS
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return True
            except BlockingIOError:
                if time.monotonic() > deadline:
                    self.release_lock()
                    return False
                time.sleep(0.5)

    def release_lock(self):
        if self.lock:
            self.lock.close()
            self.lock = None

    def install(self):
        """apt-get install ./dragon_*.deb as a user would, then the files dpkg says it holds; or,
        without root, without apt-get or while another run has the package installed, the package
        unpacked into a folder of its own. Returns the prefix that it lies under."""
        why_not = None
        if os.geteuid() != 0:
            why_not = "installing a package needs root"
        elif not shutil.which("apt-get"):
            why_not = "there is no apt-get"
        elif not self.take_lock():
            why_not = f"another run kept the package installed for {PACKAGE_LOCK_WAIT_SECONDS} s"
        if why_not:
            unpacked = os.path.join(self.work_dir, "unpacked")
            shutil.rmtree(unpacked, ignore_errors=True)
            run(["dpkg-deb", "-x", self.path, unpacked])
            print(f"    NOTE: {why_not}, so the package is unpacked into {unpacked} instead")
            return os.path.join(unpacked, "usr")
        if self.state():
            print(f"    NOTE: a dragon package was installed before this run "
                  f"({self.state()}); it is replaced, and removed at the end")
        self.installed = True
        self.apt_get("install", "--no-install-recommends", "./" + os.path.basename(self.path))
        if self.state() != "ii":
            raise StepFailed(f"after apt-get install dpkg says {self.state()!r}, not ii")
        listed = run(["dpkg-query", "-L", "dragon"]).split("\n")
        self.files = [path for path in listed if path and not os.path.isdir(path)]
        for wanted in PACKAGED_FILES:
            if wanted not in self.files or not os.path.isfile(wanted):
                raise StepFailed(f"the installed package has no {wanted}")
        print(f"    installed: {len(self.files)} files, "
              f"{', '.join(path for path in self.files if '/bin/' in path)}")
        return "/usr"

    def remove(self):
        """apt-get remove, after which dpkg knows nothing of the package and none of its files or
        own folders remain."""
        if not self.installed:
            print("    nothing to remove: the package was not installed")
            return
        self.apt_get("remove", "dragon")
        self.installed = False
        if self.state() not in ("", "un"):
            raise StepFailed(f"after apt-get remove dpkg still says {self.state()!r}")
        left = [path for path in self.files + ["/usr/share/doc/dragon"] if os.path.lexists(path)]
        if left:
            raise StepFailed(f"apt-get remove left {left}")
        print(f"    removed; none of its {len(self.files)} files remain")

    def remove_after_failure(self):
        if self.installed:
            try:
                self.apt_get("remove", "dragon")
                self.installed = False
                print("  the package has been removed again")
            except StepFailed as failure:
                print(f"  the package could not be removed: {failure}")
