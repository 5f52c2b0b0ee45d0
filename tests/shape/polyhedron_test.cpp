// The polyhedron steps on plane lists built in the test: corners, kept
// corners and faces, face polygons, edges and triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <sstream>

#include "literal_corners.h"
#include "literal_identity.h"
#include "fake_kit.h"
#include "plane_sets.h"
#include "shape/hull_decision.h"
#include "shape/polyhedron.h"
#include "temp_dir.h"

namespace shape {
namespace {

using crystal::Vec3;
using test::addPlanes;
using test::cubicForm;
using test::planesOf;
using test::doubleRecmatOf;
using test::recmatOf;
using test::ShapeRun;

const crystal::Cell kCube = {1, 1, 1, 90, 90, 90};

// The weight that puts a plane at central distance `d` (method BFDH: the
// plane vector is 0.1 x weight long).
float atDistance(float d) { return 10.0f / d; }


std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(CornerSearch, CubeOfSixFaces) {
  const std::vector<Miller> cube = cubicForm({1, 0, 0});
  const PlaneList planes = planesOf(cube, std::vector<float>(6, atDistance(1.0f)));
  ShapeRun r(planes, kCube);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.corners.ICORNER, 8);  // 20 triples, 12 with two opposite planes
  ASSERT_EQ(r.corners.kept.size(), 8u);
  for (const KeptCorner& c : r.corners.kept) {
    for (float x : c.xyz) EXPECT_FLOAT_EQ(std::fabs(x), 1.0f);
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.corners.IPOLCT[i], 4);
  EXPECT_EQ(r.kept.IAPL.size(), 12u);
  EXPECT_EQ(r.edges.IEDGE.size(), 12u);
  EXPECT_EQ(linesOf(r.tgl.str()).size(), 24u);
  // 8 vertices, 6 centres, 6 normal points, the end record.
  EXPECT_EQ(linesOf(r.agl.str()).size(), 21u);
}

TEST(CornerSearch, VerboseListingOfTheCube) {
  TempDir t;
  CurrentFolder here(t.path());
  shell::RunLog log;
  log.create();
  PlaneList planes = planesOf(cubicForm({1, 0, 0}), std::vector<float>(6, 10.0f));
  Corners c;
  ASSERT_TRUE(findCorners(planes, recmatOf(kCube), doubleRecmatOf(kCube), false, c, log, true));
  log.close();
  const std::vector<std::string> lines = linesOf(t.read("VORFAX.LOG"));
  // Six plane-vector lines, 8 corner lines, the count, " CORNERS", a blank,
  // six plane lines, a blank, then 8 x 6 distance lines.
  ASSERT_EQ(lines.size(), 6u + 8u + 2u + 1u + 6u + 1u + 48u);
  // The first plane is (0 0 1); the cell's right angles leave traces of
  // their cosines in the plane vector.
  EXPECT_EQ(lines[0], "  AX1 BY1 CZ1  -0.000000075497894 -0.0000000754979 1 10");
  EXPECT_EQ(lines[1], "   0   0   1    0   1   0    1   0   0   1  3  5      -1.000000");
  EXPECT_EQ(lines[14], " 8  corners");
  EXPECT_EQ(lines[15], "  CORNERS 8");
  EXPECT_EQ(lines[17], "Plane    1 A B C      -0.0000     -0.0000      1.0000 DIST       1.0000");
  EXPECT_EQ(lines[24], "  CORNER  1  PLANE  1  DIST  0.00000011920929");
  EXPECT_EQ(lines[25], "  CORNER  1  PLANE  2  DIST  -2");
}

TEST(CornerSearch, OctahedronCornersComeFromEveryTripleAtAVertex) {
  const std::vector<Miller> oct = cubicForm({1, 1, 1});
  ShapeRun r(planesOf(oct, std::vector<float>(8, 10.0f)), kCube);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.corners.kept.size(), 24u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.corners.IPOLCT[i], 9);
  // 12 pairs share an edge, 12 only a vertex; opposite faces never pair.
  EXPECT_EQ(r.kept.IAPL.size(), 24u);
  for (const auto& pair : r.kept.IAPL) {
    const Miller& a = oct[pair[0]];
    const Miller& b = oct[pair[1]];
    EXPECT_FALSE(a[0] == -b[0] && a[1] == -b[1] && a[2] == -b[2]);
  }
}

// A prism: top and bottom and `sides` planes (h k 0) all at distance 1, so
// that the top face has one corner per side.
PlaneList prism(int sides) {
  std::vector<Miller> hkl = {{0, 0, 1}, {0, 0, -1}};
  const std::vector<Miller> ring = test::prismRing(sides);
  hkl.insert(hkl.end(), ring.begin(), ring.end());
  return planesOf(hkl, std::vector<float>(hkl.size(), 10.0f));
}

TEST(CornerSearch, TwentyCornerEntriesOnAFaceAndNoMore) {
  struct Case {
    int sides;
    bool ok;
  };
  for (const Case c : {Case{20, true}, Case{21, false}}) {
    ShapeRun r(prism(c.sides), kCube);
    EXPECT_EQ(r.ok, c.ok) << c.sides;
    if (c.ok) {
      EXPECT_EQ(r.corners.IPOLCT[0], 20);
    }
  }
}

TEST(CornerSearch, TooManyCornersOnAFaceStopsTheCommand) {
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  vx.set.IRSET(shell::irs::Method) = 2;
  auto state = ShapeState::create();
  state->planes = prism(21);
  state->RECMAT = recmatOf(kCube);
  state->doubleRecmat = doubleRecmatOf(kCube);
  int IERR = 0;
  EXPECT_FALSE(buildPolyhedron(vx, *state, IERR));
  EXPECT_EQ(IERR, 3);
  // The driver's box says that no crystal was built, and why.
  EXPECT_TRUE(kit.messages().empty());
}

// {100}, {110}, {111} and {210} of a cubic cell: 50 planes, far more than
// 5000 corners found, every plane a face ({110} cuts the edge where (2 1 0)
// and (1 2 0) meet, at x + y = 1.625; at 1.15 it would miss the crystal).
PlaneList fiftyPlanes() {
  std::vector<Miller> hkl;
  std::vector<float> w;
  addPlanes(hkl, w, cubicForm({1, 0, 0}), atDistance(1.0f));
  addPlanes(hkl, w, cubicForm({1, 1, 0}), atDistance(1.12f));
  addPlanes(hkl, w, cubicForm({1, 1, 1}), atDistance(1.31f));
  addPlanes(hkl, w, cubicForm({2, 1, 0}), atDistance(1.09f));
  return planesOf(hkl, w);
}

TEST(CornerSearch, FiftyPlanesKeepEveryPlaneWithoutARestart) {
  const PlaneList planes = fiftyPlanes();
  ASSERT_EQ(planes.NPLANE, 50);
  ShapeRun r(planes, kCube);
  ASSERT_TRUE(r.ok);
  EXPECT_GT(r.corners.ICORNER, 5000);
  for (int i = 0; i < 50; ++i) EXPECT_GE(r.corners.IPOLCT[i], 3) << "plane " << i + 1;
  // The literal search, which keeps every corner found, drops planes.
  const test::LiteralCorners o = test::literalCorners(planes, recmatOf(kCube), false, true);
  EXPECT_GT(o.passes, 1);
  EXPECT_LT(o.NPLANE, 50);
}

// The corner search against the literal one wherever that is right (its
// kept corners the vertices qhalf finds): the same corner count, the same
// kept corners with the same numbers, planes and positions (bit for bit),
// the same entries on every face and the same viewer records.
bool expectSameAsLiteral(const PlaneList& planes, const crystal::Cell& cell, bool asem) {
  const TempDir dir;
  return test::expectSameAsLiteralWhereRight(planes, cell, asem, dir.path());
}

TEST(CornerSearch, MatchesTheLiteralSearchWhereItIsRightOnRandomPlanes) {
  if (!test::haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin";
  int compared = 0;
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int> index(-3, 3), count(3, 32), method(0, 1);
  std::uniform_real_distribution<float> edge(4.0f, 20.0f), angle(70.0f, 120.0f),
      weight(8.0f, 40.0f);
  for (int round = 0; round < 150; ++round) {
    const crystal::Cell cell = {edge(rng), edge(rng), edge(rng), 90.0f, angle(rng), 90.0f};
    std::vector<Miller> hkl;
    std::vector<float> w;
    const int n = count(rng);
    while (static_cast<int>(hkl.size()) < n) {
      const Miller m = {index(rng), index(rng), index(rng)};
      if (m == Miller{0, 0, 0}) continue;
      const float wt = weight(rng);
      addPlanes(hkl, w, {m, {-m[0], -m[1], -m[2]}}, wt);
    }
    const bool asem = method(rng) == 1;
    if (asem) {
      for (float& x : w) x = 1.0f / x;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    if (expectSameAsLiteral(planesOf(hkl, w), cell, asem)) ++compared;
  }
  EXPECT_GT(compared, 60);
}

// The quick search against the verbose one, which works every corner out
// exactly and tests it against every plane, on 100 planes (too many for the
// transcription above, which would drop planes).
TEST(CornerSearch, QuickLookMatchesTheFullTestOnHundredPlanes) {
  std::mt19937 rng(1216);
  std::uniform_int_distribution<int> index(-4, 4);
  std::uniform_real_distribution<float> edge(5.0f, 15.0f), angle(75.0f, 110.0f),
      weight(9.0f, 14.0f);
  for (int round = 0; round < 4; ++round) {
    const crystal::Cell cell = {edge(rng), edge(rng), edge(rng), angle(rng), angle(rng), angle(rng)};
    std::vector<Miller> hkl;
    std::vector<float> w;
    while (hkl.size() < 100) {
      const Miller m = {index(rng), index(rng), index(rng)};
      if (m == Miller{0, 0, 0} || std::find(hkl.begin(), hkl.end(), m) != hkl.end()) continue;
      addPlanes(hkl, w, {m}, weight(rng));
    }
    PlaneList quickPlanes = planesOf(hkl, w), fullPlanes = quickPlanes;
    const auto recmat = recmatOf(cell);
    shell::RunLog closed;  // the verbose lines go nowhere
    Corners quick, full;
    const auto exact = doubleRecmatOf(cell);
    const bool quickOk = findCorners(quickPlanes, recmat, exact, false, quick, closed, false);
    const bool fullOk = findCorners(fullPlanes, recmat, exact, false, full, closed, true);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(quickOk, fullOk);
    EXPECT_EQ(quick.ICORNER, full.ICORNER);
    ASSERT_EQ(quick.kept.size(), full.kept.size());
    EXPECT_GT(quick.kept.size(), 20u);
    for (std::size_t k = 0; k < quick.kept.size(); ++k) {
      EXPECT_EQ(quick.kept[k].number, full.kept[k].number);
      EXPECT_EQ(quick.kept[k].planes, full.kept[k].planes);
      EXPECT_EQ(quick.kept[k].xyz, full.kept[k].xyz);
    }
  }
}

TEST(CornerSearch, MatchesTheLiteralSearchOnSymmetricForms) {
  if (!test::haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin";
  // Coinciding corners where four or more planes meet: each triple its own
  // corner and entry, as the literal steps keep them.
  std::vector<Miller> hkl;
  std::vector<float> w;
  addPlanes(hkl, w, cubicForm({1, 1, 1}), 10.0f);
  EXPECT_TRUE(expectSameAsLiteral(planesOf(hkl, w), kCube, false));
  ShapeRun octahedron(planesOf(hkl, w), kCube);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(octahedron.corners.IPOLCT[i], 9);
  addPlanes(hkl, w, cubicForm({1, 0, 0}), atDistance(std::sqrt(3.0f) / 3.0f * 2.0f));
  EXPECT_TRUE(expectSameAsLiteral(planesOf(hkl, w), kCube, false));
}

// Planes of a monoclinic cell with beta just above 90 degrees at BFDH
// distances (the central distance grows with the length of the plane's
// normal in the reciprocal cell): the three axial pairs and most of the
// other pairs of indices 0 and 1, which bound the crystal where they nearly
// meet four and more at a point.
PlaneList nearlyOrthogonalPlanes(std::mt19937& rng, const crystal::Recmat& recmat) {
  std::bernoulli_distribution take(0.75);
  std::vector<Miller> hkl;
  for (int h = -1; h <= 1; ++h) {
    for (int k = -1; k <= 1; ++k) {
      for (int l = -1; l <= 1; ++l) {
        const Miller m = {h, k, l};
        if (m <= Miller{0, 0, 0}) continue;  // each pair once, from its positive member
        const bool axial = std::abs(h) + std::abs(k) + std::abs(l) == 1;
        if (!axial && !take(rng)) continue;
        hkl.push_back(m);
        hkl.push_back({-h, -k, -l});
      }
    }
  }
  std::vector<float> length;
  for (const Miller& m : hkl) {
    const float v0 = m[0] * recmat[0] + m[1] * recmat[1] + m[2] * recmat[2];
    const float v1 = m[1] * recmat[3] + m[2] * recmat[4], v2 = m[2] * recmat[5];
    length.push_back(std::sqrt(v0 * v0 + v1 * v1 + v2 * v2));
  }
  const float longest = *std::max_element(length.begin(), length.end());
  std::vector<float> w;
  for (float l : length) w.push_back(10.0f * longest / l);
  return planesOf(hkl, w);
}

// Where the literal steps are right, the search is the same; where their
// faces overflow with corners that their rejection test cannot tell apart
// (the "Too many corners" stop), the search builds the crystal. Many of
// these crystals come out that way (that they are the crystal, the
// half-space tests show on cells like these).
TEST(CornerSearch, WherePlanesNearlyMeetTheSearchBuildsWhatTheLiteralStepsStopAt) {
  if (!test::haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin";
  std::mt19937 rng(90117);
  std::uniform_real_distribution<float> edge(5.0f, 15.0f), beta(90.005f, 90.9f);
  int crowded = 0;
  for (int round = 0; round < 120; ++round) {
    const crystal::Cell cell = {edge(rng), edge(rng), edge(rng), 90.0f, beta(rng), 90.0f};
    const auto recmat = recmatOf(cell);
    const PlaneList planes = nearlyOrthogonalPlanes(rng, recmat);
    SCOPED_TRACE("round " + std::to_string(round));
    if (expectSameAsLiteral(planes, cell, false)) continue;
    ShapeRun r(planes, cell);
    EXPECT_TRUE(r.ok);
    if (test::literalCorners(planes, recmat, false, false).tooManyOnAFace) ++crowded;
  }
  EXPECT_GT(crowded, 30);
}

TEST(CornerSearch, FacesCrowdedByPlanesThroughTheCornersListEachCornerOnce) {
  // A cube with the planes of {110} through its edges and of {111} through
  // its corners: 48 corner entries on each face of the cube, four corners.
  // The planes through the edges and corners only touch the cube: no face.
  std::vector<Miller> hkl;
  std::vector<float> w;
  addPlanes(hkl, w, cubicForm({1, 0, 0}), atDistance(1.0f));
  addPlanes(hkl, w, cubicForm({1, 1, 0}), atDistance(std::sqrt(2.0f)));
  addPlanes(hkl, w, cubicForm({1, 1, 1}), atDistance(std::sqrt(3.0f)));
  const PlaneList planes = planesOf(hkl, w);
  ASSERT_TRUE(test::literalCorners(planes, recmatOf(kCube), false, false).tooManyOnAFace);
  ShapeRun r(planes, kCube);
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.corners.IPOLCT[i], 4) << "plane " << i + 1;
  for (int i = 6; i < planes.NPLANE; ++i) EXPECT_EQ(r.corners.IPOLCT[i], 0) << "plane " << i + 1;
  // Six square faces: 24 triangles, 12 edges between distinct corners.
  EXPECT_EQ(linesOf(r.tgl.str()).size(), 24u);
  EXPECT_EQ(r.edges.IEDGE.size(), 12u);
}

// A cube whose corner (1 1 1) a (1 1 1) plane cuts less than 0.01 deep:
// the literal rejection test keeps the cut-off corner, which lies outside
// the crystal. Cut deeper than 1e-5 of the size of the crystal, the three
// cube faces around the cut list their three other corners and two of the
// cut's, and the cut lists its own three; the cut-off corner stands on no
// face and has no vertex record. Cut by less (within rounding), the plane
// only touches the corner: every face lists the cube's corners as before,
// and the plane is no face. The size is the crystal's own: a plane far out
// that never reaches it, (-2 -1 0) at distance 10, changes nothing.
TEST(CornerSearch, CornerCutByANearbyPlaneStandsOnNoFace) {
  struct Cut {
    float depth;
    bool cornerStands;
    bool farPlane;
  };
  for (const Cut cut : {Cut{5.0e-6f, true, false}, Cut{5.0e-5f, false, false},
                        Cut{0.0005f, false, false}, Cut{0.005f, false, false},
                        Cut{0.009f, false, false}, Cut{5.0e-6f, true, true},
                        Cut{5.0e-5f, false, true}, Cut{0.0005f, false, true},
                        Cut{0.005f, false, true}, Cut{0.009f, false, true}}) {
    SCOPED_TRACE(testing::Message() << cut.depth << (cut.farPlane ? " with a far plane" : ""));
    std::vector<Miller> hkl;
    std::vector<float> w;
    addPlanes(hkl, w, cubicForm({1, 0, 0}), atDistance(1.0f));
    addPlanes(hkl, w, {{1, 1, 1}}, atDistance(std::sqrt(3.0f) - cut.depth));
    if (cut.farPlane) addPlanes(hkl, w, {{-2, -1, 0}}, atDistance(10.0f));
    const PlaneList planes = planesOf(hkl, w);
    ShapeRun r(planes, kCube);
    ASSERT_TRUE(r.ok);
    int cornerAt = -1;
    for (std::size_t v = 0; v < r.corners.kept.size(); ++v) {
      const Vec3& x = r.corners.kept[v].xyz;
      if (std::fabs(x[0] - 1) + std::fabs(x[1] - 1) + std::fabs(x[2] - 1) < 1e-5f)
        cornerAt = static_cast<int>(v);
    }
    EXPECT_EQ(cornerAt >= 0, cut.cornerStands);
    // The cube's eight corners, or its seven and the three of the cut.
    EXPECT_EQ(r.corners.kept.size(), cut.cornerStands ? 8u : 10u);
    for (int i = 0; i < planes.NPLANE; ++i) {
      const Miller& m = planes.IPLANE[i];
      const bool theCut = m == Miller{1, 1, 1};
      const bool nextToTheCut = m[0] + m[1] + m[2] == 1;  // (1 0 0), (0 1 0), (0 0 1)
      const bool far = m == Miller{-2, -1, 0};
      const int expected = far ? 0
                           : theCut ? (cut.cornerStands ? 0 : 3)
                           : nextToTheCut && !cut.cornerStands ? 5
                                                               : 4;
      EXPECT_EQ(r.corners.IPOLCT[i], expected) << "plane " << i + 1;
    }
  }
}

// The face polygon step on one face built by hand: plane 1 with the kept
// corners `corners`, of which it lists `entries`, its plane vector and its
// centre.
struct OneFace {
  KeptCorners kept;
  EdgeList edges;
  std::ostringstream agl, bgl, tgl;

  OneFace(const std::vector<KeptCorner>& corners, const std::vector<int>& entries,
          const Vec3& PLABC, const Vec3& centre) {
    Corners c;
    c.kept = corners;
    c.IPOLCT[0] = static_cast<int>(entries.size());
    std::copy(entries.begin(), entries.end(), c.IPOLIN[0].begin());
    c.PLABC[0] = PLABC;
    kept.IVCNT = static_cast<int>(corners.size());
    kept.POLCEN[0] = {centre[0], centre[1], centre[2], 0, 0, 0};
    shell::RunLog log;
    buildFacePolygons(log, false, c, kept, edges, 1, agl, bgl, tgl);
  }
};

TEST(FacePolygons, SquareFaceTurnsCounterClockwiseAroundItsCentre) {
  const OneFace f({{1, {0, 1, 2}, {1, 0, 1}}, {2, {0, 1, 2}, {-1, 0, 1}},
                   {3, {0, 1, 2}, {0, 1, 1}}, {4, {0, 1, 2}, {0, -1, 1}}},
                  {0, 1, 2, 3}, {0, 0, 1}, {0, 0, 1});
  EXPECT_EQ(f.agl.str(),
            "q1X  1      0.0000    0.0000    1.2000 11.0 .05\n"
            "HKLF 4\n");
  EXPECT_EQ(f.bgl.str(), "   1   3\n   2   3\n   2   4\n   1   4\n");
  EXPECT_EQ(f.tgl.str(), "    1    3    5\n    3    2    5\n    2    4    5\n    4    1    5\n");
}

TEST(FacePolygons, FacesWithFewerThanThreeCornersTakeNoCentreNumber) {
  // Two faces of three corners around an empty face: the second face's
  // triangles name centre 3 + 2, not 3 + 3.
  Corners c;
  c.kept = {{1, {0, 2, 3}, {1, 0, 1}}, {2, {0, 2, 3}, {0, 1, 1}}, {3, {0, 2, 3}, {-1, -1, 1}}};
  c.IPOLCT = {3, 0, 3};
  c.IPOLIN[0] = {0, 1, 2};
  c.IPOLIN[2] = {0, 1, 2};
  c.PLABC[0] = c.PLABC[2] = {0, 0, 1};
  KeptCorners kept;
  kept.IVCNT = 3;
  kept.POLCEN[0] = kept.POLCEN[2] = {0, 0, 1, 0, 0, 0};
  EdgeList edges;
  shell::RunLog log;
  std::ostringstream agl, bgl, tgl;
  buildFacePolygons(log, false, c, kept, edges, 3, agl, bgl, tgl);
  const std::vector<std::string> t = linesOf(tgl.str());
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].substr(10), "    4");
  EXPECT_EQ(t[5].substr(10), "    5");
  EXPECT_EQ(edges.IEDGE.size(), 3u);  // the second face adds no edge
}

// A face whose corner entries all coincide has no direction from its centre
// to its first corner: its normal point lies on its outward normal, and its
// triangles keep the entries in their order. The corner search leaves no
// such face (a plane that only touches the crystal is no face), so the face
// is built here.
TEST(FacePolygons, FaceOfCoincidingCornersGetsItsNormalPointOnItsNormal) {
  const float n = 1.0f / std::sqrt(3.0f);
  const OneFace f({{1, {0, 1, 2}, {1, 0, 1}}, {2, {0, 1, 2}, {1, 1, 1}},
                   {3, {0, 1, 3}, {1, 1, 1}}, {4, {0, 2, 3}, {1, 1, 1}}},
                  {1, 2, 3}, {n, n, n}, {1, 1, 1});
  const auto& cen = f.kept.POLCEN[0];
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(cen[3 + a], 1.0f + 0.2f, 1e-5f);
  for (const std::string& text : {f.agl.str(), f.bgl.str(), f.tgl.str()}) {
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find('*'), std::string::npos);
  }
  EXPECT_EQ(f.agl.str(), "q1X  1      1.2000    1.2000    1.2000 11.0 .05\nHKLF 4\n");
  EXPECT_EQ(f.tgl.str(), "    2    3    5\n    3    4    5\n    4    2    5\n");
}

// A plane that touches the crystal at a corner or along an edge, and no
// more, is no face: it keeps no corner entry (so no centre, no label and no
// inter-face angle), its box says it has no corners, and the faces of the
// crystal list the corners they list without it, each entry at the same
// point. Cut a little deeper, it is a face.
TEST(CornerSearch, PlanesThatOnlyTouchTheCrystalAreNoFaces) {
  const float root2 = std::sqrt(2.0f), root3 = std::sqrt(3.0f);
  struct Case {
    const char* what;
    std::vector<Miller> crystal;
    float crystalDistance;
    std::vector<Miller> extra;
    float extraDistance;
    bool face;  // the extra planes are faces
  } cases[] = {
      {"(1 1 1) through a corner of a cube", cubicForm({1, 0, 0}), 1.0f, {{1, 1, 1}}, root3, false},
      {"(1 1 0) along an edge of a cube", cubicForm({1, 0, 0}), 1.0f, {{1, 1, 0}}, root2, false},
      {"{100} through the fourfold corners of the rhombic dodecahedron", cubicForm({1, 1, 0}),
       1.0f, cubicForm({1, 0, 0}), root2, false},
      {"{111} through the threefold corners of the rhombic dodecahedron", cubicForm({1, 1, 0}),
       1.0f, cubicForm({1, 1, 1}), std::sqrt(1.5f), false},
      {"(1 1 1) cutting a corner of a cube 0.001 deep", cubicForm({1, 0, 0}), 1.0f, {{1, 1, 1}},
       root3 - 0.001f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Miller> hkl;
    std::vector<float> w;
    addPlanes(hkl, w, c.crystal, atDistance(c.crystalDistance));
    const PlaneList alone = planesOf(hkl, w);
    addPlanes(hkl, w, c.extra, atDistance(c.extraDistance));
    const PlaneList planes = planesOf(hkl, w);
    ShapeRun r(planes, kCube), without(alone, kCube);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(without.ok);
    const int n = alone.NPLANE;
    for (int i = n; i < planes.NPLANE; ++i) {
      if (c.face) {
        EXPECT_EQ(r.corners.IPOLCT[i], 3) << "plane " << i + 1;
      } else {
        EXPECT_EQ(r.corners.IPOLCT[i], 0) << "plane " << i + 1;
      }
    }
    if (c.face) continue;
    // The points of each face's entries, as the crystal alone lists them.
    auto entries = [](const Corners& k, int face) {
      std::vector<Vec3> at;
      for (int e = 0; e < k.IPOLCT[face]; ++e) at.push_back(k.kept[k.IPOLIN[face][e]].xyz);
      std::sort(at.begin(), at.end());
      return at;
    };
    for (int i = 0; i < n; ++i) EXPECT_EQ(entries(r.corners, i), entries(without.corners, i));
    EXPECT_EQ(r.corners.kept.size(), without.corners.kept.size());
    EXPECT_EQ(r.kept.IAPL, without.kept.IAPL);
    EXPECT_EQ(r.tgl.str(), without.tgl.str());
    EXPECT_EQ(r.bgl.str(), without.bgl.str());
    std::vector<std::string> boxes, expected;
    for (const auto& m : r.kit.messages()) boxes.push_back(m.text);
    for (int i = n; i < planes.NPLANE; ++i) {
      const Miller& m = planes.IPLANE[i];
      expected.push_back(textio::fmt::free("Plane no.", i + 1, " No corners on", m[0], m[1], m[2]));
    }
    EXPECT_EQ(boxes, expected);
  }
}

// A plate thinner than the decision's tolerance (1e-5 of the size of the
// crystal), at sizes from 1e-3 to 1e3: its four sides hold corners along
// lines only, so they are no faces, and no triple of faces makes the
// plate's corners. The triples there that hold one of its two faces stand
// for them, so that the plate keeps its corners and its two faces.
TEST(CornerSearch, PlateThinnerThanTheToleranceKeepsItsCorners) {
  for (const float size : {1.0e-3f, 1.0f, 9.0f, 1.0e3f}) {
    SCOPED_TRACE(size);
    std::vector<Miller> hkl;
    std::vector<float> w;
    addPlanes(hkl, w, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, atDistance(size));
    addPlanes(hkl, w, {{0, 0, 1}, {0, 0, -1}}, atDistance(size * 1.0e-7f));
    const PlaneList planes = planesOf(hkl, w);
    ShapeRun r(planes, kCube);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.corners.kept.size(), 8u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.corners.IPOLCT[i], i < 4 ? 0 : 4) << "plane " << i + 1;
    EXPECT_TRUE(isCrystal(planes, r.corners));
    EXPECT_EQ(linesOf(r.tgl.str()).size(), 8u);  // two squares
  }
}

// Which planes bound a face: a plane whose points of the crystal span a
// polygon wider than 1e-5 of the crystal's size. A cube of size sqrt(3)
// (half-edge 1) with one more plane: through a corner, along an edge, or
// cutting a corner or an edge by less or more than that.
TEST(HullDecision, AFaceIsAPolygonWiderThanTheTolerance) {
  const float root2 = std::sqrt(2.0f), root3 = std::sqrt(3.0f);
  struct Case {
    const char* what;
    Miller extra;
    float distance;
    bool face;
  } cases[] = {
      {"through a corner", {1, 1, 1}, root3, false},
      {"along an edge", {1, 1, 0}, root2, false},
      {"cutting a corner 5e-6 deep", {1, 1, 1}, root3 - 5e-6f, false},
      {"cutting an edge 5e-6 deep", {1, 1, 0}, root2 - 5e-6f, false},
      {"cutting a corner 1e-4 deep", {1, 1, 1}, root3 - 1e-4f, true},
      {"cutting an edge 1e-4 deep", {1, 1, 0}, root2 - 1e-4f, true},
      {"missing the cube", {1, 1, 0}, 1.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Miller> hkl;
    std::vector<float> w;
    addPlanes(hkl, w, cubicForm({1, 0, 0}), atDistance(1.0f));
    addPlanes(hkl, w, {c.extra}, atDistance(c.distance));
    const PlaneList planes = planesOf(hkl, w);
    std::vector<Vec3d> P;
    for (int i = 0; i < planes.NPLANE; ++i) {
      const Vec3 v = planeVector(planes.IPLANE[i], planes.PLANEE[i], recmatOf(kCube), false);
      P.push_back({v[0], v[1], v[2]});
    }
    const HullDecision d = decideHull(P);
    EXPECT_NEAR(d.R, std::sqrt(3.0), 1e-5);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(d.face[i]) << "plane " << i + 1;
    EXPECT_EQ(d.face[6], c.face);
  }
}

TEST(KeptCorners, FaceWithoutCornersIsReportedAndTheRunGoesOn) {
  std::vector<Miller> hkl;
  std::vector<float> w;
  addPlanes(hkl, w, cubicForm({1, 0, 0}), 10.0f);
  addPlanes(hkl, w, {{1, 1, 0}}, atDistance(2.0f));  // beyond the cube's edge
  ShapeRun r(planesOf(hkl, w), kCube);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.kit.messages().size(), 1u);
  EXPECT_EQ(r.kit.messages()[0].text, " Plane no. 7  No corners on 1 1 0");
  EXPECT_EQ(r.kit.messages()[0].icon, kit::BoxIcon::Exclamation);
}

TEST(PairAndEdgeLists, EachPairOnceInTheOrderFirstMet) {
  std::vector<std::array<int, 2>> pairs;
  CKIAPL(pairs, 2, 5);
  CKIAPL(pairs, 2, 5);
  CKIAPL(pairs, 5, 2);  // pairs are not turned round
  EXPECT_EQ(pairs, (std::vector<std::array<int, 2>>{{2, 5}, {5, 2}}));

  std::vector<std::array<int, 2>> edges;
  CKEDGE(edges, 7, 3);
  CKEDGE(edges, 3, 7);
  CKEDGE(edges, 7, 3);
  CKEDGE(edges, 1, 2);
  EXPECT_EQ(edges, (std::vector<std::array<int, 2>>{{3, 7}, {1, 2}}));
}

}  // namespace
}  // namespace shape
