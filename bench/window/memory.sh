#!/usr/bin/env bash
# Memory of the idle window: zt9 against a bare Qt window of the same size and Debian's
# speedcrunch, each left idle for 3 s after its first painted frame on the same private X
# server, runs taking turns (window_bench_lib.sh). Resident (RSS) and proportional (PSS) set
# sizes from /proc/PID/smaps_rollup; PSS shares the pages of the shared libraries among the
# processes that map them, so it is the fairer figure while other programs run.
#
# usage: [ZT9_BEFORE=PATH] memory.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR   a build with the targets zt9, first_frame_probe and bare_window
#               (default: build/rel)
#   RUNS        runs of each program (default: 5)
#   ZT9_BEFORE  another zt9 binary measured in the same run, as zt9_before
#
# The goal: zt9's median RSS at most 1.2 times the bare window's.
set -euo pipefail
build=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../../build/rel}" && pwd)
runs=${2:-5}
readonly idle_seconds=3
# shellcheck source=window_bench_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_bench_lib.sh"

# Appends the painted, mapped and finished milliseconds, RSS and PSS in kB.
record() { probe_start "$1" --idle "$idle_seconds" >>"$scratch/${names[$1]}.figures"; }

take_turns "$runs" record

mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
for name in "${names[@]}"; do
    printf '%-12s RSS MB: %s\n' "$name" \
        "$(awk '{ printf "%.1f ", $4 / 1024 }' "$scratch/$name.figures")"
done
for name in "${names[@]}"; do
    printf '%-12s median RSS %s MB, PSS %s MB\n' "$name" "$(mb "$(median_of "$name" 4)")" \
        "$(mb "$(median_of "$name" 5)")"
done
bare_rss=$(median_of bare_qt 4)
bare_pss=$(median_of bare_qt 5)
for name in zt9 zt9_before; do
    has_program "$name" || continue
    awk -v rss="$(median_of "$name" 4)" -v pss="$(median_of "$name" 5)" -v brss="$bare_rss" \
        -v bpss="$bare_pss" -v name="$name" 'BEGIN {
        r = rss / brss
        printf "ratio %s/bare_qt: RSS %.2f, PSS %.2f", name, r, pss / bpss
        if (name == "zt9") printf "; goal RSS at most 1.20: %s", (r <= 1.2 ? "met" : "NOT met")
        printf "\n"
    }'
done
