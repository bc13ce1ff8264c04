#!/usr/bin/env bash
# Runs the real calculator in a Wayland session, a headless weston with XWayland, and drives it
# through the accessibility bus, since synthetic input does not reach Wayland clients:
# - XWayland: with DISPLAY and WAYLAND_DISPLAY both set, as in a desktop's Wayland session, the
#   window is an X11 window (the calculator prefers xcb there); it calculates, runs a macro,
#   takes an array from its dialog, and saves all of it at SIGTERM;
# - native Wayland (QT_QPA_PLATFORM=wayland): the same, without a word on its error output, and
#   its saved place left as it was; the compositor's screenshot shows the window rounded, with
#   its face.
#
# usage: wayland_e2e.sh PATH_TO_ZT9 [--screenshot OUT.png]
#   --screenshot  also saves the native window, as the compositor shows it, to OUT.png
#
# Every wait polls against a deadline, so a slow machine (or a sanitizer build) only makes the
# run longer; a deadline is reached only when something is wrong.

# Macro names begin with a dollar sign, and they are meant literally in single quotes.
# shellcheck disable=SC2016
set -euo pipefail

zt9=${1:?usage: wayland_e2e.sh PATH_TO_ZT9 [--screenshot OUT.png]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_name=wayland_e2e
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$here/e2e_lib.sh"
read_screenshot_option "$@"
# shellcheck source-path=SCRIPTDIR source=atspi_lib.sh
source "$here/atspi_lib.sh"

for tool in weston weston-screenshooter Xwayland; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
    fail "Qt's Wayland platform is missing (qt6-wayland; scripts/install-deps.sh installs it)"

# The desktop's colour, which the window's rounded corners must let through.
readonly desktop_rgb=60,70,80

# --- The compositor ---

weston_log=$scratch/weston.log

# A headless weston that draws with the CPU, so that its screenshots show the windows, with
# XWayland, its debug protocol (the screenshooter needs it), a plain desktop and no panel.
start_weston() {
    cat >"$scratch/weston.ini" <<EOF
[core]
idle-time=0

[shell]
background-color=0xff3c4650
panel-position=none
EOF
    export WAYLAND_DISPLAY=zt9-e2e-$$
    weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --xwayland \
        --debug --socket="$WAYLAND_DISPLAY" --config="$scratch/weston.ini" \
        --log="$weston_log" >/dev/null 2>&1 &
    helper_pids+=("$!")
    wait_for "$start_deadline" "weston did not start ($(tail -n 3 "$weston_log" 2>/dev/null))" \
        xwayland_display
    export DISPLAY
}

# Sets DISPLAY to the display weston's XWayland listens on, once it does.
xwayland_display() {
    [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] || return 1
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$weston_log" |
        tail -n 1)
    [[ -n $DISPLAY ]]
}

# The compositor's picture of the whole desktop, checked by face_check.py.
native_window_looks_right() {
    rm -f "$scratch"/shots/wayland-screenshot-*.png
    (cd "$scratch/shots" && weston-screenshooter) >/dev/null 2>&1 || return 1
    local shots=("$scratch"/shots/wayland-screenshot-*.png)
    local shot=${shots[0]}
    [[ -f $shot ]] &&
        "$atspi_python" "$here/face_check.py" "$shot" "$desktop_rgb" "$scratch/native.png" \
            >"$scratch/face.log" 2>&1
}

# --- The calculator ---

x11_window_shows() { xdotool search --onlyvisible --name '^ZT-9$' >/dev/null 2>&1; }

# Starts zt9 with the environment changed as env's arguments say; its error output goes to
# zt9-NAME.err.
launch_with() {
    local name=$1
    shift
    env "$@" "$zt9" 2>"$scratch/zt9-$name.err" >/dev/null &
    zt9_pid=$!
}

# What the native Wayland run changes in zt9's environment: no X11 display, Qt's Wayland
# platform, and under AddressSanitizer Mesa's DRI driver kept loaded to the end. Qt's Wayland
# platform brings EGL up, and eglTerminate unloads the driver as the application ends. The
# driver's processor detection keeps a block in a global until then (its L3 cache masks, on
# AMD Zen processors), and once the global is unmapped, LeakSanitizer reports the block from a
# module it can no longer name. Preloaded, the driver stays mapped with its global, so that
# block stays reachable and every other leak is reported as before. Debian ships every Mesa
# driver as one file under many names, so this also holds where EGL picks a hardware driver.
native_env=(-u DISPLAY QT_QPA_PLATFORM=wayland)
if [[ -n ${ASAN_OPTIONS:-} ]]; then
    qt_gui=$(ldd "$zt9" | awk '$1 ~ /^libQt6Gui\./ { print $3 }')
    dri_driver=/usr/lib/$(basename "$(dirname "$qt_gui")")/dri/swrast_dri.so
    [[ -f $dri_driver ]] ||
        fail "Mesa's DRI driver $dri_driver is missing (scripts/install-deps.sh installs it)"
    # GCC links the sanitizer runtime as a library: it must come first, or it refuses to start.
    libasan=$(ldd "$zt9" | awk '$1 ~ /^libasan\./ { print $3 }')
    native_env+=("LD_PRELOAD=${libasan:+$libasan }$dri_driver")
fi

# The session's work is in the data files after SIGTERM.
expect_saved_session() {
    kill -TERM "$zt9_pid"
    expect_exit "zt9 did not exit after SIGTERM"
    expect_file MACRO.DAT '\xef\xbb\xbf\\$SQ\r\nY=X*X\r\n\\END\r\n'
    local variables
    variables=$(plain "$data/SNAPSHOT.DAT" | sed -n '/^<VAR>$/,/^<\/VAR>$/p')
    grep -qxF X,9 <<<"$variables" || fail "SNAPSHOT.DAT lacks the variable line X,9: $variables"
    plain "$data/SNAPSHOT.DAT" | grep -qxF 'V,7' || fail "SNAPSHOT.DAT lacks the array V of 7"
}

# --- The run ---

mkdir -p "$scratch/shots"
start_weston
step "weston on $WAYLAND_DISPLAY, XWayland on $DISPLAY"
start_accessibility_bus
step "accessibility bus up"

step "XWayland: both displays set, the window is an X11 window"
# QT_QPA_PLATFORM is unset (e2e_lib.sh): the calculator chooses.
launch_with xwayland
wait_for "$start_deadline" "no ZT-9 window on the XWayland display $DISPLAY" x11_window_shows
run_client wayland
expect_saved_session
mv "$data" "$scratch/xwayland-data"

step "native Wayland: starts, calculates and saves, silently"
mkdir -p "$data"
printf '\xef\xbb\xbfX,123\r\nY,45\r\nFORMAT,\r\nLOG,1\r\n' >"$data/CONFIG.DAT"
launch_with native "${native_env[@]}"
run_client wayland
wait_for "$step_deadline" "the native window does not look right: $(cat "$scratch/face.log" 2>/dev/null)" \
    native_window_looks_right
if [[ -n $screenshot_out ]]; then
    cp "$scratch/native.png" "$screenshot_out" || fail "the screenshot could not be saved"
    step "native window saved to $screenshot_out"
fi
expect_saved_session
# The compositor placed the window: the place saved by an X11 session stays.
expect_file CONFIG.DAT '\xef\xbb\xbfX,123\r\nY,45\r\nFORMAT,\r\nLOG,1\r\n'
[[ ! -s $scratch/zt9-native.err ]] ||
    fail "the native window wrote to its error output: $(cat "$scratch/zt9-native.err")"

echo "PASS: Wayland end to end"
