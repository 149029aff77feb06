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
"$root/scripts/session/session.sh" "$win32" -- bash -c '
  xserver=$(tr -d " \n" < "/tmp/.X${DISPLAY#:}-lock")
  # Nanoseconds the X server has run (scheduler statistics, not clock ticks:
  # its short bursts would mostly fall between ticks).
  ticks() { cut -d" " -f1 "/proc/$xserver/schedstat"; }
  for mode in gdi nocopy child; do
    wine "$0/wineview_bench.exe" $mode "$1" | while IFS= read -r line; do
      line=${line%$'"'"'\r'"'"'}  # console lines end in CR LF
      case $line in
        measuring) t0=$(ticks) ;;
        done) t1=$(ticks) ;;
        *frames*)
          frames=$(sed -E "s/.*: ([0-9]+) frames.*/\1/" <<<"$line")
          awk -v l="$line" -v t=$((t1 - t0)) -v f=$frames \
            "BEGIN { printf \"%s; X server %.3f ms/frame\n\", l, t / 1e6 / f }" ;;
        *) echo "$line" ;;
      esac
    done
  done
' "$win32" "$seconds"
