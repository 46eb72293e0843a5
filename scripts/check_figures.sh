#!/usr/bin/env bash
# Figures of `fenlodar-batch check` (the x86-64 build the tests run,
# build/windows/batch/fenlodar-batch.exe) under Wine, against the tests' own
# loopback server: 1,000 task files whose addresses spread over 10 ports,
# each answer delayed 100 ms, with the default limits; then 10,000.
#
# Goals: 1,000 tasks within 1.3 times the bound the limits set (1000 / 16 x
# 100 ms = 6.25 s, so 8.1 s); 10,000 at most 11 times as long as 1,000; peak
# memory growing from 1,000 to 10,000 by no more than `list`'s growth over
# the same paths and the entries, requests, results and lines of 9,000 more
# tasks. Exits 1 when a goal is missed. Run it alone (and, on a shared
# machine, under the Wine lock): the figures are whole-process times.
# FENLODAR_FIGURE_RUNS (default 3) sets the runs of 1,000; 10,000 gets a
# third of them, at least one.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${FENLODAR_FIGURE_RUNS:-3}"
cd "$root"

[ -f build/windows/CMakeCache.txt ] || cmake --preset windows >/dev/null
cmake --build --preset windows --target fenlodar-batch >/dev/null

echo "check figures: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs," \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Loopback only: WinHTTP must not hand the requests to a proxy.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY ALL_PROXY all_proxy
export FENLODAR_WINEPREFIX="${FENLODAR_WINEPREFIX:-$root/build/wine-prefix-figures}"
source "$root/scripts/wine-env.sh"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
fenlodar_wine_prefix
wineserver -p
"$FENLODAR_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true

work="$root/build/check-figures"
mkdir -p "$work"
python3 scripts/check_figures.py x64 "$FENLODAR_WINE" build/windows/batch/fenlodar-batch.exe \
  "$work" "$runs"
