#!/usr/bin/env bash
# Fuzzes the picture decoders with libFuzzer (Debian's clang) for a set time:
#   scripts/fuzz-pictures.sh [SECONDS]      (default 60)
# Starts from tests/fuzz/picture_corpus (kept as it is); inputs it finds go to
# build/fuzz/pictures. An input that crashes is saved in
# tests/fuzz/picture_crashes/, which the unit tests replay: commit it with the fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"
mkdir -p "$out/pictures" "$root/tests/fuzz/picture_crashes"

sources=(intro/picture.cpp intro/dds.cpp intro/texture_data.cpp
         tests/fuzz/picture_exercise.cpp tests/fuzz/picture_fuzz.cpp)
flags=(-std=c++17 -O1 -g -I"$root" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
cd "$root"
# stb is built with the fuzzer and address checks but without the undefined-
# behaviour checks, whose reports about its integer idioms would stop the run.
clang++ "${flags[@]/-fsanitize=fuzzer,address,undefined/-fsanitize=fuzzer-no-link,address}" \
  -fno-sanitize-recover=all -w -c intro/stb_units.cpp -o "$out/stb_units.o"
clang++ "${flags[@]}" "${sources[@]}" "$out/stb_units.o" -o "$out/picture_fuzz"

# One job, so that the machine's other users keep their cores.
"$out/picture_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$root/tests/fuzz/picture_crashes/" "$out/pictures" \
  tests/fuzz/picture_corpus
