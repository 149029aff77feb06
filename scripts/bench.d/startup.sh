#!/usr/bin/env bash
# Start-up to the ready status under Wine: ours against the floor program,
# alternately in one session, and our breakdown by stage. Figures only.
#   startup.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR [RUNS]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
win32=$(realpath "$2")
runs=${3:-9}
if [ ! -f "$win32/startup_bench.exe" ]; then
  echo "startup: $win32/startup_bench.exe missing (make win32)"
  exit 0
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$root/scripts/session/session.sh" "$win32" -- bash -c 'cd "$0" && wine ./startup_bench.exe "$1"' "$win32" "$runs"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
