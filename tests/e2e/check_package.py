#!/usr/bin/env python3
"""The Debian package as `cpack -G DEB` makes it from the build, checked as Debian would check it.

It makes the package in a folder of its own and checks its control fields, the libraries that it
declares (every library the program links must be there, as dpkg-shlibdeps finds them, beside the
files that the program loads: Qt's Russian translation and the dialog font), its files with their
owners and modes, its compressed changelog and its copyright file, its desktop entry and AppStream
metadata as desktop-file-validate and appstreamcli validate read them, and runs lintian on it: no
error, and no warning but the ones named in KNOWN_WARNINGS with their reason.

    check_package.py --build-dir BUILD [--cpack cpack] --work-dir DIR

Only the Python standard library is used, with dpkg-deb, dpkg, readelf, ldd, file, lintian,
desktop-file-validate and appstreamcli.
"""
import argparse
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys

# Warnings that lintian gives for this package and why they stay.
KNOWN_WARNINGS = {
    # The package is not uploaded to Debian, so there is no bug asking for it to close.
    "initial-upload-closes-no-bugs",
}
# Packages named beside the libraries: files that the program loads rather than links.
LOADED_FILES_PACKAGES = {"qt6-translations-l10n", "fonts-dejavu-core", "qt6-wayland"}
FILES = {  # path in the package: mode
    "./usr/bin/dragon": "-rwxr-xr-x",
    "./usr/share/applications/dragon.desktop": "-rw-r--r--",
    "./usr/share/icons/hicolor/32x32/apps/dragon.png": "-rw-r--r--",
    "./usr/share/metainfo/org.example.dragon.metainfo.xml": "-rw-r--r--",
    "./usr/share/man/man1/dragon.1.gz": "-rw-r--r--",
    "./usr/share/doc/dragon/changelog.Debian.gz": "-rw-r--r--",
    "./usr/share/doc/dragon/copyright": "-rw-r--r--",
}


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, condition, what):
        print(("  ok    " if condition else "  FAIL  ") + what, flush=True)
        if not condition:
            self.count += 1
        return condition


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"PACKAGE CHECK FAILED: {' '.join(command)} ended with {result.returncode}:\n"
                 f"{result.stdout}{result.stderr}")
    return result.stdout


def make_package(options):
    shutil.rmtree(options.work_dir, ignore_errors=True)
    os.makedirs(options.work_dir)
    run([options.cpack, "-G", "DEB", "--config",
         os.path.join(options.build_dir, "CPackConfig.cmake"), "-B", options.work_dir])
    made = glob.glob(os.path.join(options.work_dir, "*.deb"))
    if len(made) != 1:
        sys.exit(f"PACKAGE CHECK FAILED: cpack made {made}, not one package")
    return made[0]


def package_version(build_dir):
    with open(os.path.join(build_dir, "CPackConfig.cmake"), encoding="utf-8") as config:
        text = config.read()
    version = re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', text).group(1)
    release = re.search(r'set\(CPACK_DEBIAN_PACKAGE_RELEASE "([^"]+)"\)', text).group(1)
    return f"{version}-{release}"


def depends_names(depends):
    """Package names of a Depends field: "a (>= 1), b | c" gives {"a": "(>= 1)", "b": "", ...}."""
    names = {}
    for alternatives in depends.split(","):
        for choice in alternatives.split("|"):
            match = re.match(r"\s*([a-z0-9][a-z0-9+.-]*)(?::\S+)?\s*(\(.*\))?\s*$", choice)
            if match:
                names[match.group(1)] = match.group(2) or ""
    return names


def owning_package(library_path):
    for path in (library_path, os.path.realpath(library_path)):
        for candidate in (path, path.replace("/usr/lib/", "/lib/", 1),
                          path.replace("/lib/", "/usr/lib/", 1)):
            result = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
            if result.returncode == 0:
                return result.stdout.split(":")[0].strip()
    return None


def check_fields(package, version, failures):
    field = lambda name: run(["dpkg-deb", "-f", package, name]).strip()
    architecture = run(["dpkg", "--print-architecture"]).strip()
    failures.check(os.path.basename(package) == f"dragon_{version}_{architecture}.deb",
                   f"named dragon_{version}_{architecture}.deb: {os.path.basename(package)}")
    for name, wanted in (("Package", "dragon"), ("Version", version),
                         ("Architecture", architecture), ("Section", "graphics"),
                         ("Priority", "optional")):
        failures.check(field(name) == wanted, f"{name}: {field(name)}")
    failures.check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+>", field("Maintainer")) is not None,
                   f"Maintainer: {field('Maintainer')}")
    description = field("Description").split("\n")
    failures.check(len(description) > 1 and description[0] != "",
                   f"Description: a summary and a long description ({description[0]!r})")
    failures.check(all(len(line) <= 80 for line in description),
                   "Description: no line longer than 80 characters")


def check_dependencies(package, unpacked, failures):
    declared = depends_names(run(["dpkg-deb", "-f", package, "Depends"]))
    print(f"  Depends: {', '.join(f'{name} {version}'.strip() for name, version in declared.items())}")
    binary = os.path.join(unpacked, "usr", "bin", "dragon")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                        run(["readelf", "-d", binary]))
    ldd = run(["ldd", binary])
    resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", ldd, re.MULTILINE))
    # The dynamic loader is named by its path alone.
    resolved.update({os.path.basename(path): path
                     for path in re.findall(r"^\s*(/\S+) \(", ldd, re.MULTILINE)})
    failures.check(len(needed) > 0, f"the program links {len(needed)} libraries")
    for library in needed:
        owner = owning_package(resolved[library]) if library in resolved else None
        if failures.check(owner is not None, f"{library} comes from a package ({owner})"):
            failures.check(owner in declared,
                           f"{library}: Depends names {owner} {declared.get(owner, '')}")
    # What dpkg-shlibdeps says of the program itself, in a source folder of its own, is the
    # whole of Depends but the packages of the files that the program loads.
    source = os.path.join(os.path.dirname(unpacked), "shlibdeps")
    os.makedirs(os.path.join(source, "debian"), exist_ok=True)
    with open(os.path.join(source, "debian", "control"), "w", encoding="utf-8") as control:
        control.write("Source: dragon\n\nPackage: dragon\nArchitecture: any\n")
    found = run(["dpkg-shlibdeps", "-O", binary], cwd=source).strip()
    found = depends_names(found.partition("shlibs:Depends=")[2])
    by_libraries = {name: version for name, version in declared.items()
                    if name not in LOADED_FILES_PACKAGES}
    failures.check(by_libraries == found,
                   f"Depends but the loaded files' packages is what dpkg-shlibdeps finds: {found}")
    for loaded in sorted(LOADED_FILES_PACKAGES):
        failures.check(loaded in declared, f"Depends names {loaded}")


def check_contents(package, failures):
    listing = {}
    for line in run(["dpkg-deb", "-c", package]).splitlines():
        fields = line.split()
        listing[fields[5]] = (fields[0], fields[1])
    for path, mode in FILES.items():
        failures.check(listing.get(path, ("",))[0] == mode,
                       f"{path} {listing.get(path, ('missing',))[0]}")
    failures.check(all(owner == "root/root" for _, owner in listing.values()),
                   "every file and folder owned by root/root")
    folders = [path for path, (mode, _) in listing.items() if mode.startswith("d")]
    failures.check(all(listing[path][0] == "drwxr-xr-x" for path in folders),
                   "every folder drwxr-xr-x")
    failures.check(all(path.startswith("./usr/") for path in listing if path != "./"),
                   "everything under /usr")


def check_documents(unpacked, version, failures):
    doc = os.path.join(unpacked, "usr", "share", "doc", "dragon")
    changelog = os.path.join(doc, "changelog.Debian.gz")
    with open(changelog, "rb") as compressed:
        head = compressed.read(10)
    # A gzip header: no file name (flag 8) and no time (bytes 4 to 7), so the same text gives
    # the same bytes.
    failures.check(head[:2] == b"\x1f\x8b" and not head[3] & 0x08 and head[4:8] == b"\0\0\0\0",
                   "changelog.Debian.gz without a name or time inside")
    with gzip.open(changelog, "rt", encoding="utf-8") as text:
        lines = text.read().splitlines()
    failures.check(lines[0].startswith(f"dragon ({version}) "),
                   f"the changelog's first entry is {version}: {lines[0]}")
    failures.check(any(re.match(r" -- [^<]+ <[^>]+>  \w{3}, \d\d \w{3} \d{4} ", line)
                       for line in lines), "the changelog entry is signed and dated")
    with open(os.path.join(doc, "copyright"), encoding="utf-8") as copyright_file:
        first = copyright_file.readline().strip()
    failures.check(
        first == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "copyright in the machine-readable format")
    description = run(["file", "-b", os.path.join(unpacked, "usr", "bin", "dragon")])
    failures.check("ELF" in description and ", stripped" in description,
                   "the program is stripped of its symbols")


def check_desktop_files(unpacked, failures):
    """The desktop entry and the AppStream metadata as Debian's own validators read them."""
    share = os.path.join(unpacked, "usr", "share")
    for command, path in (
            (["desktop-file-validate"], os.path.join(share, "applications", "dragon.desktop")),
            (["appstreamcli", "validate", "--no-net", "--pedantic"],
             os.path.join(share, "metainfo", "org.example.dragon.metainfo.xml"))):
        if not shutil.which(command[0]):
            failures.check(False, f"{command[0]} is installed (Debian: desktop-file-utils, "
                                  "appstream)")
            continue
        result = subprocess.run(command + [path], capture_output=True, text=True)
        said = (result.stdout + result.stderr).strip()
        for line in said.splitlines():
            print(f"  {command[0]}: {line}")
        # desktop-file-validate prints nothing for a clean entry; appstreamcli only its verdict.
        clean = result.returncode == 0 and (said == "" or said.endswith("successful."))
        failures.check(clean, f"{' '.join(command)} {os.path.basename(path)}: clean")


def check_lintian(package, failures):
    if not shutil.which("lintian"):
        failures.check(False, "lintian is installed (Debian: lintian)")
        return
    result = subprocess.run(["lintian", "--no-tag-display-limit", package], capture_output=True,
                            text=True)
    tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
    for line in tags:
        print(f"  lintian: {line}")
    errors = [line for line in tags if line.startswith("E: ")]
    warnings = [line for line in tags if line.startswith("W: ")]
    unknown = [line for line in warnings if line.split()[2] not in KNOWN_WARNINGS]
    failures.check(result.returncode == 0 and not errors,
                   f"lintian: no error ({len(errors)}; status {result.returncode})")
    failures.check(not unknown, f"lintian: no warning but the known ones ({len(unknown)} other)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--work-dir", required=True)
    options = parser.parse_args()
    options.build_dir = os.path.abspath(options.build_dir)
    options.work_dir = os.path.abspath(options.work_dir)
    missing = [command for command in ("dpkg-deb", "dpkg-shlibdeps", "file", "readelf", "ldd")
               if not shutil.which(command)]
    if missing:
        print(f"PACKAGE CHECK FAILED before it started: missing {' '.join(missing)} "
              "(Debian: dpkg-dev, file, binutils)")
        return 1

    package = make_package(options)
    version = package_version(options.build_dir)
    unpacked = os.path.join(options.work_dir, "unpacked")
    run(["dpkg-deb", "-x", package, unpacked])
    print(f"{package}:")
    failures = Failures()
    check_fields(package, version, failures)
    check_dependencies(package, unpacked, failures)
    check_contents(package, failures)
    check_documents(unpacked, version, failures)
    check_desktop_files(unpacked, failures)
    check_lintian(package, failures)
    if failures.count:
        print(f"PACKAGE CHECK FAILED: {failures.count} checks failed")
        return 1
    print("PACKAGE CHECK PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
