#!/usr/bin/env bash
# Builds the libFuzzer targets (the host state reader, the preset file reader and the update feed
# reader) with clang and runs each for a bounded time (BRISAL_FUZZ_SECONDS each, default 30), or, with
# BRISAL_FUZZ_RUNS set, for that many inputs from a fixed seed, so that a CI run is repeatable.
# Skipped when clang is missing.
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

# The preset reader goes through a real file each time, so it gets a fifth of the inputs; the feed
# reader parses and re-writes every document, so it gets a third.
bound_for() {
    if [ -n "${BRISAL_FUZZ_RUNS:-}" ]; then
        echo "-runs=$(( BRISAL_FUZZ_RUNS / $1 )) -seed=1"
    else
        echo "-max_total_time=${BRISAL_FUZZ_SECONDS:-30}"
    fi
}

run_target() {
    local target="$1" dict="$2" share="$3" corpus="build/fuzz/corpus-$1"
    rm -rf "$corpus"
    shift 3
    mkdir -p "$corpus"
    for seed in "$@"; do cp -n "$seed" "$corpus"/ 2>/dev/null || true; done
    ASAN_OPTIONS="detect_leaks=0" "build/fuzz/tests/fuzz/$target" \
        -dict="$dict" $(bound_for "$share") -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix=build/fuzz/ "$corpus"
}

run_target brisal_fuzz_state tests/fuzz/state.dict 1 tests/fuzz/seeds/*
run_target brisal_fuzz_preset_file tests/fuzz/preset-file.dict 5 tests/data/presets/*.brisal
# The feed reader also starts from numbers that JUCE's reader once overflowed on or misread; its build
# stops at UBSan's first report.
run_target brisal_fuzz_feed tests/fuzz/feed.dict 3 tests/data/online/*.json tests/fuzz/feed-numbers/*.json
