// Molecule numbers of a doubled block, as the slab files need them.
//
// Two atoms are bonded when their Cartesian distance is less than the sum of
// their bond radii plus a tolerance (strictly). The numbering runs in two
// passes over the ordered pairs (i, j), i and j in table order, j != i:
//  - pass 1 hands out numbers in the order the pairs are met: a bonded pair
//    of two unnumbered atoms gets a new number, an unnumbered partner takes
//    the number of a numbered one. Its result depends on the table order.
//  - pass 2 gives both atoms of every bonded pair the smaller of their two
//    numbers, sweep after sweep until nothing changes; every molecule then
//    carries the smallest number that any of its atoms received in pass 1.
// Numbers are not made consecutive; an atom bonded to nothing keeps 0.
#pragma once

#include <span>
#include <vector>

#include "crystal/types.h"

namespace faces {

// How the numbering of one slab stage bonds atoms.
struct SlabBondRule {
  float firstPassTolerance;  // angstrom
  bool repeatFirstPass;      // repeat pass 1 while a sweep passes a number on
  float secondPassTolerance; // angstrom
};

// The a-block stage: one sweep of pass 1 at 0.2 angstrom.
inline constexpr SlabBondRule kBlockARule{0.2f, false, 0.2f};
// The b-block stage: pass 1 at 0.25 angstrom, repeated.
inline constexpr SlabBondRule kBlockBRule{0.25f, true, 0.2f};

struct SlabNumbering {
  std::vector<int> INMOL;  // molecule number of each row, 0 for none
  int NMOL = 0;            // largest number in use; on overflow the count
                           // that went past the limit (10000)
  bool overflow = false;   // pass 1 needed a 10000th number: INMOL holds
                           // the numbers given until then
};

// The numbering, with a neighbour grid: each atom's bonded partners are
// found once and visited in ascending table order, so the result is the one
// of the all-pairs sweeps below. Pass 1 hands out at most kMaxMolecules
// (9999) numbers. `cat` holds the Cartesian positions and
// `bondRadius` the bond radius of every row (same length).
SlabNumbering numberSlabMolecules(std::span<const crystal::Vec3> cat,
                                  std::span<const float> bondRadius,
                                  const SlabBondRule& rule);

// The same numbering by plain sweeps over every ordered pair; kept as the
// reference that the grid is tested against.
SlabNumbering numberSlabMoleculesAllPairs(std::span<const crystal::Vec3> cat,
                                          std::span<const float> bondRadius,
                                          const SlabBondRule& rule);

}  // namespace faces
