#!/usr/bin/env bash
# Starts voltamire.exe under Wine. On a machine with a display it opens there;
# without one it runs a few seconds on a private display and saves a screenshot.
set -uo pipefail
build_dir=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$here/session/session.sh" --keep-display "$build_dir" -- wine "$build_dir/voltamire.exe"
fi
shot="$build_dir/artifacts/run-screenshot.png"
mkdir -p "$build_dir/artifacts"
"$here/session/session.sh" "$build_dir" -- bash -c '
  wine "$0/voltamire.exe" & pid=$!
  sleep 8
  import -window root "$1" 2>/dev/null
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
' "$build_dir" "$shot"
echo "No display here: ran the program for 8 s on a virtual one; screenshot saved to $shot"
