#!/usr/bin/env bash
# Size of the program, its start-up time and its idle load under Wine.
set -uo pipefail
win32=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
printf 'voltamire.exe: %d bytes\n' "$(stat -c %s "$win32/voltamire.exe")"
printf 'DLLs imported: %s\n' "$(i686-w64-mingw32-objdump -p "$win32/voltamire.exe" | awk '/DLL Name/ {print $3}' | sort | tr '\n' ' ')"
"$root/scripts/session.sh" "$win32" -- bash -c '
  VOLTAMIRE_EXE="Z:$0/voltamire.exe" wine "$0/tests/e2e/shell_bench.exe" 5
  # Idle load: processor time of the running program over 10 s, read from /proc.
  wine "$0/voltamire.exe" & pid=$!
  sleep 5
  ticks() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
  t0=$(ticks); s0=$(date +%s.%N)
  sleep 10
  t1=$(ticks); s1=$(date +%s.%N)
  hz=$(getconf CLK_TCK)
  awk -v t=$((t1 - t0)) -v hz=$hz -v a=$s0 -v b=$s1 \
    "BEGIN { printf \"idle processor share: %.1f %% of one core over %.1f s\n\", 100 * t / hz / (b - a), b - a }"
  kill $pid; wait $pid 2>/dev/null
' "$win32"
