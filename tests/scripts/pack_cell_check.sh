#!/usr/bin/env bash
# The cell packer remakes the example molecule job's input from its CIF:
# p1p.ins and aspirin_QEV.INS byte for byte.
set -euo pipefail
root=$1
example=$root/examples/aspirin_QEV
out=$(mktemp -d "${TMPDIR:-/tmp}/pack-cell.XXXXXX")
trap 'rm -rf "$out"' EXIT
/usr/bin/python3 "$root/scripts/pack_cell.py" "$example/aspirin-form-I.cif" "$out" aspirin_QEV
status=0
for f in p1p.ins aspirin_QEV.INS; do
  if ! cmp "$example/$f" "$out/$f"; then
    diff "$example/$f" "$out/$f" | head -n 20 || true
    status=1
  fi
done
exit "$status"
