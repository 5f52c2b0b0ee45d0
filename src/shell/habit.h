// "&RID2adozu" and "&Run_Habit": the input of the attachment-energy program
// HABIT and its run.
//
// The generator copies the template habit_s.inp into habit.inp, with SCHG
// in line 6 and, for every atom of every molecule, its HABIT atom type and
// partial charge; it writes the atom-charge list ru_aty.lst that the face
// analysis reads. A molecule of more than one atom takes its charges,
// force-field types and atom types from its files in qev/; a single atom
// takes them from the isolated-atom dialog. Both outputs are written beside
// their names and replace the earlier files only when complete: a run that
// stops leaves the earlier habit.inp and ru_aty.lst as they were.
#pragma once

#include <string>
#include <string_view>

#include "context/vorfax_state.h"

namespace shell {

// The molecule list of habit_s.inp holds at most this many molecules.
inline constexpr int kMaxMolecules = 20;
// Template lines after the atom blocks copied at most.
inline constexpr int kMaxTailLines = 1000;

// HABIT atom type of a molecule atom: among the first `pairCount` atom-type
// pairs, the last one whose force-field type is `forceFieldType` gives it;
// with none, 100 plus the atomic number of the atom's label (100 when the
// label names no element).
int habitAtomType(const AtomTypePairs& pairs, int pairCount, int forceFieldType,
                  std::string_view label);

// The two-digit number of molecule J (1-20) in the per-molecule file names:
// "01" ... "20".
std::string moleculeNumber(int J);

}  // namespace shell
