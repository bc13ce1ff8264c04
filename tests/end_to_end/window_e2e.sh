#!/usr/bin/env bash
# Drives the real calculator window on a private X server, as a user would with mouse and
# keyboard, and checks what it shows, what it copies and the files it leaves behind: a typed
# calculation, a macro defined in DEF mode, an endless macro broken with OFF, the data files
# after OFF, the state and the window's place at the next start, a line that calls the endless
# macro broken with OFF, a traced run from the window's menu, dragging the window, another
# instance started while one runs, and SIGTERM at the end of the session.
#
# usage: window_e2e.sh PATH_TO_ZT9 [--screenshot OUT.png]
#   --screenshot  also saves the window, showing a macro's answer, to OUT.png
#
# Every wait polls against a deadline, so a slow machine (or a sanitizer build) only makes the
# run longer; a deadline is reached only when something is wrong.

# Macro names begin with a dollar sign, and they are meant literally in single quotes.
# shellcheck disable=SC2016
set -euo pipefail

zt9=${1:?usage: window_e2e.sh PATH_TO_ZT9 [--screenshot OUT.png]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_name=window_e2e
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$here/e2e_lib.sh"
read_screenshot_option "$@"

# _NET_WM_WINDOW_OPACITY of the window in hexadecimal; a window without it is opaque.
opacity() {
    local value
    value=$(xprop -id "$window" -notype 32c _NET_WM_WINDOW_OPACITY 2>/dev/null |
        sed -n 's/^_NET_WM_WINDOW_OPACITY = \([0-9]*\)$/\1/p')
    printf '0x%08x' "${value:-4294967295}"
}

opacity_is() { [[ $(opacity) == "$1" ]]; }

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$zt9_pid/stat" 2>/dev/null || echo 0; }

# True once the process has used that many ticks (1/100 s) of processor time beyond the base.
spent_ticks() { (($(cpu_ticks) >= $1)); }

# The window's menu is open: a popup of the program's own class, mapped. It stays in the
# window tree, unmapped, once closed.
menu_shown() {
    local id
    for id in $(xwininfo -root -tree | awk '/"zt9": \("zt9" "zt9"\)/ { print $1 }'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

menu_closed() { ! menu_shown; }

# The data folder's files with their sizes, times and checksums.
folder_state() {
    (cd "$data" && find . -type f -printf '%p %s %T@\n' | sort && md5sum -- * | sort)
}

# --- The run ---

start_xvfb
step "X server on $DISPLAY"

step "first start: the window shows with no saved state"
launch first
wait_for_window

step "a typed calculation gives its answer in the log and through copy"
type_text 'X=1+2*3'
press_return
wait_for "$step_deadline" "ZT.LOG has no line 'Answer: 7' after X=1+2*3" log_has 'Answer: 7'
mark_clipboard
expect_copy 7 "copy after X=1+2*3"

step "a macro defined in DEF mode runs and its answer is copied"
click DEF
type_text '$AREA'
click enter
type_text 'R=2'
press_return
type_text 'A=PAI*R**2'
click DEF
type_text '$AREA'
click enter
mark_clipboard
expect_copy 12.5663706143592 "copy after running \$AREA"
log_has 'Compiling $AREA' || fail "ZT.LOG does not show the compilation of \$AREA"
# A macro's answer is only shown, never logged.
if tr -d '\r' <"$data/ZT.LOG" | grep -q '^Answer: 12'; then
    fail "the answer of a macro run was logged"
fi
if [[ -n $screenshot_out ]]; then
    "$here/screenshot.sh" "$screenshot_out" || fail "the screenshot could not be saved"
    step "window saved to $screenshot_out"
fi

step "an endless macro runs until OFF breaks it"
click DEF
type_text '$LOOP'
click enter
for line in 'I=0' '%WHILE:1' 'I=I+1'; do
    type_text "$line"
    press_return
done
type_text '%WEND'
click DEF
type_text '$LOOP'
base=$(cpu_ticks)
press_return
# Half a second of processor time that the idle window would not use in the whole deadline.
wait_for "$step_deadline" "the endless macro did not start running" spent_ticks $((base + 50))
mark_clipboard
click copy
# Every key but OFF is dead while a macro runs: the marker must survive the copy key. The
# pause gives the window time to handle the click, so the check has teeth.
sleep 1
clipboard_is marker || fail "the copy key acted while a macro was running"
running || fail "zt9 ended while the macro ran"
click OFF
# The run is over once the keys live again; BREAK keeps the answer of the last good run.
expect_copy 12.5663706143592 "copy after OFF broke the run (keys still dead, or the last answer lost)"
running || fail "the first OFF during a macro run closed the window instead of breaking the run"

step "OFF saves and ends"
click OFF
expect_exit "zt9 did not exit after OFF"

step "the data files hold the session"
expect_file MACRO.DAT '\xef\xbb\xbf\\$AREA\r\nR=2\r\nA=PAI*R**2\r\n\\END\r\n\\$LOOP\r\nI=0\r\n%WHILE:1\r\nI=I+1\r\n%WEND\r\n\\END\r\n'
expect_file CONFIG.DAT '\xef\xbb\xbfX,0\r\nY,0\r\nFORMAT,\r\nLOG,1\r\n'
[[ -f $data/SNAPSHOT.DAT ]] || fail "SNAPSHOT.DAT was not written"
variables=$(plain "$data/SNAPSHOT.DAT" | sed -n '/^<VAR>$/,/^<\/VAR>$/p')
for v in X,7 R,2 A,12.5663706143592; do
    grep -qxF "$v" <<<"$variables" || fail "SNAPSHOT.DAT lacks the variable line $v: $variables"
done
count=$(sed -n 's/^I,//p' <<<"$variables")
if ! [[ $count =~ ^[1-9][0-9]*$ ]]; then
    fail "SNAPSHOT.DAT does not show the broken loop's counter above 0 (I,$count)"
fi
log=$(plain "$data/ZT.LOG")
[[ $(head -n 1 <<<"$log") == *' Start' ]] || fail "ZT.LOG does not begin with a start line"
[[ $(tail -n 1 <<<"$log") == *' End' ]] || fail "ZT.LOG does not end with an end line"
(($(grep -c ' Start$' <<<"$log") == 1 && $(grep -c ' End$' <<<"$log") == 1)) ||
    fail "ZT.LOG should hold one start and one end line"
grep -qxF 'Compiling $LOOP' <<<"$log" || fail "ZT.LOG does not show the compilation of \$LOOP"
if grep -q 'BREAK' <<<"$log"; then
    fail "a broken run was logged"
fi

step "a second start keeps the state and deletes the old log"
launch second
wait_for_window
type_text 'A+R+I*0'
press_return
wait_for "$step_deadline" "the saved variables did not come back (no 'Answer: 14.5663706143592')" \
    log_has 'Answer: 14.5663706143592'
if log_has 'Compiling $LOOP'; then
    fail "the log of the previous session was not deleted at start"
fi

step "a line that calls the endless macro runs as a macro does until OFF breaks it"
type_text 'Y=1+$LOOP'
base=$(cpu_ticks)
press_return
wait_for "$step_deadline" "the line that calls \$LOOP did not start running" \
    spent_ticks $((base + 50))
mark_clipboard
click copy
sleep 1
clipboard_is marker || fail "the copy key acted while a line that calls a macro was running"
click OFF
# Unlike a macro's, the answer of a line is logged, BREAK included.
wait_for "$step_deadline" "the broken line's 'Answer: BREAK' is not in ZT.LOG" \
    log_has 'Answer: BREAK'
running || fail "OFF closed the window instead of breaking the line that calls \$LOOP"
expect_copy 14.5663706143592 "copy after OFF broke the line (keys still dead, or the last answer lost)"

step "Trace the next run, chosen from the window's menu, traces a line that calls a macro"
xdotool key shift+F10
wait_for "$step_deadline" "Shift+F10 did not open the window's menu" menu_shown
xdotool key t
wait_for "$step_deadline" "the menu's T did not choose Trace the next run" menu_closed
focus_window
type_text 'Q=$AREA*0+R'
press_return
wait_for "$step_deadline" "the trace of Q=\$AREA*0+R is not in ZT.LOG" \
    log_has 'line  Q=$AREA*0+R  -> 2'
for traced in 'Trace of the run:' 'line  Q=$AREA*0+R  -> calls $AREA()' '  $AREA:1  R=2  -> 2' \
    'Answer: 2'; do
    log_has "$traced" || fail "ZT.LOG lacks the line '$traced' of the traced run"
done

step "the window turns translucent while another window has the focus"
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ { print $4 }')"
wait_for "$step_deadline" "the window's opacity is not 100/255 after it lost the focus" \
    opacity_is 0x64646464
xdotool windowfocus --sync "$window" || fail "the window could not take the focus again"
wait_for "$step_deadline" "the window is not opaque again after it got the focus back" \
    opacity_is 0xffffffff

step "the window is dragged by its display and by its face"
drag 200 50 60 40
drag 450 105 40 60

step "another instance started meanwhile leaves one window and touches no file"
before=$(folder_state)
started=$SECONDS
status=0
QT_QPA_PLATFORM=xcb timeout "$start_deadline" "$zt9" 2>"$scratch/zt9-other.err" >/dev/null ||
    status=$?
((status != 124)) || fail "the other instance did not exit within ${start_deadline} s"
((status == 0)) || fail "the other instance exited with status $status"
step "the other instance exited in $((SECONDS - started)) s"
windows=$(visible_windows | wc -l)
((windows == 1)) || fail "$windows ZT-9 windows are visible, expected 1"
[[ $(folder_state) == "$before" ]] ||
    fail "the other instance changed the data folder: $(diff <(echo "$before") <(folder_state))"
running || fail "the running instance ended when another was started"

step "the running instance still answers, then OFF saves its place"
xdotool windowfocus --sync "$window" || fail "the window could not take the focus again"
type_text '2+2'
press_return
wait_for "$step_deadline" "the running instance stopped answering (no 'Answer: 4')" log_has 'Answer: 4'
click OFF
expect_exit "zt9 did not exit after OFF"
if [[ $(plain "$data/ZT.LOG" | tail -n 1) != *' End' ]]; then
    fail "the second session's log does not end with its end line"
fi
expect_file CONFIG.DAT '\xef\xbb\xbfX,100\r\nY,100\r\nFORMAT,\r\nLOG,1\r\n'

step "the next start puts the window back at its saved place"
launch third
wait_for_window

step "the end of the session (SIGTERM) saves like OFF"
type_text 'Z=5'
press_return
wait_for "$step_deadline" "no 'Answer: 5' after Z=5" log_has 'Answer: 5'
kill -TERM "$zt9_pid"
expect_exit "zt9 did not exit after SIGTERM"
plain "$data/SNAPSHOT.DAT" | grep -qxF 'Z,5' || fail "SIGTERM did not save the variable Z"
if [[ $(plain "$data/ZT.LOG" | tail -n 1) != *' End' ]]; then
    fail "the log does not end with an end line after SIGTERM"
fi

echo "PASS: window end to end"
