#!/usr/bin/env bash
# Counts machine instructions per loop iteration of five macro workloads, run through zt9-calc
# from a MACRO.DAT, and of the same programs in Lua 5.4 and in LuaJIT's interpreter (luajit
# -joff), with valgrind's callgrind. A run of size 0 is subtracted from each, so start-up and
# compilation drop out. Ratios are ours against each, from the same run. W5 counts per call:
# $FIB(30) makes 2692537 calls, $FIB(0) one.
#
#   bench/language/compare.sh path/to/zt9-calc [iterations]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
calc=${1:?usage: compare.sh path/to/zt9-calc [iterations]}
n=${2:-100000}
lua=$(command -v lua5.4)
luajit=$(command -v luajit)

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cp "$here/MACRO.DAT" "$data/MACRO.DAT"
# The array of W4: 1000 zeros, five to a data line.
{
    printf '<VAR>\r\n</VAR>\r\n<ARRAY>\r\nA,1000\r\n'
    for ((i = 0; i < 200; i++)); do
        printf '%s\r\n' "0.0,0.0,0.0,0.0,0.0"
    done
    printf '</ARRAY>\r\n'
} >"$data/SNAPSHOT.DAT"

# Prints "instructions answer" for one run.
count() {
    local out="$data/out" log="$data/log"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >"$out" 2>"$log"
    local ins
    ins=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log")
    echo "$ins $(tail -n 1 "$out")"
}

# Calls that the doubly recursive Fibonacci of $1 makes: 2 F($1 + 1) - 1.
fib_calls() {
    local a=0 b=1 i
    for ((i = 0; i <= $1; i++)); do
        local t=$((a + b))
        a=$b
        b=$t
    done
    echo $((2 * a - 1))
}

calc_run() { printf 'N=%s\n$%s\n' "$2" "$1" | count "$calc" --data "$data"; }
lua_run() { count "$lua" "$here/$(echo "$1" | tr 'W' 'w').lua" "$2"; }
jit_run() { count "$luajit" -joff "$here/$(echo "$1" | tr 'W' 'w').lua" "$2"; }

printf '%-8s %10s %10s %10s %8s %8s %20s %s\n' workload "ZT-9" "Lua 5.4" "LuaJIT" "/Lua" "/LuaJIT" \
    "ZT-9 answer" "answers"
for w in W1 W2 W3 W4 W5; do
    iterations=$n
    size=$n
    if [ "$w" = W4 ]; then
        size=$((n / 1000))
        iterations=$((size * 1000))
    elif [ "$w" = W5 ]; then
        size=30
        iterations=$(($(fib_calls 30) - 1))
    fi
    read -r c0 _ < <(calc_run "$w" 0)
    read -r c1 ca < <(calc_run "$w" "$size")
    read -r l0 _ < <(lua_run "$w" 0)
    read -r l1 la < <(lua_run "$w" "$size")
    read -r j0 _ < <(jit_run "$w" 0)
    read -r j1 ja < <(jit_run "$w" "$size")
    awk -v w="$w" -v c0="$c0" -v c1="$c1" -v l0="$l0" -v l1="$l1" -v j0="$j0" -v j1="$j1" \
        -v it="$iterations" -v ca="$ca" -v la="$la" -v ja="$ja" '
        function same(x, y) { return x + 0 == y + 0 || (x - y) * (x - y) < 1e-18 * y * y }
        BEGIN {
            zc = (c1 - c0) / it; lc = (l1 - l0) / it; jc = (j1 - j0) / it
            agree = same(ca, la) && same(ca, ja) ? "agree" : "DIFFER: Lua " la ", LuaJIT " ja
            printf "%-8s %10.1f %10.1f %10.1f %8.2f %8.2f %20s %s\n", w, zc, lc, jc, zc / lc,
                zc / jc, ca, agree
        }'
done
