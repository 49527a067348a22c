#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every test under
# AddressSanitizer, with UBSan on the program's libraries (Debug, warnings as errors), builds the
# Release program that scripts/run.sh starts (the optimiser reports warnings a Debug build does not),
# and runs the fuzz targets for a bounded, seeded run. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${KORDAL_PACKAGES[@]}" "${KORDAL_TEST_PACKAGES[@]}"

jobs=$(nproc)
bash scripts/check_format.sh

cmake --preset ci
cmake --build --preset ci -j "$jobs"
# A leak fails the run too: the test preset points LeakSanitizer at scripts/lsan_suppressions.txt
# (leaks inside system libraries only).
QT_QPA_PLATFORM=offscreen ctest --preset ci -j "$jobs"

cmake --preset release
cmake --build --preset release --target kordal -j "$jobs"

bash scripts/fuzz.sh
