#!/usr/bin/env bash
# The macro language against Lua 5.4 and LuaJIT's interpreter (luajit -joff) on five
# workloads run through zt9-calc from a MACRO.DAT, in two measures:
# - machine instructions per loop iteration, counted with valgrind's callgrind at ITERATIONS
#   (W4: ITERATIONS / 1000 passes; W5: $FIB(30), counted per call), a run of size 0
#   subtracted from each, so that start-up and compilation drop out;
# - processor time of zt9-calc and luajit -joff at the sizes of workloads.sh, each the median
#   of RUNS runs less the median of as many at size 0, the programs taking turns (times.sh
#   times Lua 5.4 too). ZT9_BEFORE=path/to/zt9-calc adds a build before a change to the
#   rounds, ZT9_BENCH_CPU=N pins every timed run to core N, RUNS=0 leaves time out.
# Ratios are ours against each, from the same run. ZT9_BENCH_SIM=1 counts with callgrind's
# cache and branch simulation, and adds the branches mispredicted and the first-level data
# cache misses per iteration.
#
#   bench/language/compare.sh path/to/zt9-calc [iterations] [runs]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/language/workloads.sh
source "$here/workloads.sh"
calc=${1:?usage: compare.sh path/to/zt9-calc [iterations] [runs]}
n=${2:-100000}
runs=${3:-7}
before=${ZT9_BEFORE:-}
sim=${ZT9_BENCH_SIM:-}
MakeDataFolder

# Prints "instructions answer", and with the simulation "mispredicted D1-misses" after them,
# for one run.
Count() {
    local out="$data/out" log="$data/log" file="$data/callgrind.out"
    local options=(--callgrind-out-file="$file")
    [[ -n $sim ]] && options+=(--cache-sim=yes --branch-sim=yes)
    valgrind --tool=callgrind "${options[@]}" "$@" >"$out" 2>"$log"
    local summary
    summary=$(sed -n 's/^summary: //p' "$file")
    local events
    events=$(sed -n 's/^events: //p' "$file")
    # Ir first; with the simulation the events are Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw Bc
    # Bcm Bi Bim.
    awk -v e="$events" -v s="$summary" -v sim="$sim" -v answer="$(tail -n 1 "$out")" 'BEGIN {
        n = split(e, name, " "); split(s, value, " ")
        for (i = 1; i <= n; i++) v[name[i]] = value[i]
        if (sim) printf "%s %s %s %s\n", v["Ir"], answer, v["Bcm"] + v["Bim"], v["D1mr"] + v["D1mw"]
        else printf "%s %s\n", v["Ir"], answer
    }'
}

Counted() {
    case $1 in
    zt9) printf 'N=%s\n$%s\n' "$3" "$2" | Count "$calc" --data "$data" ;;
    lua) Count "$lua" "$(LuaScript "$2")" "$3" ;;
    luajit) Count "$luajit" -joff "$(LuaScript "$2")" "$3" ;;
    esac
}

echo "instructions per iteration (callgrind), $n iterations; W5 per call of \$FIB(30)"
header=$(printf '%-8s %10s %10s %10s %8s %8s' workload "ZT-9" "Lua 5.4" "LuaJIT" "/Lua" "/LuaJIT")
[[ -n $sim ]] && header+=$(printf ' %26s %26s' "mispredicted ZT-9/LuaJIT" "D1 misses ZT-9/LuaJIT")
echo "$header  $(printf '%20s' 'ZT-9 answer') answers"
for w in "${Workloads[@]}"; do
    size=$n
    [[ $w == W4 ]] && size=$((n / 1000))
    [[ $w == W5 ]] && size=30
    iterations=$(Iterations "$w" "$size")
    declare -A at0=() at1=()
    for p in zt9 lua luajit; do
        at0[$p]=$(Counted "$p" "$w" 0)
        at1[$p]=$(Counted "$p" "$w" "$size")
    done
    awk -v w="$w" -v it="$iterations" -v sim="$sim" -v c0="${at0[zt9]}" -v c1="${at1[zt9]}" \
        -v l0="${at0[lua]}" -v l1="${at1[lua]}" -v j0="${at0[luajit]}" -v j1="${at1[luajit]}" '
        function same(x, y) { return x + 0 == y + 0 || (x - y) * (x - y) < 1e-18 * y * y }
        function per(a, b, k,   x, y) { split(a, x, " "); split(b, y, " "); return (y[k] - x[k]) / it }
        function answer(a,   x) { split(a, x, " "); return x[2] }
        BEGIN {
            zc = per(c0, c1, 1); lc = per(l0, l1, 1); jc = per(j0, j1, 1)
            ca = answer(c1); la = answer(l1); ja = answer(j1)
            agree = same(ca, la) && same(ca, ja) ? "agree" : "DIFFER: Lua " la ", LuaJIT " ja
            line = sprintf("%-8s %10.1f %10.1f %10.1f %8.2f %8.2f", w, zc, lc, jc, zc / lc, zc / jc)
            if (sim)
                line = line sprintf(" %12.2f / %11.2f %12.2f / %11.2f", per(c0, c1, 3),
                    per(j0, j1, 3), per(c0, c1, 4), per(j0, j1, 4))
            printf "%s  %20s %s\n", line, ca, agree
        }'
    unset at0 at1
done

((runs > 0)) || exit 0
programs=(zt9 luajit)
[[ -n $before ]] && programs=(zt9 before luajit)
echo
echo "processor time, ms: medians of $runs runs less those at size 0, programs taking turns${ZT9_BENCH_CPU:+, on core $ZT9_BENCH_CPU}"
echo "load average at the start: $(LoadAverage)"
MeasureTimes "$runs" "${programs[@]}"
header=$(printf '%-8s %10s %10s' workload size "ZT-9")
[[ -n $before ]] && header+=$(printf ' %10s' before)
header+=$(printf ' %10s %8s' LuaJIT /LuaJIT)
[[ -n $before ]] && header+=$(printf ' %8s' /before)
echo "$header"
for w in "${Workloads[@]}"; do
    line=$(printf '%-8s %10s %10s' "$w" "${TimedSize[$w]}" "${NetMs[zt9,$w]}")
    [[ -n $before ]] && line+=$(printf ' %10s' "${NetMs[before,$w]}")
    line+=$(printf ' %10s %8s' "${NetMs[luajit,$w]}" "$(Ratio "${NetMs[zt9,$w]}" "${NetMs[luajit,$w]}")")
    [[ -n $before ]] && line+=$(printf ' %8s' "$(Ratio "${NetMs[zt9,$w]}" "${NetMs[before,$w]}")")
    echo "$line"
done
echo "load average at the end: $(LoadAverage)"
