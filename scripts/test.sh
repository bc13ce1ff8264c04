#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a Release build with warnings as
# errors, a build under AddressSanitizer and UndefinedBehaviorSanitizer that stops at the first
# report, and a short libFuzzer run of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"

jobs=$(nproc)
scratch=$(mktemp -d)
chmod 700 "$scratch"
trap 'rm -rf "$scratch"' EXIT
# Every build and suite runs as on a fresh machine outside a desktop session: in a home of its
# own, so that nothing the caller's home holds (Qt's and lintian's settings, CMake's package
# registry) changes a result and nothing is left there, and without the session's display,
# bus or Qt variables.
export HOME="$scratch/home"
mkdir "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME DISPLAY WAYLAND_DISPLAY \
    XAUTHORITY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
for name in $(compgen -e); do
    if [[ $name == QT_* ]]; then
        unset "$name"
    fi
done
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
summary="$scratch/summary"

# Runs ctest and records how many tests passed and failed. A run that fails without naming a
# failed test (a test list that cannot be read, say) counts as one failure, so the closing line
# never reports a failed run as clean.
run_ctest() {
    local log="$scratch/ctest.log"
    local status=0
    ctest "$@" --output-on-failure 2>&1 | tee "$log" || status=$?
    local counts
    counts=$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\1 \2/p' \
        "$log" | tail -n 1)
    local bad=${counts%% *} total=${counts##* }
    [[ -n $counts ]] || bad=0 total=0
    if ((status != 0 && bad == 0)); then
        echo "ctest $* failed without a failed test (status $status): counted as one failure"
        bad=1 total=$((total + 1))
    fi
    echo "$((total - bad)) $bad" >>"$summary"
    return "$status"
}

configure() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

failed=0

echo "== The package's configuration needs neither GoogleTest nor Google Benchmark"
configure "$scratch/package" -DCMAKE_BUILD_TYPE=Release -DZT9_TESTS=OFF -DZT9_BENCHMARKS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

echo "== Release build, warnings as errors"
configure "$root/build/ci-release" -DCMAKE_BUILD_TYPE=Release -DZT9_WERROR=ON
cmake --build "$root/build/ci-release" -j "$jobs"
run_ctest --test-dir "$root/build/ci-release" -j "$jobs" || failed=1

echo "== Switch dispatch of the virtual machine (the fallback of computed goto)"
configure "$root/build/ci-switch" -DCMAKE_BUILD_TYPE=Release -DZT9_WERROR=ON -DZT9_VM_SWITCH=ON \
    -DZT9_BENCHMARKS=OFF
cmake --build "$root/build/ci-switch" -j "$jobs" --target engine_tests compiler_tests
run_ctest --test-dir "$root/build/ci-switch" -R '^(engine|compiler)_tests\.' || failed=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
configure "$root/build/ci-asan" -DCMAKE_BUILD_TYPE=Debug -DZT9_WERROR=ON \
    -DZT9_SANITIZE=ON -DZT9_BENCHMARKS=OFF
cmake --build "$root/build/ci-asan" -j "$jobs"
run_ctest --test-dir "$root/build/ci-asan" -j "$jobs" -LE fuzz || failed=1

echo "== Fuzz smoke run (clang, libFuzzer)"
CXX=clang++ configure "$root/build/ci-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZT9_FUZZ=ON -DZT9_BENCHMARKS=OFF
cmake --build "$root/build/ci-fuzz" -j "$jobs" --target fuzzers
fuzz_tests=$(ctest --test-dir "$root/build/ci-fuzz" -L fuzz -N)
if grep -q 'Test *#' <<<"$fuzz_tests"; then
    run_ctest --test-dir "$root/build/ci-fuzz" -L fuzz || failed=1
fi

# One closing line over all suites.
awk '{ passed += $1; failed += $2 } END { printf "\nTotal: %d passed, %d failed\n", passed, failed }' \
    "$summary"
exit "$failed"
