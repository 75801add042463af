#!/usr/bin/env bash
# Builds the state-restore fuzz target with clang's libFuzzer and runs it for a bounded time
# (BRISAL_FUZZ_SECONDS, default 30). Skipped when clang is not installed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! command -v clang++ >/dev/null; then
    echo "run-fuzz: clang++ not found, fuzzing skipped"
    exit 0
fi

export CCACHE_BASEDIR="$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

corpus="build/fuzz/corpus-state"
mkdir -p "$corpus"
cp -n tests/fuzz/seeds/* "$corpus"/ 2>/dev/null || true

ASAN_OPTIONS="detect_leaks=0" build/fuzz/tests/fuzz/brisal_fuzz_state \
    -dict=tests/fuzz/state.dict \
    -max_total_time="${BRISAL_FUZZ_SECONDS:-30}" \
    -max_len=65536 \
    -timeout=10 \
    -print_final_stats=1 \
    "$corpus"
