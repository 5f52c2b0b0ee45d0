#include "sizing.h"

#include <algorithm>
#include <cmath>

#include "refusal.h"

namespace slabcomposer {

namespace {

// Counts above this behave alike in every test against 5000 atoms; holding
// them here keeps the float-to-integer conversion and the products defined.
constexpr float kCountCeiling = 100000.0f;

// One 1-angstrom step of the trial edge. A cell so long that a step no
// longer changes the edge would never finish sizing.
float stepEdge(float edge, float step) {
  const float next = edge + step;
  if (next == edge) throw Refusal("The cell in p1p.ins is too large to size the blocks");
  return next;
}

std::int64_t atomsIn(const BlockCounts& n, int LATM) { return n.cells() * LATM; }

}  // namespace

int nearestCount(float edge, float cellEdge) {
  const float q = edge / cellEdge;
  if (!(q < kCountCeiling)) return static_cast<int>(kCountCeiling);
  if (!(q > -kCountCeiling)) return -static_cast<int>(kCountCeiling);
  return static_cast<int>(std::lround(q));
}

BlockCounts sizeNearCubic(const Cell& A, int LATM) {
  float T1 = std::max({A[0], A[1], A[2]});
  BlockCounts n;
  auto recount = [&] {
    for (int axis = 0; axis < 3; ++axis) n.along[axis] = nearestCount(T1, A[axis]);
  };
  do {
    T1 = stepEdge(T1, 1.0f);
    recount();
  } while (atomsIn(n, LATM) < kTargetAtoms);
  T1 = stepEdge(T1, -1.0f);
  recount();
  for (int& count : n.along) count = std::min(count, kMaxCellsPerAxis);
  return n;
}

BlockCounts sizeFaceBlock(const Cell& A, int LATM, Face face, Layer layer) {
  const FaceInfo& f = faceInfo(face);
  BlockCounts n;
  n.along[f.normal] = static_cast<int>(layer);
  float T1 = std::max(A[f.inPlane[0]], A[f.inPlane[1]]);
  auto recount = [&] {
    for (int axis : f.inPlane) n.along[axis] = nearestCount(T1, A[axis]);
  };
  do {
    T1 = stepEdge(T1, 1.0f);
    recount();
  } while (atomsIn(n, LATM) < kTargetAtoms);
  do {
    T1 = stepEdge(T1, -1.0f);
    recount();
  } while (atomsIn(n, LATM) > kTargetAtoms);
  for (int axis : f.inPlane) n.along[axis] = std::clamp(n.along[axis], 1, kMaxCellsPerAxis);
  return n;
}

}  // namespace slabcomposer
