// The probe-grid and plane-probe scans on small made-up blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "crystal/geometry.h"
#include "faces/contact_search.h"
#include "faces/plane_probe.h"
#include "faces/probe_grid.h"
#include "faces/scan_tally.h"
#include "scan_fixture.h"

namespace faces {
namespace {

using crystal::Vec3;
using test::ScanFixture;
using test::TestAtom;

const crystal::Cell kCube{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};

using ProbeGridScan = ScanFixture;
using PlaneProbeScan = ScanFixture;
using HitFiles = ScanFixture;

// Names in the text of a hit file, in file order.
std::vector<std::string> hitNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n >= 4 && line != "HKLF 4") names.push_back(line.substr(0, 4));
  }
  return names;
}

// Which atom stops the probe columns of the +100 face: a probe of radius 1.5
// coming down along x over the window y, z in [1, 2].
TEST_F(ProbeGridScan, TheFirstTouchedAtomOfTheWindowInTableOrderStopsAColumn) {
  struct Case {
    const char* what;
    std::vector<TestAtom> atoms;  // highest x first
    std::vector<std::string> hits;
  };
  const Case cases[] = {
      {"one atom in the window",
       {{"O1", {0.5f, 1.5f, 1.5f}, 1.5f, -0.5f, 1}},
       {"O1  "}},
      {"two atoms at one place: the earlier in the table",
       {{"O1", {0.5f, 1.5f, 1.5f}, 1.5f, -0.5f, 1}, {"N1", {0.5f, 1.5f, 1.5f}, 1.5f, 0.5f, 1}},
       {"O1  "}},
      {"an atom outside the window is passed through to one below it",
       {{"C1", {0.6f, 0.85f, 1.5f}, 1.7f, 0.0f, 1}, {"O1", {0.2f, 1.0f, 1.5f}, 0.2f, 0.0f, 1}},
       {"O1  "}},
      {"atoms on the window bounds count",
       {{"O1", {0.5f, 1.0f, 2.0f}, 1.5f, 0.0f, 1}, {"O2", {0.4f, 2.0f, 1.0f}, 1.5f, 0.0f, 2}},
       {"O1  ", "O2  "}},
      {"an atom hidden below a larger one of the window is never hit",
       {{"C1", {0.5f, 1.5f, 1.5f}, 1.7f, 0.0f, 1}, {"H1", {0.45f, 1.5f, 1.5f}, 1.2f, 0.0f, 1}},
       {"C1  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(kCube);
    load(kCube, c.atoms);
    probeGridScan(*run, Face::Plus100);
    EXPECT_EQ(hitNames(read("bl_a_hit.ins")), c.hits);
  }
}

// The grid: positions by repeated single-precision addition of STEP / edge
// from one step below the window up to its upper bound. With 10 A edges the
// sum falls just short of 2.0 after 51 steps, so there are 52 rows, not 51.
TEST_F(ProbeGridScan, RowsAreCountedOnTheAccumulatedGrid) {
  struct Case {
    Face face;
    bool blockS;
    crystal::Cell cell;
    int rows;
  };
  const Case cases[] = {
      {Face::Plus100, false, kCube, 52},
      {Face::Minus100, false, kCube, 52},
      {Face::Plus010, false, {8.0f, 10.0f, 12.0f, 90.0f, 90.0f, 90.0f}, 62},  // rows along c
      {Face::Plus001, false, {12.0f, 8.0f, 10.0f, 90.0f, 90.0f, 90.0f}, 42},  // rows along b
      {Face::Plus100, true, kCube, 51},   // starts at 0.0
      {Face::Minus100, true, kCube, 52},  // starts one step below 0.0
      {Face::Minus010, true, kCube, 51},  // first row at 0.0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.face) * 10 + c.blockS);
    start(c.cell);
    setBlockS(c.blockS);
    load(c.cell, {{"O1", {0.5f, 0.5f, 0.5f}, 1.5f, 0.0f, 1}});
    probeGridScan(*run, c.face);
    const int p = static_cast<int>(c.face) / 2;
    const int column = p == 0 ? 1 : 0;
    const ResultRow& row = run->results.row(static_cast<int>(c.face) + 1);
    // The flat path is the column-axis edge times the rows.
    EXPECT_EQ(row.RDIST[1], c.cell[column] * static_cast<float>(c.rows));
  }
}

// A probe too small to reach across a column spacing: each atom, placed on a
// column line, stops exactly its own column at the same height, so the path
// of a row is the straight distance between its first and last contact.
TEST_F(ProbeGridScan, PathCountsAndFieldMapOfARow) {
  start(kCube);
  vx.set.IRSET(shell::irs::CalcField) = 1;
  vx.set.RSET(shell::rss::VerboseRan) = 1.0f;
  run->PROBER = 0.05f;
  const float GS = STEP / 10.0f;
  float column[8];
  column[0] = 1.0f - GS;
  for (int k = 1; k < 8; ++k) column[k] = column[k - 1] + GS;
  const float row3 = column[3];  // row 3 lies where column 3 does
  load(kCube, {{"O1", {0.5f, column[3], row3}, 0.1f, 0.5f, 1},
                  {"N1", {0.5f, column[4], row3}, 0.1f, -0.25f, 1},
                  {"C1", {0.5f, column[7], row3}, 0.1f, 0.0f, 2},
                  {"H1", {0.5f, column[5], column[6]}, 0.1f, 0.125f, 3}});
  probeGridScan(*run, Face::Plus100);
  const ResultRow& row = run->results.row(1);
  // Row 3: contacts in columns 3, 4 and 7 (5 and 6 bridged): 0.2 + 0.6 A;
  // row 6 has a single contact and adds nothing.
  EXPECT_NEAR(row.RDIST[0], 0.8f, 1e-4f);
  EXPECT_EQ(row.RDIST[1], 10.0f * 52);
  EXPECT_FLOAT_EQ(row.RDIST[2], row.RDIST[0] / row.RDIST[1]);
  EXPECT_EQ(row.RVE[0], 0.625f);
  EXPECT_EQ(row.RVE[1], -0.25f);
  EXPECT_EQ(row.RVE[2], 0.375f);
  EXPECT_FLOAT_EQ(row.RVE[3], 100.0f * 0.625f / 100.0f);
  EXPECT_EQ(hitNames(read("bl_a_hit.ins")),
            (std::vector<std::string>{"O1  ", "N1  ", "C1  ", "H1  "}));

  // The map: header of 52 values for a 10 A edge, then 52 rows, rows 3 and 6
  // with their contacts after the row coordinate.
  std::istringstream map(read("a_map.lst"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(map, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[0].size(), 52u * 14);
  EXPECT_EQ(lines[0].substr(0, 28), "  0.0000000000  1.0000000000");
  EXPECT_EQ(lines[1], "  0.9800000191");
  EXPECT_EQ(lines[4].size(), 4u * 14);
  EXPECT_EQ(lines[7].size(), 2u * 14);
  // The log: the charge line, the area, the path with 52 rows and 4
  // contacts, the H-bond line.
  const std::string logText = log();
  EXPECT_NE(logText.find(" Total +ve =   0.63   2 Total -ve =  -0.25   1 Net =   0.38\n"),
            std::string::npos)
      << logText;
  EXPECT_NE(logText.find(" Total dist =    0.800 (  520.000) 0.002   52     4\n"),
            std::string::npos)
      << logText;
}

// A structure cell with a 120 A edge along the columns asks for a map
// header of 602 values: one record written over two lines (500 + 102).
TEST_F(ProbeGridScan, MapRecordsLongerThanALine) {
  const crystal::Cell structure{10.0f, 120.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  start(structure);
  vx.set.IRSET(shell::irs::CalcField) = 1;
  load(kCube, {{"O1", {0.5f, 1.5f, 1.5f}, 1.5f, -0.5f, 1}});
  probeGridScan(*run, Face::Plus100);
  std::istringstream map(read("a_map.lst"));
  std::string first, second, row;
  std::getline(map, first);
  std::getline(map, second);
  std::getline(map, row);
  EXPECT_EQ(first.size(), 500u * 14);
  EXPECT_EQ(second.size(), 102u * 14);
  EXPECT_EQ(row, "  0.9800000191");
}

TEST_F(ProbeGridScan, AnAtomTouchedByManyColumnsIsListedAndCountedOnce) {
  start(kCube);
  run->hb.count = 2;
  run->hb.IHB = {crystal::kAcceptor, crystal::kAcceptor};
  run->hb.HBNM[0] = crystal::toAtomName("Cl1");
  run->hb.HBNM[1] = crystal::toAtomName("Cl1");
  load(kCube, {{"CL1", {0.5f, 1.5f, 1.5f}, 1.75f, -0.25f, 1}});
  probeGridScan(*run, Face::Plus100);
  const ResultRow& row = run->results.row(1);
  EXPECT_EQ(read("bl_a_hit.ins"),
            "TITL  block_a_hits\n"
            "CELL 0.71069    10.000   10.000   10.000    90.00    90.00    90.00\n"
            "LATT -1\n"
            "FVAR\n"
            "CL1   1      0.500    1.500    1.500 11.0 .05\n"
            "HKLF 4\n");
  EXPECT_EQ(row.RVE[1], -0.25f);
  // The name is compared in element case (Cl1), and listed twice it counts twice.
  EXPECT_EQ(row.IDON[1], 2);
  EXPECT_EQ(row.IADH[0], 1);
  EXPECT_EQ(row.IADH[1], 1);
  EXPECT_GT(row.RDIST[0], 5.0f);
}

// The six plane-probe planes on a monoclinic cell: edges, angle, area and a
// normal along the reciprocal axis of the face, with and without block_s.
TEST_F(PlaneProbeScan, PlaneGeometryOfTheSixFaces) {
  const crystal::Cell cell{10.0f, 12.0f, 8.0f, 90.0f, 100.0f, 90.0f};
  crystal::Orthogonalisation o;
  ASSERT_TRUE(crystal::MATL(cell, o.ORT, o.RECMAT));
  ASSERT_TRUE(crystal::MATL2(cell, o.ORTI));
  const float sinBeta = std::sin(100.0f / CNVRT);
  struct Case {
    Face face;
    float D1, D2, angle, area;
    int axis;  // reciprocal axis of the normal
  };
  const Case cases[] = {
      {Face::Plus100, 8.0f, 12.0f, 90.0f, 96.0f, 0},
      {Face::Minus100, 8.0f, 12.0f, 90.0f, 96.0f, 0},
      // -a and c enclose 180 - beta.
      {Face::Plus010, 10.0f, 8.0f, 80.0f, 80.0f * sinBeta, 1},
      {Face::Minus010, 10.0f, 8.0f, 80.0f, 80.0f * sinBeta, 1},
      {Face::Plus001, 12.0f, 10.0f, 90.0f, 120.0f, 2},
      {Face::Minus001, 12.0f, 10.0f, 90.0f, 120.0f, 2},
  };
  for (const Case& c : cases) {
    for (bool blockS : {false, true}) {
      SCOPED_TRACE(static_cast<int>(c.face) * 10 + blockS);
      const PlaneGeometry g = planeGeometry(planeFace(c.face, blockS).points, o.ORT);
      EXPECT_NEAR(g.D1, c.D1, 1e-4f);
      EXPECT_NEAR(g.D2, c.D2, 1e-4f);
      EXPECT_NEAR(g.angle, c.angle, 1e-3f);
      EXPECT_NEAR(g.area, c.area, 1e-3f);
      EXPECT_EQ(g.IS1, static_cast<int>(g.D1 / STEP));
      EXPECT_EQ(g.IS2, static_cast<int>(g.D2 / STEP));
      // The normal is the gradient of the face's fractional coordinate.
      Vec3 reciprocal{crystal::at(o.ORTI, c.axis + 1, 1), crystal::at(o.ORTI, c.axis + 1, 2),
                      crystal::at(o.ORTI, c.axis + 1, 3)};
      const float len = crystal::CDIST(reciprocal, {0, 0, 0});
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(g.PN1[a], reciprocal[a] / len, 1e-5f);
        EXPECT_NEAR(g.V4[a], STEP * g.PN1[a], 1e-6f);
      }
      // P2 lies on the plane; the plane is x, y or z = 1 (0 for the - faces
      // and for block_s on the + faces' P1 set as given).
      EXPECT_NEAR(g.height(g.P2), 0.0f, 1e-4f);
    }
  }
}

// A descending and an ascending face: the +100 probe comes down onto the
// atoms near x = 1, the -100 probe up onto those near x = 0; hit files, the
// molecule-hit file of the + face, and NHIT.
TEST_F(PlaneProbeScan, FacesHitTheirAtomsAndCountThem) {
  start(kCube);
  load(kCube, {{"O1", {0.9f, 1.5f, 1.5f}, 1.5f, -0.5f, 1},
                  {"C1", {0.85f, 1.6f, 1.5f}, 1.7f, 0.25f, 1},
                  {"H1", {0.8f, 1.5f, 1.2f}, 1.2f, 0.25f, 3},
                  {"N1", {0.1f, 1.5f, 1.5f}, 1.55f, 0.0f, 2},
                  {"O2", {0.05f, 1.4f, 1.5f}, 1.5f, 0.0f, 2}});
  planeProbeScan(*run, Face::Plus100);
  // Columns that miss the upper atoms go on down to the lowest ones; the
  // molecule-hit file holds molecule 1, then 3, then 2 (N1 with O2).
  EXPECT_EQ(hitNames(read("bl_100_hit.ins")),
            (std::vector<std::string>{"O1  ", "C1  ", "H1  ", "O2  "}));
  EXPECT_EQ(hitNames(read("bl_100_mhit.ins")),
            (std::vector<std::string>{"O1  ", "C1  ", "H1  ", "N1  ", "O2  "}));
  EXPECT_EQ(run->results.NHIT[0], 4);
  const ResultRow& row = run->results.row(row::PlanePlus100);
  EXPECT_NEAR(row.RAREA, 100.0f, 1e-3f);
  EXPECT_EQ(row.RVE[0], 0.5f);
  EXPECT_EQ(row.RVE[1], -0.5f);

  planeProbeScan(*run, Face::Minus100);
  EXPECT_EQ(hitNames(read("bl_100n_hit.ins")), (std::vector<std::string>{"N1  ", "O2  "}));
  EXPECT_FALSE(textio::files::exists("bl_100n_mhit.ins"));
  EXPECT_EQ(run->results.NHIT[1], 2);
}

// Iodoform, CHI3 in P6_3 (a = 6.818, c = 7.524 A): C on the three-fold axis
// at (1/3, 2/3, 0), three I 2.14 A from it below, and the 6_3 image of the
// molecule at (2/3, 1/3, 1/2). The block of a face: three cells along the
// two in-plane axes, one along the face's own axis, every molecule moved by
// `shift` along that axis and put back whole into the cell by its C atom.
// The table runs from the highest atom along the axis to the lowest.
std::vector<TestAtom> iodoformBlock(int axis, float shift) {
  const std::vector<TestAtom> molecule = {
      {"C1", {1.0f / 3.0f, 2.0f / 3.0f, 0.0f}, 1.7f, -0.3f, 1},
      {"I1", {0.6340f, 0.6667f, -0.0824f}, 1.98f, 0.1f, 1},
      {"I2", {0.3333f, 0.9673f, -0.0824f}, 1.98f, 0.1f, 1},
      {"I3", {0.0327f, 0.3660f, -0.0824f}, 1.98f, 0.1f, 1},
  };
  std::vector<std::vector<TestAtom>> molecules(2, molecule);
  for (TestAtom& t : molecules[1]) t.frac = {1.0f - t.frac[0], 1.0f - t.frac[1], t.frac[2] + 0.5f};
  std::vector<TestAtom> block;
  int number = 0;
  for (std::vector<TestAtom>& m : molecules) {
    for (TestAtom& t : m) t.frac[axis] += shift;
    const float back = std::floor(m[0].frac[axis]);
    for (TestAtom& t : m) t.frac[axis] -= back;
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        ++number;
        for (TestAtom t : m) {
          t.frac[u] += static_cast<float>(i);
          t.frac[v] += static_cast<float>(j);
          t.molecule = number;
          block.push_back(t);
        }
      }
    }
  }
  std::stable_sort(block.begin(), block.end(), [axis](const TestAtom& a, const TestAtom& b) {
    return a.frac[axis] > b.frac[axis];
  });
  return block;
}

// Where the cell's origin lies along a face's normal is free in the
// structure: every face of the block finds atoms of its window, whatever
// the shift, with both contact searches.
TEST_F(PlaneProbeScan, NoFaceIsEmptyWhereverTheOriginLies) {
  const crystal::Cell cell{6.818f, 6.818f, 7.524f, 90.0f, 90.0f, 120.0f};
  const Face faces[6] = {Face::Plus100, Face::Minus100, Face::Plus010,
                         Face::Minus010, Face::Plus001, Face::Minus001};
  for (int k = 0; k < 6; ++k) {
    const int axis = k / 2;
    for (int s = 0; s < 20; ++s) {
      const float shift = static_cast<float>(s) * 0.05f;
      for (ContactMethod method : {ContactMethod::Grid, ContactMethod::InOrder}) {
        SCOPED_TRACE("face " + std::to_string(k) + ", shift " + std::to_string(shift));
        start(cell);
        load(cell, iodoformBlock(axis, shift));
        planeProbeScan(*run, faces[k], ScanOptions{method, 1});
        EXPECT_GT(run->results.NHIT[k], 0);
      }
    }
  }
}

// How far the columns of an ascending face reach. On the -100 face of a
// 10 A cube (the plane x = 0, the probe rising along x in steps of 0.2 A) a
// column goes on until the probe lies at least PROBER + STEP (1.7 A) above
// the lowest atom, and never stops short of the range the descending face
// would take, mirrored through the plane (to 1.7 A minus the lowest atom's
// height). A target atom T straight above the middle column is first
// touched where the probe is 2.95 A below it (probe and atom radii 1.5):
// at the range's last position it is hit, one position further it is not.
// The lowest atom L and the highest X stand aside of that column.
TEST_F(PlaneProbeScan, AnAscendingFaceReachesPastTheLowestAtomAndNoShorterThanMirrored) {
  const struct {
    const char* what;
    float lowest;  // x of L, in cells
    float target;  // x of T, in cells
    bool hit;
  } cases[] = {
      // L at 3.05 A: the range ends at the first position at least 4.75 A up,
      // 4.8 A (the mirrored one ends at -1.35 A).
      {"first position 1.7 A above the lowest atom", 0.305f, 0.775f, true},
      {"one position past it", 0.305f, 0.795f, false},
      // L at -3.05 A: the reach past L ends at -1.2 A, the mirrored range at
      // 4.8 A.
      {"within the mirrored range", -0.305f, 0.695f, true},
      {"the mirrored range's last position", -0.305f, 0.775f, true},
      {"one position past the mirrored range", -0.305f, 0.795f, false},
  };
  for (const auto& c : cases) {
    for (ContactMethod method : {ContactMethod::Grid, ContactMethod::InOrder}) {
      SCOPED_TRACE(std::string(c.what) + (method == ContactMethod::Grid ? ", grid" : ", in order"));
      start(kCube);
      load(kCube, {{"X1", {0.9f, 1.1f, 1.9f}, 1.5f, 0.0f, 1},
                   {"T1", {c.target, 1.5f, 1.5f}, 1.5f, 0.0f, 2},
                   {"L1", {c.lowest, 1.1f, 1.1f}, 1.5f, 0.0f, 3}});
      exactMatrix(10.0f);
      planeProbeScan(*run, Face::Minus100, ScanOptions{method, 1});
      const std::vector<std::string> hits = hitNames(read("bl_100n_hit.ins"));
      EXPECT_EQ(std::count(hits.begin(), hits.end(), "T1  "), c.hit ? 1 : 0);
      EXPECT_EQ(std::count(hits.begin(), hits.end(), "L1  "), 1);
    }
  }
}

// An atom outside the window that lies exactly on a contact point adds no
// field term (it would divide by zero); the verbose log counts it.
TEST_F(PlaneProbeScan, FieldTermAtDistanceZeroIsLeftOutAndLogged) {
  start(kCube);
  vx.set.IRSET(shell::irs::CalcField) = 1;
  vx.set.RSET(shell::rss::VerboseRan) = 1.0f;
  load(kCube, {{"O1", {0.5f, 1.5f, 1.5f}, 1.5f, -0.5f, 1},
                  {"N1", {0.4f, 0.5f, 0.5f}, 1.5f, 1.0f, 2},
                  {"C1", {0.1f, 0.5f, 0.5f}, 1.7f, 0.0f, 3}});
  exactMatrix(10.0f);
  BlockAtoms& b = run->atoms;

  // The contact point of the column I = J = 25 (over the middle of the
  // window) on O1, found as the scan finds it.
  const PlaneProbe plane = planeFace(Face::Plus100, false);
  const PlaneGeometry g = planeGeometry(plane.points, vx.ort.ORT);
  const float T1 = g.height(b.CAT[0]) + run->PROBER + STEP;
  const int ICNTST1 = static_cast<int>(T1 / STEP);
  Vec3 PN4, contact{};
  for (int a = 0; a < 3; ++a) PN4[a] = g.P2[a] + 25.0f * g.PN2[a] + 25.0f * g.PN3[a];
  for (int K = 1; K < 200; ++K) {
    Vec3 PN5;
    for (int a = 0; a < 3; ++a) PN5[a] = PN4[a] + static_cast<float>(ICNTST1 - K) * g.V4[a];
    if (touches(b.CAT[0], 1.5f, PN5, run->PROBER)) {
      contact = PN5;
      break;
    }
  }
  ASSERT_NE(contact, (Vec3{0, 0, 0}));
  // N1 (outside the window) sits on that point.
  b.CAT[1] = contact;
  planeProbeScan(*run, Face::Plus100);
  const ResultRow& row = run->results.row(row::PlanePlus100);
  EXPECT_TRUE(std::isfinite(row.FRVE[0]) && std::isfinite(row.FRVE[1]));
  EXPECT_TRUE(std::isfinite(row.FMM[0]) && std::isfinite(row.FMM[1]));
  EXPECT_EQ(hitNames(read("bl_100_hit.ins")), std::vector<std::string>{"O1  "});
  EXPECT_NE(log().find(" Field terms at distance 0 left out 1\n"), std::string::npos);
}

// Molecule-hit file: each molecule with a hit atom once, whole, in the order
// of its first hit atom; an atom of molecule number 0 stands alone.
TEST_F(HitFiles, EachTouchedMoleculeOnceAndUnnumberedAtomsAlone) {
  start(kCube);
  load(kCube, {{"O1", {0.9f, 1.1f, 1.1f}, 1.5f, 0.0f, 2},
                  {"H1", {0.8f, 1.2f, 1.1f}, 1.2f, 0.0f, 0},
                  {"C1", {0.7f, 1.3f, 1.1f}, 1.7f, 0.0f, 1},
                  {"O2", {0.6f, 1.4f, 1.1f}, 1.5f, 0.0f, 2},
                  {"H2", {0.5f, 1.5f, 1.1f}, 1.2f, 0.0f, 0},
                  {"N1", {0.4f, 1.6f, 1.1f}, 1.55f, 0.0f, 1},
                  {"H3", {0.3f, 1.7f, 1.1f}, 1.2f, 0.0f, 0}});
  BlockAtoms& b = run->atoms;
  for (int i : {0, 1, 3, 4}) b.INDAT[i] = 1;  // O1, H1, O2 and H2 hit
  const HitList hits = writeHitFiles(run->outputs, b, "hit.ins", "TITL  x_hits", "mhit.ins");
  EXPECT_EQ(hitNames(read("hit.ins")), (std::vector<std::string>{"O1  ", "H1  ", "O2  ", "H2  "}));
  EXPECT_EQ(hitNames(read("mhit.ins")), (std::vector<std::string>{"O1  ", "O2  ", "H1  ", "H2  "}));
  EXPECT_EQ(hits.HATNM.size(), 4u);
}

}  // namespace
}  // namespace faces

namespace faces {
namespace {

using test::ScanFixture;
using VerboseScans = ScanFixture;

std::vector<std::string> statusTexts(const kit::FakeKit& kit) {
  std::vector<std::string> texts;
  for (const auto& c : kit.callsOf("WStatusBarText")) {
    if (c.args.at(0) == "4") texts.push_back(c.args.at(1));
  }
  return texts;
}

// With the verbose option the grid scan shows every probe position without
// contact and the position after every column and row reset; the plane scan
// shows the grid point of every column and writes its geometry lines.
TEST_F(VerboseScans, StatusBarAndGeometryLines) {
  const crystal::Cell cell{1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};  // 6 x 6 columns
  start(cell);
  vx.set.IRSET(shell::irs::Verbose) = 1;
  load(cell, {{"O1", {0.5f, 1.5f, 1.5f}, 0.1f, 0.0f, 1}, {"C1", {0.0f, 0.5f, 0.5f}, 0.1f, 0.0f, 1}});
  exactMatrix(1.0f);
  run->PROBER = 0.05f;
  probeGridScan(*run, Face::Plus100);
  const std::vector<std::string> grid = statusTexts(kit);
  // Column start 0.5 + 6.0; steps of 0.2 down to the stop at x = 0.0.
  ASSERT_GT(grid.size(), 36u * 30u);
  EXPECT_EQ(grid.front(), " GPa   6.3000  0.8000  0.8000");
  EXPECT_EQ(grid[1], " GPa   6.1000  0.8000  0.8000");
  EXPECT_EQ(grid.back(), " GPa   6.5000  0.8000  2.0000");
  EXPECT_EQ(std::count(grid.begin(), grid.end(), "Calculating 100"), 0);

  planeProbeScan(*run, Face::Plus100);
  const std::vector<std::string> all = statusTexts(kit);
  const std::vector<std::string> plane(all.begin() + static_cast<long>(grid.size()), all.end());
  ASSERT_EQ(plane.size(), 25u);  // IS1 = IS2 = 5
  EXPECT_EQ(plane.front(), " 100     1    1");
  EXPECT_EQ(plane.back(), " 100     5    5");
  const std::string logText = log();
  EXPECT_NE(logText.find(" 100 P1 - P2     1.000 P2 - P3     1.000     90.00      1.00\n"
                         // (-c) x b leaves a negative zero in y.
                         " 100 PLANE    1.000 x   -0.000 y    0.000 z   -1.000 =0\n"),
            std::string::npos)
      << logText;
}

}  // namespace
}  // namespace faces
