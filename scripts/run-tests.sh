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

# UI tests need a display: CTest starts every test process on a virtual one of its own (scripts/own-display.sh).
# Every test runs once and a failure fails the run: a race that loses one run in a few must show. Only the
# window tests labelled "timing" (X input, the modules' windows in the X server, double-click intervals;
# tests/CMakeLists.txt) may miss on a loaded machine, so a failed one runs again, up to three times in all.
status=0
ctest --preset dev -j "$jobs" --label-exclude timing || status=$?
ctest --preset dev -j "$jobs" --label-regex timing --repeat until-pass:3 || status=$?
exit "$status"
