#!/usr/bin/env bash
# Figures of the link finder: builds build/bench (optimised) and times
# AbsoluteLinksOf on pages of 4 MiB shaped to be as hard as a page can be.
# Exits 1 when one takes longer than its goal. Run it alone: other work on
# the machine shows in the figures (the load average is printed with them).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset bench >/dev/null
cmake --build build/bench --target page_links_figures >/dev/null
echo "page links figures: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs," \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
exec build/bench/bench/page_links_figures
