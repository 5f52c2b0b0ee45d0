// "&Quavel" on the test crystals: the four viewer files byte for byte
// against the golden files in golden/, their copies, and the run-log
// listings that tell the shape of each crystal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "crystals.h"
#include "quavel_run.h"
#include "viewer_reading.h"

namespace shape::test {
namespace {

namespace fs = std::filesystem;

std::string golden(const std::string& name) {
  std::ifstream in(fs::path(GOLDEN_DIR) / name, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << "no golden file " << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines of the run log between the line `head` and the next blank line.
std::vector<std::string> logBlock(const std::string& log, const std::string& head) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : linesOf(log)) {
    if (in && l.find_first_not_of(' ') == std::string::npos) break;
    if (in) out.push_back(l);
    if (l == head) in = true;
  }
  return out;
}

TEST(CrystalFiles, ViewerFilesMatchTheGoldenFilesAndAreCopied) {
  for (const CrystalCase& c : crystalCases()) {
    SCOPED_TRACE(c.job);
    QuavelRun r(c);
    EXPECT_EQ(r.IERR, 0);
    for (const char* ext : {"AGL", "BGL", "TGL", "NGL"}) {
      const std::string name = c.job + "." + ext;
      const std::string written = r.t.read(name);
      EXPECT_EQ(written, golden(name)) << name;
      std::string copy = c.job + "_qev." + ext;
      for (char& ch : copy) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(r.t.read(copy), written) << copy;
    }
  }
}

const CrystalCase& crystalNamed(const std::string& job) {
  static const std::vector<CrystalCase> all = crystalCases();
  for (const CrystalCase& c : all)
    if (c.job == job) return c;
  throw std::logic_error("no crystal " + job);
}

TEST(CrystalFiles, TruncatedCubeHasOctagonsTrianglesAndTwoAngles) {
  QuavelRun r(crystalNamed("trunc"));
  const ViewerCrystal v = readViewerCrystal(r.t.path(), "trunc");
  EXPECT_EQ(v.vertices, 24);
  std::map<std::size_t, int> sides;
  for (const auto& f : v.faces) ++sides[f.size()];
  EXPECT_EQ(sides, (std::map<std::size_t, int>{{3, 8}, {8, 6}}));
  const std::vector<std::string> angles = logBlock(r.log(), " Inter Face Angles");
  // 12 pairs of octagons, 24 octagon-triangle pairs; triangles never meet.
  ASSERT_EQ(angles.size(), 36u);
  std::map<std::string, int> byAngle;
  for (const std::string& l : angles) ++byAngle[l.substr(l.size() - 10)];
  EXPECT_EQ(byAngle, (std::map<std::string, int>{{"    90.000", 12}, {"    54.736", 24}}));
}

TEST(CrystalFiles, CubeListsItsAnglesFacesAndDistances) {
  QuavelRun r(crystalNamed("cube"));
  const std::vector<std::string> angles = logBlock(r.log(), " Inter Face Angles");
  ASSERT_EQ(angles.size(), 12u);
  for (const std::string& l : angles) EXPECT_EQ(l.substr(l.size() - 10), "    90.000");
  const std::vector<std::string> faces = logBlock(r.log(), "   Plane          C.Dist.");
  ASSERT_EQ(faces.size(), 6u);
  for (const std::string& l : faces) EXPECT_EQ(l.substr(12), "      1.0000    4");
  EXPECT_NE(r.log().find(" 8  corners"), std::string::npos);
}

// A (1 1 1) plane through a corner of the cube only touches it: it is no
// face, the crystal is the cube.
TEST(CrystalFiles, PlaneThatOnlyTouchesLeavesTheCube) {
  QuavelRun r(crystalNamed("touch"));
  QuavelRun cube(crystalNamed("cube"));
  for (const char* ext : {"AGL", "BGL", "TGL", "NGL"}) {
    const std::string text = r.t.read(std::string("touch.") + ext);
    EXPECT_EQ(text.find("NaN"), std::string::npos) << ext;
    EXPECT_EQ(text.find("**"), std::string::npos) << ext;
  }
  // The cube's edges, triangles and labels, and its corners (their names
  // number them among the corners of seven planes).
  for (const char* ext : {"BGL", "TGL", "NGL"})
    EXPECT_EQ(r.t.read(std::string("touch.") + ext), cube.t.read(std::string("cube.") + ext)) << ext;
  auto withoutNames = [](const std::string& atoms) {
    std::string out;
    for (const std::string& l : linesOf(atoms)) out += (l.size() > 8 ? l.substr(8) : l) + "\n";
    return out;
  };
  EXPECT_EQ(withoutNames(r.t.read("touch.AGL")), withoutNames(cube.t.read("cube.AGL")));
  // The touching plane: its box and no line in the face listing; the
  // listing and the angles are those of the cube.
  ASSERT_EQ(r.kit.messages().size(), 1u);
  EXPECT_EQ(r.kit.messages()[0].text, " Plane no. 7  No corners on 1 1 1");
  EXPECT_EQ(logBlock(r.log(), "   Plane          C.Dist."),
            logBlock(cube.log(), "   Plane          C.Dist."));
  EXPECT_EQ(logBlock(r.log(), " Inter Face Angles"), logBlock(cube.log(), " Inter Face Angles"));
}

TEST(CrystalFiles, FiftyPlanesOfACubicCellAllBecomeFaces) {
  // {100}, {110}, {111} and {210} as measured faces: 50 planes, more than
  // 5000 corners found, none dropped ({110} cuts the edge where (2 1 0) and
  // (1 2 0) meet; at 11.5 it would miss the crystal).
  std::ostringstream faces;
  faces << "50 planes\n";
  const std::pair<Hkl, float> forms[] = {
      {{1, 0, 0}, 10.0f}, {{1, 1, 0}, 11.2f}, {{1, 1, 1}, 13.1f}, {{2, 1, 0}, 10.9f}};
  int count = 0;
  for (const auto& [hkl, e] : forms) {
    Hkl s = hkl;
    std::sort(s.begin(), s.end());
    std::vector<Hkl> seen;
    do {
      for (const Hkl& m : signsOf(s)) {
        if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
        seen.push_back(m);
        faces << m[0] << " " << m[1] << " " << m[2] << " " << e << "\n";
        ++count;
      }
    } while (std::next_permutation(s.begin(), s.end()));
  }
  ASSERT_EQ(count, 50);
  CrystalCase c{"fifty", {10, 10, 10, 90, 90, 90}, 1, 1, faces.str(), "", "", {}};
  QuavelRun r(c);
  EXPECT_EQ(r.IERR, 0);
  // No box: no face with too many corners, no plane without corners.
  EXPECT_TRUE(r.kit.messages().empty());
  // Every plane is listed as a face of three corners or more.
  const std::vector<std::string> listed = logBlock(r.log(), "   Plane          C.Dist.");
  for (const std::string& l : listed) EXPECT_GE(std::stoi(l.substr(24)), 3) << l;
  EXPECT_EQ(listed.size(), 50u);
  EXPECT_EQ(linesOf(r.t.read("fifty.NGL")).size(), 50u);
  int found = 0;
  for (const std::string& l : linesOf(r.log()))
    if (l.ends_with("  corners")) found = std::stoi(l);
  EXPECT_GT(found, 5000);
}

}  // namespace
}  // namespace shape::test
