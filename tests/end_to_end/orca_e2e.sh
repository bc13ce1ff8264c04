#!/usr/bin/env bash
# Listens to the real calculator with the real screen reader: Debian's Orca with its default
# settings, speaking through speech-dispatcher and espeak-ng into a file, on a private X server
# with a private D-Bus session and AT-SPI bus, the keys typed with xdotool. What Orca hands to
# speech comes from its debug log. The answer is spoken once, with nothing more pressed: "42"
# after Enter, "ERROR F" when a macro's run ends in it, and "BREAK" when OFF chosen from the
# window's menu breaks an endless run; and speech-dispatcher receives each.
#
# usage: orca_e2e.sh PATH_TO_ZT9
#
# Orca is started by orca_launcher.py, which leaves out the check of /usr/bin/orca that refuses
# to start beside another Orca of the same user: runs side by side each have their own Orca,
# and no other process is stopped. Every wait polls against a deadline, so a slow machine only
# makes the run longer.

# Macro names begin with a dollar sign, and they are meant literally in single quotes.
# shellcheck disable=SC2016
set -euo pipefail

zt9=${1:?usage: orca_e2e.sh PATH_TO_ZT9}
(($# == 1)) || {
    echo "usage: orca_e2e.sh PATH_TO_ZT9" >&2
    exit 2
}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_name=orca_e2e
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$here/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR source=atspi_lib.sh
source "$here/atspi_lib.sh"

for tool in /usr/bin/orca speech-dispatcher /usr/lib/speech-dispatcher-modules/sd_espeak-ng; do
    [[ -x $tool ]] || command -v "$tool" >/dev/null ||
        fail "$tool is missing (scripts/install-deps.sh installs it)"
done

orca_log=$scratch/orca-debug.log
speech_log=$scratch/speechd/speech-dispatcher.log

# --- Speech ---

# speech-dispatcher with espeak-ng, whose sound goes to a file through ALSA, so that no sound
# card is needed; its log keeps every text it was given.
start_speech() {
    mkdir -p "$HOME/.config/speech-dispatcher" "$scratch/speechd" \
        "$XDG_RUNTIME_DIR/speech-dispatcher"
    cat >"$HOME/.config/speech-dispatcher/speechd.conf" <<EOF
LogLevel 5
LogDir "$scratch/speechd"
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
EOF
    cat >"$HOME/.asoundrc" <<EOF
pcm.!default {
  type file
  slave.pcm "null"
  file "$scratch/speech.raw"
  format "raw"
}
EOF
    local socket=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
    speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
        --socket-path "$socket" >"$scratch/speechd.out" 2>&1 &
    helper_pids+=("$!")
    wait_for "$step_deadline" "speech-dispatcher did not start ($(tail -n 3 "$scratch/speechd.out"))" \
        test -S "$socket"
}

# --- Orca ---

start_orca() {
    mkdir -p "$scratch/orca-preferences"
    # Orca runs its handler of SIGTERM only when an event next wakes it; the shell it runs in
    # ends it for good when the test ends. Nothing of it outlives it: the keyboard map it
    # changes is the private server's.
    (
        "$atspi_python" "$here/orca_launcher.py" "$scratch/orca-preferences" "$orca_log" \
            >"$scratch/orca.out" 2>&1 &
        orca=$!
        trap 'kill -KILL "$orca" 2>/dev/null' TERM
        wait "$orca"
    ) &
    helper_pids+=("$!")
    wait_for "$start_deadline" "Orca did not start ($(tail -n 5 "$scratch/orca.out"))" \
        spoken_since 0 "Screen reader on."
}

# The texts Orca handed to speech after line $1 of its log, one a line, without the blanks
# around them.
utterances_since() {
    [[ -f $orca_log ]] || return 0
    tail -n +"$(($1 + 1))" "$orca_log" |
        { grep -aoP "SPEECH OUTPUT: '\K.*(?='\s?[\[{])" || true; } |
        sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//'
}

spoken_since() { utterances_since "$1" | grep -qxF -- "$2"; }

log_lines() { wc -l <"$orca_log"; }

# Returns once Orca's log has not grown for $1 tenths of a second, a second by default: Orca
# has done with what it was sent.
quiet() {
    local tenths=${1:-10} size last=-1 still=0
    local end=$((SECONDS + step_deadline))
    while ((SECONDS < end)); do
        size=$(stat -c %s "$orca_log")
        if [[ $size == "$last" ]]; then
            ((++still >= tenths)) && return 0
        else
            still=0
            last=$size
        fi
        sleep 0.1
    done
    fail "Orca did not fall quiet"
}

# What speech-dispatcher was given to speak, its markup taken away, one text a line.
speech_received() {
    { grep -aoP 'Queueing message \|\K.*(?=\| with priority)' "$speech_log" || true; } |
        sed -E 's/<[^>]*>//g; s/^[[:space:]]+//; s/[[:space:]]+$//'
}

# Waits for Orca to speak the text after line $1 of its log.
await_spoken() {
    local mark=$1 text=$2
    local end=$((SECONDS + step_deadline))
    until spoken_since "$mark" "$text"; do
        ((SECONDS < end)) || fail "Orca did not speak '$text' (waited $step_deadline s); it" \
            "spoke: $(utterances_since "$mark" | paste -sd'|')"
        sleep 0.1
    done
}

# Runs the command, then expects Orca to speak the text once, as a whole utterance, and
# speech-dispatcher to receive it.
expect_spoken_once() {
    local text=$1 mark
    shift
    mark=$(log_lines)
    "$@"
    await_spoken "$mark" "$text"
    quiet
    local times
    times=$(utterances_since "$mark" | grep -cxF -- "$text" || true)
    ((times == 1)) ||
        fail "Orca spoke '$text' $times times: $(utterances_since "$mark" | paste -sd'|')"
    speech_received | grep -qxF -- "$text" ||
        fail "speech-dispatcher was not given '$text' to speak"
}

# Types as a user does who listens to each key, the next once Orca has dealt with the caret of
# the last: Orca reads what it is told of as it then is, so keys typed faster than it follows
# would have it read the answer at a key's news.
type_heard() {
    local key mark
    while IFS= read -r -n 1 key; do
        mark=$(log_lines)
        xdotool type -- "$key"
        local end=$((SECONDS + step_deadline))
        until tail -n +"$((mark + 1))" "$orca_log" |
            grep -aq '^vvvvv PROCESS OBJECT EVENT object:text-caret-moved'; do
            ((SECONDS < end)) || fail "Orca heard nothing of the key '$key' (waited $step_deadline s)"
            sleep 0.05
        done
        quiet 2
    done < <(printf '%s' "$1")
}

# The window's menu from the Menu key, once Orca has said that it opened; then the key.
from_menu() {
    local mark
    mark=$(log_lines)
    xdotool key Menu
    await_spoken "$mark" "ZT-9 popup menu."
    xdotool key "$1"
}

start_xvfb
step "X server on $DISPLAY"
start_accessibility_bus
start_speech
step "accessibility bus and speech-dispatcher up"
start_orca
step "Orca up: it said 'Screen reader on.'"

mkdir -p "$data"
{
    printf '\xef\xbb\xbf'
    printf '%s\r\n' '\$E' X=0 Y=1/X '\END' '\$L' I=0 %WHILE:1 I=I+1 %WEND '\END'
} >"$data/MACRO.DAT"
mark=$(log_lines)
launch orca
wait_for_window
await_spoken "$mark" "Display text."
step "Orca reads the display"

type_heard '6*7'
expect_spoken_once 42 press_return
step "Enter: '42'"
type_heard '$E'
expect_spoken_once 'ERROR F' press_return
step "a macro's run ends: 'ERROR F'"
type_heard '$L'
press_return
quiet
expect_spoken_once BREAK from_menu f
step "Off from the menu breaks the run: 'BREAK'"

echo "PASS: Orca speaks the answers"
