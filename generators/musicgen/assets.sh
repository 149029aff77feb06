#!/usr/bin/env bash
# Regenerates resources/music.xm from the generator (same bytes every run).
#   generators/musicgen/assets.sh [REPOSITORY_ROOT]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
build="$root/build/native"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target musicgen -j2 >/dev/null
"$build/generators/musicgen/musicgen" "$root/resources/music.xm"
