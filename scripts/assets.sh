#!/usr/bin/env bash
# Regenerates the program's content (music, pictures, icons) into resources/:
# each generator's assets.sh in turn (the contact sheet last: it shows what
# the others wrote). Generation is deterministic.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for name in icongen musicgen picturegen contactsheet; do
  generator="$root/generators/$name/assets.sh"
  [ -e "$generator" ] || continue
  echo "assets: $(basename "$(dirname "$generator")")"
  "$generator" "$root"
done
