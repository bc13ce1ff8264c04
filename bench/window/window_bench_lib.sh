# Shared by the window benchmarks (startup.sh, memory.sh), sourced by them: the programs that
# are compared, a private X server, a scratch folder, and runs of the programs taking turns.
#
# Before sourcing, a script sets build (the build folder). The programs: zt9, a bare Qt window
# (bare_window.cpp, the floor that Qt itself sets) and Debian's speedcrunch (another Qt desktop
# calculator) when it is installed; ZT9_BEFORE=PATH adds another zt9 binary as "zt9_before", so
# that a change is measured before and after in the same run.

# shellcheck shell=bash
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
probe=$build/bench/window/first_frame_probe
readonly frame_timeout=60

names=(zt9 bare_qt)
programs=("$build/app/zt9" "$build/bench/window/bare_window")
for f in "${programs[@]}" "$probe"; do
    [[ -x $f ]] || {
        echo "missing $f: cmake --build $build --target zt9 first_frame_probe bare_window" >&2
        exit 1
    }
done
if [[ -n ${ZT9_BEFORE:-} ]]; then
    [[ -x $ZT9_BEFORE ]] || {
        echo "ZT9_BEFORE=$ZT9_BEFORE is not an executable" >&2
        exit 1
    }
    names+=(zt9_before)
    programs+=("$ZT9_BEFORE")
fi
baseline=${SPEEDCRUNCH:-/usr/bin/speedcrunch}
if [[ -x $baseline ]]; then
    names+=(speedcrunch)
    programs+=("$baseline")
else
    echo "note: $baseline is not installed (apt-get install speedcrunch); measuring without it" >&2
fi
count=${#names[@]}
command -v Xvfb >/dev/null || {
    echo "Xvfb is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
}

scratch=$(mktemp -d)
# shellcheck source=../../scripts/private_xvfb.sh
source "$root/scripts/private_xvfb.sh"
bus_pid=
cleanup() {
    local status=$?
    set +e
    [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null
    stop_private_xvfb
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

# A desktop session has a message bus, and Qt's input method and accessibility bridge connect
# to it as a program starts. Without one, dbus-launch's autolaunch would start a bus of its own
# for every start of every program (some milliseconds, on the window's thread for a program
# that names its widgets for assistive technology, and a daemon left behind each time). One bus
# for the whole run, as a desktop has, serves all the programs alike.
if command -v dbus-daemon >/dev/null; then
    {
        read -r DBUS_SESSION_BUS_ADDRESS
        read -r bus_pid
    } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS
fi

unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XAUTHORITY WAYLAND_DISPLAY \
    SESSION_MANAGER
export QT_QPA_PLATFORM=xcb
for name in "${names[@]}"; do
    mkdir -p "$scratch/home-$name"
done

# One start of program number k under the probe, with the probe's options before the
# timeout; prints the probe's line. Each start gets a fresh runtime folder and each program a
# temporary HOME kept for all its runs, so no real file is touched and every start after the
# unmeasured first one finds the same warm state.
probe_start() {
    local k=$1
    shift
    local name=${names[k]}
    local runtime=$scratch/runtime-$name
    rm -rf "$runtime"
    mkdir -m 700 "$runtime"
    # The probe kills the program, which leaves zt9's instance lock behind; a user's start
    # after OFF finds none.
    rm -f "$scratch/home-$name/Documents/NUMERANT/.VELTA_ZT-9.lock"
    HOME=$scratch/home-$name XDG_RUNTIME_DIR=$runtime \
        "$probe" "$@" "$frame_timeout" "${programs[k]}" 2>>"$scratch/$name.err" || {
        echo "no first frame from $name:" >&2
        cat "$scratch/$name.err" >&2
        exit 1
    }
}

# Runs record K for each program once unmeasured, then RUNS rounds in which the programs take
# turns; each round starts with another program, which spreads any drift of the machine's
# load over all of them.
take_turns() {
    local runs=$1 record=$2 i j
    echo "X server $DISPLAY; $runs runs each, taking turns, after one unmeasured start of each;" \
        "load: $(cut -d ' ' -f 1-3 /proc/loadavg)"
    for ((j = 0; j < count; j++)); do
        "$record" "$j" >/dev/null
    done
    rm -f "$scratch"/*.figures
    for ((i = 0; i < runs; i++)); do
        for ((j = 0; j < count; j++)); do
            "$record" $(((i + j) % count))
        done
    done
    echo "load at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The median of column N of a program's figures.
median_of() { awk -v n="$2" '{ print $n }' "$scratch/$1.figures" | median; }

has_program() {
    local name
    for name in "${names[@]}"; do
        [[ $name == "$1" ]] && return 0
    done
    return 1
}
