#!/usr/bin/env bash
# Installs the Debian packages that are missing for the given purpose: "run" (build and start
# the program) or "test" (also the tests, the benchmarks and the end-to-end run under Xvfb).
set -euo pipefail

# qt6-translations-l10n: Qt's own texts (its dialogs and menus) in Russian, as the program speaks.
build_packages=(g++ cmake make qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev
                fonts-dejavu-core qt6-translations-l10n)
test_packages=(libgtest-dev libbenchmark-dev clang-format xvfb xauth openbox xdotool x11-utils
               imagemagick python3)

packages=("${build_packages[@]}")
[ "${1:-run}" = test ] && packages+=("${test_packages[@]}")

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
