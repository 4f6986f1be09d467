#!/usr/bin/env bash
# Starts the viewer on an exported-image folder.
#
#   scripts/run-viewer.sh EXE FOLDER [PNG]
#
# With a display it opens the window. Without one it runs the viewer on Qt's
# offscreen platform with QUENTARLITE_SCREENSHOT set, so that the program
# paints its windows into PNG once its start has ended and then closes; the
# PNG's path is printed last (default: viewer-screenshot.png in the build
# folder above EXE). That run gets a runtime folder of its own (mode 0700,
# removed at the end) when none is set, and the notices of Qt's offscreen
# platform about window operations it lacks are left out of its output.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: run-viewer.sh EXE FOLDER [PNG]" >&2
  exit 2
fi
exe="$1"
if [ ! -d "$2" ]; then
  echo "run-viewer: $2 is not a folder" >&2
  exit 2
fi
folder="$(realpath "$2")"
if [ ! -x "$exe" ]; then
  echo "run-viewer: $exe has not been built" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "-p$folder"
fi
shot="${3:-$(dirname "$(realpath "$exe")")/../viewer-screenshot.png}"
mkdir -p "$(dirname "$shot")"
shot="$(realpath -m "$shot")"
rm -f "$shot"
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  runtime="$(mktemp -d "${TMPDIR:-/tmp}/quentarlite-runtime.XXXXXX")"
  chmod 0700 "$runtime"
  trap 'rm -rf "$runtime"' EXIT
  export XDG_RUNTIME_DIR="$runtime"
fi
# The program's standard error goes through the filter, its standard output
# straight on; the pipeline ends only once both are written out.
set +e
{ QT_QPA_PLATFORM=offscreen QUENTARLITE_SCREENSHOT="$shot" "$exe" "-p$folder" 2>&1 1>&3 3>&- |
    grep -v -E '^This plugin does not support (propagateSizeHints|raise)\(\)' >&2 3>&-
  status=${PIPESTATUS[0]}; } 3>&1
set -e
if [ ! -s "$shot" ]; then
  echo "run-viewer: no screenshot was written (exit code $status)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "run-viewer: the viewer ended with exit code $status" >&2
fi
echo "$shot"
exit "$status"
