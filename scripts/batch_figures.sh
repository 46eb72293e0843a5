#!/usr/bin/env bash
# Figures of fenlodar-batch.exe, the ones the tests run (build/windows/batch/
# and build/windows-x86/batch/fenlodar-batch.exe), under Wine: `list` over
# 10,000 task files of 10 KiB against a plain program that reads the same
# files whole, under the same Wine in the same run; 1,000 against 10,000
# files; peak memory at both counts; `replace --apply`'s time per file
# (5 interleaved runs of each by default; FENLODAR_FIGURE_RUNS changes it).
#
# Goals, on each build that runs here: list at most 1.5 times the plain
# reader's time (medians), 10,000 files at most 11 times 1,000's, and peak
# memory growing from 1,000 to 10,000 files by no more than the plain
# reader's growth (Wine listing the folder) and three copies of the 9,000
# more paths. Exits 1 when a goal is missed. Run it alone: the
# figures are whole-process times, and other work on the machine shows in
# them (the load average is printed with them).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${FENLODAR_FIGURE_RUNS:-5}"
cd "$root"
status=0

load() { cut -d' ' -f1-3 /proc/loadavg; }

# Builds the preset's batch exe and, in a tree of its own, the plain reader.
build() {
  local preset=$1 figures="build/$1-figures"
  [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target fenlodar-batch >/dev/null
  cmake --preset "$preset" -B "$figures" -DFENLODAR_FIGURES=ON -DFENLODAR_TESTS=OFF >/dev/null
  cmake --build "$figures" --target plain_reader >/dev/null
}

build windows
build windows-x86

echo "batch figures: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs," \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"

# Wine in the figures' own prefix; console programs need no display.
export FENLODAR_WINEPREFIX="${FENLODAR_WINEPREFIX:-$root/build/wine-prefix-figures}"
source "$root/scripts/wine-env.sh"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
fenlodar_wine_prefix
wineserver -p
"$FENLODAR_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true

work="$root/build/batch-figures"
mkdir -p "$work"
for build in "x64 windows $FENLODAR_WINE" "x86 windows-x86 $FENLODAR_WINE32"; do
  read -r arch preset loader <<<"$build"
  if [ "$arch" = x86 ] && { fenlodar_wine32_emulated || [ -n "$(_fenlodar_wine32_problem)" ]; }; then
    echo "x86: not measured, 32-bit programs do not run natively here"
    continue
  fi
  before=$(load)
  python3 scripts/batch_figures.py "$arch" "$loader" "build/$preset/batch/fenlodar-batch.exe" \
    "build/$preset-figures/tools/batch-baseline/plain_reader.exe" "$work" "$runs" || status=1
  echo "$arch   load average before $before, after $(load)"
done
exit "$status"
