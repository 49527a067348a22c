#!/usr/bin/env bash
# Runs one command on a private X display: starts Xvfb (1280x800x24, no TCP) on the first free display
# number (-displayfd, so parallel runs never collide), runs the command with QT_QPA_PLATFORM=xcb and
# stops the server again. Exits with the command's status.
#   bash scripts/with_xvfb.sh COMMAND [ARGUMENTS...]
set -euo pipefail
if ! command -v Xvfb >/dev/null; then
    echo "with_xvfb: Xvfb is missing: install the Debian package xvfb (scripts/packages.sh lists it)" >&2
    exit 1
fi
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 display <"$work/display"; then
    echo "with_xvfb: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
