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
failed=()
for exe in "${harnesses[@]}"; do
  name="$(basename "$exe")"
  corpus="$corpora/$name"
  mkdir -p "$corpus"
  if ! "$exe" -seed="$corpus" >"$corpora/$name.seed.log" 2>&1 || [ -z "$(ls -A "$corpus")" ]; then
    echo "== $name: FAILED to write its seeds"; tail -20 "$corpora/$name.seed.log"
    failed+=("$name"); continue
  fi
  seeds="$(ls "$corpus" | wc -l)"
  args=(-timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=2048 -artifact_prefix="$findings/$name-" -print_final_stats=1)
  if [ "$seconds" -gt 0 ]; then args+=(-max_total_time="$seconds"); else args+=(-runs=0); fi
  start=$SECONDS
  if "$exe" "${args[@]}" "$corpus" >"$corpora/$name.log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$corpora/$name.log" | grep -o '[0-9]*$' | tail -1)"
    echo "== $name: $seeds seeds, ${runs:-?} runs in $((SECONDS - start)) s, no finding"
  else
    echo "== $name: FINDING (kept in $findings)"; grep -E 'ERROR|SUMMARY|==[0-9]+==' "$corpora/$name.log" | head -20
    failed+=("$name")
  fi
done
echo "run-fuzzers: ${#harnesses[@]} harnesses, ${#failed[@]} with findings${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
