#!/usr/bin/env bash
# Two starts of the real calculator on one data folder, with each kind of runtime folder a
# start can be given: the same, two different ones, none, one owned by another user, one that
# anybody may write to. Every pair must leave exactly one calculator running, the data folder
# as the first left it, and no file in the working folder or in a folder others can reach. A
# second start that can reach the first brings it to the front and ends; one that cannot says
# so in a box and ends when the box is closed.
#
# Then zt9-calc --save, which holds the data folder's lock while it runs: a start waits for it
# (in a box after a moment, whose Cancel ends the start) and starts once it has ended, with what
# it saved; and while the window runs, zt9-calc --save is refused before it calculates, and
# zt9-calc without --save still reads.
#
# usage: instance_e2e.sh PATH_TO_ZT9 PATH_TO_ZT9_CALC
#
# "Owned by another user" needs root (the folder is given to nobody); without root that row is
# skipped.
set -euo pipefail

zt9=${1:?usage: instance_e2e.sh PATH_TO_ZT9 PATH_TO_ZT9_CALC}
zt9_calc=${2:?usage: instance_e2e.sh PATH_TO_ZT9 PATH_TO_ZT9_CALC}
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

# zt9-calc --save in the background, reading its lines from a pipe that a writer of its own
# keeps open until end_calc (a descriptor of this shell would be inherited by the calculator
# started next, and zt9-calc would never see the end of its input); its first line Q=42 is
# answered, so it holds the data folder.
start_calc() {
    mkfifo "$scratch/calc-in"
    "$zt9_calc" --save <"$scratch/calc-in" >"$scratch/calc.out" 2>"$scratch/zt9-calc.err" &
    calc_pid=$!
    (echo 'Q=42' && exec sleep 600) >"$scratch/calc-in" &
    calc_writer=$!
    helper_pids+=("$calc_pid" "$calc_writer")
    wait_for "$step_deadline" "zt9-calc did not answer its first line" calc_answered
}

calc_answered() { grep -qx 42 "$scratch/calc.out"; }

end_calc() {
    kill "$calc_writer"
    wait "$calc_writer" 2>/dev/null || true
    local status=0
    wait "$calc_pid" || status=$?
    ((status == 0)) || fail "zt9-calc --save exited with status $status"
    rm -f "$scratch/calc-in" "$scratch/calc.out"
}

# The box of a start that waits for zt9-calc; no calculator window may show meanwhile.
calc_box() { window= box_window; }
calc_box_shows() { calc_box >/dev/null; }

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

step "zt9-calc --save holds the data folder: a start waits in a box and starts when it ends"
start_calc
launch calc-long
wait_for "$step_deadline" "the start that waits for zt9-calc showed no box" calc_box_shows
running || fail "the start that waits for zt9-calc ended"
end_calc
wait_for_window
windows=$(visible_windows | wc -l)
((windows == 1)) || fail "$windows ZT-9 windows are visible once zt9-calc ended, expected 1"
type_text 'Q'
press_return
wait_for "$step_deadline" "the calculator did not load what zt9-calc saved" log_has 'Answer: 42'

step "while the window runs, zt9-calc --save is refused and zt9-calc reads"
before=$(folder_state)
status=0
"$zt9_calc" --save 'Q=7' >"$scratch/calc.out" 2>"$scratch/calc.err" || status=$?
((status == 1)) || fail "zt9-calc --save exited with status $status while the window runs"
[[ ! -s $scratch/calc.out ]] || fail "zt9-calc --save calculated: $(cat "$scratch/calc.out")"
grep -q "^zt9-calc: the ZT-9 calculator (process $zt9_pid) is running on the data folder" \
    "$scratch/calc.err" || fail "zt9-calc --save said: $(cat "$scratch/calc.err")"
[[ $(folder_state) == "$before" ]] ||
    fail "zt9-calc --save changed the data folder: $(diff <(echo "$before") <(folder_state))"
[[ $("$zt9_calc" 'Q+1') == 43 ]] || fail "zt9-calc without --save did not read the data folder"
kill -TERM "$zt9_pid"
expect_exit "the calculator did not end after SIGTERM"

step "a start while zt9-calc --save runs a moment waits for it without a box"
start_calc
launch calc-brief
sleep 0.5
calc_box_shows && fail "a box showed while zt9-calc ran only a moment"
end_calc
wait_for_window
windows=$(visible_windows | wc -l)
((windows == 1)) || fail "$windows ZT-9 windows are visible, expected 1"
kill -TERM "$zt9_pid"
expect_exit "the calculator did not end after SIGTERM"

step "Cancel in the box ends the start that waits for zt9-calc"
start_calc
launch calc-cancel
wait_for "$step_deadline" "the start that waits for zt9-calc showed no box" calc_box_shows
xdotool windowfocus --sync "$(calc_box)" key Escape || fail "the box could not be cancelled"
expect_exit "the start did not end when its box was cancelled"
[[ -z $(visible_windows) ]] || fail "a window is left after Cancel"
end_calc
[[ -z $(find "$data" -name '*.lock') ]] || fail "a lock was left behind"

echo "PASS: instance end to end"
