// The corners of the test crystals against qhull's half-space intersection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "crystals.h"
#include "qhalf_check.h"
#include "quavel_run.h"
#include "viewer_reading.h"

namespace shape::test {
namespace {

TEST(HalfSpaceIntersection, TestCrystalsMatchQhalf) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  for (const CrystalCase& c : crystalCases()) {
    SCOPED_TRACE(c.job);
    QuavelRun r(c);
    ASSERT_EQ(r.IERR, 0);
    const ViewerCrystal ours = readViewerCrystal(r.t.path(), c.job);
    expectSameAsHalfSpaceIntersection(ours, halfSpaces(c), r.t.path());
    expectFacesOnBoundingPlanes(ours, c, r.t.path());
  }
}

// The symmetry file of the point group that `generators` (rows of 3x3
// integer matrices) generate, the identity first, and the group's matrices.
struct PointGroup {
  std::vector<std::array<int, 9>> ops;
  std::string file() const {
    std::ostringstream out;
    out << " " << ops.size() << "  point group\n";
    for (const auto& m : ops) {
      out << " \n";
      for (int r = 0; r < 3; ++r)
        out << m[3 * r] << " " << m[3 * r + 1] << " " << m[3 * r + 2] << "\n";
    }
    return out.str();
  }
};

PointGroup generatedBy(const std::vector<std::array<int, 9>>& generators) {
  auto product = [](const std::array<int, 9>& a, const std::array<int, 9>& b) {
    std::array<int, 9> p{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) p[3 * r + c] += a[3 * r + k] * b[3 * k + c];
    return p;
  };
  PointGroup g;
  g.ops.push_back({1, 0, 0, 0, 1, 0, 0, 0, 1});
  for (std::size_t i = 0; i < g.ops.size(); ++i) {
    for (const auto& gen : generators) {
      const std::array<int, 9> p = product(g.ops[i], gen);
      if (std::find(g.ops.begin(), g.ops.end(), p) == g.ops.end()) g.ops.push_back(p);
    }
  }
  return g;
}

// A BFDH crystal of the listed forms: the list as kest leaves it, and every
// image of each listed plane under the group at its BFDH distance.
CrystalCase bfdhCrystal(const std::string& job, const crystal::Cell& cell,
                        const std::vector<Hkl>& forms, const PointGroup& group) {
  CrystalCase c{job, cell, 2, 0, "", "", group.file(), {}};
  for (const Hkl& m : forms) {
    c.bfdhList +=
        std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[2]) + "\n";
    for (const auto& op : group.ops) {
      for (int sign : {1, -1}) {
        Hkl image{};
        for (int r = 0; r < 3; ++r)
          image[r] = sign * (op[3 * r] * m[0] + op[3 * r + 1] * m[1] + op[3 * r + 2] * m[2]);
        bool known = false;
        for (const auto& p : c.planes) known = known || p.first == image;
        if (!known) c.planes.push_back({image, 0.0});
      }
    }
  }
  c.bfdhList += "\n";
  return c;
}

// Cells whose BFDH planes nearly meet, or meet, four or more at one point,
// so that the search keeps several corners there, less than 0.01 beyond
// the planes: two P2(1)/c cells with beta at 90 degrees (planes through
// the edges and corners of the crystal) and from just above 90 degrees (the
// corners 1e-4 apart, crowding a face past 20 entries) through 90.9 and 91
// (the corners up to 0.01 beyond a plane that nearly passes through them,
// some more than 0.01 from the crystal's own) to 92 (every such corner
// rejected), a cube whose corner a (1 1 1) plane cuts 0.005 deep, and the
// cubic and tetragonal cells of the holohedries, where the higher orders
// and the diagonal forms pass through the corners and edges of the crystal.
// Each crystal comes out, and its faces are those of the half-space
// intersection of its planes.
TEST(HalfSpaceIntersection, CrystalsWhosePlanesMeetFourAtACornerMatchQhalf) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const PointGroup monoclinic =
      generatedBy({{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, -1}});
  const PointGroup tetragonal = generatedBy({{0, -1, 0, 1, 0, 0, 0, 0, 1},
                                             {-1, 0, 0, 0, 1, 0, 0, 0, 1},
                                             {-1, 0, 0, 0, -1, 0, 0, 0, -1}});
  const PointGroup cubic = generatedBy({{0, 0, 1, 1, 0, 0, 0, 1, 0},
                                        {0, 1, 0, 1, 0, 0, 0, 0, 1},
                                        {-1, 0, 0, 0, 1, 0, 0, 0, 1},
                                        {-1, 0, 0, 0, -1, 0, 0, 0, -1}});
  ASSERT_EQ(monoclinic.ops.size(), 4u);
  ASSERT_EQ(tetragonal.ops.size(), 16u);
  ASSERT_EQ(cubic.ops.size(), 48u);
  const std::vector<Hkl> aspirinForms = {{1, 0, 0},  {2, 0, 0},  {0, 0, 2},  {1, -1, 0},
                                         {0, 1, -1}, {1, 0, -2}, {1, 0, 2},  {1, 1, -1},
                                         {1, -1, 1}, {2, -1, 0}, {0, 1, -2}, {2, 0, -2},
                                         {2, 0, 2},  {2, -1, -1}, {2, -1, 1}};
  const std::vector<Hkl> otherForms = {{0, 1, -1}, {1, 0, 0},  {0, 0, 2},  {1, -1, 0},
                                       {0, 1, -2}, {1, -1, -1}, {1, -1, 1}, {1, 0, -2},
                                       {1, 0, 2},  {0, 2, 0},  {1, 1, -2}, {1, -1, 2},
                                       {0, 2, -1}, {0, 1, -3}};
  std::vector<CrystalCase> cases;
  const std::pair<const char*, float> betas[] = {
      {"90", 90.0f}, {"90.001", 90.001f}, {"90.01", 90.01f}, {"90.03", 90.03f}, {"90.1", 90.1f}, {"90.3", 90.3f}, {"90.5", 90.5f},
      {"90.6", 90.6f},   {"90.7", 90.7f},   {"90.8", 90.8f}, {"90.9", 90.9f}, {"91", 91.0f},
      {"92", 92.0f}};
  for (const auto& [name, beta] : betas) {
    cases.push_back(bfdhCrystal(std::string("aspirin") + name,
                                {11.72066f, 6.32756f, 11.39155f, 90.0f, beta, 90.0f},
                                aspirinForms, monoclinic));
    cases.push_back(bfdhCrystal(std::string("other") + name,
                                {7.2f, 9.1f, 13.4f, 90.0f, beta, 90.0f}, otherForms, monoclinic));
  }
  CrystalCase cut{"cut", {10, 10, 10, 90, 90, 90}, 1, 1, sixFacesFile("   1   1   1    17.2705\n"),
                  "", "", withDistance(kSixFaces, 1.0)};
  cut.planes.push_back({{1, 1, 1}, 1.72705});
  cases.push_back(cut);
  cases.push_back(bfdhCrystal("cubic", {10, 10, 10, 90, 90, 90},
                              {{1, 0, 0}, {1, 0, -1}, {1, 1, -1}, {2, 0, 0}}, cubic));
  cases.push_back(bfdhCrystal("tetra", {10, 10, 7, 90, 90, 90},
                              {{1, 0, 0}, {1, -1, 0}, {0, 0, 1}, {1, 0, -1}, {2, 0, 0},
                               {1, 1, -1}, {2, -1, 0}, {2, 0, -1}},
                              tetragonal));
  cases.push_back(bfdhCrystal("tetra2", {8, 8, 12, 90, 90, 90},
                              {{0, 0, 1}, {1, 0, 0}, {1, 0, -1}, {0, 0, 2}, {1, -1, 0},
                               {1, -1, 1}, {1, 0, -2}, {1, 1, -2}},
                              tetragonal));
  for (const CrystalCase& c : cases) {
    SCOPED_TRACE(c.job);
    QuavelRun r(c);
    ASSERT_EQ(r.IERR, 0);
    for (const auto& m : r.kit.messages()) {
      EXPECT_FALSE(m.text.starts_with("No crystal built")) << m.text;
      EXPECT_EQ(m.text.find("Too many corners"), std::string::npos) << m.text;
    }
    const ViewerCrystal ours = readViewerCrystal(r.t.path(), c.job);
    expectEveryHullFaceWithItsCorners(ours, halfSpaces(c), r.t.path(), kTol);
    expectFacesOnBoundingPlanes(ours, c, r.t.path());
  }
}

// Planes that only touch the crystal, at its corners or along its edges,
// a plane far out beside a corner cut off, and planes that meet in one
// point, each crystal against qhalf's intersection of the same half-spaces:
//  - BFDH crystals whose higher orders or diagonal forms pass exactly
//    through corners or edges of the crystal of the other forms (kest's
//    forms): hexamethylenetetramine (I-43m, a = 7.02), {200} through the
//    fourfold corners of the rhombic dodecahedron; Pa-3 {210}; Im-3 {200};
//    I4(1)/a {103};
//  - a cube with (1 1 0) through an edge, and a cube whose corner a (1 1 1)
//    plane cuts 0.005 deep with (-2 -1 0) at distance 10, which no corner
//    of the crystal reaches;
//  - four planes through one point: closed by a fifth plane, a pyramid;
//    alone, open, no crystal, and no polyhedron for qhalf either.
TEST(HalfSpaceIntersection, PlanesThatTouchMissOrMeetInOnePointMatchQhalf) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const std::array<int, 9> threefold = {0, 0, 1, 1, 0, 0, 0, 1, 0};
  const std::array<int, 9> inversion = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
  const PointGroup m3 = generatedBy({threefold, {-1, 0, 0, 0, -1, 0, 0, 0, 1}, inversion});
  const PointGroup fourBar3m = generatedBy({threefold, {0, 1, 0, -1, 0, 0, 0, 0, -1}});
  const PointGroup fourOverM = generatedBy({{0, -1, 0, 1, 0, 0, 0, 0, 1}, inversion});
  ASSERT_EQ(m3.ops.size(), 24u);
  ASSERT_EQ(fourBar3m.ops.size(), 24u);
  ASSERT_EQ(fourOverM.ops.size(), 8u);
  const crystal::Cell cube = {10, 10, 10, 90, 90, 90};
  // Measured faces: no symmetry, the central distance a tenth of the weight.
  auto measured = [&](const std::string& job,
                      const std::vector<std::pair<Hkl, std::string>>& faces) {
    CrystalCase c{job, cube, 1, 1, "faces\n", "", "", {}};
    for (const auto& [m, weight] : faces) {
      c.faceFile += std::to_string(m[0]) + " " + std::to_string(m[1]) + " " +
                    std::to_string(m[2]) + " " + weight + "\n";
      c.planes.push_back({m, std::stod(weight) / 10});
    }
    return c;
  };
  const std::vector<std::pair<Hkl, std::string>> sixFaces = {
      {{1, 0, 0}, "10"}, {{-1, 0, 0}, "10"}, {{0, 1, 0}, "10"},
      {{0, -1, 0}, "10"}, {{0, 0, 1}, "10"}, {{0, 0, -1}, "10"}};
  auto plus = [](std::vector<std::pair<Hkl, std::string>> a,
                 const std::vector<std::pair<Hkl, std::string>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::pair<Hkl, std::string>> pointOfFour = {
      {{1, 0, 1}, "10"}, {{-1, 0, 1}, "10"}, {{0, 1, 1}, "10"}, {{0, -1, 1}, "10"}};
  struct Case {
    CrystalCase crystal;
    bool closed;
  };
  const std::vector<Case> cases = {
      {bfdhCrystal("hmt", {7.02f, 7.02f, 7.02f, 90, 90, 90}, {{1, 0, -1}, {2, 0, 0}, {2, -1, -1}},
                   fourBar3m),
       true},
      {bfdhCrystal("pa3", {9, 9, 9, 90, 90, 90}, {{1, 1, -1}, {2, 0, 0}, {2, -1, 0}}, m3), true},
      {bfdhCrystal("im3", {8, 8, 8, 90, 90, 90}, {{1, 0, -1}, {2, 0, 0}, {2, -1, -1}}, m3), true},
      {bfdhCrystal("i41a", {7, 7, 20, 90, 90, 90},
                   {{1, 0, -1}, {0, 0, 4}, {1, 0, -3}, {1, -1, 2}, {1, 1, -4}, {2, 0, 0}, {1, 0, -5}},
                   fourOverM),
       true},
      {measured("edge", plus(sixFaces, {{{1, 1, 0}, "14.142135623730951"}})), true},
      {measured("far", plus(sixFaces, {{{1, 1, 1}, "17.2705"}, {{-2, -1, 0}, "100"}})), true},
      {measured("pyramid", plus(pointOfFour, {{{0, 0, -1}, "10"}})), true},
      {measured("point", pointOfFour), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crystal.job);
    QuavelRun r(c.crystal);
    const ViewerCrystal ours = readViewerCrystal(r.t.path(), c.crystal.job);
    const std::vector<HalfSpace> h = halfSpaces(c.crystal);
    if (!c.closed) {
      EXPECT_FALSE(qhalfIntersects(h, r.t.path()));
      EXPECT_EQ(r.IERR, kNoCrystal);
      EXPECT_TRUE(ours.faces.empty());
      continue;
    }
    ASSERT_EQ(r.IERR, 0);
    expectEveryHullFaceWithItsCorners(ours, h, r.t.path(), kTol);
    expectFacesOnBoundingPlanes(ours, c.crystal, r.t.path());
  }
}

}  // namespace
}  // namespace shape::test
