// The molecule numbering as a plain sweep over every ordered pair of atoms,
// step by step as the analysis describes it (bond search with the neighbour
// lists, one neighbour pass, propagation sweeps, gaps closed one at a time).
// The reference that the grid-based numbering must match exactly.
#pragma once

#include <span>

#include "crystal/types.h"
#include "faces/molecules.h"

namespace faces::oracle {

MoleculeCount numberMoleculesAllPairs(std::span<const crystal::Vec3> CAT,
                                      std::span<const float> r, std::span<int> INMOL);

}  // namespace faces::oracle
