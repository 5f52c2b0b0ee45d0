// The symmetry expansion of the plane list: the operations of HABSYM.LST
// (HABSYM2.LST when the settings ask for it) applied to the planes read,
// then, for an acentric group, the opposite of every plane.
//
// Symmetry file: line 1 the number of operations, at least 1 (free text may
// follow; a count of 0 or less is a fatal file error, as a file that cannot
// be read is);
// then per operation a free line and three matrix rows of three numbers,
// each rounded to the nearest integer, halves away from zero. The first
// operation is the identity: it counts in the centric test but is not
// applied.
#pragma once

#include <vector>

#include "context/vorfax_state.h"
#include "shape/shape_state.h"

namespace shape {

inline constexpr const char* kSymmetryFile = "HABSYM.LST";
inline constexpr const char* kSymmetryFile2 = "HABSYM2.LST";

// The planes that one pass adds: h, k, l, weight and label of each.
struct NewPlanes {
  std::vector<Miller> INPLANE;
  std::vector<float> PLANENE;
  std::vector<FaceLabel> NFNAME;
  int INCPLANE() const { return static_cast<int>(INPLANE.size()); }
};

// Expands state.planes, fills state.symmetry and sets the centric flag
// IRSET(12). IERR becomes 1 when the symmetry file does not open (the list
// is then left as it was; a run-log line and an OK box name the file), else 0.
// More than 100 planes: the first 100 are kept, and state.leftOut.planes
// counts the others (the driver says so).
void SYMMOPS(shell::Vorfax& vx, int& IERR, ShapeState& state);

// The operations of the symmetry file that SYMMOPS reads, read without a
// word: none when the file is missing or cannot be read (SYMMOPS says so).
std::vector<SymmetryOp> readOperationsQuietly(const shell::Vorfax& vx);

// What the expansion by `ISYMM` makes of a plane that the list holds with
// its opposite: the plane, its images under every operation but the first,
// and the opposites of all of them (repeats included).
std::vector<Miller> expansionOf(const std::vector<SymmetryOp>& ISYMM, const Miller& plane);

// Adds the candidate to `added` unless the plane list or `added` holds it
// already. Returns IHIT: 1 present, 0 added.
int RDUPLIC(shell::Vorfax& vx, const PlaneList& planes, const Miller& ITPLANE, float weight,
            NewPlanes& added);

}  // namespace shape
