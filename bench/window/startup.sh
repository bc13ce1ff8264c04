#!/usr/bin/env bash
# Start-up to the first painted frame and to the finished window: zt9 against a bare Qt window
# of the same size that shows a line of text (the floor that Qt itself sets) and Debian's
# speedcrunch (another Qt desktop calculator), on the same private X server, by the same probe,
# runs taking turns (window_bench_lib.sh).
#
# usage: [ZT9_BEFORE=PATH] startup.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR   a build with the targets zt9, first_frame_probe and bare_window
#               (default: build/rel)
#   RUNS        runs of each program (default: 15)
#   ZT9_BEFORE  another zt9 binary measured in the same run, as zt9_before
#
# The probe (first_frame_probe.cpp) starts the program, notes when a window of that process is
# mapped and painted, and when its pixels last changed before they rested for 500 ms (the
# finished window), then kills it. The goal: zt9's median finished window at most 1.1 times
# the bare window's.
set -euo pipefail
build=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../../build/rel}" && pwd)
runs=${2:-15}
# shellcheck source=window_bench_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_bench_lib.sh"

# Appends the milliseconds to the painted frame, to the mapped window and to the finished one.
record() { probe_start "$1" >>"$scratch/${names[$1]}.figures"; }

take_turns "$runs" record

for name in "${names[@]}"; do
    printf '%-12s painted ms:  %s\n' "$name" "$(awk '{ print $1 }' "$scratch/$name.figures" | paste -sd ' ')"
    printf '%-12s finished ms: %s\n' "$name" "$(awk '{ print $3 }' "$scratch/$name.figures" | paste -sd ' ')"
done
for name in "${names[@]}"; do
    printf '%-12s median painted %s ms, mapped %s ms, finished %s ms\n' "$name" \
        "$(median_of "$name" 1)" "$(median_of "$name" 2)" "$(median_of "$name" 3)"
done
# ratio NAME COLUMN WHAT OTHER GOAL: the median of NAME's column against OTHER's.
ratio() {
    awk -v a="$(median_of "$1" "$2")" -v b="$(median_of "$4" "$2")" -v name="$1" -v what="$3" \
        -v other="$4" -v goal="$5" 'BEGIN {
        r = a / b
        printf "ratio %s/%s (%s medians): %.2f", name, other, what, r
        if (goal != "") printf "; goal at most %.2f: %s", goal, (r <= goal ? "met" : "NOT met")
        printf "\n"
    }'
}
ratio zt9 1 painted bare_qt ""
ratio zt9 3 finished bare_qt 1.1
if has_program zt9_before; then
    ratio zt9_before 1 painted bare_qt ""
    ratio zt9_before 3 finished bare_qt ""
fi
if has_program speedcrunch; then
    ratio zt9 3 finished speedcrunch ""
fi
