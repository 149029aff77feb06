#!/usr/bin/env bash
# Runs each generator into a scratch folder and compares every file it makes
# with the committed one under resources/.
# Usage: regenerates.sh RESOURCES_DIR GENERATOR...
set -euo pipefail
resources=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for generator in "$@"; do
  "$generator" "$out" >/dev/null
done
status=0
count=0
for made in "$out"/*; do
  name=$(basename "$made")
  count=$((count + 1))
  if ! cmp -s "$made" "$resources/$name"; then
    echo "regenerated $name differs from resources/$name (run make assets and commit)"
    status=1
  fi
done
echo "$count files compared"
exit $status
