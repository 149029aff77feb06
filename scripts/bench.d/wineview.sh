#!/usr/bin/env bash
# Frames per second and processor time per frame of the intro view under Wine:
# the frames shown through GDI (the program's own way under Wine), the same
# frames left unshown, and the context bound to the view as on Windows (which
# Wine 8 never shows). The X server's share is what the copies cost it.
#   wineview.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR [SECONDS]
set -uo pipefail
win32=$(realpath "$2")
seconds=${3:-10}
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -f "$win32/wineview_bench.exe" ]; then
  echo "wineview: $win32/wineview_bench.exe missing (make win32)"
  exit 0
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
"$root/scripts/session.sh" "$win32" -- bash -c '
  xserver=$(tr -d " \n" < "/tmp/.X${DISPLAY#:}-lock")
  ticks() { awk "{print \$14 + \$15}" "/proc/$xserver/stat"; }
  hz=$(getconf CLK_TCK)
  for mode in gdi nocopy child; do
    wine "$0/wineview_bench.exe" $mode "$1" | tr -d "\r" | while IFS= read -r line; do
      case $line in
        measuring) t0=$(ticks) ;;
        done) t1=$(ticks) ;;
        *frames*)
          frames=$(sed -E "s/.*: ([0-9]+) frames.*/\1/" <<<"$line")
          awk -v l="$line" -v t=$((t1 - t0)) -v hz=$hz -v f=$frames \
            "BEGIN { printf \"%s; X server %.2f ms/frame (%d ticks of 1/%d s)\n\", l, 1000 * t / hz / f, t, hz }" ;;
        *) echo "$line" ;;
      esac
    done
  done
' "$win32" "$seconds"
