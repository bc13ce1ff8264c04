# The accessibility bus for the end-to-end scripts, sourced after e2e_lib.sh: a private D-Bus
# session with the AT-SPI bus in it, and the pyatspi client that drives the window through it.

# shellcheck shell=bash
# It uses e2e_lib.sh's scratch folder, deadlines, helper list and fail.
# shellcheck disable=SC2154
atspi_launcher=/usr/libexec/at-spi-bus-launcher
# pyatspi is a Debian module: the system's python, whatever python3 is first on PATH.
atspi_python=/usr/bin/python3
atspi_client=$(dirname "${BASH_SOURCE[0]}")/atspi_client.py

for tool in dbus-launch dbus-send "$atspi_launcher"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
"$atspi_python" -c 'import pyatspi' 2>/dev/null ||
    fail "python3-pyatspi is missing (scripts/install-deps.sh installs it)"

atspi_bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1
}

# Starts a D-Bus session of our own (never the user's) and the AT-SPI bus in it, and has every
# Qt program started afterwards join it.
start_accessibility_bus() {
    local session
    session=$(dbus-launch --sh-syntax) || fail "dbus-launch could not start a session bus"
    eval "$session"
    helper_pids+=("$DBUS_SESSION_BUS_PID")
    "$atspi_launcher" --launch-immediately >"$scratch/atspi.log" 2>&1 &
    helper_pids+=("$!")
    wait_for "$step_deadline" "the AT-SPI bus did not come up ($(tail -n 3 "$scratch/atspi.log"))" \
        atspi_bus_up
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Runs a scenario of the client (atspi_client.py); fails with its report.
run_client() {
    local scenario=$1 status=0
    timeout 600 "$atspi_python" "$atspi_client" "$scenario" 2>"$scratch/client.err" || status=$?
    if ((status != 0)); then
        fail "the accessibility client's $scenario scenario failed (status $status): $(cat "$scratch/client.err")"
    fi
}
