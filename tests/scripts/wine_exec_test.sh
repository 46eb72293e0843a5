#!/usr/bin/env bash
# The Wine launcher that CTest runs every Windows test through: a run that
# the host's loader ended with its exit assertion is run again, and nothing
# else is. A stand-in loader plays each case: it answers run N with the
# status and last words given for N.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
launcher="$here/../../cmake/wine-exec.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/loader" <<'LOADER'
#!/usr/bin/env bash
# $FAKE_PLAN: one "status:words" per run, separated by spaces; words may be
# "assert" (the loader's exit assertion), "other" or "-".
n=$(($(cat "$FAKE_COUNT" 2>/dev/null || echo 0) + 1))
echo "$n" >"$FAKE_COUNT"
read -ra plan <<<"$FAKE_PLAN"
step=${plan[$((n - 1))]:-${plan[-1]}}
echo "out of run $n: $*"
case ${step#*:} in
  assert) echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion \`ns != LM_ID_BASE || i == nloaded' failed!" >&2 ;;
  other) echo "err:module:import_dll Library x.dll not found" >&2 ;;
esac
exit "${step%%:*}"
LOADER
chmod +x "$work/loader"

failures=0
# plan | expected status | expected runs
while read -r plan status runs; do
  [ -n "$plan" ] || continue
  rm -f "$work/count"
  out=$(FENLODAR_WINE_LOADER="$work/loader" FAKE_COUNT="$work/count" FAKE_PLAN="${plan//,/ }" \
    bash "$launcher" prog.exe --flag 2>"$work/err")
  got_status=$?
  got_runs=$(cat "$work/count")
  if [ "$got_status" != "$status" ] || [ "$got_runs" != "$runs" ] ||
    ! grep -q "^out of run 1: prog.exe --flag$" <<<"$out"; then
    echo "FAILED: plan $plan: status $got_status (want $status), runs $got_runs (want $runs)"
    sed 's/^/  stdout: /' <<<"$out"
    sed 's/^/  stderr: /' "$work/err"
    failures=$((failures + 1))
  fi
done <<'CASES'
0:-                       0   1
1:other                   1   1
3:assert                  3   1
127:-                     127 1
127:other                 127 1
127:assert,0:-            0   2
127:assert,1:-            1   2
127:assert,127:assert,0:- 0   3
127:assert                127 3
CASES

# What the program wrote to standard error still reaches it, and a rerun says why.
rm -f "$work/count"
FENLODAR_WINE_LOADER="$work/loader" FAKE_COUNT="$work/count" FAKE_PLAN="127:assert 0:-" \
  bash "$launcher" prog.exe >/dev/null 2>"$work/err"
if ! grep -q '^Inconsistency detected by ld.so' "$work/err" || ! grep -q 'running it again' "$work/err"; then
  echo "FAILED: standard error of a rerun:"
  cat "$work/err"
  failures=$((failures + 1))
fi

[ "$failures" = 0 ] && echo "all cases passed"
exit $((failures > 0))
