#!/usr/bin/env bash
# Start-up to the first painted frame: zt9 against Debian's speedcrunch (another Qt desktop
# calculator), on the same private X server, by the same probe, runs taking turns. A bare Qt
# window of the same size (bare_window.cpp) runs too, as the floor that Qt itself sets.
#
# usage: startup.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a build with the targets zt9, first_frame_probe and bare_window
#              (default: build/rel)
#   RUNS       runs of each program (default: 15)
#
# The probe (first_frame_probe.cpp) starts the program and stops the clock when a window of
# that process is mapped and painted, then kills it. Each start gets a fresh runtime folder and
# a temporary HOME kept for all runs of that program, so no real file is touched and every
# start after the unmeasured first one finds the same warm state. The goal: zt9 at most half
# of speedcrunch's median.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/rel}
runs=${2:-15}
zt9=$build/app/zt9
probe=$build/bench/window/first_frame_probe
bare=$build/bench/window/bare_window
baseline=${SPEEDCRUNCH:-/usr/bin/speedcrunch}
readonly frame_timeout=60

for f in "$zt9" "$probe" "$bare"; do
    [[ -x $f ]] || {
        echo "missing $f: cmake --build $build --target zt9 first_frame_probe bare_window" >&2
        exit 1
    }
done
command -v Xvfb >/dev/null || {
    echo "Xvfb is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
}
have_baseline=1
if [[ ! -x $baseline ]]; then
    have_baseline=0
    echo "note: $baseline is not installed (apt-get install speedcrunch); measuring zt9 alone," \
        "with no ratio" >&2
fi

scratch=$(mktemp -d)
# shellcheck source=../../scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"
cleanup() {
    local status=$?
    set +e
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The first free display of :60 to :79; the server stays up between the programs.
start_private_xvfb 1280x1024x24 "$scratch/xvfb.log" || {
    echo "no X server could be started on :60 to :79" >&2
    exit 1
}

unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XAUTHORITY WAYLAND_DISPLAY \
    SESSION_MANAGER
export QT_QPA_PLATFORM=xcb

# One start of a program under the probe; prints the milliseconds to the painted frame and to
# the mapped window.
measure() {
    local name=$1 program=$2
    local runtime=$scratch/runtime-$name
    rm -rf "$runtime"
    mkdir -m 700 "$runtime"
    HOME=$scratch/home-$name XDG_RUNTIME_DIR=$runtime \
        "$probe" "$frame_timeout" "$program" 2>>"$scratch/$name.err" || {
        echo "no first frame from $name:" >&2
        cat "$scratch/$name.err" >&2
        exit 1
    }
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

names=(zt9 bare_qt)
programs=("$zt9" "$bare")
if ((have_baseline)); then
    names+=(speedcrunch)
    programs+=("$baseline")
fi
count=${#names[@]}
for name in "${names[@]}"; do
    mkdir -p "$scratch/home-$name"
done
echo "X server $DISPLAY; $runs runs each, taking turns, after one unmeasured start of each"
for ((k = 0; k < count; k++)); do
    measure "${names[k]}" "${programs[k]}" >/dev/null
done

# Appends one run of a program to its lists of painted and mapped figures.
record() {
    local name=$1 program=$2 painted mapped
    read -r painted mapped <<<"$(measure "$name" "$program")"
    echo "$painted" >>"$scratch/$name.painted"
    echo "$mapped" >>"$scratch/$name.mapped"
}

for ((i = 0; i < runs; i++)); do
    # Each round starts with another program, which spreads any drift of the machine's load.
    for ((j = 0; j < count; j++)); do
        k=$(((i + j) % count))
        record "${names[k]}" "${programs[k]}"
    done
done

report() {
    local name=$1
    printf '%-12s painted ms: %s\n' "$name" "$(paste -sd ' ' "$scratch/$name.painted")"
    printf '%-12s median painted %s ms, mapped %s ms\n' "$name" \
        "$(median <"$scratch/$name.painted")" "$(median <"$scratch/$name.mapped")"
}

report zt9
report bare_qt
awk -v a="$(median <"$scratch/zt9.painted")" -v b="$(median <"$scratch/bare_qt.painted")" \
    'BEGIN { printf "zt9 beyond the bare Qt window (painted medians): %+.1f ms\n", a - b }'
if ((have_baseline)); then
    report speedcrunch
    awk -v a="$(median <"$scratch/zt9.painted")" -v b="$(median <"$scratch/speedcrunch.painted")" 'BEGIN {
        r = a / b
        printf "ratio zt9/speedcrunch (painted medians): %.2f; goal at most 0.50: %s\n", r, (r <= 0.5 ? "met" : "NOT met")
    }'
fi
