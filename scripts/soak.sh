#!/usr/bin/env bash
# Runs the Wine window and end-to-end suites of the windows preset several
# times in a row (10 by default; FENLODAR_SOAK_RUNS changes it) on a machine
# made busy on purpose: one `yes` loop per core, and a second Wine prefix,
# on a virtual screen of its own, running the core tests over and over.
# Prints each run's outcome, then "N of M runs passed" and the tests that
# failed. Not part of scripts/test.sh: it takes half an hour.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs="${FENLODAR_SOAK_RUNS:-10}"
root="$PWD"
log_dir="$root/build/soak"
mkdir -p "$log_dir"

source scripts/wine-env.sh
source scripts/xvfb.sh
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null

load_pids=()
neighbour_prefix="$root/build/wine-prefix-neighbour"
neighbour_xvfb=""
stop_all() {
  local pid
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX="$neighbour_prefix" wineserver -k 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -n "$neighbour_xvfb" ] && kill "$neighbour_xvfb" 2>/dev/null
  kill "${FENLODAR_XVFB_PID:-}" 2>/dev/null || true
}

# The neighbour: its own prefix, server and screen, so it shares nothing
# with the tests but the machine.
(export FENLODAR_WINEPREFIX="$neighbour_prefix" && source scripts/wine-env.sh &&
  fenlodar_wine_prefix)
fenlodar_start_xvfb
neighbour_xvfb=$FENLODAR_XVFB_PID
neighbour_display=$DISPLAY
trap stop_all EXIT
(
  export WINEPREFIX="$neighbour_prefix" DISPLAY="$neighbour_display"
  wineserver -p
  "$FENLODAR_WINE" cmd /c exit </dev/null >/dev/null 2>&1
  while :; do
    "$FENLODAR_WINE" build/windows/tests/core/fenlodar_core_tests.exe \
      </dev/null >/dev/null 2>&1 || true
  done
) &
load_pids+=($!)
for _ in $(seq "$(nproc)"); do
  yes >/dev/null &
  load_pids+=($!)
done

# The tests' own prefix and screen, as scripts/test.sh prepares them.
fenlodar_wine_prefix
fenlodar_start_xvfb
trap stop_all EXIT
wineserver -p
"$FENLODAR_WINE" cmd /c exit </dev/null >/dev/null 2>&1

passed=0
failures=()
for run in $(seq "$runs"); do
  log="$log_dir/run-$run.log"
  started=$SECONDS
  if ctest --preset windows -R '^(app|e2e)\.' >"$log" 2>&1; then
    passed=$((passed + 1))
    outcome="passed"
  else
    failed=$(sed -n '/The following tests FAILED:/,$p' "$log" |
      sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).*$/\1/p' | tr '\n' ' ')
    failures+=("run $run: ${failed:-see $log}")
    outcome="FAILED: ${failed:-see $log}"
  fi
  echo "run $run of $runs: $((SECONDS - started)) s, load $(cut -d' ' -f1-3 /proc/loadavg), $outcome"
done

echo "$passed of $runs runs passed"
for line in "${failures[@]}"; do echo "  $line"; done
[ "$passed" -eq "$runs" ]
