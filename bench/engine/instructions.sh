#!/usr/bin/env bash
# Machine instructions per loop iteration of the engine's hand-assembled loops, counted with
# callgrind, next to the same loops in Lua 5.4 (bench/language). A run of size 0 is
# subtracted from each, so start-up and assembly drop out.
#
#   bench/engine/instructions.sh path/to/engine_loop_run [iterations]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runner=${1:?usage: instructions.sh path/to/engine_loop_run [iterations]}
n=${2:-100000}
lua=$(command -v lua5.4)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Prints the instruction count of one run.
count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
}

printf '%-11s %12s %12s %8s\n' workload "engine ins/it" "Lua ins/it" ratio
while read -r workload script; do
    e0=$(count "$runner" "$workload" 0)
    e1=$(count "$runner" "$workload" "$n")
    l0=$(count "$lua" "$here/../language/$script" 0)
    l1=$(count "$lua" "$here/../language/$script" "$n")
    awk -v w="$workload" -v e0="$e0" -v e1="$e1" -v l0="$l0" -v l1="$l1" -v n="$n" 'BEGIN {
        e = (e1 - e0) / n; l = (l1 - l0) / n
        printf "%-11s %12.1f %12.1f %8.2f\n", w, e, l, e / l
    }'
done <<'LIST'
Arithmetic w1.lua
Intrinsics w2.lua
LIST
