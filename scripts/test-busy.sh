#!/usr/bin/env bash
# The suite on a busy machine: stress-ng keeps every core busy while the
# desktop scenarios run three times in a row and then every test once. Any
# failure fails the run; stress-ng is stopped however the run ends.
# Usage: test-busy.sh BUILD_FOLDER TEST_JOBS
set -euo pipefail
build="$1"
jobs="$2"
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest_args=(--output-on-failure -j "$jobs" --resource-spec-file ctest-resources.json)

# stress-ng in a process group of its own, so that its workers go with it;
# its own time limit ends it should this script be killed outright.
setsid stress-ng --cpu "$(nproc)" --timeout 4h --quiet &
load=$!
stop_load() {
  kill -TERM -- "-$load" 2>/dev/null || true
  wait "$load" 2>/dev/null || true
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=$(date +%s)
for round in 1 2 3; do
  echo "== test-busy: the desktop scenarios, round $round of 3, $(nproc) cores loaded by stress-ng"
  ctest "${ctest_args[@]}" -L desktop
done
echo "== test-busy: every test, $(nproc) cores loaded by stress-ng"
ctest "${ctest_args[@]}"
echo "== test-busy: passed in $(( $(date +%s) - started )) s"
