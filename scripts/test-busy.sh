#!/usr/bin/env bash
# The suite on a busy machine: stress-ng keeps every core busy while the
# desktop scenarios run three times in a row and then every test once, as
# `make test` runs them (every test but the capture tests, then the capture
# tests, one that its time-out ended once more). A round that fails does not
# stop the run: every round runs, the end lists each round's outcome and the
# run fails when any round failed. stress-ng is stopped however the run ends.
#
# Usage: test-busy.sh BUILD_FOLDER TEST_JOBS [LOAD]
#   LOAD normal (the default): one CPU worker a core.
#   LOAD heavy: four CPU workers a core, and I/O beside them: workers that
#   flush the file system's buffers and workers that write and read files in
#   a folder of the build.
set -uo pipefail
build="$1"
jobs="$2"
load_kind="${3:-normal}"
cores="$(nproc)"
case "$load_kind" in
  normal)
    stressors=(--cpu "$cores")
    ;;
  heavy)
    stressors=(--cpu "$(( cores * 4 ))" --io "$(( (cores + 1) / 2 ))" --hdd 2 --hdd-bytes 256M)
    ;;
  *)
    echo "test-busy: LOAD is normal or heavy, not \"$load_kind\"" >&2
    exit 2
    ;;
esac
cd "$build" || exit 2
export QT_QPA_PLATFORM=offscreen
ctest_args=(--output-on-failure -j "$jobs" --resource-spec-file ctest-resources.json)

# The disk workers write in a folder of their own, removed at the end.
scratch="$(mktemp -d "$PWD/test-busy-load.XXXXXX")"
# stress-ng in a process group of its own, so that its workers go with it;
# its own time limit ends it should this script be killed outright.
setsid stress-ng "${stressors[@]}" --temp-path "$scratch" --timeout 4h --quiet &
load=$!
stop_load() {
  kill -TERM -- "-$load" 2>/dev/null || true
  wait "$load" 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

describe="$cores cores loaded by stress-ng (${load_kind}: ${stressors[*]})"
started=$(date +%s)
outcomes=()
rounds=0
failed=0
# Runs ctest with the given arguments as one round named $1; the round's
# outcome (ctest's own count line) is kept for the summary.
round() {
  local name="$1"
  shift
  rounds=$(( rounds + 1 ))
  local log
  log="$(mktemp "$scratch/round.XXXXXX")"
  echo "== test-busy: $name, $describe"
  ctest "${ctest_args[@]}" "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local count
  count="$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n 1)"
  if [ "$status" -eq 0 ]; then
    outcomes+=("passed  $name: ${count:-ctest ended with 0}")
  else
    failed=$(( failed + 1 ))
    outcomes+=("FAILED  $name: ${count:-ctest ended with $status}")
    while IFS= read -r line; do
      outcomes+=("          $line")
    done < <(sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' | sed 's/^[[:space:]]*//')
  fi
  rm -f "$log"
}

for n in 1 2 3; do
  round "the desktop scenarios, round $n of 3" -L desktop
done
round "every test but the capture tests" -LE '^capture_tests$'
round "the capture tests" -L '^capture_tests$' --repeat after-timeout:2

echo
echo "== test-busy: the rounds, $describe, in $(( $(date +%s) - started )) s"
for line in "${outcomes[@]}"; do
  echo "$line"
done
if [ "$failed" -ne 0 ]; then
  echo "== test-busy: $failed of $rounds rounds failed"
  exit 1
fi
echo "== test-busy: every round passed"
