#!/usr/bin/env bash
# The intro view under Wine with Mesa's software renderer: texture loading,
# frames per second and processor time per frame. Figures only.
#   intro.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR [SECONDS_PER_RUN]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
win32=$(realpath "$2")
seconds=${3:-5}
if [ ! -f "$win32/intro_bench.exe" ]; then
  echo "intro: $win32/intro_bench.exe missing (make win32)"
  exit 0
fi
"$root/scripts/session/session.sh" "$win32" -- bash -c 'cd "$0" && wine ./intro_bench.exe "$1"' "$win32" "$seconds"
echo "start-up to the ready status, textures included: see the shell figures"
echo "beat latency, note heard to bounce on screen: the player-sync figure (note heard to callback)"
echo "  plus the callback-to-screen figure above (the bounce restarts inside the callback)"
