#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a Release build with
# warnings as errors, and a build under AddressSanitizer and UndefinedBehaviorSanitizer
# that fails on the first report.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"

jobs=$(nproc)
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=offscreen

run_suite() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== Release build, warnings as errors"
run_suite "$root/build/ci-release" -DCMAKE_BUILD_TYPE=Release -DZT9_WERROR=ON

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
run_suite "$root/build/ci-asan" -DCMAKE_BUILD_TYPE=Debug -DZT9_WERROR=ON -DZT9_SANITIZE=ON \
    -DZT9_BENCHMARKS=OFF
