#!/usr/bin/env bash
# Installs what is missing, builds (Debug, warnings as errors) and runs every test, builds the Release
# configuration that scripts/run.sh starts (the optimiser reports warnings a Debug build does not), then
# runs the fuzz targets for a bounded, seeded run. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${KORDAL_PACKAGES[@]}" clang-14 libclang-rt-14-dev

cmake --preset ci
cmake --build --preset ci
QT_QPA_PLATFORM=offscreen ctest --preset ci -j "$(nproc)"

cmake --preset release
cmake --build --preset release

bash scripts/fuzz.sh
