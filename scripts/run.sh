#!/usr/bin/env bash
# Installs what is missing, builds Release and starts Kordal. Without a display the program runs on
# the offscreen platform, so its HTTP API still serves.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${KORDAL_PACKAGES[@]}"

cmake --preset release
cmake --build --preset release --target kordal

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
fi
exec build/release/src/kordal "$@"
