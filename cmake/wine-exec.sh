#!/usr/bin/env bash
# Runs a Windows program under the project's Wine prefix (CTest's emulator),
# with the Wine loader of the program's own kind.
#
# The host's dynamic loader (glibc 2.36) can fail an assertion of its own
# exit code, "Inconsistency detected by ld.so: dl-fini.c", as a Wine process
# ends: it runs only after the Windows program has ended, and it ends the
# process with status 127, so the program's own status is lost. Such a run
# tells nothing about the program, so it is run again, at most twice, and
# said so. Every other status passes through as it is.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-env.sh"

# FENLODAR_WINE_LOADER stands in for Wine in this script's own test.
loader=${FENLODAR_WINE_LOADER:-$(fenlodar_wine_for "$1")}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

for run in 1 2 3; do
  "$loader" "$@" 2> >(tee "$logs/$run" >&2)
  status=$?
  [ "$status" = 127 ] || exit "$status"
  # The copy to the log lags the loader's last words by a moment.
  for _ in $(seq 20); do
    grep -q '^Inconsistency detected by ld.so: dl-fini.c' "$logs/$run" && break
    sleep 0.05
  done
  grep -q '^Inconsistency detected by ld.so: dl-fini.c' "$logs/$run" || exit 127
  [ "$run" = 3 ] || echo "wine-exec.sh: the host's loader failed after the program ended" \
    "(run $run); running it again" >&2
done
exit 127
