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
    expectSameAsHalfSpaceIntersection(readViewerCrystal(r.t.path(), c.job), halfSpaces(c),
                                      r.t.path());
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
// so that the corners the search keeps there crowd a face past 20 entries:
// two P2(1)/c cells with beta just above 90 degrees (up to 0.8 for the
// first, 0.5 for the second; beyond, the corners lie far enough apart for
// the faces to hold them), and the cubic and tetragonal cells of the
// holohedries, where the higher orders and the diagonal forms pass through
// the corners and edges of the crystal. Each crystal comes out, and its
// faces are those of the half-space intersection of its planes.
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
  // How near each crystal's corners come to qhalf's: at beta = 90.8 the
  // corners of the crystal lie 0.011 apart, hardly more than the 0.01 that
  // the rejection test tells apart, and a corner up to 0.01 beyond a plane
  // that nearly passes through it may stand for one of them.
  struct Beta {
    const char* name;
    float beta;
    bool otherCellToo;
    double tol;
  };
  std::vector<std::pair<CrystalCase, double>> cases;
  for (const Beta b : {Beta{"90.01", 90.01f, true, kTol}, Beta{"90.03", 90.03f, true, kTol},
                       Beta{"90.1", 90.1f, true, kTol}, Beta{"90.3", 90.3f, true, kTol},
                       Beta{"90.5", 90.5f, true, kTol}, Beta{"90.8", 90.8f, false, 0.02}}) {
    cases.push_back({bfdhCrystal(std::string("aspirin") + b.name,
                                 {11.72066f, 6.32756f, 11.39155f, 90.0f, b.beta, 90.0f},
                                 aspirinForms, monoclinic),
                     b.tol});
    if (b.otherCellToo)
      cases.push_back({bfdhCrystal(std::string("other") + b.name,
                                   {7.2f, 9.1f, 13.4f, 90.0f, b.beta, 90.0f}, otherForms,
                                   monoclinic),
                       b.tol});
  }
  cases.push_back({bfdhCrystal("cubic", {10, 10, 10, 90, 90, 90},
                               {{1, 0, 0}, {1, 0, -1}, {1, 1, -1}, {2, 0, 0}}, cubic),
                   kTol});
  cases.push_back({bfdhCrystal("tetra", {10, 10, 7, 90, 90, 90},
                               {{1, 0, 0}, {1, -1, 0}, {0, 0, 1}, {1, 0, -1}, {2, 0, 0},
                                {1, 1, -1}, {2, -1, 0}, {2, 0, -1}},
                               tetragonal),
                   kTol});
  cases.push_back({bfdhCrystal("tetra2", {8, 8, 12, 90, 90, 90},
                               {{0, 0, 1}, {1, 0, 0}, {1, 0, -1}, {0, 0, 2}, {1, -1, 0},
                                {1, -1, 1}, {1, 0, -2}, {1, 1, -2}},
                               tetragonal),
                   kTol});
  for (const auto& [c, tol] : cases) {
    SCOPED_TRACE(c.job);
    QuavelRun r(c);
    ASSERT_EQ(r.IERR, 0);
    for (const auto& m : r.kit.messages()) EXPECT_NE(m.text, "Too many corners");
    expectEveryHullFaceWithItsCorners(readViewerCrystal(r.t.path(), c.job), halfSpaces(c),
                                      r.t.path(), tol);
  }
}

}  // namespace
}  // namespace shape::test
