// The corners of the test crystals against qhull's half-space intersection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystals.h"
#include "literal_identity.h"
#include "fake_kit.h"
#include "plane_sets.h"
#include "qhalf_check.h"
#include "quavel_run.h"
#include "shape/polyhedron.h"
#include "temp_dir.h"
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

// The planes of the form of `m` under the group (and their opposites when
// `opposites`), each once, in a fixed order, appended to `planes` at
// distance `d` unless already there.
void addForm(std::vector<std::pair<Hkl, double>>& planes, const Hkl& m, double d,
             const PointGroup& group, bool opposites) {
  for (const auto& op : group.ops) {
    for (int sign : {1, -1}) {
      if (sign < 0 && !opposites) continue;
      Hkl image{};
      for (int r = 0; r < 3; ++r)
        image[r] = sign * (op[3 * r] * m[0] + op[3 * r + 1] * m[1] + op[3 * r + 2] * m[2]);
      bool known = false;
      for (const auto& p : planes) known = known || p.first == image;
      if (!known) planes.push_back({image, d});
    }
  }
}

// A BFDH crystal of the listed forms: the list as kest leaves it, and every
// image of each listed plane under the group at its BFDH distance.
CrystalCase bfdhCrystal(const std::string& job, const crystal::Cell& cell,
                        const std::vector<Hkl>& forms, const PointGroup& group) {
  CrystalCase c{job, cell, 2, 0, "", "", group.file(), {}};
  for (const Hkl& m : forms) {
    c.bfdhList +=
        std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[2]) + "\n";
    addForm(c.planes, m, 0.0, group, true);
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


// Measured faces with their weights (method ASEM) and the point group that
// the symmetry step applies: every image of each face under the group at
// the central distance its weight gives (a tenth of it, after the scaling
// to 90 of a list whose largest weight is above 100).
CrystalCase asemCrystal(const std::string& job, const crystal::Cell& cell,
                        const std::vector<std::pair<Hkl, double>>& faces, const PointGroup& group) {
  CrystalCase c{job, cell, 1, 0, "measured faces\n", "", group.file(), {}};
  double largest = 0;
  for (const auto& f : faces) largest = std::max(largest, f.second);
  for (const auto& [m, weight] : faces) {
    std::ostringstream record;
    record.precision(9);
    record << m[0] << " " << m[1] << " " << m[2] << " " << weight << "\n";
    c.faceFile += record.str();
    addForm(c.planes, m, (largest > 100 ? weight * 90 / largest : weight) / 10, group, false);
  }
  return c;
}

const std::array<int, 9> kInversion = {-1, 0, 0, 0, -1, 0, 0, 0, -1};

PointGroup holohedryMmm() {
  return generatedBy({{-1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, -1, 0, 0, 0, 1}, kInversion});
}
PointGroup holohedry4mmm() {
  return generatedBy({{0, -1, 0, 1, 0, 0, 0, 0, 1}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}, kInversion});
}
PointGroup holohedryM3m() {
  return generatedBy({{0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, 1},
                      {-1, 0, 0, 0, 1, 0, 0, 0, 1}, kInversion});
}

// The planes of the run log's inter-face angle rows, and those of its face
// list at the end: a plane with no corners on the crystal has no angle.
void expectAnglesOnlyBetweenFaces(const std::string& log) {
  std::istringstream in(log);
  std::set<Hkl> angled, faces;
  std::string line;
  auto hkl = [](const std::string& text, std::size_t at, std::size_t width) {
    return Hkl{std::stoi(text.substr(at, width)), std::stoi(text.substr(at + width, width)),
               std::stoi(text.substr(at + 2 * width, width))};
  };
  while (std::getline(in, line) && line.find("Inter Face Angles") == std::string::npos) {
  }
  while (std::getline(in, line) && line.size() > 20) {
    angled.insert(hkl(line, 0, 3));
    angled.insert(hkl(line, 11, 3));
  }
  while (std::getline(in, line) && line.find("Plane          C.Dist.") == std::string::npos) {
  }
  while (std::getline(in, line) && line.size() > 12) faces.insert(hkl(line, 0, 4));
  ASSERT_FALSE(faces.empty());
  for (const Hkl& m : angled)
    EXPECT_TRUE(faces.count(m)) << "angle row of " << m[0] << " " << m[1] << " " << m[2]
                                << ", which is no face";
}

// The boxes of a run that built its crystal: none says that no crystal
// came out, none that a face has too many corners.
void expectCrystalBuilt(const QuavelRun& r) {
  EXPECT_EQ(r.IERR, 0);
  for (const auto& m : r.kit.messages()) {
    EXPECT_FALSE(m.text.starts_with("No crystal built")) << m.text;
    EXPECT_EQ(m.text.find("Too many corners"), std::string::npos) << m.text;
  }
}

// Crystals that came out wrong, or not at all, where their planes meet at
// small angles, lie far from the centre, or nearly coincide on a cell a
// hair off higher symmetry. Each is built, and its faces are those of
// qhalf's intersection of its half-spaces; every plane that qhalf drops
// gets its "No corners on" box, no label and no angle rows.
//  - Pm-3m, (1 0 0) and (1 0 10) at weights W and 1.003 W: the (1 0 10)
//    planes meet at a few degrees, and their corners were lost for W = 60
//    and 90 (the determinant of three plane vectors shrinks as the cube of
//    the crystal's size);
//  - Pmmm with (1 0 30) and (0 1 30) beside (0 0 1): no corners at all;
//  - Pmmm with (10 1 0), (10 2 0), (10 3 0) beside (1 0 0): corners kept
//    0.0045 beyond (-1 0 0), eight corners on faces of four;
//  - I4/mmm with c 1e-4 shorter than a: the rhombic dodecahedron, which
//    (0 0 2) misses by 2e-5, and the same with c as long as a, where
//    {200} touches the fourfold corners;
//  - Immm a hair off tetragonal and P2(1)/c a hair off orthogonal;
//  - a plate whose weights span four decades, thinner than the 0.01 by
//    which a corner may lie beyond a plane and still be kept.
TEST(HalfSpaceIntersection, CrystalsOfSmallAnglesLargeSizesAndNearSymmetricCellsMatchQhalf) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const PointGroup mmm = holohedryMmm();
  const PointGroup m3m = holohedryM3m();
  const PointGroup fourMmm = holohedry4mmm();
  const PointGroup twoOverM = generatedBy({{-1, 0, 0, 0, 1, 0, 0, 0, -1}, kInversion});
  ASSERT_EQ(m3m.ops.size(), 48u);
  std::vector<CrystalCase> cases;
  for (const double W : {10.0, 30.0, 60.0, 90.0}) {
    cases.push_back(asemCrystal("vicinal" + std::to_string(static_cast<int>(W)),
                                {10, 10, 10, 90, 90, 90},
                                {{{1, 0, 0}, W}, {{1, 0, 10}, 1.003 * W}}, m3m));
  }
  cases.push_back(asemCrystal("steep", {9.1929f, 19.6377f, 5.6559f, 90, 90, 90},
                              {{{1, 0, 0}, 40}, {{0, 1, 0}, 45}, {{0, 0, 1}, 30},
                               {{1, 0, 30}, 30.2}, {{0, 1, 30}, 30.2}},
                              mmm));
  cases.push_back(asemCrystal("fan", {16.481f, 16.3869f, 9.2023f, 90, 90, 90},
                              {{{1, 0, 0}, 40}, {{0, 1, 0}, 45}, {{0, 0, 1}, 50},
                               {{10, 1, 0}, 5.02}, {{10, 2, 0}, 5.1}, {{10, 3, 0}, 5.2}},
                              mmm));
  const std::vector<Hkl> bodyCentred = {{1, 1, 0}, {1, 0, 1}, {2, 0, 0}, {0, 0, 2},
                                        {2, 1, 1}, {1, 1, 2}};
  cases.push_back(bfdhCrystal("i4mmm", {4.6997f, 4.6997f, 4.6996f, 90, 90, 90}, bodyCentred,
                              fourMmm));
  cases.push_back(bfdhCrystal("i4mmmc", {4.6997f, 4.6997f, 4.6997f, 90, 90, 90}, bodyCentred,
                              fourMmm));
  cases.push_back(bfdhCrystal("immm", {6.0002f, 6.0f, 8.5f, 90, 90, 90},
                              {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2},
                               {1, 1, 2}, {1, 2, 1}, {2, 1, 1}},
                              mmm));
  cases.push_back(bfdhCrystal("p21c", {7.1f, 7.1f, 7.1f, 90, 90.0003f, 90},
                              {{1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}, {0, 0, 2},
                               {1, 1, -1}},
                              twoOverM));
  // A plate: the six faces of a cube, (0 0 1) and (0 0 -1) at weights four
  // decades below the others'.
  for (const char* weight : {"0.1"}) {
    CrystalCase plate{"plate", {10, 10, 10, 90, 90, 90}, 1, 1,
                      "plate\n", "", "", {}};
    for (const Hkl& m : kSixFaces) {
      const double w = m[2] != 0 ? std::stod(weight) : 1000.0;
      plate.faceFile += std::to_string(m[0]) + " " + std::to_string(m[1]) + " " +
                        std::to_string(m[2]) + " " + (m[2] != 0 ? weight : "1000") + "\n";
      plate.planes.push_back({m, w * 90 / 1000 / 10});
    }
    cases.push_back(plate);
  }
  for (const CrystalCase& c : cases) {
    SCOPED_TRACE(c.job);
    QuavelRun r(c);
    expectCrystalBuilt(r);
    const ViewerCrystal ours = readViewerCrystal(r.t.path(), c.job);
    const std::vector<HalfSpace> h = halfSpaces(c);
    expectEveryHullFaceWithItsCorners(ours, h, r.t.path(), kTol);
    expectFacesOnBoundingPlanes(ours, c, r.t.path());
    expectAnglesOnlyBetweenFaces(r.log());
    // No corner of a face beyond a plane by more than rounding.
    for (const auto& face : ours.faces)
      for (int v : face)
        for (const HalfSpace& s : h)
          EXPECT_LE(dot(s.n, ours.atoms[v - 1]) - s.d, 2e-4) << "corner " << v;
  }
}

// The polyhedron steps on planes at the given central distances (the
// weights of the BFDH method put them there), with the viewer records in
// memory, as the crystal-shape command runs them. `unit` is the size the
// distances are measured in: the crystal read back, and the half-spaces
// for qhalf, are in that unit, so that the one tolerance of the checks
// measures every crystal alike. A crystal too small for the viewer files is
// drawn `corners.scale` times its size: its corners are read back divided
// by that too.
struct MemoryCrystal {
  std::unique_ptr<ShapeRun> run;
  bool crystal = false;
  CrystalCase c;          // the planes at their distances in `unit`
  ViewerCrystal ours;     // the corners in `unit`, the faces, the labels

  MemoryCrystal(const crystal::Cell& cell, const std::vector<std::pair<Hkl, double>>& planes,
                double unit) {
    std::vector<Miller> hkl;
    std::vector<float> w;
    c = {"memory", cell, 2, 1, "", "", "", {}};
    for (const auto& [m, d] : planes) {
      hkl.push_back(m);
      w.push_back(static_cast<float>(10.0 / d));
      c.planes.push_back({m, d / unit});
    }
    const PlaneList list = planesOf(hkl, w);
    run = std::make_unique<ShapeRun>(list, cell);
    if (!run->ok) return;
    crystal = isCrystal(run->planes, run->corners);
    const double drawnUnit = unit * run->corners.scale;
    for (const KeptCorner& k : run->corners.kept)
      ours.atoms.push_back({k.xyz[0] / drawnUnit, k.xyz[1] / drawnUnit, k.xyz[2] / drawnUnit});
    ours.vertices = static_cast<int>(ours.atoms.size());
    std::istringstream triangles(run->tgl.str());
    readFaces(triangles, ours);
    // The label file: one label for each plane with corners.
    for (int i = 0; i < list.NPLANE; ++i) {
      if (run->corners.IPOLCT[i] < 1) continue;
      ours.labels.push_back(labelOf(hkl[i]));
    }
  }
};

// Every image of each form under the point group, with its opposite, at
// the distance given for the form.
std::vector<std::pair<Hkl, double>> formsAt(const std::vector<std::pair<Hkl, double>>& forms,
                                            const PointGroup& group) {
  std::vector<std::pair<Hkl, double>> planes;
  for (const auto& [m, d] : forms) addForm(planes, m, d, group, true);
  return planes;
}

// The length of the reciprocal vector of (h k l): the BFDH distance of a
// plane grows with it.
double reciprocalLength(const crystal::Cell& cell, const Hkl& m) {
  const Point r = reciprocal(cell, m);
  return std::sqrt(dot(r, r));
}

// The faces of a crystal's planes that carry no label, each with its box:
// the planes of `planes` whose label the label file lacks got "No corners
// on" in a box.
void expectBoxForEveryPlaneWithoutCorners(const QuavelRun& r, const std::vector<Hkl>& planes) {
  for (const Hkl& m : planes) {
    bool boxed = false;
    const std::string tail = " No corners on" + std::string(m[0] < 0 ? " " : "  ") +
                             std::to_string(m[0]);
    for (const auto& box : r.kit.messages())
      boxed = boxed || (box.text.find("No corners on") != std::string::npos &&
                        box.text.ends_with(" " + std::to_string(m[0]) + " " + std::to_string(m[1]) +
                                           " " + std::to_string(m[2])));
    EXPECT_TRUE(boxed) << "no box for " << m[0] << " " << m[1] << " " << m[2] << tail;
  }
}

// The crystals of the issues that came out wrong, each against qhalf:
//  - ASEM, P2(1)/c 7.128 9.453 11.672 beta 97.34, (1 0 0) 30, (0 1 1) 40,
//    (1 1 0) 45, (1 0 -2) 38 under 2/m: 20 corners, no vertex record off
//    the crystal (Q 81, Q 91, Q 99, Q112 lay 0.0415 beyond (1 0 0));
//  - Pm-3m, {111} at 54 and {100} at 54 sqrt(3) (1 - 5e-4): the tips of
//    the octahedron cut by squares of diagonal 0.0094, each drawn as a
//    square (its corners used to be joined as a bow-tie);
//  - I4/mcm, c 2e-5 longer than a, BFDH {110}, {002}, {200}, {112}: {200}
//    and {112} pass through edges of the {110} x {002} prism and are no
//    faces, each with its box, no label and no angle rows.
TEST(HalfSpaceIntersection, CrystalsOfTheIssuesMatchQhalf) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const PointGroup twoOverM = generatedBy({{-1, 0, 0, 0, 1, 0, 0, 0, -1}, kInversion});
  {
    const CrystalCase c = asemCrystal(
        "p21c", {7.128f, 9.453f, 11.672f, 90, 97.34f, 90},
        {{{1, 0, 0}, 30.0}, {{0, 1, 1}, 40.0}, {{1, 1, 0}, 45.0}, {{1, 0, -2}, 38.0}}, twoOverM);
    QuavelRun r(c);
    expectCrystalBuilt(r);
    const ViewerCrystal ours = readViewerCrystal(r.t.path(), c.job);
    EXPECT_EQ(ours.vertices, 20);
    const std::string atoms = r.t.read("p21c.AGL");
    for (const char* label : {"Q 81 ", "Q 91 ", "Q 99 ", "Q112 "})
      EXPECT_EQ(atoms.find(label), std::string::npos) << label;
    expectSameAsHalfSpaceIntersection(ours, halfSpaces(c), r.t.path());
    expectFacesOnBoundingPlanes(ours, c, r.t.path());
    expectAnglesOnlyBetweenFaces(r.log());
  }
  {
    const CrystalCase c =
        asemCrystal("tips", {10, 10, 10, 90, 90, 90},
                    {{{1, 1, 1}, 54.0}, {{1, 0, 0}, 54.0 * std::sqrt(3.0) * (1 - 5e-4)}},
                    holohedryM3m());
    QuavelRun r(c);
    expectCrystalBuilt(r);
    const ViewerCrystal ours = readViewerCrystal(r.t.path(), c.job);
    EXPECT_EQ(ours.faces.size(), 14u);
    expectSameAsHalfSpaceIntersection(ours, halfSpaces(c), r.t.path());
  }
  struct Prism {
    crystal::Cell cell;
    std::vector<Hkl> forms;
    std::size_t touching;  // planes that only touch or miss the prism
  };
  // The second cell (c 1.8e-5 longer) puts {211} 5e-6 of the size beyond
  // the prism's corners, so that the meeting points of all these planes
  // scatter over about the tolerance there: they are still one corner.
  const Prism prisms[] = {
      {{6.0f, 6.0f, 6.00012f, 90, 90, 90}, {{1, 1, 0}, {0, 0, 2}, {2, 0, 0}, {1, 1, 2}}, 12},
      {{7.29887867f, 7.29887867f, 7.29901361f, 90, 90, 90},
       {{1, 1, 0}, {0, 0, 2}, {2, 0, 0}, {1, 1, 2}, {2, 1, 1}},
       28},
      // c 2.5e-5 longer: the meeting points of {200}, {112} and {211} lie
      // 6e-6 of the size beyond the (0 0 2) ends and 1.2e-5 apart, so that
      // a tolerance on "beyond no plane" alone took them for the corners of
      // a {200} face 2.3e-5 wide.
      {{7.57086086f, 7.57086086f, 7.57104826f, 90, 90, 90},
       {{1, 1, 0}, {0, 0, 2}, {2, 0, 0}, {1, 1, 2}, {2, 1, 1}},
       28},
  };
  for (const Prism& prism : prisms) {
    SCOPED_TRACE(testing::Message() << "c " << prism.cell[2]);
    const CrystalCase c = bfdhCrystal("i4mcm", prism.cell, prism.forms, holohedry4mmm());
    QuavelRun r(c);
    expectCrystalBuilt(r);
    const ViewerCrystal ours = readViewerCrystal(r.t.path(), c.job);
    expectEveryHullFaceWithItsCorners(ours, halfSpaces(c), r.t.path(), kTol);
    expectFacesOnBoundingPlanes(ours, c, r.t.path());
    expectAnglesOnlyBetweenFaces(r.log());
    EXPECT_EQ(ours.faces.size(), 6u);  // the prism and its two ends
    EXPECT_EQ(ours.vertices, 8);       // one record for each corner of the prism
    std::vector<Hkl> touching;
    for (const auto& p : c.planes)
      if (p.first[0] % 2 == 0 && p.first[1] % 2 == 0 && p.first[2] == 0) touching.push_back(p.first);
    for (const auto& p : c.planes)
      if (std::abs(p.first[2]) == 2 && std::abs(p.first[0]) == 1) touching.push_back(p.first);
    for (const auto& p : c.planes)
      if (std::abs(p.first[0]) + std::abs(p.first[1]) + std::abs(p.first[2]) == 4 &&
          std::abs(p.first[2]) != 2)
        touching.push_back(p.first);
    EXPECT_EQ(touching.size(), prism.touching);
    expectBoxForEveryPlaneWithoutCorners(r, touching);
  }
}

// A face list whose crystal is too small for the four decimals of the
// viewer files is built with its weights scaled by a power of ten, which
// the run log gives: weights 0.10 to 257 with one plane far beyond a
// crystal of size 0.0055 (m-3m; 257 puts the list through the scaling to
// 90), and weights of a few thousandths. Never "finished" with no face.
TEST(HalfSpaceIntersection, CrystalsTooSmallForTheViewerFilesAreScaledUp) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  struct Case {
    CrystalCase crystal;
    double factor;
  };
  const Case cases[] = {
      {asemCrystal("far", {10, 10, 10, 90, 90, 90},
                   {{{1, 0, 0}, 0.10}, {{1, 1, 1}, 0.16}, {{2, 1, 0}, 257}}, holohedryM3m()),
       100},
      {asemCrystal("small", {10, 10, 10, 90, 90, 90}, {{{1, 0, 0}, 0.002}, {{1, 1, 1}, 0.003}},
                   holohedryM3m()),
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crystal.job);
    QuavelRun r(c.crystal);
    expectCrystalBuilt(r);
    EXPECT_NE(r.log().find("too small for the viewer files: weights scaled by " +
                           std::to_string(static_cast<int>(c.factor)) + "\n"),
              std::string::npos)
        << r.log();
    CrystalCase scaled = c.crystal;
    for (auto& p : scaled.planes) p.second *= c.factor;
    const ViewerCrystal ours = readViewerCrystal(r.t.path(), c.crystal.job);
    ASSERT_FALSE(ours.faces.empty());
    expectEveryHullFaceWithItsCorners(ours, halfSpaces(scaled), r.t.path(), kTol);
    expectFacesOnBoundingPlanes(ours, scaled, r.t.path());
    expectAnglesOnlyBetweenFaces(r.log());
  }
}

// Wherever the literal corner search is right (its kept corners exactly
// qhalf's vertices), the suite's corners, their numbers, the entries of
// every face, the count and the viewer records are the literal steps':
// crystals of both methods, their largest central distance 0.3, 1, 3 and 9.
TEST(HalfSpaceIntersection, CrystalsTheLiteralStepsGotRightKeepTheirBytes) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  struct Crystal {
    const char* name;
    crystal::Cell cell;
    std::vector<std::pair<Hkl, double>> planes;  // relative central distances
  };
  const PointGroup twoOverM = generatedBy({{-1, 0, 0, 0, 1, 0, 0, 0, -1}, kInversion});
  const Crystal crystals[] = {
      {"cube and octahedron", {10, 10, 10, 90, 90, 90},
       formsAt({{{1, 0, 0}, 1.0}, {{1, 1, 1}, 1.5}}, holohedryM3m())},
      {"octahedron", {10, 10, 10, 90, 90, 90}, formsAt({{{1, 1, 1}, 1.0}}, holohedryM3m())},
      {"P2(1)/c", {7.128f, 9.453f, 11.672f, 90, 97.34f, 90},
       formsAt({{{1, 0, 0}, 0.75}, {{0, 1, 1}, 1.0}, {{1, 1, 0}, 1.125}, {{1, 0, -2}, 0.95}},
               twoOverM)},
      {"aspirin", {11.72066f, 6.32756f, 11.39155f, 90, 94.2729f, 90},
       formsAt({{{1, 0, 0}, 0.6}, {{0, 0, 2}, 0.8}, {{0, 1, 1}, 0.95}, {{1, 1, 0}, 1.0}}, twoOverM)},
      {"triclinic", {5.1f, 6.3f, 7.9f, 81.2f, 77.5f, 68.9f},
       formsAt({{{1, 0, 0}, 0.57}, {{0, 1, 0}, 0.71}, {{0, 0, 1}, 0.63}, {{1, 1, 0}, 0.86},
                {{0, 1, 1}, 0.89}, {{1, 0, 1}, 0.83}, {{1, -1, 0}, 0.94}, {{1, 1, 1}, 1.0}},
               generatedBy({kInversion}))},
  };
  const TempDir dir;
  int compared = 0, total = 0;
  for (const Crystal& x : crystals) {
    for (const bool asem : {true, false}) {
      for (const double size : {0.3, 1.0, 3.0, 9.0}) {
        SCOPED_TRACE(testing::Message() << x.name << (asem ? " ASEM" : " BFDH") << " size " << size);
        std::vector<Miller> hkl;
        std::vector<float> w;
        for (const auto& [m, d] : x.planes) {
          hkl.push_back(m);
          const double at = d * size;
          w.push_back(static_cast<float>(asem ? 1.0 / (10.0 * at) : 10.0 / at));
        }
        ++total;
        if (test::expectSameAsLiteralWhereRight(planesOf(hkl, w), x.cell, asem, dir.path()))
          ++compared;
      }
    }
  }
  EXPECT_GE(compared, total * 3 / 4);
}

// A seeded sweep of crystals the search finds hard, each against qhalf at
// its own size: cells a hair (1e-6 to 1e-3) off cubic, tetragonal or
// orthogonal symmetry, where planes nearly meet four or more at a point
// and planes of one form nearly touch the corners of another; vicinal
// forms (1 0 n) that meet their neighbours at small angles; central
// distances spread over three decades in one crystal (plates, needles);
// and the whole crystal at sizes from 1e-3 to 1e4.
TEST(HalfSpaceIntersection, SweepOfNearSymmetricCellsSmallAnglesAndSpreadDistancesMatchesQhalf) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const PointGroup groups[] = {holohedryM3m(), holohedry4mmm(), holohedryMmm(),
                               generatedBy({{-1, 0, 0, 0, 1, 0, 0, 0, -1}, kInversion})};
  std::mt19937 rng(36);
  std::uniform_int_distribution<int> family(0, 3), index(-2, 2), formCount(2, 5), steep(4, 30);
  std::uniform_real_distribution<double> edge(4.0, 16.0), unitExponent(-3.0, 4.0),
      spreadExponent(-1.5, 1.5), offset(-1.0, 1.0), closeness(1.0, 1.2);
  const double offsets[] = {0.0, 1e-6, 1e-5, 1e-4, 1e-3};
  std::uniform_int_distribution<int> offsetAt(0, 4);
  const TempDir dir;
  int built = 0;
  for (int round = 0; round < 60; ++round) {
    const int f = family(rng);
    const double a = edge(rng), b = edge(rng), c = edge(rng);
    const double off = offsets[offsetAt(rng)];
    auto near = [&](double x) { return static_cast<float>(x * (1 + off * offset(rng))); };
    crystal::Cell cell{};
    switch (f) {
      case 0: cell = {near(a), near(a), near(a), near(90), near(90), near(90)}; break;
      case 1: cell = {near(a), near(a), near(c), near(90), near(90), near(90)}; break;
      case 2: cell = {near(a), near(b), near(c), near(90), near(90), near(90)}; break;
      default: cell = {near(a), near(b), near(c), 90, near(90), 90}; break;
    }
    // The axial forms close the crystal; the others come at their BFDH
    // distances, some moved by decades, some close beside another.
    std::vector<std::pair<Hkl, double>> forms = {{{1, 0, 0}, 0}, {{0, 1, 0}, 0}, {{0, 0, 1}, 0}};
    const int extra = formCount(rng);
    for (int k = 0; k < extra; ++k) {
      Hkl m = {index(rng), index(rng), index(rng)};
      if (k == 0) m = {1, 0, steep(rng)};
      if (m == Hkl{0, 0, 0}) continue;
      forms.push_back({m, 0});
    }
    double longest = 0;
    for (const auto& fm : forms) longest = std::max(longest, reciprocalLength(cell, fm.first));
    for (std::size_t k = 0; k < forms.size(); ++k) {
      double d = reciprocalLength(cell, forms[k].first) / longest;
      if (k < 3 && round % 3 == 0) d *= std::pow(10.0, spreadExponent(rng));
      if (k >= 3 && round % 2 == 0) d *= closeness(rng);
      forms[k].second = d;
    }
    const double unit = std::pow(10.0, unitExponent(rng));
    std::vector<std::pair<Hkl, double>> planes = formsAt(forms, groups[f]);
    if (planes.size() > 100) planes.resize(100);
    for (auto& p : planes) p.second *= unit;
    SCOPED_TRACE(testing::Message() << "round " << round << " cell " << cell[0] << " " << cell[1]
                                    << " " << cell[2] << " " << cell[4] << " unit " << unit);
    MemoryCrystal m(cell, planes, unit);
    const std::vector<HalfSpace> h = halfSpaces(m.c);
    if (!qhalfIntersects(h, dir.path())) continue;  // the planes left out made it open
    ASSERT_TRUE(m.run->ok) << "too many corners on a face";
    ASSERT_TRUE(m.crystal) << "no crystal built";
    ++built;
    expectEveryHullFaceWithItsCorners(m.ours, h, dir.path(), kTol);
    expectFacesOnBoundingPlanes(m.ours, m.c, dir.path());
  }
  EXPECT_GT(built, 50);
}

// Twelve planes (h k 1) through the apex (0 0 1) of a cubic cell, and a
// base (0 0 -1) at 0.5.
std::vector<std::pair<Hkl, double>> apex() {
  std::vector<std::pair<Hkl, double>> planes;
  for (const auto& [h, k] : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {-1, 0}, {0, -1},
                                                             {1, 1}, {-1, 1}, {-1, -1}, {1, -1},
                                                             {2, 1}, {-1, 2}, {-2, -1}, {1, -2}})
    planes.push_back({{h, k, 1}, 1.0 / std::sqrt(h * h + k * k + 1.0)});
  planes.push_back({{0, 0, -1}, 0.5});
  return planes;
}

// The point of the crystal of corner record `record`, named by the first
// record there (the decision numbers its points in an order of its own).
int pointOfRecord(const ShapeRun& r, int record) {
  const int point = r.corners.kept[static_cast<std::size_t>(record - 1)].point;
  int first = 0;
  while (r.corners.kept[static_cast<std::size_t>(first)].point != point) ++first;
  return first + 1;
}

// The triangle file read as each face's points of the crystal in turn,
// its entries at one point taken once. Entries at one point (where more
// than three planes meet) stand in the angle order as rounding puts them,
// with sides of no length between them: a common factor of the weights may
// swap them, the polygon drawn stays.
std::map<int, std::vector<int>> drawnTurns(const ShapeRun& r) {
  std::map<int, std::vector<int>> turns;
  std::istringstream in(r.tgl.str());
  for (int a = 0, b = 0, face = 0; in >> a >> b >> face;) {
    std::vector<int>& t = turns[face];
    const int p = pointOfRecord(r, a);
    if (t.empty() || t.back() != p) t.push_back(p);
  }
  for (auto& [face, t] : turns)
    while (t.size() > 1 && t.back() == t.front()) t.pop_back();
  return turns;
}

// The edge file read as pairs of points of the crystal, those of no length
// left out.
std::set<std::pair<int, int>> drawnEdges(const ShapeRun& r) {
  std::set<std::pair<int, int>> edges;
  std::istringstream in(r.bgl.str());
  for (int a = 0, b = 0; in >> a >> b;) {
    const int p = pointOfRecord(r, a);
    const int q = pointOfRecord(r, b);
    if (p != q) edges.insert({std::min(p, q), std::max(p, q)});
  }
  return edges;
}

// Multiplying every weight by one factor scales the crystal and changes
// nothing else: the same corners (in proportion, to rounding), the same
// faces with the same corner entries going round the same points, the same
// edges and labels; the triples kept do not depend on the factor (at a point where
// twelve planes meet, the faces used to list 3, 4 or 5 entries by factor).
// Measured faces of P-43m (no inversion), the vicinal cube of Pm-3m and a
// plate 2e-6 of its width thick (weights 1e-3 and 1e3), from weights of
// 0.003 up to 1e4; at weights of a few thousandths the corners found
// filled the atom file (every corner lay within 0.01 of every plane) until
// a field overflowed, and the plate's corners lay within 0.01 of both its
// faces.
TEST(HalfSpaceIntersection, WeightsScaledByOneFactorScaleTheCrystalAndChangeNothingElse) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const PointGroup fourBar3m =
      generatedBy({{0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 1, 0, -1, 0, 0, 0, 0, -1}});
  ASSERT_EQ(fourBar3m.ops.size(), 24u);
  struct Crystal {
    const char* name;
    crystal::Cell cell;
    std::vector<std::pair<Hkl, double>> planes;
  };
  // Every image of the forms at a distance in proportion to its weight, the
  // largest 1.
  auto images = [](const std::vector<std::pair<Hkl, double>>& forms, const PointGroup& g) {
    double largest = 0;
    for (const auto& f : forms) largest = std::max(largest, f.second);
    std::vector<std::pair<Hkl, double>> planes;
    for (const auto& [m, weight] : forms) addForm(planes, m, weight / largest, g, false);
    return planes;
  };
  // 1/d of a tetragonal plane from h^2 + k^2 and l^2.
  auto bfdhWeight = [](int hk2, int l2, double a, double c) {
    return std::sqrt(hk2 / (a * a) + l2 / (c * c));
  };
  const Crystal crystals[] = {
      {"P-43m", {14.78f, 14.78f, 14.78f, 90, 90, 90},
       images({{{1, 0, 0}, 0.02}, {{1, 1, 1}, 0.012}, {{-1, -1, -1}, 0.05}, {{1, 1, 0}, 0.025},
               {{2, 1, 0}, 0.003 * 9}},
              fourBar3m)},
      {"Pm-3m", {10, 10, 10, 90, 90, 90},
       images({{{1, 0, 0}, 0.006}, {{1, 0, 10}, 0.006018}}, holohedryM3m())},
      // A plate 2e-6 of its width thick: weights 1e-3 and 1e3.
      {"plate", {10, 10, 10, 90, 90, 90},
       {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, -1, 0}, 1}, {{0, 0, 1}, 1e-6},
        {{0, 0, -1}, 1e-6}}},
      // BFDH distances of I4/mcm, c 1.8e-5 longer than a: {200} and {112}
      // through edges of the {110} x {002} prism, {211} just beyond its
      // corners, where the meeting points scatter over about the tolerance.
      {"I4/mcm", {7.29887867f, 7.29887867f, 7.29901361f, 90, 90, 90},
       images({{{1, 1, 0}, bfdhWeight(2, 0, 7.29887867, 7.29901361)},
               {{0, 0, 2}, bfdhWeight(0, 4, 7.29887867, 7.29901361)},
               {{2, 0, 0}, bfdhWeight(4, 0, 7.29887867, 7.29901361)},
               {{1, 1, 2}, bfdhWeight(2, 4, 7.29887867, 7.29901361)},
               {{2, 1, 1}, bfdhWeight(5, 1, 7.29887867, 7.29901361)}},
              holohedry4mmm())},
      // Twelve planes (h k 1) through one apex (0 0 1) over a base: every
      // triple of them meets there, four of them only touch the pyramid
      // along an edge.
      {"apex", {10, 10, 10, 90, 90, 90}, apex()},
  };
  const TempDir dir;
  for (const Crystal& x : crystals) {
    const MemoryCrystal first(x.cell, x.planes, 1.0);
    ASSERT_TRUE(first.run->ok && first.crystal) << x.name;
    // Factors down to weights of 0.003 (central distances of 3e-4) and up
    // to weights of 1e4.
    for (const double factor : {1.0, 0.5, 0.01, 0.005, 1e-3, 1e-3 / 3, 3.0, 7.3, 1000.0, 1024.0}) {
      SCOPED_TRACE(testing::Message() << x.name << " weights times " << factor);
      std::vector<std::pair<Hkl, double>> planes = x.planes;
      for (auto& p : planes) p.second *= factor;
      const MemoryCrystal m(x.cell, planes, factor);
      ASSERT_TRUE(m.run->ok);
      ASSERT_TRUE(m.crystal);
      expectEveryHullFaceWithItsCorners(m.ours, halfSpaces(m.c), dir.path(), kTol);
      expectFacesOnBoundingPlanes(m.ours, m.c, dir.path());
      // The same triples kept, the same entries on every face (the corner
      // numbers follow the determinant of the plane vectors, which the
      // factor changes).
      ASSERT_EQ(m.run->corners.kept.size(), first.run->corners.kept.size());
      for (std::size_t k = 0; k < m.run->corners.kept.size(); ++k)
        EXPECT_EQ(m.run->corners.kept[k].planes, first.run->corners.kept[k].planes);
      EXPECT_EQ(m.run->corners.IPOLCT, first.run->corners.IPOLCT);
      EXPECT_EQ(m.run->corners.IPOLIN, first.run->corners.IPOLIN);
      ASSERT_EQ(m.ours.atoms.size(), first.ours.atoms.size());
      for (std::size_t v = 0; v < m.ours.atoms.size(); ++v)
        EXPECT_LT(dist(m.ours.atoms[v], first.ours.atoms[v]), 1e-5) << "corner " << v + 1;
      EXPECT_EQ(drawnTurns(*m.run), drawnTurns(*first.run));
      EXPECT_EQ(drawnEdges(*m.run), drawnEdges(*first.run));
      EXPECT_EQ(m.ours.labels, first.ours.labels);
    }
  }
}

}  // namespace
}  // namespace shape::test
