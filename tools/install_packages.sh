#!/usr/bin/env bash
# Installs the Debian packages that are missing for the given purpose: "run" (build and start
# the program), "package" (also make its Debian package) or "test" (also the tests, the
# benchmarks, the end-to-end run under Xvfb and the package's check with lintian).
set -euo pipefail

# qt6-translations-l10n: Qt's own texts (its dialogs and menus) in Russian, as the program speaks.
# qt6-wayland: Qt's Wayland platform plugin, so that the window opens natively in a Wayland
# session; libwayland-dev and pkgconf: the program asks the Wayland compositor whether it answers.
# zlib1g-dev: zlib, which the program's own PNG encoder compresses with.
# qt6-base-private-dev: Qt's native interface, through which a window that closes on Wayland
# clears its surface first, and the full-screen view learns its size in the screen's pixels;
# libacl1-dev and libattr1-dev: libacl and libattr, which give a replaced file the old one's access
# control list and user attributes.
build_packages=(g++ cmake make pkgconf qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev
                libwayland-dev qt6-wayland fonts-dejavu-core qt6-translations-l10n zlib1g-dev
                qt6-base-private-dev libacl1-dev libattr1-dev)
# dpkg-dev: dpkg-shlibdeps, which cpack asks for the libraries the program needs; file: how cpack
# tells the program's files from the others.
package_packages=(dpkg-dev file)
# weston: a real Wayland compositor for the end-to-end run, headless; desktop-file-utils and
# appstream: the validators of the desktop entry and of the software centres' metadata;
# appstream-compose: the software centres' catalogue builder, which must take the package in;
# librsvg2-bin: rsvg-convert, the independent renderer that the SVG files and the scalable icon
# are checked with; mandoc: a second reader of the manual page, stricter than man's; xclip: the X
# selection, which tells the end-to-end run what a field of a dialog holds; python3-numpy: the
# benchmark's numpy script, which draws the dragon without the program; dbus-daemon,
# at-spi2-core, python3-gi and gir1.2-atspi-2.0: a session bus, the accessibility bus on it, and
# libatspi in Python, through which the accessibility run reads the program as a screen reader;
# acl and attr: setfacl, getfacl, setfattr and getfattr, with which the tests give files access
# control lists and attributes and read them back.
test_packages=(libgtest-dev libbenchmark-dev clang-format xvfb xauth openbox xdotool x11-utils
               imagemagick python3 python3-pil lintian man-db weston desktop-file-utils
               appstream appstream-compose librsvg2-bin mandoc xclip python3-numpy
               dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 acl attr)

packages=("${build_packages[@]}")
case "${1:-run}" in
    run) ;;
    package) packages+=("${package_packages[@]}") ;;
    test) packages+=("${package_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run this as root, or install sudo." >&2; exit 1; }
    as_root=(sudo)
fi
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}"
