#!/usr/bin/env bash
# Processor time (user and system) of the five macro workloads run through zt9-calc from a
# MACRO.DAT, beside the same programs in Lua 5.4 and in LuaJIT's interpreter (luajit -joff),
# at the sizes of workloads.sh. Each figure is the median of RUNS runs less the median of as
# many runs of size 0 of the same program, so that start-up and compilation drop out; the
# programs take turns within each round. With a second zt9-calc (a build of the commit
# before, say) its figures stand beside, from the same rounds. ZT9_BENCH_CPU=N pins every run
# to core N. compare.sh prints the same figures beside the instruction counts.
#
#   bench/language/times.sh path/to/zt9-calc [runs] [path/to/zt9-calc-before]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/language/workloads.sh
source "$here/workloads.sh"
calc=${1:?usage: times.sh path/to/zt9-calc [runs] [path/to/zt9-calc-before]}
runs=${2:-7}
before=${3:-}
MakeDataFolder

programs=(zt9 lua luajit)
[[ -n $before ]] && programs=(zt9 before lua luajit)

echo "load average at the start: $(LoadAverage)"
MeasureTimes "$runs" "${programs[@]}"
header=$(printf '%-8s %10s' workload size)
for p in "${programs[@]}"; do header+=$(printf ' %10s' "$p ms"); done
[[ -n $before ]] && header+=$(printf ' %12s' "zt9/before")
header+=$(printf ' %12s %12s' "zt9/lua" "zt9/luajit")
echo "$header"
for w in "${Workloads[@]}"; do
    line=$(printf '%-8s %10s' "$w" "${TimedSize[$w]}")
    for p in "${programs[@]}"; do line+=$(printf ' %10s' "${NetMs[$p,$w]}"); done
    [[ -n $before ]] && line+=$(printf ' %12s' "$(Ratio "${NetMs[zt9,$w]}" "${NetMs[before,$w]}")")
    line+=$(printf ' %12s %12s' "$(Ratio "${NetMs[zt9,$w]}" "${NetMs[lua,$w]}")" \
        "$(Ratio "${NetMs[zt9,$w]}" "${NetMs[luajit,$w]}")")
    echo "$line"
done
echo "load average at the end: $(LoadAverage)"
