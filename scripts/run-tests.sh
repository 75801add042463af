#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs="$(nproc)"

cmake --preset dev
cmake --build --preset dev -j "$jobs"

# A short, repeatable fuzz run of the state and preset file readers (clang's libFuzzer).
BRISAL_FUZZ_RUNS="${BRISAL_FUZZ_RUNS:-300000}" bash scripts/run-fuzz.sh

# UI tests need a display; a virtual one with 24-bit colour stands in on a headless machine.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset dev -j "$jobs"
