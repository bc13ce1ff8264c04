#!/usr/bin/env bash
# Saves the calculator window as a PNG. With no window manager the window sits at the top left
# corner of the screen, so it is the screen's top left 560 x 250 pixels; the corners that the
# window's rounded outline leaves to the screen behind are made transparent.
#
# usage: screenshot.sh OUT.png [DISPLAY]
set -euo pipefail
out=${1:?usage: screenshot.sh OUT.png [DISPLAY]}
display=${2:-${DISPLAY:?no X display given}}
mkdir -p "$(dirname "$out")"
timeout 30 import -display "$display" -window root -crop 560x250+0+0 +repage png:- |
    convert png:- \( -size 560x250 xc:none -fill white -draw 'roundrectangle 0,0 559,249 8,8' \) \
    -alpha off -compose CopyOpacity -composite "$out"
