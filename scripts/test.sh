#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages), builds the
# whole suite and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=ON >/dev/null
cmake --build build -j "$(nproc)"

# The tests run with a temporary folder of their own: whatever they leave
# in it is a fault of a test's cleanup.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/suite-tests.XXXXXX")
status=0
TMPDIR=$tmp ctest --test-dir build --output-on-failure -j "$(nproc)" || status=$?
if [ -n "$(ls -A "$tmp")" ]; then
  echo "The tests left these in the temporary folder:" >&2
  ls -A "$tmp" | sed 's/^/  /' >&2
  [ "$status" -ne 0 ] || status=1
fi
rm -rf "$tmp"
exit "$status"
