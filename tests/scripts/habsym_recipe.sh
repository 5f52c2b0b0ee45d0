#!/usr/bin/env bash
# The symmetry file HABSYM.LST that `bfdh_list.py --habsym` prints against
# the one that the README's hand recipe (a gemmi heredoc, kept below as the
# reference) wrote before the script had the option: byte for byte for every
# space group 1-230; and the README's command, run as it stands after setting
# the job's name (with $suite the repository, from another folder), for jobs
# of any name with the "REM SG" line in either case.
set -uo pipefail
root=$1
script=$root/scripts/bfdh_list.py
job=$(mktemp -d "${TMPDIR:-/tmp}/habsym-recipe.XXXXXX")
trap 'rm -rf "$job"' EXIT

# The recipe as the README gave it: the space-group number as argument.
cat > "$job/recipe.py" <<'END'
import sys, gemmi
group = gemmi.SpaceGroup(int(sys.argv[1]))
rotations = []
for op in group.operations():          # the identity comes first
    m = [[op.rot[j][i] // gemmi.Op.DEN for j in range(3)] for i in range(3)]
    if m not in rotations:
        rotations.append(m)
print(len(rotations), group.hm)
for m in rotations:
    print()
    for row in m:
        print("%4d%4d%4d" % tuple(row))
END

failed=0

# Every group, in one process: the recipe's printed text and the script's.
/usr/bin/python3 - "$script" "$job/recipe.py" <<'END' || failed=1
import contextlib, importlib.util, io, sys
spec = importlib.util.spec_from_file_location("bfdh_list", sys.argv[1])
bfdh = importlib.util.module_from_spec(spec)
spec.loader.exec_module(bfdh)
script, recipe = sys.argv[1], open(sys.argv[2]).read()
faults = 0
for number in range(1, 231):
    out = io.StringIO()
    sys.argv = ["recipe", str(number)]
    with contextlib.redirect_stdout(out):
        exec(recipe, {})
    got = bfdh.habsym_text(number)
    if got != out.getvalue():
        print(f"space group {number}: --habsym gives\n{got}the recipe gave\n{out.getvalue()}")
        faults += 1
sys.exit(1 if faults else 0)
END

# The README's command line, with the job folder and name of each case.
command=$(grep -m1 -e '--habsym "\$job/myjob.INS" > "\$job/HABSYM.LST"' "$root/README.md" |
          sed 's/^ *//')
if [ -z "$command" ]; then
  echo "no HABSYM.LST command in README.md"; exit 1
fi
case $command in
  '"$suite/scripts/bfdh_list.py" '*) ;;
  *) echo "README's HABSYM.LST command is not \"\$suite/scripts/bfdh_list.py\": $command"; exit 1 ;;
esac

# job name | space-group line | number | first line of HABSYM.LST | lines
cases=(
  "myjob|REM SG 14|14|4 P 1 21/c 1|17"
  "urea_2|REM SG 113|113|8 P -4 21 m|33"
  "tz|rem sg 167|167|12 R -3 c|49"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name sg number head lines <<<"$c"
  rm -f "$job/HABSYM.LST"
  printf 'TITL %s\nCELL 0.71073 5 6 7 90 90 90\n%s\nHKLF 4\n' "$name" "$sg" > "$job/$name.INS"
  (cd "$job" && suite=$root job=$job bash -c "${command//myjob/$name}")
  got_head=$(head -n 1 "$job/HABSYM.LST" 2>/dev/null)
  got_lines=$(wc -l < "$job/HABSYM.LST" 2>/dev/null)
  if [ "$got_head" != "$head" ] || [ "$got_lines" != "$lines" ]; then
    echo "$name ($sg): HABSYM.LST begins '$got_head' with $got_lines lines," \
         "expected '$head' with $lines"
    failed=1
  elif ! cmp -s "$job/HABSYM.LST" <(/usr/bin/python3 "$job/recipe.py" "$number"); then
    echo "$name ($sg): HABSYM.LST is not the recipe's file"
    failed=1
  fi
done
exit "$failed"
