// Molecules of an atom table: Cartesian positions and molecule numbers by
// bond distances. Functions over a table, shared by the face blocks, the slab
// numbering and the slice analysis.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "crystal/atomsort.h"
#include "crystal/elements.h"
#include "crystal/types.h"
#include "faces/face_state.h"

namespace faces {

// Largest molecule number handed out.
inline constexpr int kMaxMolecules = 9999;

// CAT[i] = ORT x (x, y, z) of row i, for rows 0..n-1.
void cartesianPositions(const crystal::AtomTable& table, int n, const crystal::Mat3& ORT,
                        std::span<crystal::Vec3> CAT);

// Bond radii (ARAD with the bond-radius flag) of rows 0..n-1. ARAD is given
// the table's own name, so every name leaves with its first letter upper
// case and its second lower case.
std::vector<float> bondRadii(crystal::AtomTable& table, int n,
                             const crystal::ElementTable& elements);

// The bond test: CDIST(CAT[i], CAT[j]) < (r[i] + r[j]) + tolerance, strictly,
// in single precision. Symmetric in i and j.
bool bonded(std::span<const crystal::Vec3> CAT, std::span<const float> r, int i, int j,
            float tolerance);

// Bonded partners of every atom, found through a grid of cells no smaller
// than the longest possible bond: partners(i) lists every j != i with
// bonded(CAT, r, i, j, tolerance), in ascending order, exactly the pairs an
// all-pairs sweep would find.
class BondPartners {
 public:
  BondPartners(std::span<const crystal::Vec3> CAT, std::span<const float> r, float tolerance);
  std::span<const int> of(int i) const {
    return {partners_.data() + start_[i], partners_.data() + start_[i + 1]};
  }

 private:
  std::vector<int> start_;     // partners of i are partners_[start_[i] .. start_[i+1])
  std::vector<int> partners_;
};

// Outcome of the molecule numbering.
struct MoleculeCount {
  int NMOL = 0;          // molecules, the largest number in INMOL
  bool tooMany = false;  // a 10000th number would have been needed
};

// Molecule numbers of rows 0..n-1 into INMOL from the positions CAT and the
// bond radii r: row 0 starts molecule 1; a first sweep over the bonded pairs
// (tolerance STEP) hands numbers on and out; an atom left without partner
// gets a number of its own; the numbers of bonded neighbours and then of
// pairs within the wider tolerance 0.25 are made equal (smallest wins); the
// numbers are finally made consecutive from 1 in the order of their values.
// With tooMany the numbering stopped where the limit was met.
MoleculeCount numberMolecules(std::span<const crystal::Vec3> CAT, std::span<const float> r,
                              std::span<int> INMOL);

// The text of the OK box when the limit is met: "1 NMOL ", 10000,
// " >9999 error" as a free-form line; `stage` is the leading digit.
std::string moleculeLimitText(int stage);

// The molecule step of the face run for the block in hand: Cartesian
// positions with vx.ort, bond radii (normalising the names), numbers.
// Stops the command (code unchanged) with the limit message.
Step buildMolecules(FaceRun& run);

}  // namespace faces
