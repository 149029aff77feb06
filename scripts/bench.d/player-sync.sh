#!/usr/bin/env bash
# Sync timing and dropouts under Wine: how long after a synced note is heard
# (recorded from the PulseAudio null sink's monitor) its callback runs, and how
# often the sound breaks up. Figures only.
#   player-sync.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR [SECONDS] [SETUPS]
# SETUPS (default "quiet busy busy-desktop"), each one run:
#   quiet          the machine as it is; the recorder asks the sink for 2 ms
#   busy           the same with two busy loops on the processors (they stay in
#                  this script's scheduling group; the session gives the probe
#                  its own, as it gives the program)
#   busy-desktop   two busy loops; the recorder asks 500 ms, more than the
#                  program's stream, so the sink runs at the latency the sound
#                  server gives the program, as on a desktop where nobody records
#   busy-recorder-2s  two busy loops; the recorder asks nothing and gets 2 s
#                  fragments, which keep the null sink rendering up to 2 s ahead
#                  while the program's stream starts: Wine's 30 ms stream then runs
#                  dry again and again for its first seconds (idle machine too).
#                  A measuring artefact, kept to show it: not a desktop
# In each set-up the probe's plain player then plays the same hits through a bare
# waveOut loop: the floor, what Wine and the sound server do to any player there
# (PLAYER_SYNC_NO_FLOOR=1 leaves it out).
# PLAYER_SYNC_PROBE replaces syncprobe.exe (e.g. an earlier build, to compare).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
win32=$2
seconds=${3:-30}
setups=${4:-quiet busy busy-desktop}
probe=${PLAYER_SYNC_PROBE:-$win32/syncprobe.exe}
if [ ! -f "$probe" ]; then
  echo "player-sync: $probe missing (make win32)"
  exit 0
fi

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null; done
  busy=()
}
trap stop_busy EXIT

for setup in $setups; do
  case $setup in
    quiet) loops=0; recorder='--latency-msec=2' ;;
    busy) loops=2; recorder='--latency-msec=2' ;;
    busy-desktop) loops=2; recorder='--latency-msec=500' ;;
    busy-recorder-2s) loops=2; recorder='' ;;
    *) echo "player-sync: unknown set-up $setup"; continue ;;
  esac
  for _ in $(seq "$loops"); do
    nice -n 0 sh -c 'while :; do :; done' &
    busy+=($!)
  done
  echo "-- $setup ($loops busy loops, recorder ${recorder:-with no latency asked: 2 s fragments}), load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  MEASURE_SYNC_PAREC="$recorder" "$root/scripts/session/session.sh" "$win32" -- \
    /usr/bin/python3 "$root/benches/syncprobe/measure_sync.py" "$probe" "$seconds"
  if [ -z "${PLAYER_SYNC_NO_FLOOR:-}" ]; then
    echo "floor: the same hits from a plain waveOut player, same set-up"
    MEASURE_SYNC_PAREC="$recorder" "$root/scripts/session/session.sh" "$win32" -- \
      /usr/bin/python3 "$root/benches/syncprobe/measure_sync.py" "$win32/syncprobe.exe" "$seconds" plain
  fi
  stop_busy
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
done
