#!/usr/bin/env bash
# Line coverage of the fuzz targets, per source folder: builds the targets
# with clang's source-based coverage (build-cov/), runs each once over a
# corpus (no fuzzing) and prints, for every target, the lines it reaches in
# each folder of src/.
#
#   bash scripts/fuzz-coverage.sh [CORPUS_ROOT]
#
# CORPUS_ROOT holds one folder per target (default fuzz/corpus, the seeds;
# build-fuzz/corpus holds what the last scripts/fuzz.sh run kept). Inputs
# are replayed at the length the fuzz runs read (scripts/fuzz-options.sh);
# the longer ones are counted. llvm-cov's warnings (a target without
# coverage data, a profile that does not match) are shown.
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of build jobs (default: the
# number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
corpora=$(cd "${1:-fuzz/corpus}" && pwd)
build=$root/build-cov
. "$root/scripts/fuzz-options.sh"
profdata=llvm-profdata-14
cov=llvm-cov-14

bash scripts/install-deps.sh fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DSUITE_FUZZ=ON -DSUITE_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" --target fuzz_all -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null

export ASAN_OPTIONS=detect_leaks=0
# Every target's code is counted for every target, so that a folder's lines
# are the same whole for all of them.
objects=()
for bin in "$build"/fuzz-bin/*; do objects+=(-object "$bin"); done
for seeds in "$corpora"/*/; do
  target=$(basename "$seeds")
  [ -x "$build/fuzz-bin/$target" ] || continue
  rm -f "$build/$target".*.profraw
  log=$build/$target.replay.log
  if ! LLVM_PROFILE_FILE="$build/$target.%p.profraw" \
      "$build/fuzz-bin/$target" -runs=0 -max_len="$fuzz_max_len" "$seeds" >"$log" 2>&1; then
    echo "fuzz-coverage: $target: the replay failed - see $log" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  "$profdata" merge -sparse "$build/$target".*.profraw -o "$build/$target.profdata"
  long=$(find "$seeds" -type f -size +"$fuzz_max_len"c | wc -l)
  echo "== $target ($(ls "$seeds" | wc -l) inputs): lines reached per folder"
  [ "$long" -eq 0 ] || echo "  ($long inputs longer than $fuzz_max_len bytes, replayed cut to that length as the fuzz runs read them)"
  "$cov" export -summary-only "${objects[@]}" \
      -instr-profile="$build/$target.profdata" | python3 -c '
import json, sys
src = sys.argv[1] + "/src/"
folders = {}
for f in json.load(sys.stdin)["data"][0]["files"]:
    if not f["filename"].startswith(src):
        continue
    parts = f["filename"][len(src):].split("/")
    folder = "/".join(parts[:2]) if len(parts) > 2 else parts[0]
    lines = f["summary"]["lines"]
    count, covered = folders.get(folder, (0, 0))
    folders[folder] = (count + lines["count"], covered + lines["covered"])
for folder, (count, covered) in sorted(folders.items()):
    if covered:
        print(f"  {folder:<20} {covered:5d} of {count:5d} lines {100 * covered / count:5.1f}%")
' "$root"
done
