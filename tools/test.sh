#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test headless: the plain build (with the
# end-to-end run under Xvfb), then the whole suite again under AddressSanitizer with UBSan, and
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_packages.sh test
jobs=$(nproc)

XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"

echo "== Format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

run_suite() { # name, cmake options...
    local name=$1
    shift
    echo "== Build and test: $name"
    cmake -S . -B "build/$name" "$@"
    cmake --build "build/$name" -j "$jobs"
    (cd "build/$name" && ctest --output-on-failure -j "$jobs")
}

run_suite plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAGON_SANITIZE=address,undefined \
    -DDRAGON_BENCHMARKS=OFF
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
# ThreadSanitizer needs the address space laid out without full randomisation.
setarch "$(uname -m)" -R true 2>/dev/null && tsan_wrapper=(setarch "$(uname -m)" -R) || tsan_wrapper=()
"${tsan_wrapper[@]}" bash -c "$(declare -f run_suite); jobs=$jobs; run_suite tsan \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAGON_SANITIZE=thread -DDRAGON_BENCHMARKS=OFF"
echo "== All tests passed"
