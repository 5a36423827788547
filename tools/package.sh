#!/usr/bin/env bash
# Installs what is missing, builds the program for release and makes its Debian package,
# build/release/dragon_VERSION-RELEASE_ARCH.deb. The package is built hardened and without
# sanitizers, whatever an earlier configuration of build/release said.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_packages.sh package
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDRAGON_TESTS=OFF -DDRAGON_BENCHMARKS=OFF \
    -DDRAGON_HARDEN=ON -DDRAGON_SANITIZE=
cmake --build build/release -j "$(nproc)"
(cd build/release && cpack -G DEB)
echo "Install it with: sudo apt-get install ./$(ls -t build/release/dragon_*.deb | head -n 1)"
