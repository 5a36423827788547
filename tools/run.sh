#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_packages.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDRAGON_TESTS=OFF -DDRAGON_BENCHMARKS=OFF
cmake --build build/release -j "$(nproc)"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<TEXT
Built build/release/dragon, but there is no display to show it on (DISPLAY is not set).
Start it from a desktop session, or under a virtual X server:
    sudo apt-get install xvfb && xvfb-run -a -s '-screen 0 1920x1080x24' build/release/dragon
TEXT
    exit 1
fi
exec build/release/dragon
