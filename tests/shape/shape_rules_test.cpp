// The rules of the crystal shape's decision, each on the smallest crystal
// whose result hangs on it: change the rule and the result changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crystals.h"
#include "fake_kit.h"
#include "plane_sets.h"
#include "shape/polyhedron.h"
#include "quavel_run.h"
#include "shape/hull_decision.h"
#include "sweep_judge.h"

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

// At a corner where several planes meet, every triple of them is a vertex
// triple, however rounding scattered their meeting points: the apex of a
// square pyramid (sides at 60 degrees to its axis) whose fourth side passes
// 7.5e-6 R inside the meeting point of the other three, which splits the
// apex into two vertices 1.15 x that apart (one point of the crystal) and
// leaves two triples 7.5e-6 R beyond a plane, keeps four corners there,
// however near the centre the apex lies: at 0.04 R from it (its planes
// 0.02 R from the centre, where one scan finds all the triples), and at
// 0.004 R (planes 0.002 R from it: a plane nearer the centre than 0.01 R
// needs a second scan for the triples near the centre).
TEST(ShapeRules, EveryTripleAtACornerNearTheCentreIsAVertexTriple) {
  const double pi = std::acos(-1.0);
  const double s = std::sin(pi / 3), c = std::cos(pi / 3), top = 1.0;
  for (const double apex : {0.05, 0.005}) {
    SCOPED_TRACE(apex);
    const double half = c * (apex + top) / s;  // half the width of the top face
    const double R = std::sqrt(2 * half * half + top * top);
    const double inside = 7.5e-6 * R;
    const std::vector<Vec3d> P = {
        planeAt({s, 0, -c}, c * apex), planeAt({0, s, -c}, c * apex),
        planeAt({-s, 0, -c}, c * apex), planeAt({0, -s, -c}, c * apex - inside),
        planeAt({0, 0, 1}, top)};
    const HullDecision d = decideHull(P);
    ASSERT_NEAR(d.R, R, 1e-9);
    int atApex = 0;
    for (std::size_t v = 0; v < d.vertexTriples.size(); ++v)
      if (d.kept[v] && d.vertexTriples[v].x[2] < 0) ++atApex;
    EXPECT_EQ(atApex, 4);  // all four triples of the sides; two are vertices
    EXPECT_EQ(d.points.size(), 5u);
  }
}

// Three planes whose normals all lie within a degree or two of one another
// meet at one point although the determinant of their normals is below
// kShare: a hexagonal prism capped by a flat top and two rings of six
// planes tilted from it, 1.03 degrees towards the sides and 1.2 degrees
// between them. Each face of the first ring ends in a tip 0.36 from the
// axis where it meets two of the second, whose normals are 60 degrees
// apart about the axis (determinant 3.4e-6, the normals' planes 1.6e-4
// from one another's zone). Taken for parallel, the triple leaves the
// tip out and the faces beside it end short.
TEST(ShapeRules, PlanesWithinAFewDegreesOfOneAnotherMeetAtOnePoint) {
  const double pi = std::acos(-1.0), deg = pi / 180;
  auto tilted = [&](double tilt, double azimuth) {
    return Vec3d{std::sin(tilt) * std::cos(azimuth), std::sin(tilt) * std::sin(azimuth), std::cos(tilt)};
  };
  std::vector<Vec3d> n = {{0, 0, 1}, {0, 0, -1}};
  for (int k = 0; k < 6; ++k) n.push_back({std::cos(k * pi / 3), std::sin(k * pi / 3), 0});
  for (int k = 0; k < 6; ++k) n.push_back(tilted(1.03 * deg, k * pi / 3));
  for (int k = 0; k < 6; ++k) n.push_back(tilted(1.2 * deg, pi / 6 + k * pi / 3));
  std::vector<Vec3d> P;
  for (const Vec3d& m : n) P.push_back(planeAt(m, 1.0));
  const int first = 8, left = 14, right = 19;  // tilted at azimuths 0, 30 and -30 degrees
  // Where the three meet: Cramer's rule on their unit normals, in long double.
  auto det = [](const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    return static_cast<long double>(a[0]) * (static_cast<long double>(b[1]) * c[2] - static_cast<long double>(b[2]) * c[1]) -
           static_cast<long double>(a[1]) * (static_cast<long double>(b[0]) * c[2] - static_cast<long double>(b[2]) * c[0]) +
           static_cast<long double>(a[2]) * (static_cast<long double>(b[0]) * c[1] - static_cast<long double>(b[1]) * c[0]);
  };
  const Vec3d &a = n[first], &b = n[left], &c = n[right];
  const long double D = det(a, b, c);
  ASSERT_LT(std::fabs(static_cast<double>(D)), kShare);
  Vec3d tip{};
  for (int k = 0; k < 3; ++k) {
    Vec3d ak = a, bk = b, ck = c;
    ak[k] = bk[k] = ck[k] = 1.0;
    tip[k] = static_cast<double>(det(ak, bk, ck) / D);
  }
  ASSERT_NEAR(tip[0], 0.356, 1e-3);
  ASSERT_NEAR(tip[1], 0.0, 1e-12);
  const HullDecision d = decideHull(P);
  int tips = 0;
  for (std::size_t v = 0; v < d.vertexTriples.size(); ++v) {
    const HullVertex& x = d.vertexTriples[v];
    if (x.planes != std::array<int, 3>{first, left, right}) continue;
    ++tips;
    EXPECT_TRUE(d.kept[v]);
    EXPECT_TRUE(coincide(x.x, tip, 1e-9));
  }
  EXPECT_EQ(tips, 1);
  // The face of the first ring: two corners on the top, two where it meets
  // each of the second ring and the tip.
  std::vector<int> onFirst;
  for (std::size_t v = 0; v < d.vertexTriples.size(); ++v) {
    const auto& pl = d.vertexTriples[v].planes;
    if (d.kept[v] && std::find(pl.begin(), pl.end(), first) != pl.end() &&
        std::find(onFirst.begin(), onFirst.end(), d.vertexTriples[v].point) == onFirst.end())
      onFirst.push_back(d.vertexTriples[v].point);
  }
  EXPECT_EQ(onFirst.size(), 5u);
}

// The far end of a rounding sliver that the decision leaves out lies on the
// edge of exactly two faces; a point on one face alone is a corner of the
// crystal wherever it lies. Two planes that are no faces, X and Y, bevel
// the edge of the cube's faces +y and +z from the corner (-1 1 1), 1.2e-6
// wide there, to 0.5 along it (Y); X, next to the corner, on the side of
// +z alone. Where X gives way to Y on +z, 8e-5 (4.6 tolerances) from the
// corner, +z has a corner on X, Y and +z alone. The corner of three faces
// next to it, which X and Y cut by less than 1e-6 of the size, holds +z
// and both planes; the corner on +z stays all the same.
TEST(ShapeRules, ACornerOnOneFaceNextToACutCornerIsKept) {
  auto through = [](Vec3d n, Vec3d x) {
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return planeAt(n, (n[0] * x[0] + n[1] * x[1] + n[2] * x[2]) / l);
  };
  const double along = 0.5, deep = 1.2e-6, kink = 8e-5;
  const double e = deep / along;  // Y turns from the edge by this much
  const int minusX = 1, plusY = 2, plusZ = 4, X = 6, Y = 7;
  std::vector<Vec3d> P = cube();
  const Vec3d kinkAt = {-1 + kink, 1 - e * (along - kink), 1};
  P.push_back(through({-100 * e, 1, 2}, kinkAt));  // X, steeper than Y on +z
  P.push_back(through({-e, 1, 1}, {-1 + along, 1, 1}));  // Y, through the edge at 0.5
  const HullDecision d = decideHull(P);
  ASSERT_NEAR(d.R, std::sqrt(3.0), 1e-9);
  EXPECT_FALSE(d.face[X]);
  EXPECT_FALSE(d.face[Y]);
  std::optional<int> corner, onOneFace;
  for (std::size_t v = 0; v < d.vertexTriples.size(); ++v) {
    const HullVertex& t = d.vertexTriples[v];
    if (t.planes == std::array<int, 3>{minusX, plusY, plusZ}) corner = t.point;
    if (t.planes == std::array<int, 3>{plusZ, X, Y}) {
      onOneFace = t.point;
      EXPECT_TRUE(coincide(t.x, kinkAt, 1e-10));
      EXPECT_TRUE(d.kept[v]);
    }
  }
  ASSERT_TRUE(corner && onOneFace);
  EXPECT_NE(*corner, *onOneFace);
  // The planes through the point: +z, X and Y alone.
  std::set<int> planesThere;
  for (const HullVertex& t : d.vertexTriples)
    if (t.point == *onOneFace) planesThere.insert(t.planes.begin(), t.planes.end());
  EXPECT_EQ(planesThere, (std::set<int>{plusZ, X, Y}));
}

// A crystal smaller than 0.1 is decided again on its double-precision
// plane vectors divided by the factor itself, not on the weights divided in
// single precision, which round apart and may tip a feature near the
// tolerance: a cubic crystal of point group 23 with a touching form (a
// crystal of the hull sweep), scaled by 10 to 1e6 at eight common factors
// of its weights, has the same corner entries at each. Re-formed from the
// divided weights, (0 -1 0), (0 -2 1) and (-1 0 2) get one entry more at
// two of them.
TEST(ShapeRules, ACrystalScaledUpIsDecidedOnItsPlanesScaledByTheFactorItself) {
  std::string group = " 12  point group 23\n \n";
  for (const char* op : {"1 0 0/0 1 0/0 0 1", "0 0 1/1 0 0/0 1 0", "-1 0 0/0 -1 0/0 0 1",
                         "0 1 0/0 0 1/1 0 0", "0 0 1/-1 0 0/0 -1 0", "0 0 -1/-1 0 0/0 1 0",
                         "0 -1 0/0 0 1/-1 0 0", "0 1 0/0 0 -1/-1 0 0", "0 -1 0/0 0 -1/1 0 0",
                         "0 0 -1/1 0 0/0 -1 0", "-1 0 0/0 1 0/0 0 -1", "1 0 0/0 -1 0/0 0 -1"}) {
    std::string rows = op;
    std::replace(rows.begin(), rows.end(), '/', '\n');
    group += rows + "\n \n";
  }
  const std::vector<std::pair<test::Hkl, double>> forms = {
      {{1, 0, 0}, 0.00140212236}, {{0, 1, 0}, 0.0133019196}, {{0, 0, 1}, 0.00886298954},
      {{0, 1, -1}, 0.244350759},  {{1, 0, -2}, 0.00244989519}, {{-1, 2, -1}, 1.79757457},
      {{-3, 3, 1}, 0.002835207}};
  std::optional<std::vector<std::pair<test::Hkl, int>>> first;
  for (const double factor : {1.0, 0.001, 0.01, 0.1, 0.37, 3.7, 7.3, 1000.0}) {
    SCOPED_TRACE(factor);
    std::string faces = "sweep faces\n";
    for (const auto& [m, w] : forms) {
      char line[96];
      std::snprintf(line, sizeof line, "%d %d %d %.9g\n", m[0], m[1], m[2], w * factor);
      faces += line;
    }
    const CrystalCase c{"sweep", {13.0518732f, 13.0518723f, 13.0518665f, 90, 89.9999771f, 89.9999161f},
                        1, 0, faces, "", group, {}};
    QuavelRun r(c);
    ASSERT_EQ(r.IERR, 0);
    ASSERT_NE(r.log().find("weights scaled by"), std::string::npos);
    const auto listing = test::sweep::faceListing(r.log());
    ASSERT_EQ(listing.size(), 13u);
    if (!first) first = listing;
    EXPECT_EQ(listing, *first);
  }
}

// The polyhedron step as the command runs it (method BFDH, a cubic cell of
// edge 1) on a plane list built in the test; `state` holds what it left.
struct PolyhedronRun {
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  std::unique_ptr<ShapeState> state = ShapeState::create();
  int IERR = 0;
  bool ok = false;

  explicit PolyhedronRun(const PlaneList& planes) {
    const crystal::Cell cell = {1, 1, 1, 90, 90, 90};
    vx.set.IRSET(shell::irs::Method) = 2;
    state->planes = planes;
    state->RECMAT = test::recmatOf(cell);
    state->doubleRecmat = test::doubleRecmatOf(cell);
    ok = buildPolyhedron(vx, *state, IERR);
  }
};

// A vertex is a meeting point beyond no plane by more than kExact R, the
// rounding of double precision: a plane parallel to a face of the cube,
// one step of a single-precision weight (9.5e-8 of the distance, 5.5e-8 R)
// outside it, meets the sides at points just beyond the face. It misses the
// crystal: no face, no corners on it, the face keeps its four corners.
// Listed after the face, or before it, the one nearer the centre is the
// face.
TEST(ShapeRules, APlaneARoundingStepOutsideAFaceIsNoFace) {
  const float near = 10.0f, far = std::nextafter(near, 0.0f);  // BFDH: distance 10 / weight
  struct Case {
    float first, second;  // weights of (1 0 0) and (2 0 0)
    bool secondIsFace;    // the one nearer the centre is the face
  };
  for (const Case c : {Case{near, far, false}, Case{far, near, true}}) {
    SCOPED_TRACE(c.first);
    std::vector<Miller> hkl = test::cubicForm({1, 0, 0});
    std::vector<float> w(6, 10.0f);
    const int first =
        static_cast<int>(std::find(hkl.begin(), hkl.end(), Miller{1, 0, 0}) - hkl.begin());
    const int second = 6;
    w[static_cast<std::size_t>(first)] = c.first;
    hkl.push_back({2, 0, 0});
    w.push_back(c.second);
    PolyhedronRun r(test::planesOf(hkl, w));
    ASSERT_TRUE(r.ok);
    const Corners& corners = r.state->corners;
    EXPECT_EQ(corners.kept.size(), 8u);
    const int noFace = c.secondIsFace ? first : second;
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(corners.IPOLCT[static_cast<std::size_t>(i)], i == noFace ? 0 : 4)
          << "plane " << i + 1;
  }
}

// A prism of height 2 on a ring of side planes (h k 0), all at distance 1;
// side plane k of the ring listed `listed[k]` times. A corner of the top
// face between sides listed a and b times is the meeting point of a x b
// triples of faces: that many corner entries at one point.
PlaneList listedPrism(const std::vector<Miller>& ring, const std::vector<int>& listed) {
  std::vector<Miller> hkl = {{0, 0, 1}, {0, 0, -1}};
  for (std::size_t k = 0; k < ring.size(); ++k)
    for (int n = 0; n < listed[k]; ++n) hkl.push_back(ring[k]);
  return test::planesOf(hkl, std::vector<float>(hkl.size(), 10.0f));
}

const std::vector<Miller> kSquare = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};

std::vector<int> onceEach(int sides, int twice = -1) {
  std::vector<int> listed(static_cast<std::size_t>(sides), 1);
  if (twice >= 0) listed[static_cast<std::size_t>(twice)] = 2;
  return listed;
}

// A face lists up to 20 corner entries, entries at one point each counted
// (planes through one corner each give one): a face of exactly 20 is drawn
// with all of them. Where a face would get more, every face lists each
// point once; a face of exactly 20 points is then still drawn, one of 21
// is not ("Too many corners").
TEST(ShapeRules, AFaceListsTwentyCornerEntriesAndNoMore) {
  struct Case {
    const char* crystal;
    PlaneList planes;
    bool drawn;
    int topEntries;  // of the top face (plane 1)
  };
  const std::vector<Case> cases = {
      {"square prism, sides listed 2 2 2 3 times: 20 entries at 4 points",
       listedPrism(kSquare, {2, 2, 2, 3}), true, 20},
      {"square prism, sides listed 1 3 2 4 times: 21 entries at 4 points",
       listedPrism(kSquare, {1, 3, 2, 4}), true, 4},
      {"20-sided prism, one side listed twice: 22 entries at 20 points",
       listedPrism(test::prismRing(20), onceEach(20, 0)), true, 20},
      {"21-sided prism, one side listed twice: 23 entries at 21 points",
       listedPrism(test::prismRing(21), onceEach(21, 0)), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crystal);
    PolyhedronRun r(c.planes);
    EXPECT_EQ(r.ok, c.drawn);
    EXPECT_EQ(r.IERR, c.drawn ? 0 : kTooManyCorners);
    if (c.drawn) {
      EXPECT_EQ(r.state->corners.IPOLCT[0], c.topEntries);
    }
  }
}

// Where every face lists each point once, the entry of a point is its first
// kept corner (the lowest vertex number in the viewer files), on every face
// through it.
TEST(ShapeRules, AFaceCrowdedWithEntriesNamesEachPointByItsFirstCorner) {
  PolyhedronRun r(listedPrism(kSquare, {1, 3, 2, 4}));
  ASSERT_TRUE(r.ok);
  const Corners& c = r.state->corners;
  ASSERT_GT(c.kept.size(), 8u);  // several kept corners at a point
  int entries = 0;
  for (int face = 0; face < r.state->planes.NPLANE; ++face)
    for (int k = 0; k < c.IPOLCT[static_cast<std::size_t>(face)]; ++k) {
      const int e = c.IPOLIN[static_cast<std::size_t>(face)][static_cast<std::size_t>(k)];
      ++entries;
      for (int v = 0; v < e; ++v)
        EXPECT_NE(c.kept[static_cast<std::size_t>(v)].point,
                  c.kept[static_cast<std::size_t>(e)].point)
            << "face " << face + 1 << " entry " << e;
    }
  EXPECT_EQ(entries, 4 + 4 + 10 * 4);  // top and bottom 4 points, the 10 side planes 4 each
}

}  // namespace
}  // namespace shape
