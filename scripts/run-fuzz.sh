#!/usr/bin/env bash
# Builds the libFuzzer targets (the host state reader and the preset file reader) with clang and runs
# each for a bounded time (BRISAL_FUZZ_SECONDS each, default 30). Skipped when clang is not installed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! command -v clang++ >/dev/null; then
    echo "run-fuzz: clang++ not found, fuzzing skipped"
    exit 0
fi

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

seconds="${BRISAL_FUZZ_SECONDS:-30}"

run_target() {
    local target="$1" dict="$2" corpus="build/fuzz/corpus-$1"
    shift 2
    mkdir -p "$corpus"
    for seed in "$@"; do cp -n "$seed" "$corpus"/ 2>/dev/null || true; done
    ASAN_OPTIONS="detect_leaks=0" "build/fuzz/tests/fuzz/$target" \
        -dict="$dict" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix=build/fuzz/ "$corpus"
}

run_target brisal_fuzz_state tests/fuzz/state.dict tests/fuzz/seeds/*
run_target brisal_fuzz_preset_file tests/fuzz/preset-file.dict tests/data/presets/*.brisal
