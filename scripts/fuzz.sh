#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan in a build tree of their own and runs
# each one deterministically over its seed corpus. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz
cmake --build --preset fuzz --target kordal_fuzzers

seconds=${KORDAL_FUZZ_SECONDS:-30}
shopt -s nullglob
for target in build/fuzz/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    echo "Fuzzing $name for up to ${seconds}s"
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
        "$target" -seed=1 -runs=200000 -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$work/" "$work" "$corpus"
    rm -rf "$work"
done
echo "Fuzzing finished without findings"
