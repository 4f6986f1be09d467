#!/usr/bin/env bash
# Starts the viewer on a sample folder; without a display it runs under Xvfb
# and saves a screenshot to build/viewer-screenshot.png.
set -euo pipefail
exe="$1"; folder="$2"
if [ ! -x "$exe" ]; then echo "run-viewer: $exe has not been built" >&2; exit 1; fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" -p "$folder"
fi
shot="$(dirname "$exe")/../viewer-screenshot.png"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
  \"$exe\" -p \"$folder\" & pid=\$!
  sleep 6
  import -window root \"$shot\" 2>/dev/null || xwd -root -silent | convert xwd:- \"$shot\" 2>/dev/null || true
  kill \$pid 2>/dev/null; wait \$pid 2>/dev/null || true"
echo "run-viewer: screenshot in $shot"
