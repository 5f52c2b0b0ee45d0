// The example job's BFDH crystal through the real vorfax: its corners
// against qhull's half-space intersection, and the picture the viewer
// stand-in vupl draws of it, read back with an XML parser; and vupl's
// refusal of a missing or empty set of viewer files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "example_run.h"
#include "qhalf_check.h"
#include <sstream>
#include "temp_dir.h"
#include "viewer_reading.h"

namespace shape::test {
namespace {

namespace fs = std::filesystem;

// The direction vupl looks from.
const Point kView = {1.0, 0.75, 0.6};

// Faces whose corners turn counter-clockwise seen from the viewer.
int visibleFaces(const ViewerCrystal& c) {
  int visible = 0;
  for (const std::vector<int>& f : c.faces) {
    Point n = {0, 0, 0};
    for (std::size_t j = 0; j < f.size(); ++j) {
      const Point& a = c.atoms[f[j] - 1];
      const Point& b = c.atoms[f[(j + 1) % f.size()] - 1];
      n[0] += a[1] * b[2] - a[2] * b[1];
      n[1] += a[2] * b[0] - a[0] * b[2];
      n[2] += a[0] * b[1] - a[1] * b[0];
    }
    if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] > 1e-16 &&
        n[0] * kView[0] + n[1] * kView[1] + n[2] * kView[2] > 0)
      ++visible;
  }
  return visible;
}

TEST(Viewer, DrawsTheExampleJobsBfdhCrystal) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 not found: the picture cannot be parsed";
  ExampleRun r;
  ASSERT_EQ(r.process.status, 0) << r.process.out;
  const fs::path picture = r.job / "aspirin.svg";
  ASSERT_TRUE(fs::exists(picture)) << r.process.out;
  EXPECT_TRUE(has(r.process.out, picture.string() + "\n")) << r.process.out;

  const std::string cmd = "python3 '" SVG_COUNTS "' '" + picture.string() + "' > '" +
                          (r.rec / "counts.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << r.t.read("rec/counts.txt");
  std::ifstream counts(r.rec / "counts.txt");
  int polygons = -1, labels = -1;
  counts >> polygons >> labels;
  const int visible = visibleFaces(readViewerCrystal(r.job, "aspirin"));
  EXPECT_GE(visible, 3);
  EXPECT_EQ(polygons, visible);
  EXPECT_EQ(labels, visible);
}

TEST(Viewer, MissingOrEmptyViewerFilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
  };
  const std::string heading = "TITL     XTAL\nREM XTAL\nCELL .71069 1. 1. 1. 90. 90. 90.\nFVAR\n";
  const Case cases[] = {
      {"no files", {}},
      {"no triangle file", {{"job.AGL", heading + "HKLF 4\n"}, {"job.BGL", ""}, {"job.NGL", ""}}},
      {"headings only",
       {{"job.AGL", heading}, {"job.BGL", ""}, {"job.TGL", ""}, {"job.NGL", ""}}},
  };
  for (const Case& c : cases) {
    TempDir t;
    for (const auto& [name, text] : c.files) t.write(name, text);
    const std::string cmd = "cd '" + t.path().string() + "' && '" SUITE_EXE_DIR
                            "/vupl' job 1 > out.txt 2> err.txt";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << c.what;
    EXPECT_FALSE(t.read("err.txt").empty()) << c.what;
    EXPECT_TRUE(t.read("out.txt").empty()) << c.what;
    EXPECT_FALSE(t.exists("job.svg")) << c.what;
  }
}

// Viewer files without a crystal, as a command that built none leaves
// them: the picture of an earlier crystal goes, and the console says so.
TEST(Viewer, ViewerFilesWithoutACrystalLeaveNoEarlierPicture) {
  const std::string heading = "TITL     XTAL\nREM XTAL\nCELL .71069 1. 1. 1. 90. 90. 90.\nFVAR\n";
  const std::string noCrystal = "vupl: no crystal in the viewer files of job\n";
  const std::string removed = "vupl: job.svg of an earlier crystal removed\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    bool earlierPicture;
    std::string err;
  };
  const Case cases[] = {
      {"too many corners: headings only",
       {{"job.AGL", heading}, {"job.BGL", ""}, {"job.TGL", ""}, {"job.NGL", ""}}, true,
       noCrystal + removed},
      {"no corners: heading and end record",
       {{"job.AGL", heading + "HKLF 4\n"}, {"job.BGL", ""}, {"job.TGL", ""}, {"job.NGL", ""}},
       true, noCrystal + removed},
      {"one corner, no face",
       {{"job.AGL", heading + "Q  1 1      2.2500    6.7500    9.0000 11.0 .05\nHKLF 4\n"},
        {"job.BGL", ""}, {"job.TGL", ""}, {"job.NGL", " 1 0 0\n 0 1 0\n 0 0 1\n"}},
       true, noCrystal + removed},
      {"no earlier picture",
       {{"job.AGL", heading + "HKLF 4\n"}, {"job.BGL", ""}, {"job.TGL", ""}, {"job.NGL", ""}},
       false, noCrystal},
  };
  for (const Case& c : cases) {
    TempDir t;
    for (const auto& [name, text] : c.files) t.write(name, text);
    if (c.earlierPicture) t.write("job.svg", "<svg><!-- an earlier crystal --></svg>\n");
    const std::string cmd = "cd '" + t.path().string() + "' && '" SUITE_EXE_DIR
                            "/vupl' job 1 > out.txt 2> err.txt";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << c.what;
    EXPECT_EQ(t.read("err.txt"), c.err) << c.what;
    EXPECT_EQ(t.read("out.txt"), "") << c.what;
    EXPECT_FALSE(t.exists("job.svg")) << c.what;
  }
}

TEST(HalfSpaceIntersection, ExampleJobsBfdhCrystalMatchesQhalf) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  ExampleRun r;
  ASSERT_EQ(r.process.status, 0) << r.process.out;
  // The planes of the face list that the editor was shown, each with its
  // images under the point group 2/m of the example's symmetry file
  // (opposite, two-fold axis along b, mirror normal to b), at their BFDH
  // distances in the structure cell.
  CrystalCase c;
  c.cell = {11.72066f, 6.32756f, 11.39155f, 90.0f, 94.2729f, 90.0f};
  std::istringstream list(r.t.read("rec/faces.seen"));
  for (std::string line; std::getline(list, line) && line.size() >= 3;) {
    std::istringstream in(line);
    Hkl m{};
    in >> m[0] >> m[1] >> m[2];
    for (const Hkl& image : {m, Hkl{-m[0], -m[1], -m[2]}, Hkl{-m[0], m[1], -m[2]},
                             Hkl{m[0], -m[1], m[2]}}) {
      bool known = false;
      for (const auto& p : c.planes) known = known || p.first == image;
      if (!known) c.planes.push_back({image, 0.0});
    }
  }
  ASSERT_GE(c.planes.size(), 6u);
  expectSameAsHalfSpaceIntersection(readViewerCrystal(r.job, "aspirin"), halfSpaces(c), r.rec);
}

}  // namespace
}  // namespace shape::test
