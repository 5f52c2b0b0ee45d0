// The face analysis's block file and charge list, then the molecules of the
// atoms read: the first part of the input is the block, the second (after a
// NUL byte) ru_aty.lst. A read either gives atoms or one of its refusals;
// positions far out, coinciding or not finite never upset the bond grid:
// on blocks of up to kComparedAtoms atoms the numbering through the grid is
// the numbering by a sweep over every pair of atoms.
#include <algorithm>
#include <sstream>
#include <vector>

#include "crystal/cell.h"
#include "element_table.h"
#include "faces/block_input.h"
#include "faces/face_state.h"
#include "faces/molecules.h"
#include "fuzz_support.h"
#include "molecules_oracle.h"

namespace {
// The all-pairs numbering costs n^2 per sweep: small blocks only.
constexpr int kComparedAtoms = 400;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), 2);
  static faces::BlockAtoms atoms;  // the table is large: made once
  std::istringstream block(p[0]);
  if (faces::readBlockAtoms(block, atoms, fuzz::elements()).status != faces::BlockRead::Status::Ok) {
    return 0;
  }
  const int n = atoms.LATM;
  if (n < 0 || n > faces::BlockAtoms::kCapacity) __builtin_trap();
  std::istringstream charges(p[1]);
  (void)faces::assignCharges(charges, atoms.tab(), n);

  crystal::Mat3 ort{};
  crystal::Recmat recmat{};
  if (!crystal::MATL(atoms.BCELL, ort, recmat)) return 0;
  faces::cartesianPositions(atoms.tab(), n, ort, atoms.CAT);
  const std::vector<float> radii = faces::bondRadii(atoms.tab(), n, fuzz::elements());
  const faces::MoleculeCount count = faces::numberMolecules(
      std::span(atoms.CAT).first(static_cast<std::size_t>(n)), radii,
      std::span(atoms.INMOL).first(static_cast<std::size_t>(n)));
  if (count.NMOL < 0 || count.NMOL > faces::kMaxMolecules) __builtin_trap();
  if (n > kComparedAtoms) return 0;
  std::vector<int> reference(static_cast<std::size_t>(n));
  const faces::MoleculeCount all = faces::oracle::numberMoleculesAllPairs(
      std::span(atoms.CAT).first(static_cast<std::size_t>(n)), radii, reference);
  if (all.NMOL != count.NMOL || all.tooMany != count.tooMany) __builtin_trap();
  if (!std::equal(reference.begin(), reference.end(), atoms.INMOL.begin())) __builtin_trap();
  return 0;
}
