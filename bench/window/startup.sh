#!/usr/bin/env bash
# Start-up to the first painted frame: zt9 against a bare Qt window of the same size (the floor
# that Qt itself sets) and Debian's speedcrunch (another Qt desktop calculator), on the same
# private X server, by the same probe, runs taking turns (window_bench_lib.sh).
#
# usage: [ZT9_BEFORE=PATH] startup.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR   a build with the targets zt9, first_frame_probe and bare_window
#               (default: build/rel)
#   RUNS        runs of each program (default: 15)
#   ZT9_BEFORE  another zt9 binary measured in the same run, as zt9_before
#
# The probe (first_frame_probe.cpp) starts the program and stops the clock when a window of
# that process is mapped and painted, then kills it. The goal: zt9's median at most 1.1 times
# the bare window's.
set -euo pipefail
build=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../../build/rel}" && pwd)
runs=${2:-15}
# shellcheck source=window_bench_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_bench_lib.sh"

# Appends the milliseconds to the painted frame and to the mapped window.
record() { probe_start "$1" >>"$scratch/${names[$1]}.figures"; }

take_turns "$runs" record

for name in "${names[@]}"; do
    printf '%-12s painted ms: %s\n' "$name" "$(awk '{ print $1 }' "$scratch/$name.figures" | paste -sd ' ')"
done
for name in "${names[@]}"; do
    printf '%-12s median painted %s ms, mapped %s ms\n' "$name" "$(median_of "$name" 1)" \
        "$(median_of "$name" 2)"
done
bare=$(median_of bare_qt 1)
ratio() {
    awk -v a="$(median_of "$1" 1)" -v b="$2" -v name="$1" -v what="$3" -v goal="$4" 'BEGIN {
        r = a / b
        printf "ratio %s/%s (painted medians): %.2f", name, what, r
        if (goal != "") printf "; goal at most %.2f: %s", goal, (r <= goal ? "met" : "NOT met")
        printf "\n"
    }'
}
ratio zt9 "$bare" bare_qt 1.1
if has_program zt9_before; then
    ratio zt9_before "$bare" bare_qt ""
fi
if has_program speedcrunch; then
    ratio zt9 "$(median_of speedcrunch 1)" speedcrunch ""
fi
