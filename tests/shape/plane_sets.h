// Plane lists for the polyhedron tests: the planes of cubic forms, and a
// plane list with weights as the corner search reads them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include <sstream>

#include "context/vorfax_state.h"
#include "crystal/cell.h"
#include "fake_kit.h"
#include "shape/polyhedron.h"
#include "shape/shape_state.h"

namespace shape::test {

// Every plane of the form {h k l} of a cubic crystal: the permutations of
// the indices with every sign, each plane once, in a fixed order.
inline std::vector<Miller> cubicForm(Miller hkl) {
  std::vector<Miller> out;
  std::sort(hkl.begin(), hkl.end());
  do {
    for (int s = 0; s < 8; ++s) {
      const Miller m = {(s & 1) ? -hkl[0] : hkl[0], (s & 2) ? -hkl[1] : hkl[1],
                        (s & 4) ? -hkl[2] : hkl[2]};
      if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    }
  } while (std::next_permutation(hkl.begin(), hkl.end()));
  return out;
}

// A plane list of the given planes, each with its weight.
inline PlaneList planesOf(const std::vector<Miller>& hkl, const std::vector<float>& weights) {
  PlaneList p;
  p.NPLANE = static_cast<int>(hkl.size());
  for (std::size_t i = 0; i < hkl.size(); ++i) {
    p.IPLANE[i] = hkl[i];
    p.PLANEE[i] = weights[i];
  }
  return p;
}

// The side planes (h k 0) of a prism of `sides` sides (at most 22), in
// turn: each a face where all stand at one distance.
inline std::vector<Miller> prismRing(int sides) {
  const std::vector<Miller> ring = {{1, 0, 0},   {2, 1, 0},   {1, 1, 0},   {1, 2, 0},  {0, 1, 0},
                                    {-1, 2, 0},  {-1, 1, 0},  {-2, 1, 0},  {-1, 0, 0}, {-2, -1, 0},
                                    {-1, -1, 0}, {-1, -2, 0}, {0, -1, 0},  {1, -2, 0}, {1, -1, 0},
                                    {2, -1, 0},  {3, 1, 0},   {1, 3, 0},   {-3, -1, 0}, {-1, -3, 0},
                                    {3, -1, 0},  {-3, 1, 0}};
  return {ring.begin(), ring.begin() + sides};
}

// Appends planes with one weight.
inline void addPlanes(std::vector<Miller>& hkl, std::vector<float>& w,
                      const std::vector<Miller>& more, float weight) {
  for (const Miller& m : more) {
    hkl.push_back(m);
    w.push_back(weight);
  }
}

inline crystal::Recmat recmatOf(const crystal::Cell& cell) {
  crystal::Mat3 m{};
  crystal::Recmat r{};
  EXPECT_TRUE(crystal::MATL(cell, m, r));
  return r;
}

inline crystal::DoubleRecmat doubleRecmatOf(const crystal::Cell& cell) {
  crystal::DoubleRecmat r{};
  EXPECT_TRUE(crystal::doubleRecmat(cell, r));
  return r;
}

// One run of the polyhedron steps (method BFDH) with the viewer records in
// memory. The corner step is the command's own: a crystal smaller than 0.1
// is drawn scaled up, `corners.scale` times its size, and `planes` hold
// the weights as the step left them.
struct ShapeRun {
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  PlaneList planes;
  Corners corners;
  KeptCorners kept;
  EdgeList edges;
  std::ostringstream agl, bgl, tgl;
  bool ok = false;

  ShapeRun(const PlaneList& list, const crystal::Cell& cell) : planes(list) {
    vx.set.IRSET(shell::irs::Method) = 2;
    ok = findCorners(planes, recmatOf(cell), doubleRecmatOf(cell), false, corners, vx.log, false);
    if (!ok) return;
    keepCorners(vx, planes, corners, kept, agl);
    buildFacePolygons(vx.log, false, corners, kept, edges, planes.NPLANE, agl, bgl, tgl);
  }
};

}  // namespace shape::test
