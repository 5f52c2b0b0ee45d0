#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages), builds the
# whole suite and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=ON >/dev/null
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
