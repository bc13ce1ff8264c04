# Set-up shared by the end-to-end scripts, sourced by them: a scratch folder and a temporary
# HOME removed at exit, a private X server, starting zt9, clicking its keys, the clipboard, the
# log and the data files, and failure reports with a picture of the screen.
#
# Before sourcing, a script sets e2e_name (names the failure picture) and zt9 (the program);
# it may set shot_size, the part of the screen the failure picture keeps (default 560x250).
#
# Every wait polls against a deadline, so a slow machine (or a sanitizer build) only makes the
# run longer; a deadline is reached only when something is wrong.

# shellcheck shell=bash
: "${e2e_name:?e2e_name is set before e2e_lib.sh is sourced}" "${zt9:?zt9 is set first}"
shot_size=${shot_size:-560x250}

[[ -x $zt9 ]] || {
    echo "FAIL: $zt9 is not an executable" >&2
    exit 1
}
for tool in Xvfb xdotool xclip xwininfo xdpyinfo xprop import convert md5sum; do
    command -v "$tool" >/dev/null || {
        echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
done

# Deadlines in seconds. Sanitizer builds start and run several times slower.
readonly start_deadline=60 step_deadline=30

scratch=$(mktemp -d)
# shellcheck source=../../scripts/private_xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private_xvfb.sh"
zt9_pid=
# Background helpers a script starts (a D-Bus session, a compositor), stopped at exit, last
# started first.
helper_pids=()
cleanup() {
    local status=$?
    set +e
    [[ -n $zt9_pid ]] && kill -9 "$zt9_pid" 2>/dev/null
    local i
    for ((i = ${#helper_pids[@]} - 1; i >= 0; i--)); do
        kill "${helper_pids[i]}" 2>/dev/null
        wait "${helper_pids[i]}" 2>/dev/null
    done
    stop_private_xvfb
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

data=$scratch/home/Documents/NUMERANT
mkdir -p "$scratch/home"
mkdir -m 700 "$scratch/runtime"

# --- Options ---

# Reads what follows the program's path on a script's command line: --screenshot OUT.png, for
# the scripts that can keep a picture of what they saw; sets screenshot_out.
read_screenshot_option() {
    screenshot_out=
    while (($#)); do
        case $1 in
        --screenshot)
            screenshot_out=${2:?--screenshot needs a path}
            shift 2
            ;;
        *)
            echo "unknown argument: $1" >&2
            exit 2
            ;;
        esac
    done
}

# --- Reporting ---

step() { echo "-- [${SECONDS}s] $*"; }

# The visible windows with a title, one a line: id, position, size and title.
window_list() {
    local id name
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" -v name="$name" '
            /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
            END { printf "%s %s,%s %sx%s %s\n", id, x, y, w, h, name }'
    done
}

fail() {
    echo "FAIL: $*" >&2
    set +e
    if [[ -n ${DISPLAY:-} && -n $xvfb_pid ]]; then
        echo "visible windows (id, place, size, title):" >&2
        timeout 20 bash -c "$(declare -f window_list); window_list" 2>/dev/null | sed 's/^/  /' >&2
        # Left in the test's working folder so that a CI log can be read with the picture.
        local shot=$PWD/${e2e_name}_failure.png
        timeout 20 import -window root -crop "$shot_size+0+0" +repage "$shot" 2>/dev/null &&
            echo "screen at the failure: $shot" >&2
    fi
    for f in "$scratch"/zt9-*.err; do
        [[ -s $f ]] && { echo "--- $(basename "$f")" >&2; cat "$f" >&2; }
    done
    for f in "$data"/*; do
        [[ -f $f ]] && { echo "--- $(basename "$f")" >&2; tr -d '\r' <"$f" >&2; }
    done
    exit 1
}

# Runs a command every 0.1 s until it succeeds; fails with the message after the deadline.
wait_for() {
    local deadline=$1 message=$2
    shift 2
    local end=$((SECONDS + deadline))
    until "$@"; do
        ((SECONDS < end)) || fail "$message (waited ${deadline} s)"
        sleep 0.1
    done
}

# --- X server ---

# The first display of :60 to :79 whose server comes up.
start_xvfb() {
    start_private_xvfb 1024x768x24 "$scratch/xvfb.log" ||
        fail "no X server could be started on :60 to :79 ($(tail -n 3 "$scratch/xvfb.log" 2>/dev/null))"
}

# --- The calculator ---

# Nothing of the caller's home, session or /tmp: Qt falls back to a runtime folder under TMPDIR
# when it is given none it can use, and the helpers keep their temporary files there.
export HOME=$scratch/home
export XDG_RUNTIME_DIR=$scratch/runtime
export TMPDIR=$scratch/tmp
mkdir -m 700 "$TMPDIR"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XAUTHORITY WAYLAND_DISPLAY \
    SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
for name in $(compgen -e); do
    if [[ $name == QT_* ]]; then
        unset "$name"
    fi
done

# Under AddressSanitizer: libxkbcommon-x11 calls strndup on a keymap name that has a length but
# no terminating zero, which is valid C; strict string checks report it all the same, at every
# xcb start. Every other check stays on.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
    export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
fi

# Starts zt9 in the background; $zt9_pid is its process, its error output goes to zt9-NAME.err.
launch() {
    QT_QPA_PLATFORM=xcb "$zt9" 2>"$scratch/zt9-$1.err" >/dev/null &
    zt9_pid=$!
}

running() { kill -0 "$zt9_pid" 2>/dev/null; }

# The calculator's size; a dialog of the same title is told apart by its own size.
readonly window_width=560 window_height=250

visible_windows() { xdotool search --onlyvisible --name '^ZT-9$' 2>/dev/null || true; }

# Where the window's top left corner is expected on the screen. With no saved place (X and Y
# of 0) the first paint moves the window to (0, 0), so window and screen coordinates agree.
origin_x=0
origin_y=0

# The window is mapped at the expected place.
window_in_place() {
    if ! running; then
        local status=0
        wait "$zt9_pid" || status=$?
        zt9_pid=
        fail "zt9 exited with status $status before its window showed"
    fi
    local id
    for id in $(visible_windows); do
        xwininfo -id "$id" 2>/dev/null |
            awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                 /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } /Map State/ { m = $NF }
                 END { exit !(x == ox && y == oy && w == ww && h == wh && m == "IsViewable") }' \
                ox="$origin_x" oy="$origin_y" ww="$window_width" wh="$window_height" ||
            continue
        window=$id
        return 0
    done
    return 1
}

wait_for_window() {
    window=
    wait_for "$start_deadline" "the ZT-9 window did not show at ($origin_x,$origin_y)" window_in_place
    focus_window
}

# Gives the calculator the keyboard. Without a window manager the focus falls back to the
# screen when a dialog closes, so every script gives it back before typing.
focus_window() {
    xdotool windowfocus --sync "$window" ||
        fail "the ZT-9 window could not take the keyboard focus"
}

# The on-screen keys and buttons, as left, top, width and height in the window.
declare -A keys=(
    [OFF]="520 8 33 25"
    [copy]="8 160 43 25"
    [DEF]="392 153 41 25"
    [enter]="314 160 43 25"
    [array]="433 73 41 19"
    [configuration]="480 73 19 19"
    [error_detail]="498 73 19 19"
)

# The server handles the fake motion before the fake click, so no waiting is needed between
# them. (mousemove --sync to where the pointer already is waits some 15 s for a motion event.)
click() {
    local left top width height
    read -r left top width height <<<"${keys[$1]}"
    xdotool mousemove $((origin_x + left + width / 2)) $((origin_y + top + height / 2)) click 1
}

# Drags the window by a point of it (window coordinates) over a distance, with the left button.
drag() {
    local x=$((origin_x + $1)) y=$((origin_y + $2)) dx=$3 dy=$4
    xdotool mousemove "$x" "$y" mousedown 1 mousemove $((x + dx / 2)) $((y + dy / 2)) \
        mousemove $((x + dx)) $((y + dy)) mouseup 1
    origin_x=$((origin_x + dx))
    origin_y=$((origin_y + dy))
    wait_for "$step_deadline" "dragging at ($1,$2) did not move the window to ($origin_x,$origin_y)" \
        window_in_place
}

type_text() { xdotool type --delay 40 -- "$1"; }
press_return() { xdotool key Return; }

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null || true; }

# Puts a marker on the clipboard so that a copy that does not happen cannot pass for one.
mark_clipboard() {
    printf 'marker' | xclip -i -selection clipboard >/dev/null 2>&1
    wait_for "$step_deadline" "the clipboard marker could not be set" clipboard_is marker
}

clipboard_is() { [[ $(clipboard) == "$1" ]]; }

# Clicks copy until the clipboard holds the text; fails with the message and what it holds.
expect_copy() {
    local text=$1 message=$2 seen
    local end=$((SECONDS + step_deadline))
    while :; do
        click copy
        seen=$(clipboard)
        [[ $seen == "$text" ]] && return 0
        ((SECONDS < end)) || fail "$message: the clipboard holds '$seen', expected '$text'"
        sleep 0.2
    done
}

log_has() { [[ -f $data/ZT.LOG ]] && tr -d '\r' <"$data/ZT.LOG" | grep -qxF -- "$1"; }

exited() { ! running; }

# Waits for zt9 to end and checks that it ended well.
expect_exit() {
    wait_for "$step_deadline" "$1" exited
    local status=0
    wait "$zt9_pid" || status=$?
    zt9_pid=
    ((status == 0)) || fail "zt9 exited with status $status"
}

# The file's text without the byte order mark and with LF line ends.
plain() { sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$1"; }

expect_file() {
    local name=$1 expected=$2
    [[ -f $data/$name ]] || fail "$name was not written"
    cmp -s "$data/$name" <(printf '%b' "$expected") ||
        fail "$name differs from what was expected; it holds: $(od -c "$data/$name" | head -n 20)"
}
