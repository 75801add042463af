#!/usr/bin/env bash
# Runs one command on an X display of its own: a fresh Xvfb for every test process, so test programs
# that open windows never take each other's keyboard focus, pointer grabs or popup menus when CTest runs
# them in parallel. Xvfb picks a free display number itself (-displayfd), so parallel starts never race.
set -u

numberFile="$(mktemp)"
trap 'rm -f "$numberFile"' EXIT

Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
server=$!

for _ in $(seq 1 200); do
    [ -s "$numberFile" ] && break
    kill -0 "$server" 2>/dev/null || { echo "own-display: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
if [ ! -s "$numberFile" ]; then
    echo "own-display: Xvfb gave no display number" >&2
    kill "$server" 2>/dev/null
    exit 1
fi

DISPLAY=":$(head -n 1 "$numberFile")" "$@"
status=$?

kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
