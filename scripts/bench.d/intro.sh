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
"$root/scripts/session.sh" "$win32" -- bash -c 'cd "$0" && wine ./intro_bench.exe "$1"' "$win32" "$seconds"
echo "start-up to the ready status, textures included: see the shell figures"
if grep -q 'bassmod_placeholder' "$root/player/CMakeLists.txt"; then
  echo "beat latency: not measured - the program still links the placeholder player, so no sync fires"
  echo "  (the bounce restarts inside OnBeat; it shows at the next frame, at most one paced frame later)"
fi
