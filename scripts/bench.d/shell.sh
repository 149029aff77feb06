#!/usr/bin/env bash
# Size of the shipped program by section, and its idle load under Wine.
set -uo pipefail
win32=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
exe="$win32/voltamire.exe"
printf 'voltamire.exe: %d bytes (symbols beside it: voltamire.exe.debug, %d bytes)\n' \
  "$(stat -c %s "$exe")" "$(stat -c %s "$exe.debug" 2>/dev/null || echo 0)"
i686-w64-mingw32-objdump -h "$exe" | while read -r index name size _; do
  [[ $index =~ ^[0-9]+$ ]] && printf '  %-10s %8d bytes\n' "$name" "$((16#$size))"
done
printf 'batons.exe: %d bytes\n' "$(stat -c %s "$win32/tools/batons/batons.exe")"
printf 'DLLs imported: %s\n' "$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name/ {print $3}' | sort | tr '\n' ' ')"
"$root/scripts/session/session.sh" "$win32" -- bash -c '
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
echo "start-up: see the startup figures"
