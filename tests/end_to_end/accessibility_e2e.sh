#!/usr/bin/env bash
# Drives the real calculator through the accessibility bus (AT-SPI), as a screen reader or an
# automation tool does, on a private X server with a private D-Bus session: keys pressed by
# their accessible names; the display read back as text (the line and answer of 1+2*3, an
# error, DEF mode with its macro name) with its caret, its focus and its text-changed events;
# a shifted key's name; the array, configuration and error detail dialogs found and used by
# their controls' names; and the data files after OFF.
#
# usage: accessibility_e2e.sh PATH_TO_ZT9
#
# Every wait polls against a deadline, so a slow machine (or a sanitizer build) only makes the
# run longer; a deadline is reached only when something is wrong.

# Macro names begin with a dollar sign, and they are meant literally in single quotes.
# shellcheck disable=SC2016
set -euo pipefail

zt9=${1:?usage: accessibility_e2e.sh PATH_TO_ZT9}
(($# == 1)) || {
    echo "usage: accessibility_e2e.sh PATH_TO_ZT9" >&2
    exit 2
}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_name=accessibility_e2e
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$here/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR source=atspi_lib.sh
source "$here/atspi_lib.sh"

start_xvfb
step "X server on $DISPLAY"
start_accessibility_bus
step "accessibility bus up"

launch session
wait_for_window

step "the client calculates, reads the display and uses the dialogs through the bus"
run_client x11

step "OFF saves what was done through the bus"
click OFF
expect_exit "zt9 did not exit after OFF"
expect_file MACRO.DAT '\xef\xbb\xbf\\$SQ\r\nY=X*X\r\n\\END\r\n'
variables=$(plain "$data/SNAPSHOT.DAT" | sed -n '/^<VAR>$/,/^<\/VAR>$/p')
grep -qxF X,9 <<<"$variables" || fail "SNAPSHOT.DAT lacks the variable line X,9: $variables"
plain "$data/SNAPSHOT.DAT" | grep -qxF 'V,7' || fail "SNAPSHOT.DAT lacks the array V of 7"

echo "PASS: accessibility end to end"
