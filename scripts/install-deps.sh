#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the end-to-end tests need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
    qt6-base-dev libgtest-dev libbenchmark-dev cmake ninja-build g++ clang libclang-rt-14-dev
    clang-format fonts-dejavu-core xvfb xauth xdotool imagemagick x11-utils xclip xdg-utils
    lua5.4 valgrind locales
    libedit-dev desktop-file-utils appstream lintian poppler-utils dpkg-dev fakeroot file
    groff-base man-db libx11-dev libxdamage-dev
    at-spi2-core dbus-x11 python3-pyatspi weston xwayland qt6-wayland
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
    libegl-mesa0 libgl1-mesa-dri
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages need root: ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A locale with a decimal comma, for the tests that prove numbers keep a full stop.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if [ "$(id -u)" -eq 0 ]; then
        sed -i 's/^# *de_DE.UTF-8/de_DE.UTF-8/' /etc/locale.gen
        locale-gen >/dev/null
    fi
fi
