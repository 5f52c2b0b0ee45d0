#!/usr/bin/env bash
# The README's HABSYM.LST recipe, pasted as it stands after setting the job's
# name in its first line: it writes the point group of the job's space group
# for a job of any name, with the "REM SG" line in either case.
set -uo pipefail
root=$1
job=$(mktemp -d "${TMPDIR:-/tmp}/habsym-recipe.XXXXXX")
trap 'rm -rf "$job"' EXIT

# The recipe: the lines of the README's code block from "name=myjob" to "END".
recipe=$(sed -n '/^      name=myjob$/,/^      END$/p' "$root/README.md" | sed 's/^      //')
if [ -z "$recipe" ] || [ "$(printf '%s\n' "$recipe" | tail -n 1)" != END ]; then
  echo "no HABSYM.LST recipe in README.md"; exit 1
fi

# job name | space-group line | first line of HABSYM.LST | lines
cases=(
  "myjob|REM SG 14|4 P 1 21/c 1|17"
  "urea_2|REM SG 113|8 P -4 21 m|33"
  "tz|rem sg 167|12 R -3 c|49"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name sg head lines <<<"$c"
  rm -f "$job/HABSYM.LST"
  printf 'TITL %s\nCELL 0.71073 5 6 7 90 90 90\n%s\nHKLF 4\n' "$name" "$sg" > "$job/$name.INS"
  (cd "$job" && job=$job bash -c "$(printf '%s\n' "$recipe" | sed "1s/=myjob\$/=$name/")")
  got_head=$(head -n 1 "$job/HABSYM.LST" 2>/dev/null)
  got_lines=$(wc -l < "$job/HABSYM.LST" 2>/dev/null)
  if [ "$got_head" != "$head" ] || [ "$got_lines" != "$lines" ]; then
    echo "$name ($sg): HABSYM.LST begins '$got_head' with $got_lines lines," \
         "expected '$head' with $lines"
    failed=1
  fi
done
exit "$failed"
