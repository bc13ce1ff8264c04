#!/usr/bin/env bash
# Drives the real calculator's dialogs on a private X server with mouse and keyboard: each one
# opens from its button (About from a double click on the face) centred on the window and
# closes again; the answer format set in the configuration dialog shapes the next answers and
# Cancel drops a change; a macro file imported through the file dialog runs, and the export
# writes it to the file named in its file dialog; an array added in the array dialog takes
# values; and the format, the macro and the array are in the data files after OFF.
#
# usage: dialogs_e2e.sh PATH_TO_ZT9
#
# Controls are found from the dialog's place on the screen plus their place in the dialog,
# which is fixed in dialogs/*.cpp; the file dialog, whose layout is Qt's, is driven by keys.

# Macro names begin with a dollar sign, and they are meant literally in single quotes.
# shellcheck disable=SC2016
set -euo pipefail

zt9=${1:?usage: dialogs_e2e.sh PATH_TO_ZT9}
(($# == 1)) || {
    echo "usage: dialogs_e2e.sh PATH_TO_ZT9" >&2
    exit 2
}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_name=dialogs_e2e
# The file dialog is larger than the window and may lie beyond it.
shot_size=700x450
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$here/e2e_lib.sh"

# --- Dialogs ---

# Place and size of a window as "left top width height"; nothing when it is not mapped.
window_box() {
    xwininfo -id "$1" 2>/dev/null |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } /Map State/ { m = $NF }
             END { if (m == "IsViewable") print x, y, w, h }'
}

# A visible window, other than the calculator, whose title matches the pattern and, when they
# are given, of that width and height; its id goes to $dialog. The configuration dialog and
# the calculator share their title, so their sizes tell them apart.
dialog_shows() {
    local pattern=$1 width=${2:-} height=${3:-} id box w h
    for id in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
        [[ $id == "$window" ]] && continue
        box=$(window_box "$id")
        [[ -n $box ]] || continue
        read -r _ _ w h <<<"$box"
        [[ -z $width || ($w == "$width" && $h == "$height") ]] || continue
        dialog=$id
        return 0
    done
    return 1
}

dialog_gone() { [[ -z $(window_box "$dialog") ]]; }

# Waits for the dialog, checks that it is centred on the calculator (kept on the screen, whose
# top edge a dialog taller than the window meets), and gives it the keyboard.
expect_dialog() {
    local what=$1 pattern=$2 width=$3 height=$4
    dialog=
    wait_for "$step_deadline" "$what did not show (a visible ${width}x${height} window titled $pattern)" \
        dialog_shows "$pattern" "$width" "$height"
    local left top
    read -r left top _ _ <<<"$(window_box "$dialog")"
    # Centres as integer rectangles have them: the middle pixel, rounded down.
    local want_left=$((origin_x + (window_width - 1) / 2 - (width - 1) / 2))
    local want_top=$((origin_y + (window_height - 1) / 2 - (height - 1) / 2))
    ((want_left < 0)) && want_left=0
    ((want_top < 0)) && want_top=0
    local dx=$((left - want_left)) dy=$((top - want_top))
    ((dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1)) ||
        fail "$what is at ($left,$top), not centred on the window (expected ($want_left,$want_top))"
    xdotool windowfocus --sync "$dialog" || fail "$what could not take the keyboard focus"
}

expect_closed() {
    wait_for "$step_deadline" "$1 did not close" dialog_gone
}

# Clicks the middle of a control given as "left top width height" in the open dialog.
click_control() {
    local x y width height left top
    read -r x y width height <<<"$1"
    read -r left top _ _ <<<"$(window_box "$dialog")"
    [[ -n $left ]] || fail "the dialog closed before a click on its control at ($x,$y)"
    xdotool mousemove $((left + x + width / 2)) $((top + y + height / 2)) click 1
}

# Controls of the configuration dialog (group box places added) and of the array dialog.
readonly format_string_radio="216 32 94 17" no_format_radio="56 32 137 17" \
    format_edit="312 30 89 21" import_button="56 162 121 23" export_button="56 189 121 23" \
    config_ok="288 224 81 25"
readonly array_name_edit="200 32 73 21" array_size_edit="312 32 41 21" \
    array_add="248 64 57 25" array_ok="192 184 89 33"

# Qt adds " — ZT-9", the application's name, to the title that window managers show.
readonly error_title='^Error detail$' about_title='^About ZT-9$' \
    array_title='^Array setting$' config_title='^ZT-9$' file_title='^Open$' \
    save_title='^Save As$'

find_file_dialog() { dialog_shows "$file_title" && file_dialog=$dialog; }
find_save_dialog() { dialog_shows "$save_title" && file_dialog=$dialog; }

# The box that the export opens over the configuration dialog, titled as both windows are.
find_message_box() {
    local id
    for id in $(xdotool search --onlyvisible --name "$config_title" 2>/dev/null); do
        [[ $id == "$window" || $id == "$config_dialog" ]] && continue
        [[ -n $(window_box "$id") ]] || continue
        message_box=$id
        return 0
    done
    return 1
}

# Types a path into the file dialog that shows and presses Return on it. The file name field
# has the focus and keeps the name of an earlier choice. Tab closes the completion list that
# typing opens (Return there would leave it on the screen, holding the keyboard); Return then
# presses the default button.
choose_file() {
    xdotool windowfocus --sync "$file_dialog" || fail "the file dialog could not take the keyboard focus"
    xdotool key ctrl+a
    type_text "$1"
    xdotool key Tab
    press_return
    dialog=$file_dialog
    expect_closed "the file dialog (the path typed into its file name field, then Return)"
}

# Either the answer is logged, or the error detail dialog stands in its way.
answer_or_error_detail() { log_has "$1" || dialog_shows "$error_title"; }

face_x=450 face_y=105

# Double-clicks the face until the About box shows: two clicks that a loaded machine sends
# further apart than the double-click interval are two single clicks. Clicks that reach the
# window behind the open box are blocked by it.
double_click_for_about() {
    local end=$((SECONDS + step_deadline)) attempt_end
    while ((SECONDS < end)); do
        xdotool mousemove $((origin_x + face_x)) $((origin_y + face_y)) click --repeat 2 --delay 60 1
        attempt_end=$((SECONDS + 5))
        while ((SECONDS < attempt_end)); do
            dialog_shows "$about_title" && return 0
            sleep 0.1
        done
    done
    return 1
}

# --- The run ---

import_file=$scratch/plus.txt
export_file=$scratch/exported.txt
# Lower case in the file, text outside the block and LF line ends: the import reads them all.
printf 'Macros for the calculator\n\\$plus\nq=2/3\nh=q/2+1\n\\end\nafter the block\n' >"$import_file"

start_xvfb
step "X server on $DISPLAY"

launch session
wait_for_window

step "the error detail button rests while there are no messages"
click error_detail
# Keys typed after the click are handled after it: the answer shows that the click is over.
type_text '2+2'
press_return
wait_for "$step_deadline" "no 'Answer: 4' after 2+2" answer_or_error_detail 'Answer: 4'
if dialog_shows "$error_title"; then
    fail "the error detail dialog opened although there were no messages"
fi

step "after 1/0 the error detail dialog opens, and Escape closes it"
type_text '1/0'
press_return
wait_for "$step_deadline" "no 'Answer: ERROR F' after 1/0" log_has 'Answer: ERROR F'
click error_detail
expect_dialog "the error detail dialog" "$error_title" 527 217
xdotool key Escape
expect_closed "the error detail dialog (Escape)"

step "a double click on the face opens the About box, and Escape closes it"
double_click_for_about || fail "a double click on the face did not open the About box"
expect_dialog "the About box" "$about_title" 297 125
xdotool key Escape
expect_closed "the About box (Escape)"

step "the first press after the About box does not drag the window; the next one does"
x=$((origin_x + face_x)) y=$((origin_y + face_y))
xdotool mousemove $x $y mousedown 1 mousemove $((x + 20)) $((y + 15)) \
    mousemove $((x + 40)) $((y + 30)) mouseup 1
focus_window
type_text '3+3'
press_return
# The answer comes after the drag's events are handled; the window must not have moved.
wait_for "$step_deadline" "no 'Answer: 6' after 3+3" log_has 'Answer: 6'
window_in_place || fail "the press that followed the closing of the About box moved the window"
drag $face_x $face_y 40 30

step "the configuration dialog sets the answer format %.3f and imports a macro file"
click configuration
expect_dialog "the configuration dialog" "$config_title" 479 255
click_control "$format_string_radio"
click_control "$format_edit"
xdotool key ctrl+a
type_text '%.3f'
click_control "$import_button"
config_dialog=$dialog
wait_for "$step_deadline" "the import button did not open a file dialog" find_file_dialog
choose_file "$import_file"
dialog=$config_dialog
click_control "$config_ok"
expect_closed "the configuration dialog (OK after the import; a message box may stand in its way)"
focus_window

step "the next answer is in the format, while copy gives the general format"
type_text '1/3'
press_return
wait_for "$step_deadline" "no 'Answer: 0.333' after 1/3 with the format %.3f" log_has 'Answer: 0.333'
mark_clipboard
expect_copy 0.333333333333333 "copy after 1/3 with the format %.3f"

step "the imported macro runs"
type_text '$PLUS'
press_return
wait_for "$step_deadline" "ZT.LOG does not show the compilation of the imported \$PLUS" \
    log_has 'Compiling $PLUS'
expect_copy 1.33333333333333 "copy after running the imported \$PLUS"

step "Export MACRO ... writes the macros to the file named in its file dialog"
click configuration
expect_dialog "the configuration dialog" "$config_title" 479 255
config_dialog=$dialog
click_control "$export_button"
wait_for "$step_deadline" "the export button did not open a file dialog" find_save_dialog
choose_file "$export_file"
wait_for "$step_deadline" "no box says that the macros were exported" find_message_box
xdotool windowfocus --sync "$message_box" || fail "the export's box could not take the keyboard focus"
press_return
dialog=$message_box
expect_closed "the export's box (Return)"
dialog=$config_dialog
xdotool windowfocus --sync "$config_dialog" || fail "the configuration dialog could not take the keyboard focus"
xdotool key Escape
expect_closed "the configuration dialog (Escape after the export)"
focus_window
cmp -s "$export_file" <(printf '%b' '\xef\xbb\xbf\\$PLUS\r\nQ=2/3\r\nH=Q/2+1\r\n\\END\r\n') ||
    fail "the exported file does not hold \$PLUS: $(od -c "$export_file" 2>&1 | head -n 5)"

step "the array dialog adds an array V of 7 elements, which takes a value"
click array
expect_dialog "the array dialog" "$array_title" 393 222
click_control "$array_name_edit"
type_text 'v'
click_control "$array_size_edit"
type_text '7'
click_control "$array_add"
click_control "$array_ok"
expect_closed "the array dialog (OK after Add)"
focus_window
type_text 'V(7)=2.5'
press_return
wait_for "$step_deadline" "no 'Answer: 2.500' after V(7)=2.5 (no array V?)" log_has 'Answer: 2.500'

step "Cancel (Escape) in the configuration dialog keeps the format"
click configuration
expect_dialog "the configuration dialog" "$config_title" 479 255
click_control "$no_format_radio"
xdotool key Escape
expect_closed "the configuration dialog (Escape)"
focus_window
type_text '2/3'
press_return
wait_for "$step_deadline" "no 'Answer: 0.667' after 2/3: Cancel did not keep the format %.3f" \
    log_has 'Answer: 0.667'

step "OFF saves the format, the imported macro and the array"
click OFF
expect_exit "zt9 did not exit after OFF"
expect_file CONFIG.DAT "\\xef\\xbb\\xbfX,$origin_x\\r\\nY,$origin_y\\r\\nFORMAT,%.3f\\r\\nLOG,1\\r\\n"
expect_file MACRO.DAT '\xef\xbb\xbf\\$PLUS\r\nQ=2/3\r\nH=Q/2+1\r\n\\END\r\n'
[[ -f $data/SNAPSHOT.DAT ]] || fail "SNAPSHOT.DAT was not written"
arrays=$(plain "$data/SNAPSHOT.DAT" | sed -n '/^<ARRAY>$/,/^<\/ARRAY>$/p')
zero=$(LC_ALL=C printf '%22.14e' 0)
expected_arrays=$(LC_ALL=C printf '<ARRAY>\nV,7\n%s,%s,%s,%s,%s\n%s,%22.14e\n</ARRAY>' \
    "$zero" "$zero" "$zero" "$zero" "$zero" "$zero" 2.5)
[[ $arrays == "$expected_arrays" ]] ||
    fail "SNAPSHOT.DAT does not hold the array V with 2.5 last: $arrays"
variables=$(plain "$data/SNAPSHOT.DAT" | sed -n '/^<VAR>$/,/^<\/VAR>$/p')
for v in Q,0.666666666666667 H,1.33333333333333; do
    grep -qxF "$v" <<<"$variables" || fail "SNAPSHOT.DAT lacks the variable line $v: $variables"
done

echo "PASS: dialogs end to end"
