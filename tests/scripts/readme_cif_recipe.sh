#!/usr/bin/env bash
# The README's recipe for a crystal of one's own ("Your own crystal from a
# CIF"), run as a user pastes it: its blocks are taken from README.md itself
# and run in one shell, after the line that sets the repository's folder:
# the structure job's block, its follow-up that writes the face list with
# bfdh_list.py, the molecule job's block and its follow-up that runs
# "Analyse Slice" on a layer, for one CIF, then all four again for a second
# CIF, the second time from the folder the first round's molecule job left
# (not the repository's folder). Every command must succeed (the first that
# fails is named with its status), each block must leave the shell in the
# folder it started in (the README says they change no folder), each job
# folder must hold what the README says it does, and nothing else may
# appear: no folder but the four job folders, their layers/ and the
# installation's pelvan/, no file outside them but pelvan's two instance
# files.
#
# What the test changes of the blocks, and why:
# - my.cif becomes the path of the round's CIF and myjob the round's job
#   name (the README's placeholders);
# - the repository is a scratch folder of links to every entry of the source
#   tree, with build/exe a copy of the build's installation folder (without
#   its pelvan/), so that the blocks' `$PWD/build/exe` or `$suite/build/exe`
#   is a built installation whose instance files no other test shares;
# - HOME is a scratch folder (the jobs go to $HOME/jobs) and VORFAX_HOME is
#   unset, so that vorfax takes the installation it runs from;
# - scripts/install-deps.sh runs as the block has it, but apt-get and sudo
#   on the PATH are stand-ins that fail: with the scripts' packages
#   installed (the scripts' other tests need them too) it calls neither.
# The scratch folder's path must hold no blank: "Analyse Slice" refuses a
# path with one, as the README says.
# shellcheck disable=SC2016  # the recipe's lines are expanded by its own shell
set -uo pipefail
root=$1
built=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/readme-recipe.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The first indented block after the line LINE (a heading, or the line of
# text that leads to the block) and before the next heading, without its
# four columns of indentation (nothing when there is none).
block() {
  awk -v line="$1" '
    $0 == line { found = 1; next }
    !found { next }
    /^#/ { exit }
    /^    / { inside = 1; print substr($0, 5); next }
    inside && /^ *$/ { print; next }
    inside { exit }
  ' "$root/README.md"
}
setup=$(block "## Your own crystal from a CIF")
structure=$(block "### The crystal shape (a structure job)")
faces=$(block "ends, so write it again before each start:")
molecule=$(block "### The face analysis (a molecule job)")
slice=$(block 'of "The face analysis (a molecule job)" above:')
for b in structure molecule; do
  case ${!b} in
    *my.cif*myjob*) ;;
    *) echo "README.md: no $b block that packs my.cif as myjob:"; printf '%s\n' "${!b}"; exit 1 ;;
  esac
done
for b in faces slice; do
  case ${!b} in
    *myjob*) ;;
    *) echo "README.md: no $b block for myjob:"; printf '%s\n' "${!b}"; exit 1 ;;
  esac
done

repo=$scratch/vorfax
mkdir -p "$repo/build" "$scratch/home" "$scratch/cifs" "$scratch/bin"
for entry in "$root"/*; do
  case ${entry##*/} in build*) ;; *) ln -s "$entry" "$repo/" ;; esac
done
cp -r "$built" "$repo/build/exe"
rm -rf "$repo/build/exe/pelvan"
cp "$root/tests/scripts/naphthalene-P21a.cif" "$root/tests/scripts/formamide-Pbnm.cif" \
   "$scratch/cifs/"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s called: $*" >&2\nexit 1\n' "$tool" >"$scratch/bin/$tool"
done
chmod +x "$scratch/bin/"*
home=$scratch/home

# The blocks of one round: the README's text with the CIF and the job name
# of the round, each followed by the checks of the job folder it made (in
# the recipe's shell, which knows the round's job as $round_job).
readme() {  # block, CIF file name, job name
  local cif
  cif=$(printf '%q' "$scratch/cifs/$2")
  printf '%s\n' "${1//my.cif/$cif}" | sed "s/myjob/$3/g"
}
round() {  # CIF file name, job name
  printf 'round_job=%s\n' "$2"
  echo 'here=$PWD'
  readme "$structure" "$@"
  cat <<'EOF'
stays "$here"
holds "$HOME/jobs/$round_job" "$round_job".{INS,svg,AGL,BGL,TGL,NGL} p1p.ins HABSYM.LST VORFAX.LOG
logs "$HOME/jobs/$round_job/VORFAX.LOG" "Inter Face Angles"
EOF
  readme "$faces" "$@"
  cat <<'EOF'
stays "$here"
logs "$HOME/jobs/$round_job/VORFAX.LOG" "Inter Face Angles"
EOF
  readme "$molecule" "$@"
  cat <<'EOF'
stays "$here"
holds "$HOME/jobs/${round_job}_QEV" "$round_job"_QEV{.INS,_hb.lst} p1p.ins block_{a,b,c}.ins \
  ru_aty.lst VORFAX.LOG bl_a_hit.ins
logs "$HOME/jobs/${round_job}_QEV/VORFAX.LOG" "crystal face analysis"
EOF
  readme "$slice" "$@"
  cat <<'EOF'
stays "$here"
holds "$HOME/jobs/${round_job}_QEV" layers/bl_110.ins hits_bl_110.ins
logs "$HOME/jobs/${round_job}_QEV/VORFAX.LOG" "mean.hits/mol"
EOF
}

{
  echo 'set -euo pipefail'
  echo "trap 'echo \"FAIL: status \$? of: \$BASH_COMMAND\" >&2' ERR"
  cat <<'EOF'
holds() {  # folder, files it must hold (not empty)
  local folder=$1 f; shift
  for f; do
    [ -s "$folder/$f" ] || { echo "FAIL: no $folder/$f" >&2; exit 1; }
  done
}
logs() {  # run log, line it must hold
  grep -qF "$2" "$1" || { echo "FAIL: no '$2' in $1" >&2; exit 1; }
}
stays() {  # the folder the block started in
  [ "$PWD" = "$1" ] || { echo "FAIL: the block left the shell in $PWD, not $1" >&2; exit 1; }
}
EOF
  printf 'cd %q\n' "$repo"
  printf '%s\n' "$setup"
  round naphthalene-P21a.cif naph
  echo 'cd "$HOME/jobs/naph_QEV"'
  round formamide-Pbnm.cif form
} >"$scratch/recipe.sh"

: >"$scratch/out"
before=$(cd "$scratch" && find . -path './home/jobs/*' -prune -o -print | sort)
(cd "$repo" && env -u VORFAX_HOME HOME="$home" PATH="$scratch/bin:$PATH" \
  bash "$scratch/recipe.sh") >"$scratch/out" 2>&1
status=$?
failed=0
if [ "$status" -ne 0 ]; then
  echo "The README's blocks failed (status $status); the commands run:"
  cat -n "$scratch/recipe.sh"
  echo "Their output:"
  cat "$scratch/out"
  failed=1
fi

after=$(cd "$scratch" && find . -path './home/jobs/*' -prune -o -print | sort)
new=$(comm -13 <(printf '%s\n' "$before") <(printf '%s\n' "$after"))
want=$(printf '%s\n' ./home/jobs ./vorfax/build/exe/pelvan ./vorfax/build/exe/pelvan/dir2.def \
         ./vorfax/build/exe/pelvan/dir3.def | sort)
if [ "$new" != "$want" ]; then
  echo "Made outside the job folders:"; printf '%s\n' "$new"
  echo "expected:"; printf '%s\n' "$want"
  failed=1
fi
jobs=$(cd "$home/jobs" 2>/dev/null && find . -mindepth 1 -type d | sort)
want=$(printf '%s\n' ./form ./form_QEV ./form_QEV/layers ./naph ./naph_QEV ./naph_QEV/layers)
if [ "$jobs" != "$want" ]; then
  echo "Folders under \$HOME/jobs:"; printf '%s\n' "$jobs"
  echo "expected:"; printf '%s\n' "$want"
  failed=1
fi
exit "$failed"
