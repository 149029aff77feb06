#!/usr/bin/env bash
# Runs one libFuzzer target of the fuzz build for a set time and prints its
# final figures (executions, executions per second, coverage, findings):
#
#   scripts/fuzz.sh baton_file|picture|xm SECONDS [BUILD]     (BUILD: build/fuzz)
#
# `make fuzz-baton-file`, `make fuzz-picture` and `make fuzz-xm` build the
# target through CMake (-DVOLTAMIRE_FUZZ=ON) and call this. The committed
# starting inputs stay as they are; inputs the run finds go to BUILD/found/NAME.
# An input that crashes (or times out, or runs out of memory) is saved in the
# target's crash folder under tests/fuzz, which the unit tests replay: commit
# it with the fix. FUZZ_OPTIONS adds libFuzzer flags (e.g. -runs=5000000 to
# stop each job at a budget of executions). FUZZ_JOBS=N (default 1) runs N
# processes of the target side by side on one shared folder of found inputs
# (each picks up what the others add) and prints their figures summed. The
# XM target also starts from resources/music.xm, the modules built in code and the
# test modules of XM_TEST_MODULES (default ../shared/xm-tests; skipped when
# absent) that fit its input length. Each target NAME starts from
# tests/fuzz/NAME_corpus and keeps what crashes it in tests/fuzz/NAME_crashes.
set -euo pipefail
name=${1:?baton_file, picture or xm}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${3:-$root/build/fuzz}" && pwd)
found="$build/found/$name"
fuzz="$root/tests/fuzz"
extra_starts=()

case "$name" in
  baton_file)
    options=() ;;
  picture)
    options=(-max_len=65536 -rss_limit_mb=2048 -timeout=10) ;;
  xm)
    max_len=262144
    start="$build/start/xm"
    rm -rf "$start" && mkdir -p "$start"
    "$build/tests/fuzz/make_xm_corpus" "$start"
    cp "$root/resources/music.xm" "$start/"
    modules=${XM_TEST_MODULES:-$root/../shared/xm-tests}
    if [ -d "$modules" ]; then
      find "$modules" -maxdepth 1 -iname '*.xm' -size -$((max_len + 1))c -exec cp {} "$start/" \;
    else
      echo "fuzz: no test modules in $modules; starting from the repository's modules only"
    fi
    extra_starts=("$start")
    options=(-max_len=$max_len -rss_limit_mb=2048 -timeout=30) ;;
  *) echo "fuzz: unknown target '$name' (baton_file, picture or xm)" >&2; exit 2 ;;
esac
binary=${name}_fuzz
crashes="$fuzz/${name}_crashes"
starts=("$fuzz/${name}_corpus" "${extra_starts[@]}")

mkdir -p "$found" "$crashes"
jobs=${FUZZ_JOBS:-1}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: FUZZ_JOBS must be a whole number of at least 1" >&2; exit 2; }
before=$(ls -A "$crashes" | sort)
started=$SECONDS
# One job unless told otherwise, so that the machine's other users keep their cores.
run_job() {
  # shellcheck disable=SC2086  # FUZZ_OPTIONS is a list of flags
  "$build/tests/fuzz/$binary" -max_total_time="$seconds" -print_final_stats=1 "${options[@]}" ${FUZZ_OPTIONS:-} \
    -artifact_prefix="$crashes/" "$found" "${starts[@]}"
}
logs=()
status=0
if [ "$jobs" -eq 1 ]; then
  logs=("$build/$name.log")
  set +e
  run_job 2>&1 | tee "${logs[0]}"
  status=${PIPESTATUS[0]}
  set -e
else
  pids=()
  for ((job = 1; job <= jobs; job++)); do
    logs+=("$build/$name.$job.log")
    run_job >"${logs[-1]}" 2>&1 &
    pids+=($!)
  done
  echo "fuzz $name: $jobs jobs, logs in ${logs[*]}"
  for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
fi

# Executions add up over the jobs; the rate is their sum; coverage is the best job's.
sum_stat() { sed -n "s/^stat::$1: *//p" "${logs[@]}" | awk '{ total += $1 } END { print total + 0 }'; }
coverage=$(for log in "${logs[@]}"; do grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1; done |
           sort -t' ' -k2,2n | tail -1)
new=$(comm -13 <(echo "$before") <(ls -A "$crashes" | sort) | sed '/^$/d')
findings=$(printf '%s' "$new" | grep -c . || true)
echo
echo "fuzz $name: $((SECONDS - started)) s, $jobs job(s), $(sum_stat number_of_executed_units) execs," \
     "$(sum_stat average_exec_per_sec) execs/s, $coverage, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "fuzz $name: $findings finding(s)$( [ -n "$new" ] && printf ' in %s:' "$crashes")" $new
[ "$status" -eq 0 ] && [ "$findings" -eq 0 ]
