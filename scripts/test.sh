#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages), builds the
# whole suite and runs every test.
#
#   bash scripts/test.sh             Release build in build/
#   bash scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer
#                                    build in build-asan/, halting at the first report
#
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of build jobs and of tests run at
# once (default: the number of processors); CTEST_PARALLEL_LEVEL, when set,
# the number of tests alone.
# CMAKE_GENERATOR, when set, chooses CMake's build tool (Unix Makefiles
# otherwise, or what the build folder was made with); a build folder made
# with another one is configured afresh. CI builds the sanitizer build with
# CMAKE_GENERATOR=Ninja, so that both generators stay in use.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

build=build
config=(-DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  config+=(-DSUITE_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fi

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if [ -n "${CMAKE_GENERATOR:-}" ] && [ -f "$build/CMakeCache.txt" ] &&
    ! grep -qx "CMAKE_GENERATOR:INTERNAL=$CMAKE_GENERATOR" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" "${config[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs"

# The tests run with a temporary folder of their own: whatever they leave
# in it is a fault of a test's cleanup.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/suite-tests.XXXXXX")
# Other users may pass through it (not list it): the tests that run as the
# superuser act as two users in a shared folder of their own below it.
chmod 711 "$tmp"
status=0
TMPDIR=$tmp ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$jobs}" || status=$?
if [ -n "$(ls -A "$tmp")" ]; then
  echo "The tests left these in the temporary folder:" >&2
  ls -A "$tmp" | sed 's/^/  /' >&2
  [ "$status" -ne 0 ] || status=1
fi
rm -rf "$tmp"
exit "$status"
