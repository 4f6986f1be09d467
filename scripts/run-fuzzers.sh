#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build briefly on its own seeds:
#   run-fuzzers.sh BUILD_FOLDER [SECONDS]
# Each harness writes its seed corpus (fuzz_<name> -seed=FOLDER), runs every
# seed, then mutates them for SECONDS seconds (0: the seeds only). A crash,
# a sanitizer report, a leak, a hang (25 s on one input), an input that
# takes more than 2.5 GB or one allocation of more than 2 GB (no input of a
# harness needs one: the readers' limits refuse such pictures before they
# allocate) is a finding: the input is kept under
# BUILD_FOLDER/fuzz-findings and the script fails after running them all.
# FUZZ_JOBS harnesses run at once (default: the cores, at most four).
set -uo pipefail
build="${1:?usage: run-fuzzers.sh BUILD_FOLDER [SECONDS]}"
seconds="${2:-5}"
corpora="$build/fuzz-corpus"
findings="$build/fuzz-findings"
rm -rf "$corpora" "$findings"
mkdir -p "$corpora" "$findings"
harnesses=()
while IFS= read -r exe; do harnesses+=("$exe"); done < <(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x ! -name fuzz_seeds | sort)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run-fuzzers: no harness under $build/fuzz" >&2
  exit 1
fi
# One harness: seeds, then the run; its one-line result goes to
# CORPORA/NAME.result and its exit status says whether it found anything.
run_one() {
  local exe="$1" name corpus seeds start runs
  name="$(basename "$exe")"
  corpus="$corpora/$name"
  mkdir -p "$corpus"
  if ! "$exe" -seed="$corpus" >"$corpora/$name.seed.log" 2>&1 || [ -z "$(ls -A "$corpus")" ]; then
    { echo "== $name: FAILED to write its seeds"; tail -20 "$corpora/$name.seed.log"; } >"$corpora/$name.result"
    return 1
  fi
  seeds="$(ls "$corpus" | wc -l)"
  local args=(-timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=2048 -artifact_prefix="$findings/$name-" -print_final_stats=1)
  if [ "$seconds" -gt 0 ]; then args+=(-max_total_time="$seconds"); else args+=(-runs=0); fi
  start=$SECONDS
  if "$exe" "${args[@]}" "$corpus" >"$corpora/$name.log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$corpora/$name.log" | grep -o '[0-9]*$' | tail -1)"
    echo "== $name: $seeds seeds, ${runs:-?} runs in $((SECONDS - start)) s, no finding" >"$corpora/$name.result"
  else
    { echo "== $name: FINDING (kept in $findings)"; grep -E 'ERROR|SUMMARY|==[0-9]+==' "$corpora/$name.log" | head -20; } \
      >"$corpora/$name.result"
    return 1
  fi
}
# Each harness is one process on one core: as many run at once as there are
# cores, at most four (each may take up to its 2.5 GB limit), so that a
# harness's seconds of mutation are its own core's, as when run alone.
jobs="${FUZZ_JOBS:-$(nproc)}"
[ "$jobs" -gt 4 ] && jobs=4
[ "$jobs" -lt 1 ] && jobs=1
failed=()
declare -A running=()
# Prints the result of the harness whose process PID ended.
report() {
  local name="${running[$1]}"
  unset "running[$1]"
  if [ -f "$corpora/$name.result" ]; then
    cat "$corpora/$name.result"
  else
    echo "== $name: FAILED: it left no result"
  fi
  grep -q "^== $name: .* no finding$" "$corpora/$name.result" 2>/dev/null || failed+=("$name")
}
for exe in "${harnesses[@]}"; do
  while [ "${#running[@]}" -ge "$jobs" ]; do
    wait -n -p ended || true
    report "$ended"
  done
  run_one "$exe" &
  running[$!]="$(basename "$exe")"
done
while [ "${#running[@]}" -gt 0 ]; do
  wait -n -p ended || true
  report "$ended"
done
echo "run-fuzzers: ${#harnesses[@]} harnesses, ${#failed[@]} with findings${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
