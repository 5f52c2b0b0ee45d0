#!/usr/bin/env bash
# Installs with apt-get the Debian packages that the suite needs and that are
# not installed yet; does nothing when all of them are there.
#
#   bash scripts/install-deps.sh build   what building the programs needs
#   bash scripts/install-deps.sh test    that, and what the tests and the
#                                        benchmark programs need
#   bash scripts/install-deps.sh fuzz    that, and clang with libFuzzer for the
#                                        fuzz targets of the readers
#
# Runs as root (CI) or through sudo, without questions.
set -euo pipefail

# One package a line: the set it belongs to, then the Debian package.
packages() {
  cat <<'LIST'
build cmake
build make
build g++
test  libgtest-dev
test  libbenchmark-dev
test  python3-gemmi
test  qhull-bin
fuzz  clang
fuzz  libclang-rt-14-dev
LIST
}

want=${1:-test}
case $want in
  build) sets="build" ;;
  test) sets="build test" ;;
  fuzz) sets="build test fuzz" ;;
  *) echo "usage: $0 build|test|fuzz" >&2; exit 2 ;;
esac

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing=()
while read -r set package; do
  case " $sets " in *" $set "*) ;; *) continue ;; esac
  installed "$package" || missing+=("$package")
done < <(packages)

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing with apt-get: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}" </dev/null
