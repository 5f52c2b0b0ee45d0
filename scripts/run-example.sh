#!/usr/bin/env bash
# Installs what the build needs, builds the suite and runs vorfax on the
# example job examples/aspirin.
#
# The job runs in a fresh copy of the example, build/example/aspirin, which
# stays there afterwards with its results. vorfax finds the job folder
# through the instance file pelvan/dir1.def of the installation folder
# (build/exe); the script writes it for the run and afterwards puts back
# what was there before (or removes it). vorfax runs with the console kit:
# its menu commands come from example_commands below.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
build=$(mkdir -p "$build" && cd "$build" && pwd)

bash "$root/scripts/install-deps.sh" build

# The whole suite, kest included, even when $build was configured earlier
# with a narrower list of parts. A new build folder leaves the tests out;
# one that scripts/test.sh configured keeps them.
tests=()
[ -f "$build/CMakeCache.txt" ] || tests=(-DSUITE_TESTS=OFF)
echo "== Building the suite in $build"
cmake -S "$root" -B "$build" -U SUITE_PARTS -DCMAKE_BUILD_TYPE=Release "${tests[@]}" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

exe=$build/exe
job=$build/example/aspirin
rm -rf "$job"
mkdir -p "$(dirname "$job")"
cp -r "$root/examples/aspirin" "$job"

# The instance file of launcher digit 1 names the job folder for this run
# only; on every way out the installation gets back what it had.
digit=1
pelvan=$exe/pelvan
instance=$pelvan/dir$digit.def
saved=$build/example/dir$digit.def.saved
had_pelvan=0; [ -d "$pelvan" ] && had_pelvan=1
rm -f "$saved"
[ -f "$instance" ] && cp -p "$instance" "$saved"
restore_instance_file() {
  if [ -f "$saved" ]; then
    mv -f "$saved" "$instance"
  else
    rm -f "$instance"
    [ "$had_pelvan" = 1 ] || rmdir "$pelvan" 2>/dev/null || true
  fi
}
trap restore_instance_file EXIT
trap 'exit 130' INT TERM
mkdir -p "$pelvan"
printf '%s\n' "$job" > "$instance"

# Waits (at most ten seconds) until the start-up has written PLIRON.INP and
# kest, when it runs, has left its face list; then shows both (the exit
# steps delete them).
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

# The lines typed into vorfax's console, after the start-up: each menu
# command followed by the lines of its dialog. Add a command here.
example_commands() {
  # The angles between (100) and (001), and between (100) and (110), into
  # the run log.
  printf '%s\n' "Calc. Face Angles" "Plane 1=1 0 0" "Plane 2=0 0 1" "Calculate" \
    "Plane 2=1 1 0" "Exit"
  # The crystal by the BFDH rule from kest's face list: the viewer files, the
  # inter-face angles in the run log, and the viewer stand-in's picture.
  printf '%s\n' "Calc.BFDH Xtal" "Quavel"
}

# The start-up files, the commands, then the window's close request, which
# runs the exit steps and starts the launcher.
console_input() {
  show_startup_files >&2
  example_commands
  echo "close"
}

echo "== Running vorfax on the example job in $job"
console_input | (cd "$job" && VORFAX_HOME=$exe "$exe/vorfax" aspirin "$digit")

echo "---- VORFAX.LOG"
cat "$job/VORFAX.LOG"

# The molecule job of the same crystal, examples/aspirin_QEV: "&Analyse
# Faces" probes the faces of its three blocks and appends the face tables to
# its run log.
qev=$build/example/aspirin_QEV
rm -rf "$qev"
cp -r "$root/examples/aspirin_QEV" "$qev"
printf '%s\n' "$qev" > "$instance"
echo "== Running Analyse Faces on the molecule job in $qev"
printf '%s\n' "Analyse Faces" "close" |
  (cd "$qev" && VORFAX_HOME=$exe "$exe/vorfax" aspirin_QEV "$digit") >/dev/null
echo "---- VORFAX.LOG of aspirin_QEV"
cat "$qev/VORFAX.LOG"
echo "----"

# What to type to run vorfax on the example job by hand. The installation
# folder may have no pelvan/ folder then (the script removes what it made),
# so the lines make it.
hand_run="mkdir -p '$pelvan' && echo '$job' > '$instance'
cd '$job' && '$exe/vorfax' aspirin $digit"

# The lines are run here as printed, from a shell in another folder, with the
# installation as the script leaves it (and without VORFAX_HOME) and "close"
# as the only command; the example's run log is kept aside meanwhile. The exit trap puts back the
# instance file that was there before.
check_hand_run() {
  local log=$job/VORFAX.LOG kept=$build/example/VORFAX.LOG.kept status=0
  rm -f "$instance"
  [ "$had_pelvan" = 1 ] || rmdir "$pelvan" 2>/dev/null || true
  cp -p "$log" "$kept"
  echo close | (cd / && env -u VORFAX_HOME bash -e -c "$hand_run") >/dev/null 2>&1 ||
    status=$?
  if [ "$status" -ne 0 ] || ! grep -q "Vorfax run for aspirin" "$log"; then
    echo "These lines did not start vorfax on the example job (status $status):" >&2
    sed 's/^/  /' <<<"$hand_run" >&2
    status=1
  fi
  mv -f "$kept" "$log"
  return "$status"
}
check_hand_run

echo "The example job and its results (the run log VORFAX.LOG, the viewer"
echo "files aspirin.AGL/.BGL/.TGL/.NGL and the crystal's picture aspirin.svg) are in"
echo "  $job"
echo "The face analysis of the molecule job (its run log, hit files, molecule-hit"
echo "files and slab files) is in"
echo "  $qev"
echo "To run vorfax on it by hand (menu commands typed at its prompt):"
sed 's/^/  /' <<<"$hand_run"
