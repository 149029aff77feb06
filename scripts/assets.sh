#!/usr/bin/env bash
# Regenerates the program's content (music, pictures, icons) into resources/:
# every tools/*/assets.sh in turn. Generation is deterministic.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for generator in "$root"/tools/*/assets.sh; do
  [ -e "$generator" ] || continue
  echo "assets: $(basename "$(dirname "$generator")")"
  "$generator" "$root"
done
