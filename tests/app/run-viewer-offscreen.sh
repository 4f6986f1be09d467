#!/usr/bin/env bash
# The offscreen run of scripts/run-viewer.sh as `make run` starts it without a
# display: the screenshot's path is the last line printed, Qt's notices of the
# offscreen platform and of a missing runtime folder are not among the lines,
# and the runtime folder the run made is gone afterwards.
#
#   run-viewer-offscreen.sh SCRIPT EXE FOLDER
set -uo pipefail
script="$1" exe="$2" folder="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
shot="$work/shot.png"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" \
  bash "$script" "$exe" "$folder" "$shot" >"$work/out" 2>&1
status=$?
failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$status" -eq 0 ] || fail "the run ended with $status"
[ -s "$shot" ] || fail "no screenshot at $shot"
last="$(tail -n 1 "$work/out")"
[ "$last" = "$shot" ] || fail "the last line is \"$last\", not the screenshot's path"
if grep -q -E 'This plugin does not support|XDG_RUNTIME_DIR|runtime directory' "$work/out"; then
  fail "notices that are not the program's were printed"
fi
leftover="$(ls -A "$work/tmp" | grep quentarlite-runtime || true)"
[ -z "$leftover" ] || fail "the runtime folder was left behind: $leftover"
if [ "$failed" -ne 0 ]; then
  echo "--- output of the run:"
  cat "$work/out"
  exit 1
fi
echo "the screenshot's path is the last line: $last"
