// The reach of a slice structure: the slice's probe paths run from beyond
// the farthest atom, one point per step, so atoms far out make every path
// long by design, not a hang. Targets that probe slices take structures
// whose Cartesian positions all lie within 1000 angstrom.
#pragma once

#include <cmath>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "element_table.h"
#include "faces/molecules.h"
#include "faces/slice_analysis.h"
#include "textio.h"

namespace fuzz {

inline bool withinReach(std::span<const crystal::Vec3> CAT) {
  for (const crystal::Vec3& p : CAT) {
    for (float v : p) {
      if (!(std::fabs(v) <= 1000.0f)) return false;
    }
  }
  return true;
}

// Whether the file at `path`, read as the slice reads it, gives atoms within
// reach (a file that does not read as a structure gives none: true).
inline bool sliceFileWithinReach(const std::string& path) {
  static auto table = crystal::AtomTable::create();
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  faces::SliceRead read;
  try {
    read = faces::readSliceFile(in, path, *table, elements());
  } catch (const textio::FileError&) {
    return true;
  }
  if (read.status != faces::SliceRead::Status::Ok) return true;
  crystal::Mat3 ort{};
  crystal::Recmat recmat{};
  if (!crystal::MATL(read.BCELL, ort, recmat)) return true;
  std::vector<crystal::Vec3> CAT(static_cast<std::size_t>(read.LATM));
  faces::cartesianPositions(*table, read.LATM, ort, CAT);
  return withinReach(CAT);
}

}  // namespace fuzz
