#!/usr/bin/env bash
# Starts the viewer on an exported-image folder.
#
#   scripts/run-viewer.sh EXE FOLDER [PNG]
#
# With a display it opens the window. Without one it runs the viewer on Qt's
# offscreen platform with QUENTARLITE_SCREENSHOT set, so that the program
# paints its windows into PNG once its start has ended and then closes; the
# PNG's path is printed last (default: viewer-screenshot.png in the build
# folder above EXE).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: run-viewer.sh EXE FOLDER [PNG]" >&2
  exit 2
fi
exe="$1"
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
status=0
QT_QPA_PLATFORM=offscreen QUENTARLITE_SCREENSHOT="$shot" "$exe" "-p$folder" || status=$?
if [ ! -s "$shot" ]; then
  echo "run-viewer: no screenshot was written (exit code $status)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "run-viewer: the viewer ended with exit code $status" >&2
fi
echo "$shot"
exit "$status"
