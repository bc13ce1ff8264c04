#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the calculator.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZT9_TESTS=OFF -DZT9_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build/release" --target zt9
exec "$root/build/release/app/zt9" "$@"
