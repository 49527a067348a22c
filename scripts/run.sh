#!/usr/bin/env bash
# Installs what is missing, builds Release and starts Kordal. Without a display the program runs on
# the offscreen platform, so its HTTP API still serves.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${KORDAL_PACKAGES[@]}"

cmake --preset release
cmake --build --preset release --target kordal

# The display's item translations live in lib/l10n/items under the folder the program starts in. The
# program never creates that folder (it creates the files in it), so it is made here.
mkdir -p lib/l10n/items

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
fi
exec build/release/src/kordal "$@"
