// The rules of the crystal shape's decision, each on the smallest crystal
// whose result hangs on it: change the rule and the result changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "crystals.h"
#include "quavel_run.h"
#include "shape/hull_decision.h"

namespace shape {
namespace {

using test::CrystalCase;
using test::QuavelRun;

// A plane vector (P . x = 1 on the plane) of the unit normal n at distance d.
Vec3d planeAt(Vec3d n, double d) {
  const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return {n[0] / (l * d), n[1] / (l * d), n[2] / (l * d)};
}

// The cube [-1, 1]^3.
std::vector<Vec3d> cube() {
  return {planeAt({1, 0, 0}, 1), planeAt({-1, 0, 0}, 1), planeAt({0, 1, 0}, 1),
          planeAt({0, -1, 0}, 1), planeAt({0, 0, 1}, 1), planeAt({0, 0, -1}, 1)};
}

// Three planes are parallel where the determinant of their unit normals is
// kShare or less: a plane turned from a face by less than that about an
// axis in the face, through the face's centre, cuts a wedge narrower than
// the tolerance from it and is no face, however wide the wedge is. Turned
// by more, it meets the face along the axis, and is a face.
TEST(ShapeRules, APlaneTurnedFromAFaceByLessThanTheToleranceIsParallelToIt) {
  struct Case {
    double turn;  // radians, about the z axis through (1 0 0)
    bool face;
  };
  for (const Case c : {Case{3e-6, false}, Case{3e-5, true}}) {
    SCOPED_TRACE(c.turn);
    std::vector<Vec3d> P = cube();
    P.push_back(planeAt({std::cos(c.turn), std::sin(c.turn), 0}, 1));
    const HullDecision d = decideHull(P);
    EXPECT_NEAR(d.R, std::sqrt(3.0), 1e-4);
    EXPECT_EQ(d.face[6], c.face);
  }
}

// The size R that decides the scaling of a small crystal is that of its
// farthest vertex, not of a meeting point a hair outside it: the apex of a
// square pyramid whose tip a cap cuts off 4e-7 below it (4e-6 of the size,
// below the tolerance) lies beyond the cap; the crystal, 0.0999998 high,
// is smaller than 0.1 and is scaled by 10.
TEST(ShapeRules, TheSizeOfTheCrystalIsThatOfItsFarthestVertex) {
  const double apex = 0.1000002, cut = 4e-7;
  // Sides (+-10 0 3), (0 +-10 3) through the apex; ASEM weight 10 x distance.
  const double side = 10.0 * apex * 3.0 / std::sqrt(109.0);
  char faces[512];
  std::snprintf(faces, sizeof faces,
                "tip\n 10 0 3 %.9f\n -10 0 3 %.9f\n 0 10 3 %.9f\n 0 -10 3 %.9f\n 0 0 1 %.9f\n"
                " 0 0 -1 0.5\n",
                side, side, side, side, 10.0 * (apex - cut));
  const CrystalCase tip{"tip", {10, 10, 10, 90, 90, 90}, 1, 1, faces, "", "", {}};
  QuavelRun r(tip);
  EXPECT_EQ(r.IERR, 0);
  EXPECT_NE(r.log().find("Crystal of size 0.1 too small for the viewer files: weights scaled by 10"),
            std::string::npos)
      << r.log();
}

}  // namespace
}  // namespace shape
