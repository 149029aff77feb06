#!/usr/bin/env bash
# Fuzzes the bâton file reader with libFuzzer (Debian's clang), under
# AddressSanitizer and UBSan, for a set time:
#
#   scripts/fuzz-batons.sh [SECONDS]     (default 60; `make fuzz-batons FUZZ_SECONDS=...`)
#
# Starts from tests/fuzz/baton_file_corpus (kept as it is); inputs it finds go
# to build/fuzz/corpus. An input that crashes is saved in
# tests/fuzz/baton_file_crashes/, which the unit tests replay: commit it with
# the fix.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
key=$(sed -n 's/^set(VOLTAMIRE_BATON_KEY "\([^"]*\)".*/\1/p' "$root/CMakeLists.txt")
mkdir -p "$out/corpus" "$root/tests/fuzz/baton_file_crashes"

clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -DVOLTAMIRE_BATON_KEY="\"$key\"" \
  "$root/riddle/key_stream.cpp" "$root/riddle/baton_file.cpp" "$root/tests/fuzz/baton_file_fuzz.cpp" \
  -o "$out/baton_file_fuzz"

# One job, so that the machine's other users keep their cores.
"$out/baton_file_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$root/tests/fuzz/baton_file_crashes/" \
  "$out/corpus" "$root/tests/fuzz/baton_file_corpus"
