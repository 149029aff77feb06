#!/usr/bin/env bash
# Runs one libFuzzer target of the fuzz build for a set time and prints its
# final figures (executions, executions per second, coverage, findings):
#
#   scripts/fuzz.sh batons|pictures|player SECONDS [BUILD]     (BUILD: build/fuzz)
#
# `make fuzz-batons`, `make fuzz-pictures` and `make fuzz-player` build the
# target through CMake (-DVOLTAMIRE_FUZZ=ON) and call this. The committed
# starting inputs stay as they are; inputs the run finds go to BUILD/found/NAME.
# An input that crashes (or times out, or runs out of memory) is saved in the
# target's crash folder under tests/fuzz, which the unit tests replay: commit
# it with the fix. FUZZ_OPTIONS adds libFuzzer flags (e.g. -runs=10000000 to
# stop at a budget of executions). The player also starts from resources/music.xm, the modules
# built in code and the test modules of XM_TEST_MODULES (default
# ../shared/xm-tests; skipped when absent) that fit its input length.
set -euo pipefail
name=${1:?batons, pictures or player}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${3:-$root/build/fuzz}" && pwd)
found="$build/found/$name"
fuzz="$root/tests/fuzz"

case "$name" in
  batons)
    binary=baton_file_fuzz crashes="$fuzz/baton_file_crashes"
    starts=("$fuzz/baton_file_corpus")
    options=() ;;
  pictures)
    binary=picture_fuzz crashes="$fuzz/picture_crashes"
    starts=("$fuzz/picture_corpus")
    options=(-max_len=65536 -rss_limit_mb=2048 -timeout=10) ;;
  player)
    binary=xm_fuzz crashes="$fuzz/crashes"
    max_len=262144
    start="$build/start/player"
    rm -rf "$start" && mkdir -p "$start"
    "$build/tests/fuzz/xm_fuzz_corpus" "$start"
    cp "$root/resources/music.xm" "$start/"
    modules=${XM_TEST_MODULES:-$root/../shared/xm-tests}
    if [ -d "$modules" ]; then
      find "$modules" -maxdepth 1 -iname '*.xm' -size -$((max_len + 1))c -exec cp {} "$start/" \;
    else
      echo "fuzz: no test modules in $modules; starting from the repository's modules only"
    fi
    starts=("$fuzz/corpus" "$start")
    options=(-max_len=$max_len -rss_limit_mb=2048 -timeout=30) ;;
  *) echo "fuzz: unknown target '$name' (batons, pictures or player)" >&2; exit 2 ;;
esac

mkdir -p "$found" "$crashes"
log="$build/$name.log"
before=$(ls -A "$crashes" | sort)
# One job, so that the machine's other users keep their cores.
started=$SECONDS
set +e
# shellcheck disable=SC2086  # FUZZ_OPTIONS is a list of flags
"$build/tests/fuzz/$binary" -max_total_time="$seconds" -print_final_stats=1 "${options[@]}" ${FUZZ_OPTIONS:-} \
  -artifact_prefix="$crashes/" "$found" "${starts[@]}" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
coverage=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1)
new=$(comm -13 <(echo "$before") <(ls -A "$crashes" | sort) | sed '/^$/d')
findings=$(printf '%s' "$new" | grep -c . || true)
echo
echo "fuzz $name: $((SECONDS - started)) s, $(stat number_of_executed_units) execs," \
     "$(stat average_exec_per_sec) execs/s, $coverage, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "fuzz $name: $findings finding(s)$( [ -n "$new" ] && printf ' in %s:' "$crashes")" $new
[ "$status" -eq 0 ] && [ "$findings" -eq 0 ]
