#!/usr/bin/env bash
# Sync timing under Wine: how long after a synced note is heard (recorded from
# the PulseAudio null sink's monitor) its callback runs. Figures only.
#   player-sync.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR [SECONDS]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
win32=$2
seconds=${3:-30}
if [ ! -f "$win32/syncprobe.exe" ]; then
  echo "player-sync: $win32/syncprobe.exe missing (make win32)"
  exit 0
fi
"$root/scripts/session.sh" "$win32" -- \
  /usr/bin/python3 "$root/tools/syncprobe/measure_sync.py" "$win32/syncprobe.exe" "$seconds"
