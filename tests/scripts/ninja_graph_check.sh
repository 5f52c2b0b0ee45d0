#!/usr/bin/env bash
# The suite configures for CMake's Ninja generator and Ninja takes the build
# graph as it stands (a dry run, nothing is built): an output named like one
# of Ninja's own targets ("multiple rules generate help") fails it. The help
# stand-in is still installed as exe/help.
#
#   bash ninja_graph_check.sh SOURCE_DIR
set -euo pipefail
src=$1
tree=$(mktemp -d "${TMPDIR:-/tmp}/ninja-graph.XXXXXX")
trap 'rm -rf "$tree"' EXIT
cmake -S "$src" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=ON >/dev/null
ninja -C "$tree" -n >/dev/null
ninja -C "$tree" -t query exe/help >/dev/null
