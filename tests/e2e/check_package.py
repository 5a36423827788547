#!/usr/bin/env python3
"""The Debian package as `cpack -G DEB` makes it from the build, checked as Debian would check it.

It makes the package in a folder of its own and checks its control fields, the libraries that it
declares (every library the program links must be there, as dpkg-shlibdeps finds them, beside the
files that the program loads: Qt's Russian translation and the dialog font), its files with their
owners and modes, its compressed changelog and its copyright file, its icons at every size of the
icon theme and the scalable one, its desktop entry and AppStream metadata as desktop-file-validate
and appstreamcli validate read them (with the Russian of every paragraph), what a software
centre's catalogue builder keeps of it (appstreamcli compose), the hardening that Debian's
dpkg-buildflags asks for, and runs lintian on it, pedantic and with its notes: no tag but the
ones named in KNOWN_TAGS with their reason.

    check_package.py --build-dir BUILD [--cpack cpack] --work-dir DIR

Only the Python standard library is used, with dpkg-deb, dpkg, dpkg-buildflags, readelf, ldd,
file, lintian, desktop-file-validate, appstreamcli (with its compose, from appstream-compose),
rsvg-convert and ImageMagick's compare.
"""
import argparse
import glob
import gzip
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
from xml.etree import ElementTree

# Tags that lintian gives for this package and why they stay.
KNOWN_TAGS = {
    # The package is not uploaded to Debian, so there is no bug asking for it to close.
    "initial-upload-closes-no-bugs",
    # A note: cpack strips the program as strip does by default, which keeps the compiler's name
    # and version in the .comment section, some hundred bytes.
    "binary-has-unneeded-section",
}
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
ICON_SIZES = (32, 48, 64, 128, 256)  # pixels; the theme's folders and the software centres' sizes
ICONS = "./usr/share/icons/hicolor"
# Packages named beside the libraries: files that the program loads rather than links.
LOADED_FILES_PACKAGES = {"qt6-translations-l10n", "fonts-dejavu-core", "qt6-wayland"}
FILES = {  # path in the package: mode
    "./usr/bin/dragon": "-rwxr-xr-x",
    "./usr/share/applications/dragon.desktop": "-rw-r--r--",
    **{f"{ICONS}/{size}x{size}/apps/dragon.png": "-rw-r--r--" for size in ICON_SIZES},
    f"{ICONS}/scalable/apps/dragon.svg": "-rw-r--r--",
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


def check_translation(unpacked, failures):
    """The AppStream metadata's Russian: a name, a summary, and each paragraph of the description
    in the same order as the English ones, in Cyrillic words, with the same numbers and file
    formats as its English."""
    path = os.path.join(unpacked, "usr", "share", "metainfo", "org.example.dragon.metainfo.xml")
    root = ElementTree.parse(path).getroot()
    for tag in ("name", "summary"):
        failures.check(root.find(f"{tag}[@{XML_LANG}='ru']") is not None, f"a Russian {tag}")
    paragraphs = [element for element in root.find("description").iter()
                  if element.tag in ("p", "li")]
    english = [element for element in paragraphs if element.get(XML_LANG) is None]
    russian = [element for element in paragraphs if element.get(XML_LANG) == "ru"]
    failures.check(len(russian) == len(english) == len(paragraphs) / 2,
                   f"each of the description's {len(english)} paragraphs in Russian too "
                   f"({len(russian)})")
    kept = re.compile(r"\b(?:\d+|[A-Z]{2,})\b")  # numbers and names such as PNG, not translated
    for original, translation in zip(english, russian):
        text = " ".join(translation.text.split())
        failures.check(set(kept.findall(original.text)) == set(kept.findall(text)) and
                       re.search("[а-яё]", text) and not re.search("[A-Za-z]", kept.sub("", text)),
                       f"in Russian: {text[:50]}...")


def png_header(path):
    """Width, height, bit depth and colour type of a PNG file; None for another file."""
    with open(path, "rb") as png:
        head = png.read(26)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">IIBB", head[16:26])


def pixels_that_differ(first, second, fuzz):
    """How many pixels differ by more than the fuzz (a per cent of the whole range) between two
    pictures of one size, as ImageMagick counts them."""
    result = subprocess.run(["compare", "-fuzz", f"{fuzz}%", "-metric", "AE", first, second,
                             "null:"], capture_output=True, text=True)
    if result.returncode not in (0, 1):
        sys.exit(f"PACKAGE CHECK FAILED: compare {first} {second}: {result.stderr}")
    return float(result.stderr.split()[0])


def check_icons(unpacked, work_dir, failures):
    """The icon at each size of the theme, an RGBA PNG of that size, and the scalable one, an SVG
    that an independent renderer draws as the same picture: pixel for pixel at the sizes where its
    units fall on whole pixels, and where the PNG is drawn for pixels of its own (at 48, a unit is
    a pixel and a half) with no pixel that differs by more than half, as where the renderer
    shares a line's edge between two pixels."""
    icons = os.path.join(unpacked, ICONS)
    pictures = {}
    for size in ICON_SIZES:
        png = os.path.join(icons, f"{size}x{size}", "apps", "dragon.png")
        header = png_header(png) if os.path.isfile(png) else None
        if failures.check(header == (size, size, 8, 6),
                          f"{size}x{size}/apps/dragon.png: {size} x {size} RGBA ({header})"):
            pictures[size] = png
    svg = os.path.join(icons, "scalable", "apps", "dragon.svg")
    try:
        root = ElementTree.parse(svg).getroot()
    except (OSError, ElementTree.ParseError) as error:
        failures.check(False, f"the scalable icon is an XML file: {error}")
        return
    view_box = root.get("viewBox", "").split()
    square = len(view_box) == 4 and view_box[2] == view_box[3]
    if not failures.check(root.tag == "{http://www.w3.org/2000/svg}svg" and square,
                          f"the scalable icon is an SVG picture of a square: viewBox {view_box}"):
        return
    for size, png in pictures.items():
        drawn = os.path.join(work_dir, f"scalable-{size}.png")
        result = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", drawn,
                                 svg], capture_output=True, text=True)
        if not failures.check(result.returncode == 0 and result.stderr == "",
                              f"rsvg-convert draws the scalable icon at {size}: "
                              f"{result.stderr.strip()!r}"):
            continue
        fuzz = 0 if size % float(view_box[2]) == 0 else 50
        differ = pixels_that_differ(png, drawn, fuzz)
        failures.check(differ == 0, f"the scalable icon at {size} is the {size} x {size} one: "
                                    f"{differ:.0f} pixels differ by more than {fuzz} %")


def check_catalogue(unpacked, work_dir, failures):
    """What a software centre's catalogue builder makes of the package's files: appstreamcli
    compose must take the program in without an issue, with its icon at 64 and 128 pixels."""
    result_root = os.path.join(work_dir, "catalogue")
    result = subprocess.run(["appstreamcli", "compose", "--no-net", "--no-color",
                             "--print-report=full", "--origin=dragon",
                             f"--result-root={result_root}", unpacked],
                            capture_output=True, text=True)
    said = (result.stdout + result.stderr).strip().splitlines()
    for line in said:
        print(f"  appstreamcli compose: {line}")
    failures.check(result.returncode == 0 and not any("issue" in line for line in said),
                   f"appstreamcli compose takes the program in (status {result.returncode})")
    catalogue = os.path.join(result_root, "usr", "share", "swcatalog", "xml", "dragon.xml.gz")
    try:
        with gzip.open(catalogue) as text:
            components = list(ElementTree.parse(text).getroot())
    except (OSError, ElementTree.ParseError):
        components = []  # no catalogue, or an empty one: the builder took nothing in
    sizes = {icon.get("width") for component in components
             if component.findtext("id") == "org.example.dragon"
             for icon in component.findall("icon") if icon.get("type") == "cached"}
    failures.check({"64", "128"} <= sizes,
                   f"the catalogue has the program with its icon at 64 and 128: {sorted(sizes)}")


def check_hardening(build_dir, unpacked, failures):
    """Built as Debian's every hardening feature asks: each file compiled with the flags that
    dpkg-buildflags adds for them (the stack protector, the C library's checked calls, format
    strings checked), and the program guarded by the stack protector; lintian sees the rest
    (relocations read-only and bound at start, a position-independent executable)."""
    def flags(setting):
        environment = dict(os.environ, DEB_BUILD_MAINT_OPTIONS=f"hardening={setting}")
        return {flag for kind in ("CPPFLAGS", "CXXFLAGS")
                for flag in run(["dpkg-buildflags", "--get", kind], env=environment).split()}
    hardening = flags("+all") - flags("-all")
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as commands:
        compiled = json.load(commands)
    lacking = [os.path.relpath(entry["file"], build_dir) for entry in compiled
               if not hardening <= set(shlex.split(entry["command"]))]
    failures.check(compiled and not lacking,
                   f"all {len(compiled)} files compiled with {' '.join(sorted(hardening))}; "
                   f"not: {lacking[:3]}")
    symbols = run(["readelf", "--dyn-syms", "-W", os.path.join(unpacked, "usr", "bin", "dragon")])
    failures.check(re.search(r"\s__stack_chk_fail\b", symbols) is not None,
                   "the stack protector guards the program (it calls __stack_chk_fail)")


def check_lintian(package, failures):
    if not shutil.which("lintian"):
        failures.check(False, "lintian is installed (Debian: lintian)")
        return
    result = subprocess.run(["lintian", "--pedantic", "--display-info", "--tag-display-limit", "0",
                             package], capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
    for line in tags:
        print(f"  lintian: {line}")
    errors = [line for line in tags if line.startswith("E: ")]
    unknown = [line for line in tags if line.split()[2] not in KNOWN_TAGS]
    failures.check(result.returncode == 0 and not errors,
                   f"lintian: no error ({len(errors)}; status {result.returncode})")
    failures.check(not unknown, f"lintian --pedantic -I: no tag but the known ones "
                                f"({len(unknown)} other)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--work-dir", required=True)
    options = parser.parse_args()
    options.build_dir = os.path.abspath(options.build_dir)
    options.work_dir = os.path.abspath(options.work_dir)
    missing = [command for command in ("dpkg-deb", "dpkg-shlibdeps", "dpkg-buildflags", "file",
                                       "readelf", "ldd", "rsvg-convert", "compare")
               if not shutil.which(command)]
    if not shutil.which("appstreamcli") or subprocess.run(
            ["appstreamcli", "compose", "--version"], capture_output=True).returncode != 0:
        missing.append("appstreamcli compose")
    if missing:
        print(f"PACKAGE CHECK FAILED before it started: missing {', '.join(missing)} (Debian: "
              "dpkg-dev, file, binutils, librsvg2-bin, imagemagick, appstream-compose)")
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
    check_translation(unpacked, failures)
    check_icons(unpacked, options.work_dir, failures)
    check_catalogue(unpacked, options.work_dir, failures)
    check_hardening(options.build_dir, unpacked, failures)
    check_lintian(package, failures)
    if failures.count:
        print(f"PACKAGE CHECK FAILED: {failures.count} checks failed")
        return 1
    print("PACKAGE CHECK PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
