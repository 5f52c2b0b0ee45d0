#!/usr/bin/env bash
# Builds the fuzz targets (the readers of outside input and the code behind
# them) with clang's libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs each for a bounded number of inputs, starting from its seed
# corpus in fuzz/corpus/<target>/.
#
#   bash scripts/fuzz.sh [RUNS [SECONDS]]
#
# RUNS inputs per target (default 200000), at most SECONDS each (default 25):
# about 5-6 minutes of runs for all the targets, plus the build (on two cores
# 12-13 minutes in all), which keeps .ci/run within 45 minutes there.
# A crash, a sanitizer report, an input that runs past 10 s or a memory blow-up
# stops with the input saved under build-fuzz/findings/ and a non-zero status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-200000}
seconds=${2:-25}
build=$root/build-fuzz
. "$root/scripts/fuzz-options.sh"

bash scripts/install-deps.sh fuzz

echo "== fuzz: building the targets with clang (libFuzzer, ASan, UBSan)"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DSUITE_FUZZ=ON -DSUITE_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_all --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# The targets that run whole commands write their files into a scratch
# folder for every input: in memory where the machine offers it (ten times
# faster than a busy disk), removed at the end.
scratch=$(mktemp -d -p /dev/shm vorfax-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Flags of single targets: these mutate up to the whole 4 KiB from the
# start, where libFuzzer would grow the length slowly: the crystal-shape
# target (its inputs are face lists of up to 100 planes with their symmetry
# files), and pliron's dialogue and kest's input, whose deeper commands
# (the zone search of the morphology aid) lie many answers or lines in.
declare -A flags=([face_file_fuzz]="-len_control=0" [pliron_dialogue_fuzz]="-len_control=0"
                  [morphology_input_fuzz]="-len_control=0")
findings=$build/findings
mkdir -p "$findings"
failed=0
for seeds in "$root"/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  work=$build/corpus/$target
  rm -rf "$work" && mkdir -p "$work"
  cp "$seeds"* "$work"/
  log=$build/$target.log
  if "$build/fuzz-bin/$target" -runs="$runs" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len="$fuzz_max_len" -print_final_stats=1 ${flags[$target]:-} \
      -artifact_prefix="$findings/$target-" "$work" >"$log" 2>&1; then
    done_runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $target: $done_runs inputs, nothing found"
  else
    echo "fuzz: $target: FAILED - see $log and $findings/" >&2
    tail -n 30 "$log" >&2
    failed=1
  fi
done
exit $failed
