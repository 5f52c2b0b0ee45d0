#!/usr/bin/env bash
# Builds the suite and runs vorfax on the example job examples/aspirin.
#
# The installation folder is the build's exe/ folder; its pelvan/dir1.def
# names a scratch copy of the example, so the repository stays clean. vorfax
# runs with the console kit: its menu commands come from this script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

# The whole suite, kest included, even when $build was configured earlier
# with a narrower list of parts.
cmake -S "$root" -B "$build" -U SUITE_PARTS -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null

exe=$build/exe
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorfax-example.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
job=$scratch/aspirin
cp -r "$root/examples/aspirin" "$job"
mkdir -p "$exe/pelvan"
printf '%s\n' "$job" > "$exe/pelvan/dir1.def"

# Waits (at most ten seconds) until the start-up has written PLIRON.INP and
# kest, when it runs, has left its face list; then shows both.
show_startup_files() {
  local inp=$job/PLIRON.INP faces=$job/pli_face.lst last
  for _ in $(seq 100); do
    if [ -f "$inp" ]; then
      last=$(tail -n 1 "$inp")
      if [ "$last" = "SYMM00" ]; then break; fi
      if [ "$last" = "99 0 0" ] && [ -f "$faces" ] && [ -z "$(tail -n 1 "$faces")" ]; then break; fi
    fi
    sleep 0.1
  done
  echo "---- PLIRON.INP written at start-up"
  cat "$inp" 2>/dev/null || echo "(none)"
  echo "---- pli_face.lst left by kest"
  cat "$faces" 2>/dev/null || echo "(none)"
  echo "----"
}

# The menu commands: the start-up (with PLIRON.INP and kest); the angles
# between (100) and (001), and between (100) and (110), into the run log;
# then close the window, which runs the exit steps and starts the launcher.
menu_commands() {
  show_startup_files >&2
  printf '%s\n' "Calc. Face Angles" "Plane 1=1 0 0" "Plane 2=0 0 1" "Calculate" \
    "Plane 2=1 1 0" "Exit"
  echo "close"
}

menu_commands | (cd "$job" && VORFAX_HOME=$exe "$exe/vorfax" aspirin 1)

echo "---- VORFAX.LOG"
cat "$job/VORFAX.LOG"

# The molecule job of the same crystal: "&Analyse Faces" probes the faces of
# its three blocks and appends the face tables to its run log.
qev=$scratch/aspirin_QEV
cp -r "$root/examples/aspirin_QEV" "$qev"
printf '%s\n' "$qev" > "$exe/pelvan/dir1.def"
printf '%s\n' "Analyse Faces" "close" | (cd "$qev" && VORFAX_HOME=$exe "$exe/vorfax" aspirin_QEV 1) >/dev/null

echo "---- VORFAX.LOG of aspirin_QEV after Analyse Faces"
cat "$qev/VORFAX.LOG"
