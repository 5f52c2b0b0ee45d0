#!/usr/bin/env bash
# The command line of a script of scripts/ (pack_cell.py, the default, or
# bfdh_list.py): -h and --help print the usage on standard output with
# status 0, also where gemmi cannot be imported (python -S leaves out
# Debian's dist-packages); a wrong number of arguments is refused with the
# usage on standard error, status 1, and nothing is written.
set -uo pipefail
root=$1
name=${2:-pack_cell.py}
script=$root/scripts/$name
out=$(mktemp -d "${TMPDIR:-/tmp}/script-usage.XXXXXX")
trap 'rm -rf "$out"' EXIT

# python options | arguments | status | stream that holds the usage
common=(
  "|--help|0|stdout"
  "|-h|0|stdout"
  "-S|--help|0|stdout"
  "||1|stderr"
  "-S||1|stderr"
)
case $name in
  pack_cell.py)
    usage="pack_cell.py CIF FOLDER JOB"
    cases=("${common[@]}" "|$out/none.cif $out|1|stderr") ;;
  bfdh_list.py)
    usage="bfdh_list.py JOB.INS"
    cases=("${common[@]}" "|$out/a.INS $out/b.INS|1|stderr" "|--help $out/a.INS|1|stderr"
           "|--habsym|1|stderr" "|--habsym $out/a.INS $out/b.INS|1|stderr") ;;
  *) echo "no cases for $name"; exit 1 ;;
esac
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r pyopts args want stream <<<"$c"
  # shellcheck disable=SC2086  # options and arguments are split on purpose
  (cd "$out" && /usr/bin/python3 $pyopts "$script" $args >"$out/stdout" 2>"$out/stderr")
  status=$?
  other=stderr; [ "$stream" = stderr ] && other=stdout
  what="python3 $pyopts $name $args"
  if [ "$status" -ne "$want" ]; then
    echo "$what: status $status, expected $want"; failed=1
  fi
  if ! grep -q "$usage" "$out/$stream"; then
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
