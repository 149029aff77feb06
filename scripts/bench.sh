#!/usr/bin/env bash
# Prints the benchmark figures: every scripts/bench.d/*.sh in turn, each given
# the native and Windows build folders. Figures only; nothing here fails on speed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for bench in "$root"/scripts/bench.d/*.sh; do
  [ -e "$bench" ] || continue
  echo "== $(basename "$bench" .sh)"
  "$bench" "$root/build/native" "$root/build/win32"
done
