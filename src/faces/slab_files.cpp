#include "faces/slab_files.h"

#include <sstream>
#include <string>
#include <vector>

#include "faces/analyse.h"
#include "faces/block_input.h"
#include "faces/molecules.h"
#include "faces/slab_layout.h"
#include "faces/slab_numbering.h"
#include "textio.h"

namespace faces {

namespace {

// Doubles the block in hand along `axis`, with Cartesian positions of every
// row and molecule numbers under `rule`. Stops the command when the doubled
// block would not fit the table (its own box) or pass 1 runs out of molecule
// numbers (code unchanged, the message of stage `stage`).
Step doubleAndNumber(FaceRun& run, std::string_view blockFile, int axis,
                     const SlabBondRule& rule, int stage) {
  BlockAtoms& atoms = run.atoms;
  const int n = atoms.LATM;
  if (n > BlockAtoms::kCapacity / 2)
    return run.stopAtUnusableBlock(textio::fmt::free(std::string(blockFile), "holds", n,
                                                     "atoms, more than", BlockAtoms::kCapacity / 2,
                                                     "cannot be doubled"));
  doubleBlock(atoms.tab(), n, axis);
  atoms.LATM = 2 * n;
  const auto rows = static_cast<std::size_t>(atoms.LATM);
  // Every row: the block's own rows get again the positions the molecule
  // step gave them (same matrix, same values), the copies theirs.
  cartesianPositions(atoms.tab(), atoms.LATM, run.vx.ort.ORT, atoms.CAT);
  const std::vector<float> r = bondRadii(atoms.tab(), atoms.LATM, run.vx.elements);
  const SlabNumbering s =
      numberSlabMolecules(std::span(atoms.CAT).first(rows), r, rule);
  std::copy(s.INMOL.begin(), s.INMOL.end(), atoms.INMOL.begin());
  atoms.NMOL = s.NMOL;
  if (s.overflow) return run.stop(run.code, moleculeLimitText(stage));
  return Step::Next;
}

void writeSlabs(FaceRun& run, std::initializer_list<SlabPlane> planes) {
  BlockAtoms& atoms = run.atoms;
  const std::span<const int> INMOL(atoms.INMOL.data(), static_cast<std::size_t>(atoms.LATM));
  const SlabCentroids centroids = slabCentroids(atoms.tab(), INMOL, atoms.NMOL);
  const SlabSource source{atoms.tab(), atoms.LATM, atoms.LATM / 2, INMOL, centroids, run.vx.ort};
  for (SlabPlane plane : planes) {
    const std::string_view name = slabFileSpec(plane).file;
    std::ostringstream out;
    writeSlabFile(out, plane, run.CELL, source);
    run.outputs.add(name, std::move(out).str(), unit::Slab);
  }
}

}  // namespace

Step writeSlabsOfBlockA(FaceRun& run) {
  if (doubleAndNumber(run, "block_a.ins", 0, kBlockARule, 1) == Step::Stop) return Step::Stop;
  const int LATM = run.atoms.LATM;
  run.slabCharges.assign(LATM, 0.0f);
  for (int i = 0; i < LATM; ++i) run.slabCharges[i] = run.atoms.tab().AT[i][4];
  writeSlabs(run, {SlabPlane::P110, SlabPlane::P101, SlabPlane::M101});
  return Step::Next;
}

Step writeSlabsOfBlockB(FaceRun& run) {
  if (loadBlock(run, Block::B) == Step::Stop) return Step::Stop;
  if (loadCharges(run, run.atoms.tab(), run.atoms.LATM) == Step::Stop) return Step::Stop;
  if (doubleAndNumber(run, "block_b.ins", 1, kBlockBRule, 2) == Step::Stop) return Step::Stop;
  writeSlabs(run, {SlabPlane::P011, SlabPlane::P111});
  return Step::Next;
}

}  // namespace faces
