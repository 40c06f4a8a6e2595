#!/usr/bin/env bash
# Runs the README's test command (scripts/test.sh, both builds) several times
# in a row and lists every test that failed in any run, to catch tests that
# depend on timing or scheduling. With --load, one busy process per core runs
# alongside and is stopped at the end. Not part of CI.
#
# Usage: scripts/stress.sh [--load] [runs]      (default: 10 runs, idle)
set -euo pipefail
cd "$(dirname "$0")/.."

load=0
if [ "${1:-}" = "--load" ]; then load=1; shift; fi
runs=${1:-10}
logs=build/stress
mkdir -p "$logs"

busy=()
stop_load() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; }
trap stop_load EXIT
if [ $load -eq 1 ]; then
  for _ in $(seq "$(nproc)"); do
    ( while :; do :; done ) &
    busy+=($!)
  done
  echo "started ${#busy[@]} busy processes"
fi

failures=0
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  if scripts/test.sh >"$log" 2>&1; then
    echo "run $run: passed"
  else
    failures=$((failures + 1))
    echo "run $run: FAILED ($log)"
    # ctest lists the failed tests after "The following tests FAILED:".
    sed -n '/The following tests FAILED/,/^$/p' "$log" | grep -E '^\s+[0-9]+ - ' || true
  fi
done
echo "$failures of $runs runs failed"
[ $failures -eq 0 ]
