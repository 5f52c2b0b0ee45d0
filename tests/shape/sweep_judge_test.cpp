// The hull sweep's judge: a crystal the shape gets right has no finding,
// and each kind of fault, put into the files or the run log of a right
// crystal, is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crystals.h"
#include "temp_dir.h"
#include "quavel_run.h"
#include "sweep_crystals.h"
#include "sweep_judge.h"
#include "shape/shape_state.h"

namespace shape::test::sweep {
namespace {

std::vector<std::string> categoriesOf(const std::vector<Finding>& found) {
  std::vector<std::string> out;
  for (const Finding& f : found) out.push_back(f.category);
  return out;
}

bool has(const std::vector<std::string>& found, const std::string& category) {
  return std::find(found.begin(), found.end(), category) != found.end();
}

// The weight that puts an ASEM plane at distance `d`, as the face file
// holds it, and the distance the program then holds.
std::string weightFor(double d) { return weightText(10 * d, 9); }
double heldDistance(double d) { return static_cast<float>(std::stod(weightFor(d))) / 10.0; }

// A square pyramid of size 50: its four sides (50 0 1), (-50 0 1),
// (0 50 1), (0 -50 1) meet the base (0 0 -1) at distance 1 and each other
// at the apex, (0, 0, 50.01), planes at small angles.
CrystalCase pyramid() {
  CrystalCase c{"pyramid", {10, 10, 10, 90, 90, 90}, 1, 1, "pyramid\n", "", "", {}};
  for (const Hkl& m : std::vector<Hkl>{{50, 0, 1}, {-50, 0, 1}, {0, 50, 1}, {0, -50, 1}, {0, 0, -1}}) {
    c.faceFile += " " + std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[2]) + " 10.\n";
    c.planes.push_back({m, 1.0});
  }
  c.faceFile += " 99 0 0 0.\n";
  return c;
}

// The cube, the octahedron (four planes at each corner), a BFDH box and a
// cube whose corner a (1 1 1) plane only touches: as the shape builds them
// today, they are the exact crystal.
TEST(HullSweepJudge, RightCrystalsHaveNoFinding) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  for (const CrystalCase& c : crystalCases()) {
    SCOPED_TRACE(c.job);
    QuavelRun r(c);
    const Outcome o = outcomeOf(r, c.job);
    const ExactHull hull = qhalfHull(halfSpaces(c), r.t.path());
    ASSERT_TRUE(hull.bounded) << hull.failure;
    EXPECT_EQ(categoriesOf(judgeRun(c, o, hull)), std::vector<std::string>{});
  }
}

// Each fault put into the cube of six faces at distance 1 (ASEM dummy
// faces): the category that the judge must name.
TEST(HullSweepJudge, EachFaultIsNamed) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const CrystalCase cube = crystalCases()[0];
  ASSERT_EQ(cube.job, "cube");
  QuavelRun r(cube);
  const Outcome right = outcomeOf(r, cube.job);
  ASSERT_EQ(right.files.faces.size(), 6u);
  auto withListingLine = [](Outcome& o, const std::string& line) {
    const std::size_t head = o.log.rfind("Plane          C.Dist.");
    const std::size_t end = o.log.find('\n', head);
    o.log.insert(end + 1, line + "\n");
  };
  // The face listing without its first face (and so without its box).
  auto withoutFirstListingLine = [](Outcome& o) {
    const std::size_t head = o.log.rfind("Plane          C.Dist.");
    const std::size_t first = o.log.find('\n', head) + 1;
    o.log.erase(first, o.log.find('\n', first) + 1 - first);
  };
  // The crystal's planes `by` times nearer, and a run that built nothing.
  auto nearer = [](CrystalCase& c, double by) {
    for (auto& p : c.planes) p.second /= by;
  };
  auto refusedWith = [](Outcome& o, int code) {
    o.IERR = code;
    o.files.faces.clear();
  };
  // The crystal drawn `by` times smaller: its atoms and the distances of
  // its face listing.
  auto drawnSmaller = [](Outcome& o, double by) {
    for (auto& a : o.files.atoms)
      for (double& v : a) v /= by;
    const std::size_t head = o.log.rfind("Plane          C.Dist.");
    for (std::size_t at = o.log.find('\n', head) + 1; at < o.log.size() && o.log.size() - at > 29;
         at = o.log.find('\n', at) + 1) {
      char distance[16];
      std::snprintf(distance, sizeof distance, "%12.4f", std::stod(o.log.substr(at + 12, 12)) / by);
      o.log.replace(at + 12, 12, distance);
    }
  };
  struct Fault {
    const char* name;
    std::function<void(CrystalCase&, Outcome&)> make;
    const char* category;  // empty: no finding
  };
  const std::vector<Fault> faults = {
      {"two corners of a face swapped: a bow-tie",
       [](CrystalCase&, Outcome& o) { std::swap(o.files.faces[0][1], o.files.faces[0][2]); },
       "face polygon not simple"},
      {"a face turning clockwise seen from outside",
       [](CrystalCase&, Outcome& o) { std::reverse(o.files.faces[2].begin(), o.files.faces[2].end()); },
       "face polygon not simple"},
      {"a face drawn without one of its corners",
       [](CrystalCase&, Outcome& o) { o.files.faces[0].erase(o.files.faces[0].begin() + 1); },
       "face corners differ"},
      {"a face drawn with a corner off its plane",
       [](CrystalCase&, Outcome& o) {
         std::vector<int>& face = o.files.faces[0];
         for (int v = 1; v <= o.files.vertices; ++v)
           if (std::find(face.begin(), face.end(), v) == face.end()) {
             face.push_back(v);
             break;
           }
       },
       "face on no plane"},
      {"a vertex record 0.001 beyond its planes",
       [](CrystalCase&, Outcome& o) {
         for (double& v : o.files.atoms[0]) v *= 1.001;
       },
       "record beyond a plane"},
      {"a vertex record moved to the middle of an edge",
       [](CrystalCase&, Outcome& o) { o.files.atoms[0][0] = 0; },
       "corner missing"},
      {"a plane through an edge listed as a face",
       [&](CrystalCase& c, Outcome& o) {
         c.planes.push_back({{1, 1, 0}, std::sqrt(2.0)});
         withListingLine(o, "   1   1   0      1.4142    2");
       },
       "no face listed"},
      {"a face left out of the listing",
       [&](CrystalCase&, Outcome& o) { withoutFirstListingLine(o); },
       "face missing"},
      {"a plane bounding no face without its box",
       [&](CrystalCase&, Outcome& o) { withoutFirstListingLine(o); },
       "no box"},
      {"an angle row of a plane that is no face",
       [](CrystalCase& c, Outcome& o) {
         c.planes.push_back({{1, 1, 1}, 2.0});
         const std::size_t head = o.log.rfind("Inter Face Angles");
         o.log.insert(o.log.find('\n', head) + 1, "  1  1  1    1  0  0    54.736\n");
       },
       "angle row of no face"},
      {"a label too many",
       [](CrystalCase&, Outcome& o) { o.files.labels.push_back(" 1 1 1"); },
       "labels"},
      {"a crystal of size 1.7 refused",
       [](CrystalCase&, Outcome& o) {
         o.IERR = kNoCrystal;
         o.files.faces.clear();
       },
       "refused"},
      {"a crystal of size 1.7 refused for too many corners on a face of four",
       [](CrystalCase&, Outcome& o) {
         o.IERR = kTooManyCorners;
         o.files.faces.clear();
         o.boxes.push_back("No crystal built\nToo many corners: more than 20 on one face");
       },
       "refused"},
      {"a crystal of size 0.017 drawn as it is",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 100);
         for (auto& a : o.files.atoms)
           for (double& v : a) v /= 100;
       },
       "tiny crystal drawn"},
      {"a crystal of size 0.017 drawn 10 times as large, as the run log says",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 100);
         drawnSmaller(o, 10);
         o.log += " Crystal of size 1.73E-02 too small for the viewer files: weights scaled by 10\n";
       },
       ""},
      {"a crystal of size 0.017 drawn 10 times as large without a word",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 100);
         drawnSmaller(o, 10);
       },
       "scale not said"},
      {"a crystal of size 0.017 refused",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 100);
         refusedWith(o, kViewerFieldMisfit);
       },
       "refused"},
      {"a crystal of size 1.7e-8 refused: a factor of 1e7 shows it",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 1e8);
         refusedWith(o, kNoCrystal);
       },
       "refused"},
      {"a crystal of size 1.7e-9 refused: it needs a factor of 1e8",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 1e9);
         refusedWith(o, kNoCrystal);
       },
       ""},
      {"a crystal of size 1.7e-9 drawn 1e8 times as large",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 1e9);
         drawnSmaller(o, 10);
         o.log += " Crystal of size 1.73E-09 too small for the viewer files: weights scaled by 100000000\n";
       },
       "tiny crystal drawn"},
      {"a crystal of size 0.0017 drawn 1000 times as large, as the run log says",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 1000);
         o.log += " Crystal of size 1.73E-03 too small for the viewer files: weights scaled by 1000\n";
       },
       "scale not the smallest"},
      {"a crystal of size 0.17 drawn 10 times as large, as the run log says",
       [&](CrystalCase& c, Outcome& o) {
         nearer(c, 10);
         o.log += " Crystal of size 1.73E-01 too small for the viewer files: weights scaled by 10\n";
       },
       "scale not the smallest"},
      {"an edge left out of the edge file",
       [](CrystalCase&, Outcome& o) { o.files.edges.erase(o.files.edges.begin() + 3); },
       "edge missing"},
      {"an edge across a face, from a corner to the opposite one",
       [](CrystalCase&, Outcome& o) {
         const std::vector<int>& face = o.files.faces[0];
         o.files.edges.push_back({face[0], face[2]});
       },
       "edge not an edge of the crystal"},
      {"an edge to a vertex record past the last",
       [](CrystalCase&, Outcome& o) { o.files.edges.back()[1] = o.files.vertices + 1; },
       "edge of no vertex record"},
      {"an open crystal built",
       [](CrystalCase& c, Outcome&) { c.planes.pop_back(); },
       "open crystal built"},
      {"a face on a plane 0.01 further out than the run's",
       [](CrystalCase& c, Outcome&) { c.planes[0].second = 1.01; },
       "plane list differs"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    CrystalCase c = cube;
    Outcome o = right;
    f.make(c, o);
    const ExactHull hull = qhalfHull(halfSpaces(c), r.t.path());
    const std::vector<std::string> found = categoriesOf(judgeRun(c, o, hull));
    if (std::string(f.category).empty()) {
      EXPECT_EQ(found, std::vector<std::string>{});
    } else {
      EXPECT_NE(std::find(found.begin(), found.end(), f.category), found.end())
          << "found: " << ::testing::PrintToString(found);
    }
  }
}

// The judge's resolution on a crystal of size 50 (the pyramid's apex):
// the apex drawn 0.01 off (2e-4 of the size, twenty steps of the files) is
// a finding, 0.0005 off (1e-5 of the size, where the shape may draw a
// meeting point of single precision) is none.
TEST(HullSweepJudge, ACornerIsComparedToTwiceTheShapesToleranceOfTheSize) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const CrystalCase c = pyramid();
  QuavelRun r(c);
  const Outcome right = outcomeOf(r, c.job);
  const ExactHull hull = qhalfHull(halfSpaces(c), r.t.path());
  ASSERT_TRUE(hull.bounded) << hull.failure;
  ASSERT_NEAR(hull.size, 50.01, 1e-3);
  EXPECT_EQ(categoriesOf(judgeRun(c, right, hull)), std::vector<std::string>{});
  for (const double off : {0.01, 0.0005}) {
    SCOPED_TRACE(off);
    Outcome o = right;
    int moved = 0;
    for (int v = 0; v < o.files.vertices; ++v) {
      Point& p = o.files.atoms[static_cast<std::size_t>(v)];
      if (p[2] > 49) {
        p[0] += off;
        ++moved;
      }
    }
    ASSERT_GT(moved, 0);
    const std::vector<std::string> found = categoriesOf(judgeRun(c, o, hull));
    if (off > 0.001) {
      EXPECT_TRUE(has(found, "record not a corner")) << ::testing::PrintToString(found);
    } else {
      EXPECT_EQ(found, std::vector<std::string>{});
    }
  }
}

// The single-precision plane vectors decide nothing: the apex drawn 0.01
// higher, where the run's own vectors would put it (each side tilted by
// 4e-6, less than single precision lets the judge call off), is still a
// finding.
TEST(HullSweepJudge, ACornerFindingStandsWhereTheSinglePrecisionVectorsMeet) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const CrystalCase c = pyramid();
  const std::unique_ptr<ShapeState> state = ShapeState::create();
  QuavelRun r(c, state.get());
  Outcome o = outcomeOf(r, c.job);
  const ExactHull hull = qhalfHull(halfSpaces(c), r.t.path());
  ASSERT_TRUE(hull.bounded) << hull.failure;
  const double apex = hull.size + 0.01;
  for (int v = 0; v < o.files.vertices; ++v)
    if (o.files.atoms[static_cast<std::size_t>(v)][2] > 49) o.files.atoms[static_cast<std::size_t>(v)][2] += 0.01;
  // The run's vectors: each side at distance 1 through the higher apex.
  ASSERT_EQ(state->planes.NPLANE, 5);
  for (int i = 0; i < state->planes.NPLANE; ++i) {
    const Miller& m = state->planes.IPLANE[static_cast<std::size_t>(i)];
    Point n = {0, 0, -1};
    if (m[2] == 1) {
      const double across = std::sqrt(1 - 1 / (apex * apex));
      n = {m[0] / 50.0 * across, m[1] / 50.0 * across, 1 / apex};
    }
    state->corners.PLABC[static_cast<std::size_t>(i)] = {static_cast<float>(n[0]), static_cast<float>(n[1]),
                                                         static_cast<float>(n[2])};
  }
  const std::vector<std::string> found = categoriesOf(judgeSweepRun(c, o, hull, *state, r.t.path()));
  EXPECT_FALSE(has(found, "plane vector off")) << ::testing::PrintToString(found);
  EXPECT_TRUE(has(found, "record not a corner")) << ::testing::PrintToString(found);
}

// A face is listed when it is wider than kShare of the size, not when it
// is narrower; within a factor of three either way both are right. The
// cube with its (1 1 0) edge cut off by a face of width w: the run as the
// shape makes it has no finding, the run with the face's listing line
// added or taken away has one outside the band, none inside it.
TEST(HullSweepJudge, AFaceIsListedWhenWiderThanTheTolerance) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  struct Row {
    double width;          // of the (1 1 0) face, a share of the size
    const char* toggled;   // the finding when its listing is turned over; empty: none
  };
  const Row rows[] = {{1e-6, "no face listed"}, {2e-6, "no face listed"}, {1e-5, ""},
                      {3.5e-5, "face missing"}, {1e-3, "face missing"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    CrystalCase c = crystalCases()[0];
    const double size = std::sqrt(3.0);
    const double d = (2 - row.width * size) / std::sqrt(2.0);
    c.faceFile = sixFacesFile(("   1   1   0    " + weightFor(d) + "\n").c_str());
    c.planes.push_back({{1, 1, 0}, heldDistance(d)});
    QuavelRun r(c);
    const Outcome right = outcomeOf(r, c.job);
    const ExactHull hull = qhalfHull(halfSpaces(c), r.t.path());
    ASSERT_TRUE(hull.bounded) << hull.failure;
    EXPECT_EQ(categoriesOf(judgeRun(c, right, hull)), std::vector<std::string>{});
    Outcome o = right;
    const std::size_t head = o.log.rfind("Plane          C.Dist.");
    const std::size_t line = o.log.find("\n   1   1   0", head);
    if (line != std::string::npos) {
      o.log.erase(line + 1, o.log.find('\n', line + 1) - line);
    } else {
      o.log.insert(o.log.find('\n', head) + 1, "   1   1   0      1.4142    4\n");
    }
    const std::vector<std::string> found = categoriesOf(judgeRun(c, o, hull));
    for (const char* category : {"no face listed", "face missing"})
      EXPECT_EQ(has(found, category), std::string(row.toggled) == category) << ::testing::PrintToString(found);
  }
}

// A plane that bounds no face and cuts a corner no deeper than the
// weights' rounding (1e-6 of the size), running no more than 30
// tolerances from it, may be drawn as if it touched the corner. The cube
// of distance 5 (size 8.66, where the files show 3.2 tolerances) with an
// (n n 1) plane, which nearly holds the cube's edge along c, cutting its
// corner: the run as the shape makes it has no finding, and the run of the
// plane moved clear of the corner has one unless the cut is such a hair.
TEST(HullSweepJudge, ACornerCutNoDeeperThanTheWeightsRoundingMayBeDrawnUncut) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const double size = 5 * std::sqrt(3.0);
  auto cutCube = [&](int n, double depth) {
    const double d = 5.0 * (2 * n + 1) / std::sqrt(2.0 * n * n + 1) - depth * size;
    CrystalCase c{"cut", {10, 10, 10, 90, 90, 90}, 1, 1, "dummy faces\n", "", "", withDistance(kSixFaces, 5.0)};
    for (const Hkl& m : kSixFaces)
      c.faceFile += " " + std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[2]) + " 50.\n";
    c.faceFile += " " + std::to_string(n) + " " + std::to_string(n) + " 1 " + weightFor(d) + "\n 99 0 0 0.\n";
    c.planes.push_back({{n, n, 1}, heldDistance(d)});
    return c;
  };
  struct Row {
    int n;
    double depth;       // a share of the size
    double reach;       // how far the cut runs down the edge, in tolerances
    bool uncutIsRight;
  };
  const Row rows[] = {{200, 3e-7, 8.5, true},    // the shape draws it uncut
                      {200, 3e-6, 85, false},    // deeper, and running far
                      {30, 1.5e-6, 6.4, false},  // deeper than rounding, running near
                      {1000, 5e-7, 71, false}};  // a hair deep, running far
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "(" << row.n << " " << row.n << " 1) cutting " << row.depth);
    const CrystalCase c = cutCube(row.n, row.depth);
    const CrystalCase clear = cutCube(row.n, -1e-4);
    QuavelRun run(c), clearRun(clear);
    const Outcome own = outcomeOf(run, c.job), uncut = outcomeOf(clearRun, clear.job);
    const ExactHull hull = qhalfHull(halfSpaces(c), run.t.path());
    ASSERT_TRUE(hull.bounded) << hull.failure;
    ASSERT_NEAR(hull.size, size, 1e-4);
    ASSERT_EQ(uncut.files.vertices, 8);
    EXPECT_EQ(own.files.vertices == 8, row.uncutIsRight) << "the shape's own drawing";
    EXPECT_EQ(categoriesOf(judgeRunEitherCut(c, own, hull, run.t.path())), std::vector<std::string>{});
    EXPECT_NE(categoriesOf(judgeRun(c, uncut, hull)), std::vector<std::string>{}) << "the files show the cut";
    EXPECT_EQ(judgeRunEitherCut(c, uncut, hull, run.t.path()).empty(), row.uncutIsRight);
  }
}

// A face of 24 distinct corners (the caps of a prism of the 24 planes
// {1 0 0}, {1 1 0}, {2 1 0}, {3 1 0} about the c axis of a cubic cell, all
// at one distance) cannot be held by the face arrays: its refusal for too
// many corners is right, a refusal for another reason is not, and neither
// is right for the cube.
TEST(HullSweepJudge, ARefusalForTooManyCornersIsRightOnlyWhereAFaceHasMore) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const CrystalCase cube = crystalCases()[0];
  QuavelRun r(cube);
  CrystalCase prism = cube;
  prism.planes = {{{0, 0, 1}, 1.0}, {{0, 0, -1}, 1.0}};
  for (const Hkl& form : std::vector<Hkl>{{1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}})
    for (int sh : {1, -1})
      for (int sk : {1, -1})
        for (int swap : {0, 1}) {
          const Hkl m = swap ? Hkl{sk * form[1], sh * form[0], 0} : Hkl{sh * form[0], sk * form[1], 0};
          if (std::none_of(prism.planes.begin(), prism.planes.end(), [&](const auto& p) { return p.first == m; }))
            prism.planes.push_back({m, 1.0});
        }
  ASSERT_EQ(prism.planes.size(), 26u);
  // Twenty sides, and four (1 1 0)-type planes cutting four of its edges
  // a millionth of their distance in: 24 corners on the top face, four
  // pairs of them closer than the shape's tolerance, so 20 that it tells
  // apart.
  CrystalCase cut = prism;
  auto diagonal = [](const auto& p) { return p.first[0] != 0 && std::abs(p.first[0]) == std::abs(p.first[1]); };
  cut.planes.erase(std::remove_if(cut.planes.begin(), cut.planes.end(), diagonal), cut.planes.end());
  ASSERT_EQ(cut.planes.size(), 22u);
  for (int sh : {1, -1})
    for (int sk : {1, -1}) cut.planes.push_back({{sh, sk, 0}, std::sqrt(10.0) / 3 * (1 - 1e-6)});
  struct Row {
    const CrystalCase* crystal;
    const char* box;
    bool right;
  };
  const char* tooMany = "No crystal built\nToo many corners: more than 20 on one face";
  const Row rows[] = {{&prism, tooMany, true},
                      {&prism, "No crystal built\nNo face has three distinct corners or more", false},
                      {&cube, tooMany, false},
                      {&cut, tooMany, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.box) + (row.crystal == &cube  ? " (cube)"
                                         : row.crystal == &cut ? " (prism of 20 sides, four edges cut)"
                                                               : " (prism)"));
    const ExactHull hull = qhalfHull(halfSpaces(*row.crystal), r.t.path());
    ASSERT_TRUE(hull.bounded);
    Outcome o;
    o.IERR = kTooManyCorners;
    o.boxes = {row.box};
    const std::vector<std::string> found = categoriesOf(judgeRun(*row.crystal, o, hull));
    EXPECT_EQ(std::count(found.begin(), found.end(), "refused"), row.right ? 0 : 1);
  }
}

// The plane vectors of a run, taken back to the case's units where the
// run scaled every weight by one power of ten; a vector off its plane in
// distance or direction is a finding.
TEST(HullSweepJudge, PlaneVectorsOfTheRunAgainstTheExactPlanes) {
  const CrystalCase cube = crystalCases()[0];
  const std::vector<HalfSpace> exact = halfSpaces(cube);
  struct Row {
    const char* name;
    double distanceFactor;  // of every plane
    double tilt;            // added to the first plane's normal, across it
    bool off;
  };
  const Row rows[] = {{"as the exact planes", 1, 0, false},
                      {"weights scaled by 100", 100, 0, false},
                      {"weights scaled by 1e-3", 1e-3, 0, false},
                      {"every distance 1.5 times as large", 1.5, 0, true},
                      {"a plane tilted by 1e-4", 1, 1e-4, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::unique_ptr<ShapeState> state = ShapeState::create();
    state->planes.NPLANE = static_cast<int>(cube.planes.size());
    for (std::size_t i = 0; i < cube.planes.size(); ++i) {
      const Hkl& m = cube.planes[i].first;
      state->planes.IPLANE[i] = {m[0], m[1], m[2]};
      Point n = exact[i].n;
      if (i == 0) n[1] += row.tilt;
      const double d = exact[i].d * row.distanceFactor;
      state->corners.PLABC[i] = {static_cast<float>(n[0] / d), static_cast<float>(n[1] / d),
                                 static_cast<float>(n[2] / d)};
    }
    std::vector<Finding> found;
    const std::vector<HalfSpace> h = roundedHalfSpaces(cube, *state, found);
    ASSERT_EQ(h.size(), exact.size());
    EXPECT_EQ(!found.empty(), row.off);
    if (!row.off) {
      for (std::size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i].d, exact[i].d, 1e-6);
    }
  }
}

// A face's corners in turn: a simple convex polygon turning
// counter-clockwise about the normal, to within the tolerance.
TEST(HullSweepJudge, SimpleConvexPolygons) {
  const Point up = {0, 0, 1};
  struct Row {
    const char* name;
    std::vector<Point> corners;
    bool simple;
  };
  const std::vector<Row> rows = {
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
      {"square, clockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, false},
      {"bow-tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, false},
      {"square with a corner 1e-5 inward on a side", {{0, 0, 0}, {0.5, 1e-5, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
      {"square with a corner 0.01 inward", {{0, 0, 0}, {0.5, 0.01, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false},
      {"pentagram", {{1, 0, 0}, {-0.809, 0.588, 0}, {0.309, -0.951, 0}, {0.309, 0.951, 0}, {-0.809, -0.588, 0}}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(simpleConvexPolygon(row.corners, up, 1e-4), row.simple) << row.name;
}

// The corner entries of each face at several factors of the weights.
TEST(HullSweepJudge, CornerEntriesMustNotDependOnTheFactor) {
  const std::map<Hkl, int> three = {{{1, 1, 1}, 3}, {{1, 0, 0}, 4}};
  std::map<Hkl, int> four = three;
  four[{1, 1, 1}] = 4;
  std::map<Hkl, int> more = three;
  more[{1, 1, 0}] = 2;
  EXPECT_FALSE(entriesAcrossFactors({{1, three}, {0.01, three}, {7.3, three}}));
  EXPECT_FALSE(entriesAcrossFactors({{1, three}}));
  const auto changed = entriesAcrossFactors({{1, three}, {0.01, three}, {7.3, four}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->detail, "(1 1 1): 3 entries at x1, 4 at x7.3");
  const auto added = entriesAcrossFactors({{1, three}, {0.001, more}});
  ASSERT_TRUE(added);
  EXPECT_EQ(added->detail, "a face listed at x0.001 only");
}

// The features that keep the entries from being compared across factors:
// on the cube of size sqrt(3) (tolerance 1.7e-5), a (1 1 1) or (1 1 0)
// plane cutting or missing a corner or an edge by some share of the
// tolerance.
TEST(HullSweepJudge, FeaturesNearTheToleranceAreFound) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  const CrystalCase cube = crystalCases()[0];
  ASSERT_EQ(cube.job, "cube");
  const double tol = kShare * std::sqrt(3.0);
  struct Row {
    const char* name;
    Hkl plane;
    double beyond;  // how far the plane lies beyond the cube's corner or edge
    bool near;
    std::size_t faces;
  };
  const Row rows[] = {
      {"the cube alone", {0, 0, 0}, 0, false, 6},
      {"a corner cut 0.1 deep", {1, 1, 1}, -0.1, false, 7},
      {"a corner cut half the tolerance deep", {1, 1, 1}, -tol / 2, true, 7},
      {"a corner missed by twice the tolerance", {1, 1, 1}, 2 * tol, true, 6},
      {"a corner missed by a hundred times the tolerance", {1, 1, 1}, 100 * tol, false, 6},
      {"an edge missed by a hundredth of the tolerance", {1, 1, 0}, tol / 100, false, 6},
  };
  const TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CrystalCase c = cube;
    if (row.plane != Hkl{0, 0, 0}) {
      const double reach = row.plane[0] + row.plane[1] + row.plane[2];
      c.planes.push_back({row.plane, reach / std::sqrt(reach) + row.beyond});
    }
    const ExactHull hull = qhalfHull(halfSpaces(c), dir.path());
    ASSERT_TRUE(hull.bounded) << hull.failure;
    const AtTheTolerance at = atTheTolerance(c, hull);
    EXPECT_EQ(at.near, row.near);
    EXPECT_EQ(at.faces.size(), row.faces);
  }
}

// The generator: every group belongs to the metric of its system, each
// crystal is the same for the same seed and index, and no crystal has more
// than 100 planes after the expansion.
TEST(HullSweepGenerator, GroupsKeepTheirMetricAndCrystalsRepeat) {
  std::mt19937_64 rng(5);
  for (int s = 0; s <= 6; ++s) {
    const System system = static_cast<System>(s);
    for (const Group& g : groupsOf(system)) {
      SCOPED_TRACE(g.name);
      EXPECT_TRUE(keepsMetric(g, idealCell(system, rng), 1e-9));
      EXPECT_EQ(g.ops[0], (Op{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    }
  }
  EXPECT_FALSE(keepsMetric(groupsOf(System::Tetragonal)[0], {10, 10, 10.01f, 90, 90, 90}, 1e-9) &&
               keepsMetric(groupsOf(System::Cubic)[0], {10, 10, 10.01f, 90, 90, 90}, 1e-9));
  for (int index = 0; index < 40; ++index) {
    const SweepCrystal a = sweepCrystal(9, index), b = sweepCrystal(9, index);
    EXPECT_EQ(jobOf(a, 1).faceFile + jobOf(a, 1).bfdhList, jobOf(b, 1).faceFile + jobOf(b, 1).bfdhList);
    EXPECT_EQ(a.cell, b.cell);
    EXPECT_LE(planeCount(a), 100) << index;
  }
}

}  // namespace
}  // namespace shape::test::sweep
