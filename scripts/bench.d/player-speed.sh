#!/usr/bin/env bash
# Player speed and heap against libopenmpt and libxmp, same modules, same run:
# the program's music, the games' XM music of the player's corpus when those
# Debian packages are installed, and a dense 16-channel song built in code.
# Then our player alone in the native build and in the 32-bit Windows build
# under Wine (xmspeed), on the same files. Figures only.
#   player-speed.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR [INTERP]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$1
win32=$2
interp=${3:-all}
if [ ! -x "$native/xmbench" ]; then
  echo "player-speed: $native/xmbench missing (make native)"
  exit 0
fi
modules=()
[ -f "$root/resources/music.xm" ] && modules+=("$root/resources/music.xm")
if [ -d /usr/share/games ]; then
  while IFS= read -r -d '' f; do modules+=("$f"); done \
    < <(find /usr/share/games -maxdepth 3 -iname '*.xm' -print0 | sort -z)
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
"$native/xmbench" --interp "$interp" --synthetic "${modules[@]}"
if [ ${#modules[@]} -gt 0 ] && [ -f "$win32/xmspeed.exe" ] && [ -x "$native/xmspeed" ]; then
  echo "our player alone on the files above (no built-in song), native then 32-bit Windows under Wine:"
  "$native/xmspeed" --interp "$interp" --repeat 5 "${modules[@]}"
  "$root/scripts/session/session.sh" "$win32" -- wine "$win32/xmspeed.exe" --interp "$interp" --repeat 5 "${modules[@]}"
fi
