#!/usr/bin/env bash
# Checks the rules of the source tree that the compiler does not:
# - every C++ file is as clang-format (the repository's .clang-format) writes it;
# - the engine and the compiler include Qt Core only, and the window-free front end no Qt
#   Widgets header, so that zt9-calc and the tests run without a display library;
# - the dialogs include nothing of the window: they reach it through their host interface.
#
#   scripts/check_sources.sh QT_HEADERS_DIR
# QT_HEADERS_DIR holds Qt's QtWidgets and QtGui header folders.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
qt_headers=${1:?usage: check_sources.sh QT_HEADERS_DIR}
cd "$root"
for module in QtWidgets QtGui; do
    [[ -d $qt_headers/$module ]] || {
        echo "no $module headers in $qt_headers" >&2
        exit 2
    }
done

failures=0
report() {
    echo "$*" >&2
    failures=$((failures + 1))
}

sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) | sort; }

# clang-format prints each file that differs with the lines at fault.
if ! sources app bench compiler dialogs display engine frontend tests tools |
    xargs clang-format --dry-run --Werror; then
    report "clang-format: the files above are not formatted (clang-format -i FILE)"
fi

# Prints "file:line: header" for every include in the folders of a header of the Qt module,
# written as <QWidget> or <QtWidgets/QWidget>.
includes_of_module() {
    local module=$1
    shift
    local names
    names=$(find "$qt_headers/$module" -maxdepth 1 -type f -printf '%f\n' | sort -u)
    sources "$@" | xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' |
        sed -nE 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/\1 \2/p' |
        while read -r place header; do
            local name=${header#"$module"/}
            if [[ $header == "$module"/* ]] || grep -qxF -- "$name" <<<"$names"; then
                echo "$place: $header"
            fi
        done
}

found=$(includes_of_module QtWidgets engine compiler frontend/core)
[[ -z $found ]] || report "a Qt Widgets header where only Qt Core may be used:"$'\n'"$found"
found=$(includes_of_module QtGui engine compiler)
[[ -z $found ]] || report "a Qt Gui header in the engine or the compiler:"$'\n'"$found"
found=$(sources dialogs | xargs grep -HnE '#[[:space:]]*include[[:space:]]*"frontend/window/' || true)
[[ -z $found ]] || report "the dialogs include the window's headers:"$'\n'"$found"

if ((failures)); then
    echo "source rules: $failures failed" >&2
    exit 1
fi
echo "source rules: all hold"
