# A private X server for the end-to-end tests and the window benchmarks, sourced by them.
# start_private_xvfb SCREEN LOG starts Xvfb on the first free display of :60 to :79, sets
# xvfb_pid and exports DISPLAY; it returns 1 when no display could be had. The caller calls
# stop_private_xvfb when it is done.

# shellcheck shell=bash
xvfb_pid=

# True when the lock of display :N names our server. Two scripts that start a server on the
# same free number at the same moment both reach the winner's server while the loser is still
# on its way out; the lock, which only one server can create, tells them apart.
owns_display() {
    local owner
    { owner=$(tr -d ' \n' <"/tmp/.X$1-lock"); } 2>/dev/null && [[ $owner == "$xvfb_pid" ]]
}

start_private_xvfb() {
    local screen=$1 log=$2 n
    for n in $(seq 60 79); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        # Without -noreset the server resets when its last client leaves, and a client that
        # connects during the reset is refused.
        Xvfb ":$n" -nolisten tcp -noreset -screen 0 "$screen" >"$log" 2>&1 &
        xvfb_pid=$!
        local end=$((SECONDS + 15))
        while kill -0 "$xvfb_pid" 2>/dev/null && ((SECONDS < end)); do
            if owns_display "$n" && xdpyinfo -display ":$n" >/dev/null 2>&1; then
                export DISPLAY=:$n
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    done
    return 1
}

# Stops the server that start_private_xvfb started, if any, and waits for it to go.
stop_private_xvfb() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    xvfb_pid=
}
