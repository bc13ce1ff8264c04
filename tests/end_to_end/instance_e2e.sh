#!/usr/bin/env bash
# Two starts of the real calculator on one data folder, with each kind of runtime folder a
# start can be given: the same, two different ones, none, one owned by another user, one that
# anybody may write to. Every pair must leave exactly one calculator running, the data folder
# as the first left it, and no file in the working folder or in a folder others can reach. A
# second start that can reach the first brings it to the front and ends; one that cannot says
# so in a box and ends when the box is closed.
#
# usage: instance_e2e.sh PATH_TO_ZT9
#
# "Owned by another user" needs root (the folder is given to nobody); without root that row is
# skipped.
set -euo pipefail

zt9=${1:?usage: instance_e2e.sh PATH_TO_ZT9}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_name=instance_e2e
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$here/e2e_lib.sh"

mkdir -m 700 "$scratch/r1" "$scratch/r2" "$scratch/others"
mkdir -m 777 "$scratch/shared"
chmod 777 "$scratch/shared"
others_owned=0
chown nobody: "$scratch/others" 2>/dev/null && others_owned=1

# The runtime folder of a kind, or "unset".
runtime_of() {
    case $1 in
    r1 | r2 | others | shared) echo "$scratch/$1" ;;
    unset) echo unset ;;
    esac
}

# Starts zt9 in the background in a working folder with a runtime kind; $! is zt9 itself.
start_in() {
    local work=$1 kind=$2 name=$3
    local runtime=(-u XDG_RUNTIME_DIR)
    [[ $kind == unset ]] || runtime=("XDG_RUNTIME_DIR=$(runtime_of "$kind")")
    (cd "$work" && exec env "${runtime[@]}" QT_QPA_PLATFORM=xcb "$zt9" \
        2>"$scratch/zt9-$name.err" >/dev/null) &
}

folder_state() {
    (cd "$data" && find . -printf '%p %s %T@\n' | sort && md5sum -- * | sort)
}

# Every entry of a folder, hidden ones too.
entries() { find "$1" -mindepth 1 -printf '%P\n' 2>/dev/null | sort; }

# A visible window titled ZT-9 that is not of the calculator's size: the box of the second
# start. A second calculator window fails the run at once.
box_window() {
    local id size
    for id in $(visible_windows); do
        [[ $id == "$window" ]] && continue
        size=$(xwininfo -id "$id" 2>/dev/null | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
            END { print w "x" h }')
        [[ $size == "${window_width}x$window_height" ]] && fail "a second calculator window opened"
        echo "$id"
        return 0
    done
    return 1
}

box_shows() { box_window >/dev/null; }

second_exited() { ! kill -0 "$second_pid" 2>/dev/null; }

# One pair of starts: the first's runtime kind, the second's, and what the second must do
# (front: reach the first and end; box: say it cannot and end when the box is closed).
pair() {
    local first_kind=$1 second_kind=$2 expected=$3
    local work=$scratch/work-$first_kind-$second_kind
    mkdir "$work"
    step "runtime folders $first_kind, then $second_kind: the second start must $expected"

    start_in "$work" "$first_kind" first
    zt9_pid=$!
    wait_for_window
    local before
    before=$(folder_state)

    start_in "$work" "$second_kind" second
    second_pid=$!
    if [[ $expected == box ]]; then
        wait_for "$step_deadline" "the second start showed no box" box_shows
        local box
        box=$(box_window)
        xdotool windowfocus --sync "$box" key Return || fail "the box could not be closed"
    fi
    wait_for "$step_deadline" "the second start did not end" second_exited
    local status=0
    wait "$second_pid" || status=$?
    ((status == 0)) || fail "the second start exited with status $status"

    running || fail "the first calculator ended when the second was started"
    local windows
    windows=$(visible_windows | wc -l)
    ((windows == 1)) || fail "$windows ZT-9 windows are visible, expected 1"
    [[ $(folder_state) == "$before" ]] ||
        fail "the second start changed the data folder: $(diff <(echo "$before") <(folder_state))"
    [[ -z $(entries "$work") ]] || fail "files in the working folder: $(entries "$work")"
    local unsafe
    for unsafe in others shared; do
        [[ -z $(entries "$scratch/$unsafe") ]] ||
            fail "files in the runtime folder '$unsafe': $(entries "$scratch/$unsafe")"
    done

    # The first still answers, and its end leaves neither lock nor socket behind.
    focus_window
    type_text '2+2'
    press_return
    wait_for "$step_deadline" "the first calculator stopped answering" log_has 'Answer: 4'
    kill -TERM "$zt9_pid"
    expect_exit "the first calculator did not end after SIGTERM"
    [[ -z $(find "$data" "$scratch/r1" "$scratch/r2" "$scratch/home/.cache" \
        \( -name '*.lock' -o -type s \) 2>/dev/null) ]] ||
        fail "a lock or socket was left behind"
    rm -f "$data/ZT.LOG"
}

start_xvfb
step "X server on $DISPLAY"

pair r1 r1 front
pair r1 r2 box
pair r1 unset box
pair unset unset front
if ((others_owned)); then
    pair others others front
else
    step "skipped: runtime folders of another user need root"
fi
pair shared shared front

echo "PASS: instance end to end"
