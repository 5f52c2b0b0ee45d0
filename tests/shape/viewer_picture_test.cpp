// The picture the viewer stand-in vupl draws, read back with an XML parser:
// each visible face carries its own label when faces of one or two corners
// have labels but no polygon, and the heading names the job, the method and
// the direction the crystal is seen from.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace shape::test {
namespace {

using Vec = std::array<double, 3>;

// A monoclinic-like cell: the cube of the planes {100}, {010}, {001}
// turned into a sheared box.
constexpr double kCell[3][3] = {{1.0, 0.0, 0.45}, {0.0, 0.9, 0.3}, {0.0, 0.0, 1.3}};

Vec cartesian(const Vec& u) {
  Vec x{};
  for (int i = 0; i < 3; ++i) x[i] = kCell[i][0] * u[0] + kCell[i][1] * u[1] + kCell[i][2] * u[2];
  return x;
}

std::string record(const char* layout, const std::string& name, const Vec& x) {
  char line[80];
  std::snprintf(line, sizeof line, layout, name.c_str(), x[0], x[1], x[2]);
  return line;
}

// Writes the viewer files of job "box" in `t`: 8 corners, the six faces in
// the order +a, -a, +b, -b, +c, -c, each a fan of 4 triangles, and the label
// file `labels`, one "(3I2)" record per entry.
void writeBox(const TempDir& t, const std::vector<std::array<int, 3>>& labels) {
  auto vertex = [](const Vec& u) { return 1 + 4 * (u[0] > 0) + 2 * (u[1] > 0) + (u[2] > 0); };
  std::string agl = "TITL     XTAL\nREM XTAL\nCELL .71069 1. 1. 1. 90. 90. 90.\nFVAR\n";
  for (int n = 1; n <= 8; ++n) {
    const Vec u = {(n - 1) & 4 ? 1.0 : -1.0, (n - 1) & 2 ? 1.0 : -1.0, (n - 1) & 1 ? 1.0 : -1.0};
    agl += record("%-4s 1  %10.4f%10.4f%10.4f 11.0 .05\n", "Q  " + std::to_string(n), cartesian(u));
  }
  std::string centres, normals, bgl, tgl;
  std::set<std::pair<int, int>> edges;
  int centre = 8;
  for (int axis = 0; axis < 3; ++axis) {
    for (double sign : {1.0, -1.0}) {
      int e1 = (axis + 1) % 3, e2 = (axis + 2) % 3;
      if (sign < 0) std::swap(e1, e2);  // counter-clockwise seen from outside
      Vec mid{};
      mid[axis] = sign;
      centres += record("%-8s%10.4f%10.4f%10.4f 11.0 .05\n", "q1   1", cartesian(mid));
      normals += record("%-8s%10.4f%10.4f%10.4f 11.0 .05\n", "q1X  1",
                        cartesian({mid[0] * 1.2, mid[1] * 1.2, mid[2] * 1.2}));
      std::vector<int> corners;
      for (const auto& [t1, t2] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}) {
        Vec u = mid;
        u[e1] = t1, u[e2] = t2;
        corners.push_back(vertex(u));
      }
      ++centre;
      for (std::size_t j = 0; j < 4; ++j) {
        const int a = corners[j], b = corners[(j + 1) % 4];
        char line[32];
        std::snprintf(line, sizeof line, "%5d%5d%5d\n", a, b, centre);
        tgl += line;
        if (edges.insert({std::min(a, b), std::max(a, b)}).second) {
          std::snprintf(line, sizeof line, "%4d%4d\n", std::min(a, b), std::max(a, b));
          bgl += line;
        }
      }
    }
  }
  t.write("box.AGL", agl + centres + normals + "HKLF 4\n");
  t.write("box.BGL", bgl);
  t.write("box.TGL", tgl);
  std::string ngl;
  for (const auto& h : labels) {
    char line[16];
    std::snprintf(line, sizeof line, "%2d%2d%2d\n", h[0], h[1], h[2]);
    ngl += line;
  }
  t.write("box.NGL", ngl);
}

// Runs vupl on job "box" and reads the picture back: the heading lines and
// a line per face polygon with the labels inside it.
std::string drawnAndParsed(const TempDir& t) {
  const std::string run = "cd '" + t.path().string() + "' && '" SUITE_EXE_DIR
                          "/vupl' box 1 > out.txt 2> err.txt";
  const int st = std::system(run.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << t.read("err.txt");
  EXPECT_EQ(t.read("err.txt"), "");
  const std::string parse = "python3 '" SVG_FACES "' '" + (t.path() / "box.svg").string() +
                            "' > '" + (t.path() / "parsed.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(parse.c_str()), 0) << t.read("parsed.txt");
  return t.read("parsed.txt");
}

bool havePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

const char kHeading[] =
    "view Seen from x y z = 1 0.75 0.6 (Cartesian: z along c, up; x normal to b and c)\n";

// Faces of one or two corners have a label in plane order but no polygon:
// wherever they stand in the label file, each drawn face keeps its own.
TEST(ViewerPicture, EveryDrawnFaceKeepsItsLabelBesidesFacesOfFewCorners) {
  if (!havePython()) GTEST_SKIP() << "python3 not found: the picture cannot be parsed";
  struct Case {
    const char* what;
    std::vector<std::array<int, 3>> labels;
  } cases[] = {
      {"one label per face",
       {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}},
      {"two faces of few corners among them",
       {{1, 0, 0}, {1, -1, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}},
      {"first and last",
       {{1, 1, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, -1, -1}}},
      {"three in a row",
       {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, -1, 0}, {0, 0, 1},
        {0, 0, -1}}},
  };
  for (const Case& c : cases) {
    TempDir t;
    writeBox(t, c.labels);
    t.write("haten.dat", " 1 / d input file (leave this line)\n");
    // Seen from (1, 0.75, 0.6) the box shows its faces +a, +b and +c.
    EXPECT_EQ(drawnAndParsed(t), std::string("title Job box, method BFDH\n") + kHeading +
                                     "face 1 0 0\nface 0 1 0\nface 0 0 1\n")
        << c.what;
  }
}

// The method comes from the title line of the face file the crystal was
// read from (found in any case of its name).
TEST(ViewerPicture, HeadingNamesTheMethodOfTheFaceFile) {
  if (!havePython()) GTEST_SKIP() << "python3 not found: the picture cannot be parsed";
  struct Case {
    const char* file;  // nullptr: no face file
    const char* title;
    const char* method;
  } cases[] = {
      {"haten.dat", " 1 / d input file (leave this line)", "BFDH"},
      {"HATEN.DAT", "Dummy haten.dat data*100 from P4P file", "P4P (measured faces)"},
      {"haten.dat", " Dummy file (leave this line)", "ASEM (dummy faces)"},
      {"haten.dat", " HABIT attachment energies", "ASEM"},
      {nullptr, "", "not known (no haten.dat)"},
  };
  for (const Case& c : cases) {
    TempDir t;
    writeBox(t, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
    if (c.file) t.write(c.file, std::string(c.title) + "\n  1  0  0  10.\n 99  0  0  0.\n");
    const std::string parsed = drawnAndParsed(t);
    EXPECT_EQ(parsed.substr(0, parsed.find('\n') + 1),
              std::string("title Job box, method ") + c.method + "\n")
        << c.title;
  }
}

// On a full disk (a file-size limit of one 512-byte block, with SIGXFSZ
// ignored as vupl does) the picture cannot be written: the earlier picture
// stays whole, no temporary is left, and the failure names the picture.
TEST(ViewerPicture, APictureThatCannotBeWrittenLeavesTheEarlierOne) {
  TempDir t;
  writeBox(t, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
  t.write("box.svg", "<svg><!-- an earlier crystal --></svg>\n");
  const std::string run = "cd '" + t.path().string() + "' && ulimit -f 1 && '" SUITE_EXE_DIR
                          "/vupl' box 1 > out.txt 2> err.txt";
  const int st = std::system(run.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  EXPECT_EQ(t.read("err.txt"), "vupl: cannot write " + (t.path() / "box.svg").string() +
                                  ": write error (File too large)\n");
  EXPECT_EQ(t.read("out.txt"), "");
  EXPECT_EQ(t.read("box.svg"), "<svg><!-- an earlier crystal --></svg>\n");
  for (const auto& e : std::filesystem::directory_iterator(t.path())) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  }
}

}  // namespace
}  // namespace shape::test
