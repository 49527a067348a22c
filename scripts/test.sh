#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every test under
# AddressSanitizer, LeakSanitizer and UBSan (Debug, warnings as errors), builds the Release program
# that scripts/run.sh starts (the optimiser reports warnings a Debug build does not), and runs the fuzz
# targets for a bounded, seeded run. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${KORDAL_PACKAGES[@]}" "${KORDAL_TEST_PACKAGES[@]}"

jobs=$(nproc)
bash scripts/check_format.sh

cmake --preset ci
cmake --build --preset ci -j "$jobs"
# LeakSanitizer is on (ASan's default): a test that ends with work still pending, or code that loses
# memory, fails the run like a use after free or undefined behaviour does. The test preset points it at
# scripts/lsan_suppressions.txt, which lists leaks inside system libraries only.
QT_QPA_PLATFORM=offscreen ctest --preset ci -j "$jobs"

cmake --preset release
cmake --build --preset release --target kordal -j "$jobs"

bash scripts/fuzz.sh
