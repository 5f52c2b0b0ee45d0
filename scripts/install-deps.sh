#!/usr/bin/env bash
# Installs with apt-get the Debian packages that the suite needs and that are
# not installed yet; does nothing when all of them are there.
#
#   bash scripts/install-deps.sh build   what building the programs needs
#   bash scripts/install-deps.sh pack    what scripts/pack_cell.py and
#                                        scripts/bfdh_list.py need
#   bash scripts/install-deps.sh test    build and pack, and what the tests, the
#                                        benchmark programs and CI's Ninja build
#                                        need
#   bash scripts/install-deps.sh fuzz    test, and clang with libFuzzer for the
#                                        fuzz targets of the readers
#
# Runs as root (CI) or through sudo, without questions. Recommended packages
# are left out, so every package that is used is named below, also when
# another one of the list would have pulled it in as a recommendation.
set -euo pipefail

# One package a line: the set it belongs to, then the Debian package.
packages() {
  cat <<'LIST'
build cmake
build make
build g++
pack  python3
pack  python3-gemmi
pack  python3-numpy
pack  python3-scipy
test  libgtest-dev
test  libbenchmark-dev
test  qhull-bin
test  ninja-build
fuzz  clang
fuzz  libclang-rt-14-dev
fuzz  llvm
LIST
}
# ninja-build is the second build tool that CI builds with (scripts/test.sh
# under CMAKE_GENERATOR=Ninja); libclang-rt-14-dev holds libFuzzer and the sanitizer runtimes, llvm the
# llvm-symbolizer that puts source lines into sanitizer reports.

want=${1:-test}
case $want in
  build) sets="build" ;;
  pack) sets="pack" ;;
  test) sets="build pack test" ;;
  fuzz) sets="build pack test fuzz" ;;
  *) echo "usage: $0 build|pack|test|fuzz" >&2; exit 2 ;;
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

install_line="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root (for example after 'su -'), then run this again:" >&2
    echo "  $install_line" >&2
    exit 1
  fi
  sudo=(sudo)
fi

# apt-get's own lines show the progress (each package fetched, unpacked and
# set up) as it goes; -q leaves out the progress bars, which a log or CI
# output would only fill with carriage returns.
apt_get() {
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o Dpkg::Use-Pty=0 \
      "$@" </dev/null; then
    echo "apt-get $1 failed; as root this installs the packages:" >&2
    echo "  $install_line" >&2
    exit 1
  fi
}
echo "Installing with apt-get: ${missing[*]}"
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"
