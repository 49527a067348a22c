#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format 14 makes of it (.clang-format at the root).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.h' '*.cpp' | xargs -0 clang-format-14 --dry-run -Werror
