#!/usr/bin/env bash
# The cell packer's command line: -h and --help print the usage on standard
# output with status 0, also where gemmi cannot be imported (python -S leaves
# out Debian's dist-packages); a wrong number of arguments is refused with
# the usage on standard error, status 1, and nothing is written.
set -uo pipefail
root=$1
script=$root/scripts/pack_cell.py
out=$(mktemp -d "${TMPDIR:-/tmp}/pack-cell-usage.XXXXXX")
trap 'rm -rf "$out"' EXIT

# python options | arguments | status | stream that holds the usage
cases=(
  "|--help|0|stdout"
  "|-h|0|stdout"
  "-S|--help|0|stdout"
  "||1|stderr"
  "-S||1|stderr"
  "|$out/none.cif $out|1|stderr"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r pyopts args want stream <<<"$c"
  # shellcheck disable=SC2086  # options and arguments are split on purpose
  (cd "$out" && /usr/bin/python3 $pyopts "$script" $args >"$out/stdout" 2>"$out/stderr")
  status=$?
  other=stderr; [ "$stream" = stderr ] && other=stdout
  what="python3 $pyopts pack_cell.py $args"
  if [ "$status" -ne "$want" ]; then
    echo "$what: status $status, expected $want"; failed=1
  fi
  if ! grep -q "pack_cell.py CIF FOLDER JOB" "$out/$stream"; then
    echo "$what: no usage on $stream"; cat "$out/stdout" "$out/stderr"; failed=1
  fi
  if [ -s "$out/$other" ]; then
    echo "$what: unexpected $other:"; cat "$out/$other"; failed=1
  fi
  if [ -n "$(find "$out" -name '*.ins' -o -name 'p1p*')" ]; then
    echo "$what: wrote files"; failed=1
  fi
done
exit "$failed"
