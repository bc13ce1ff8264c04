#!/usr/bin/env bash
# Processor time (user and system) of the five macro workloads run through zt9-calc from a
# MACRO.DAT, beside the same programs in Lua 5.4 and in LuaJIT's interpreter (luajit -joff).
# Each figure is the median of RUNS runs less the median of as many runs of size 0 of the same
# program, so that start-up and compilation drop out. The programs take turns within each
# round, so that a change in the machine's load falls on all of them alike. With a second
# zt9-calc (a build of the commit before, say) its figures stand beside, from the same rounds;
# a build without calls of macros has no W5.
#
#   bench/language/times.sh path/to/zt9-calc [runs] [iterations] [path/to/zt9-calc-before]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
calc=${1:?usage: times.sh path/to/zt9-calc [runs] [iterations] [path/to/zt9-calc-before]}
runs=${2:-11}
n=${3:-3000000}
before=${4:-}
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

# Milliseconds of processor time of one command, its output dropped.
cpu_ms() {
    local TIMEFORMAT='%3U %3S' t
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%.1f\n", (p[1] + p[2]) * 1000 }'
}

calc_with() { printf 'N=%s\n$%s\n' "$3" "$2" | "$1" --data "$data"; }
lua_with() { "$@"; }
script() { echo "$here/$(echo "$1" | tr 'W' 'w').lua"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

programs=(zt9 lua luajit)
[[ -n $before ]] && programs=(zt9 before lua luajit)
# The build before answers W5 at once when it knows no calls: its figure would mean nothing.
if [[ -n $before ]] && [[ $(printf 'N=2\n$W5\n' | "$before" --data "$data" | tail -n 1) == 1 ]]; then
    with_calls=1
fi

# One run of program $1 on workload $2 at size $3.
run_one() {
    case $1 in
    zt9) cpu_ms calc_with "$calc" "$2" "$3" ;;
    before) cpu_ms calc_with "$before" "$2" "$3" ;;
    lua) cpu_ms "$lua" "$(script "$2")" "$3" ;;
    luajit) cpu_ms "$luajit" -joff "$(script "$2")" "$3" ;;
    esac
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
header="workload"
for p in "${programs[@]}"; do header+=$(printf ' %10s' "$p ms"); done
[[ -n $before ]] && header+=$(printf ' %12s' "zt9/before")
header+=$(printf ' %12s %12s' "zt9/lua" "zt9/luajit")
echo "$header"
for w in W1 W2 W3 W4 W5; do
    size=$n
    [[ $w == W4 ]] && size=$((n / 1000))
    [[ $w == W5 ]] && size=30
    declare -A full=() empty=()
    for ((r = 0; r < runs; r++)); do
        for p in "${programs[@]}"; do
            [[ $p == before && $w == W5 && ! -v with_calls ]] && continue
            full[$p]+="$(run_one "$p" "$w" "$size") "
            empty[$p]+="$(run_one "$p" "$w" 0) "
        done
    done
    declare -A net=()
    line=$(printf '%-8s' "$w")
    for p in "${programs[@]}"; do
        if [[ -z ${full[$p]:-} ]]; then
            net[$p]=-
            line+=$(printf ' %10s' -)
            continue
        fi
        f=$(tr ' ' '\n' <<<"${full[$p]}" | grep . | median)
        e=$(tr ' ' '\n' <<<"${empty[$p]}" | grep . | median)
        net[$p]=$(awk -v f="$f" -v e="$e" 'BEGIN { printf "%.1f", f - e }')
        line+=$(printf ' %10s' "${net[$p]}")
    done
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == "-") print "-"; else printf "%.2f", a / b }'; }
    [[ -n $before ]] && line+=$(printf ' %12s' "$(ratio "${net[zt9]}" "${net[before]}")")
    line+=$(printf ' %12s %12s' "$(ratio "${net[zt9]}" "${net[lua]}")" \
        "$(ratio "${net[zt9]}" "${net[luajit]}")")
    echo "$line"
    unset full empty net
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
