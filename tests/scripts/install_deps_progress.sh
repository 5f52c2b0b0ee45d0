#!/usr/bin/env bash
# scripts/install-deps.sh shows apt-get's own lines as apt-get writes them,
# so that a new machine shows progress while the packages come in; where
# apt-get fails its lines are there too, followed by the line to run as
# root, and the status is 1. Stand-ins of dpkg-query (one package missing),
# apt-get (a few progress lines) and sudo come first on the PATH: nothing is
# installed.
set -uo pipefail
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
# Every package is installed but python3-gemmi.
for last; do :; done
[ "$last" = python3-gemmi ] && exit 1
printf 'install ok installed'
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
for a; do
  case $a in
    update) echo "Get:1 http://deb.example stable InRelease"; exit 0 ;;
    install)
      echo "Unpacking python3-gemmi (0.6.0-1) ..."
      if [ -n "${APT_STAND_IN_FAILS:-}" ]; then
        echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2
        exit 100
      fi
      echo "Setting up python3-gemmi (0.6.0-1) ..."
      exit 0 ;;
  esac
done
exit 1
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

failures=0
check() {  # what, text, expected part
  case $2 in
    *"$3"*) ;;
    *) echo "FAIL: $1: no '$3' in:"; printf '%s\n' "$2"; failures=$((failures + 1)) ;;
  esac
}

out=$(PATH="$work/bin:$PATH" bash "$root/scripts/install-deps.sh" pack 2>&1)
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: status $status of a run that installs"; failures=$((failures + 1)); }
check "install" "$out" "Installing with apt-get: python3-gemmi
Get:1 http://deb.example stable InRelease
Unpacking python3-gemmi (0.6.0-1) ...
Setting up python3-gemmi (0.6.0-1) ..."

out=$(APT_STAND_IN_FAILS=1 PATH="$work/bin:$PATH" bash "$root/scripts/install-deps.sh" pack 2>&1)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: status $status of a run whose apt-get fails"; failures=$((failures + 1)); }
check "failure" "$out" "Unpacking python3-gemmi (0.6.0-1) ...
E: Sub-process /usr/bin/dpkg returned an error code (1)
apt-get install failed; as root this installs the packages:
  apt-get update && apt-get install --no-install-recommends python3-gemmi"

[ "$failures" -eq 0 ] && echo "install-deps.sh shows apt-get's progress and its failure"
exit $((failures > 0))
