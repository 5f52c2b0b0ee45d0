/*
 * Tests the slice analysis from start to end. readSliceFile fills an AtomTable and returns the
 * slice's last cell. slicePlane turns Miller indices and an orthogonalisation matrix into a unit
 * normal with an offset. probeSlice sends one probe down onto each atom from a start plane beyond
 * the farthest atom and marks which atoms are touched first. hbondCharges and sliceStatistics then
 * feed statisticsLines, which builds the run log block, while writeSliceHits writes the hit atoms
 * as a new file. The helpers build cell matrices, one shared element table and H-bond lists.
 */
#include "faces/slice_analysis.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "crystal/cell.h"
#include "textio.h"

namespace faces {
namespace {

using crystal::Plane4;
using crystal::Vec3;

// A run log that keeps its lines.
struct LogLines : crystal::LogSink {
  // Every logged line is kept in order, so the tests check both the order and the number of log
  // lines.
  std::vector<std::string> lines;
  void line(std::string_view text) override { lines.emplace_back(text); }
};

// ort starts zero-filled. A failed MATL is recorded by EXPECT_TRUE, but the test still goes on
// with whatever MATL left in the matrix.
crystal::Mat3 orthogonalisation(const crystal::Cell& cell) {
  crystal::Mat3 ort{};
  crystal::Recmat recmat{};
  EXPECT_TRUE(crystal::MATL(cell, ort, recmat));
  return ort;
}

// The table is filled by SETRAD once, on the first call, and then shared by all tests.
const crystal::ElementTable& elements() {
  static const crystal::ElementTable table = [] {
    crystal::ElementTable t;
    crystal::SETRAD(t);
    return t;
  }();
  return table;
}

// Each pair puts its role in IHB and its name in HBNM at the same index, so count ends equal to
// the number of entries.
crystal::HBondList hbondList(std::initializer_list<std::pair<int, const char*>> entries) {
  crystal::HBondList hb;
  for (const auto& [role, name] : entries) {
    hb.IHB[hb.count] = role;
    hb.HBNM[hb.count] = crystal::toAtomName(name);
    ++hb.count;
  }
  return hb;
}

// ------------------------------------------------------------ the plane

TEST(SlicePlane, ThreePointsForEveryPatternOfZeroIndices) {
  struct Case {
    Indices hkl;
    std::array<Vec3, 3> points;
  };
  // The points lie at the axis intercepts 1/h, 1/k and 1/l, as fractions of the cell. For example,
  // (2 4 -5) gives 0.5, 0.25 and -0.2. A zero index makes the plane parallel to that axis, so a
  // point is shifted by 1 along it instead, as in (0 4 -5), where (1, 0, -0.2) follows (0, 0,
  // -0.2).
  const Case cases[] = {
      {{2, 4, -5}, {{{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, -0.2f}}}},
      {{0, 4, -5}, {{{0, 0.25f, 0}, {0, 0, -0.2f}, {1, 0, -0.2f}}}},
      {{2, 0, -5}, {{{0.5f, 0, 0}, {0, 0, -0.2f}, {0, 1, -0.2f}}}},
      {{2, 4, 0}, {{{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0.25f, 1}}}},
      {{2, 0, 0}, {{{0.5f, 0, 0}, {0.5f, 0, 1}, {0.5f, 1, 0}}}},
      {{0, 4, 0}, {{{0, 0.25f, 0}, {1, 0.25f, 0}, {0, 0.25f, 1}}}},
      {{0, 0, -5}, {{{0, 0, -0.2f}, {1, 0, -0.2f}, {0, 1, -0.2f}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slicePlanePoints(c.hkl), c.points)
        << c.hkl[0] << " " << c.hkl[1] << " " << c.hkl[2];
  }
}

TEST(SlicePlane, NormalAndOffsetOnACubicCell) {
  const crystal::Mat3 ort = orthogonalisation({10, 10, 10, 90, 90, 90});
  struct Case {
    Indices hkl;
    Plane4 C;
    std::vector<std::string> log;
  };
  // These two lines are logged only when all three points share one x.
  const std::vector<std::string> both = {" AZERO1", " AZERO2"};
  const Case cases[] = {
      // The three points share one x: PLANE's third formula.
      {{1, 0, 0}, {1, 0, 0, 10}, both},
      {{-1, 0, 0}, {1, 0, 0, -10}, both},
      // First formula, turned by the centroid rule for +1 only.
      {{0, 0, 1}, {0, 0, 1, 10}, {}},
      {{0, 0, -1}, {0, 0, -1, 10}, {}},
      {{1, 1, 1}, {0.57735f, 0.57735f, 0.57735f, 5.7735f}, {}},
      {{-1, -1, -1}, {0.57735f, 0.57735f, 0.57735f, -5.7735f}, {}},
  };
  for (const Case& c : cases) {
    LogLines log;
    // In a 10 A cube, (1 1 1) meets each axis at 10 A, so the plane x+y+z=10 gives the normal
    // components 1/sqrt3=0.57735 and the offset 10/sqrt3=5.7735. With (-1 -1 -1), the normal is
    // kept and the offset becomes negative.
    const std::optional<Plane4> C = slicePlane(c.hkl, ort, log);
    ASSERT_TRUE(C.has_value());
    for (int i = 0; i < 4; ++i) {
      // The 2e-4 tolerance covers float rounding of 1/sqrt3.
      EXPECT_NEAR((*C)[i], c.C[i], 2e-4) << c.hkl[0] << c.hkl[1] << c.hkl[2] << " C" << i + 1;
    }
    EXPECT_EQ(log.lines, c.log);
  }
}

TEST(SlicePlane, ThinSliceOfALongCellAtHighIndices) {
  const crystal::Mat3 ort = orthogonalisation({7.42f, 4.96f, 95.1f, 90, 90, 90});
  LogLines log;
  const std::optional<Plane4> C = slicePlane({-82, -82, 0}, ort, log);
  ASSERT_TRUE(C.has_value());
  // Normal of (-82 -82 0) in an orthogonal cell: along (-82/a, -82/b, 0), up to sign.
  const float nx = 1.0f / 7.42f, ny = 1.0f / 4.96f, len = std::hypot(nx, ny);
  EXPECT_NEAR(std::fabs((*C)[0]), nx / len, 1e-3);
  EXPECT_NEAR(std::fabs((*C)[1]), ny / len, 1e-3);
  // l=0 must give an exactly zero z component, not just a small one.
  EXPECT_EQ((*C)[2], 0.0f);
}

// ------------------------------------------------------------- the file

const char* const kSlice =
    "TITL two cells\r\n"
    "CELL 0.71069 5.0 6.0 7.0 90.0 95.0 90.0\r\n"
    "REM SG 14\r\n"
    "CELL 0.71069 11.72 6.33 11.39 90.0 94.27 90.0\r\n"
    "FVAR 1.0\r\n"
    "C1    1   0.10000   0.20000   0.30000  11.00000   0.05\r\n"
    "AFIX 43\r\n"
    "H1    2   0.15      0.25      0.35     11. .05\r\n"
    "AFIX 0\r\n"
    "PART 1\r\n"
    "CL2   3   0.5,0.6,0.7\r\n"
    "          0.01 0.02 0.03\r\n"
    "\r\n"
    "ANIS 1\r\n"
    "REM after the atoms have started\r\n"
    "Xx9   4   -0.1 1.2 0.9\r\n"
    "HKLF 4\r\n"
    "O5    1   0.1 0.1 0.1\r\n";

TEST(SliceFile, ReadsTheAtomsBetweenFvarAndHklfWithTheLastCell) {
  auto table = crystal::AtomTable::create();
  std::istringstream in(kSlice);
  // Only the lines from FVAR up to HKLF are atoms, so O5 is not read and LATM is 4. The second
  // CELL line replaces the first. CL2 is read with comma separators and a continuation line.
  const SliceRead r = readSliceFile(in, "slab.ins", *table, elements());
  ASSERT_EQ(r.status, SliceRead::Status::Ok);
  EXPECT_EQ(r.BCELL, (crystal::Cell{11.72f, 6.33f, 11.39f, 90.0f, 94.27f, 90.0f}));
  ASSERT_EQ(r.LATM, 4);
  const char* names[] = {"C1  ", "H1  ", "CL2 ", "Xx9 "};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(crystal::nameText(table->ATNM[i]), names[i]);
  // Columns 0 to 2 hold the coordinates and column 3 the radius. The occupancy and U on the atom
  // line are not stored.
  EXPECT_EQ(table->AT[0], (std::array<float, 6>{0.1f, 0.2f, 0.3f, 1.7f, 0, 0}));
  EXPECT_EQ(table->AT[2][0], 0.5f);
  EXPECT_EQ(table->AT[2][2], 0.7f);
  EXPECT_EQ(table->AT[3][1], 1.2f);
  // Radii of copies of the names: H, chlorine (CL2 read as Cl), no element.
  EXPECT_EQ(table->AT[1][3], elements().VSZ[0]);
  EXPECT_EQ(table->AT[2][3], elements().VSZ[16]);
  EXPECT_EQ(table->AT[3][3], 1.54f);
}

TEST(SliceFile, NoCellAndTooManyAtomsAreReported) {
  auto table = crystal::AtomTable::create();
  std::istringstream noCell("TITL x\nFVAR\nC1 1 0 0 0\nHKLF 4\n");
  EXPECT_EQ(readSliceFile(noCell, "x.ins", *table, elements()).status,
            SliceRead::Status::NoCell);

  std::string big = "CELL 0.7 10 10 10 90 90 90\nFVAR\n";
  // The loop writes one atom more than kCapacity.
  for (int i = 0; i <= crystal::AtomTable::kCapacity; ++i) big += "C1   1 0.1 0.2 0.3\n";
  std::istringstream many(big);
  EXPECT_EQ(readSliceFile(many, "x.ins", *table, elements()).status,
            SliceRead::Status::TooManyAtoms);
}

TEST(SliceFile, FileEndingBeforeFvarAndUnreadableLinesAreFatal) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Read errors count lines from 1. An angle written as "x", an atom line with two coordinates and
  // a RESI line after FVAR are each unreadable. A file that ends before FVAR is fatal even though
  // it has a cell.
  const Case cases[] = {
      {"CELL 0.7 10 10 10 90 90 90\nC1 1 0 0 0\n", "end of file: no FVAR line"},
      {"CELL 0.7 10 10 10 90 x 90\nFVAR\n", "read error in line 1"},
      {"CELL 0.7 10 10 10 90 90 90\nFVAR\nC1 1 0.1 0.2\nHKLF 4\n", "read error in line 3"},
      {"CELL 0.7 10 10 10 90 90 90\nFVAR\nRESI 1 ABC\n", "read error in line 3"},
  };
  for (const Case& c : cases) {
    auto table = crystal::AtomTable::create();
    std::istringstream in(c.text);
    try {
      readSliceFile(in, "x.ins", *table, elements());
      ADD_FAILURE() << c.text;
    } catch (const textio::FileError& e) {
      EXPECT_EQ(e.error(), c.error);
      EXPECT_EQ(e.file(), "x.ins");
      EXPECT_EQ(e.unit(), 24);
    }
  }
}

// Names match whatever their case, and a later atom overwrites an earlier match. Both O1 and o1
// match the donor, so o1's -0.6 wins. Cl3 finds CL3, and S9 finds nothing and stays 0.
TEST(SliceFile, ChargesOfTheHBondNamesLastAtomWinsAfterTheCaseRule) {
  auto table = crystal::AtomTable::create();
  const char* names[] = {"O1  ", "N2  ", "o1  ", "CL3 "};
  const float charges[] = {-0.5f, -0.3f, -0.6f, -0.1f};
  for (int i = 0; i < 4; ++i) {
    table->ATNM[i] = crystal::toAtomName(names[i]);
    table->AT[i][4] = charges[i];
  }
  const crystal::HBondList hb =
      hbondList({{crystal::kDonor, "O1"}, {crystal::kAcceptor, "Cl3"}, {crystal::kAcceptor, "S9"}});
  // The atom count 4 bounds the search to the first four table rows.
  const auto CHBA = hbondCharges(*table, 4, hb);
  EXPECT_EQ(CHBA[0], -0.6f);
  EXPECT_EQ(CHBA[1], -0.1f);
  EXPECT_EQ(CHBA[2], 0.0f);
}

// ------------------------------------------------------------ the probes

TEST(SliceProbe, PathRunsInEqualStepsBetweenStartPlaneAndAtom) {
  const Plane4 start{0, 0, 1, 1};  // z = 1
  struct Case {
    Vec3 centre;
    int steps;
  };
  // Lengths 1.0, 0.5 (2.5 steps: halves away from zero), 0.28 and 0.05.
  const Case cases[] = {{{3, 4, 0}, 5}, {{0, 0, 0.5f}, 3}, {{0, 0, 0.72f}, 1}, {{0, 0, 0.95f}, 0}};
  for (const Case& c : cases) {
    const ProbePath path(start, c.centre, 0.2f);
    EXPECT_EQ(path.steps(), c.steps) << c.centre[2];
  }
  const ProbePath path(start, {3, 4, 0}, 0.2f);
  // Point j lies j steps below the start plane and keeps the atom's x and y.
  for (int j = 1; j <= 4; ++j) {
    const Vec3 p = path.point(j);
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(p[1], 4.0f);
    EXPECT_FLOAT_EQ(p[2], 1.0f - 0.2f * static_cast<float>(j));
  }
}

TEST(SliceProbe, StartPlaneLiesTwoProbeRadiiBeyondTheFarthestAtom) {
  const Plane4 C{0, 0, 1, 10};
  const std::vector<Vec3> CAT = {{0, 0, 1}, {5, 5, 14}, {1, 1, -3}};
  // The signed distances z-10 are -9, 4 and -13, so the atom at z=14 is the farthest. An empty
  // list gives -1000.
  EXPECT_EQ(farthestDistance(CAT, C), 4.0f);
  EXPECT_EQ(farthestDistance({}, C), -1000.0f);
  // Worked: 10 + 4 + 2 * 1.5 = 17.
  EXPECT_EQ(probeStartPlane(C, 4.0f, 1.5f), (Plane4{0, 0, 1, 17}));
}

TEST(SliceProbe, FirstTouchedAtomOnEachPathIsTheHit) {
  const Plane4 C{0, 0, 1, 0};  // probes come down from +z
  struct Case {
    const char* what;
    std::vector<Vec3> CAT;
    std::vector<std::uint8_t> hits;
  };
  // hits holds one flag per atom in table order. A probe of radius 1.5 touches an atom of radius
  // 1.7 within 3.2. So the deeper atom at x=3.5 is clear of the upper atom's path, and the atom at
  // x=6 is too.
  const Case cases[] = {
      {"an atom right below another is shadowed", {{0, 0, 0}, {0, 0, -1.5f}}, {1, 0}},
      {"the lower atom comes first in the table: still shadowed",
       {{0, 0, -1.5f}, {0, 0, 0}}, {0, 1}},
      {"atoms side by side are both hit", {{0, 0, 0}, {6, 0, 0}}, {1, 1}},
      {"two atoms met at the same point: the earlier one", {{2, 0, 0}, {2, 0, 0}}, {1, 0}},
      {"an atom lying deeper beside another is hit by its own probe",
       {{0, 0, 0}, {3.5f, 0, -3}}, {1, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<float> radius(c.CAT.size(), 1.7f);
    EXPECT_EQ(probeSlice(c.CAT, radius, C, 1.5f, 0.2f), c.hits) << c.what;
  }
}

TEST(SliceProbe, IndicesOfOneNormalGiveTheSameHits) {
  // The start plane depends on the normal and the farthest atom only.
  const std::vector<Vec3> CAT = {{0, 0, 0}, {1, 0.5f, -2}, {-1, 2, -1}, {0.5f, -1, -4}};
  const std::vector<float> radius = {1.7f, 1.2f, 1.52f, 1.7f};
  EXPECT_EQ(probeSlice(CAT, radius, {1, 0, 0, 10}, 1.5f, 0.2f),
            probeSlice(CAT, radius, {1, 0, 0, -10}, 1.5f, 0.2f));
}

// The grid search and the walk in table order give the same hits, on random
// slabs with duplicate atoms, exact contact distances and steep normals, on
// any number of threads.
TEST(SliceProbe, GridAndTableOrderSearchesGiveTheSameHitsOnRandomSlabs) {
  // The fixed seed makes every trial's slab the same on each run.
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coordinate(-12.0f, 12.0f);
  std::uniform_real_distribution<float> depth(-6.0f, 6.0f);
  const float radii[] = {1.2f, 1.52f, 1.55f, 1.7f, 1.75f};
  for (int trial = 0; trial < 12; ++trial) {
    // The slab size grows from 150 to 590 atoms over the trials.
    const int n = 150 + 40 * trial;
    std::vector<Vec3> CAT;
    std::vector<float> radius;
    for (int i = 0; i < n; ++i) {
      if (i > 0 && random() % 7 == 0) {
        CAT.push_back(CAT[random() % i]);  // a duplicate of an earlier atom
      } else if (i > 0 && random() % 7 == 0) {
        Vec3 p = CAT[random() % i];  // exactly 3.25 beside an earlier atom
        p[random() % 3] += 3.25f;
        CAT.push_back(p);
      } else {
        CAT.push_back({coordinate(random), coordinate(random), depth(random)});
      }
      radius.push_back(radii[random() % 5]);
    }
    Vec3 normal{depth(random), depth(random), depth(random)};
    const float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    const Plane4 C{normal[0] / len, normal[1] / len, normal[2] / len, depth(random)};
    // The probe radius cycles through 1.2, 1.4, 1.6 and 1.8.
    const float probe = 1.2f + 0.2f * static_cast<float>(trial % 4);
    // The table-order walk on one thread is the reference. The grid search on one and on three
    // threads must match it flag for flag.
    const auto reference =
        probeSlice(CAT, radius, C, probe, 0.2f, {ContactMethod::InOrder, 1});
    EXPECT_EQ(probeSlice(CAT, radius, C, probe, 0.2f, {ContactMethod::Grid, 1}), reference)
        << "trial " << trial;
    EXPECT_EQ(probeSlice(CAT, radius, C, probe, 0.2f, {ContactMethod::Grid, 3}), reference)
        << "trial " << trial;
  }
}

// -------------------------------------------------------------- results

TEST(SliceResults, CountsDistancesAndMoleculesOfTheHitAtoms) {
  auto table = crystal::AtomTable::create();
  const char* names[] = {"O1  ", "H2  ", "O1  ", "C4  ", "N5  ", "C6  "};
  for (int i = 0; i < 6; ++i) table->ATNM[i] = crystal::toAtomName(names[i]);
  const std::vector<Vec3> CAT = {{0, 0, 1}, {0, 0, 2}, {0, 0, 9}, {0, 0, 3}, {0, 0, 4}, {0, 0, 6}};
  // Molecule numbers per atom, where 0 marks an atom outside any numbered molecule.
  const std::vector<int> INMOL = {1, 1, 2, 0, 0, 2};
  const std::vector<std::uint8_t> hits = {1, 1, 0, 1, 1, 0};
  // O1 listed twice counts twice; N5 an acceptor; S7 never hit.
  const crystal::HBondList hb = hbondList({{crystal::kDonor, "H2"},
                                           {crystal::kAcceptor, "O1"},
                                           {crystal::kAcceptor, "O1"},
                                           {crystal::kAcceptor, "N5"},
                                           {crystal::kAcceptor, "S7"}});
  // The hit atoms lie at z=1, 2, 3 and 4 above the plane z=0. Their mean is RRA=2.5 and the
  // variance is (2.25+0.25+0.25+2.25)/4=1.25. Each O1 entry finds the hit atom 0, which is why
  // NACC is 3.
  const SliceStatistics s = sliceStatistics(*table, 6, hits, CAT, INMOL, {0, 0, 1, 0}, hb);
  EXPECT_EQ(s.ICNT4, 4);
  EXPECT_EQ(s.ICNT1, 2);  // molecules 1 and 0 (unnumbered atoms count as one)
  EXPECT_EQ(s.NDON, 1);
  EXPECT_EQ(s.NACC, 3);
  EXPECT_EQ((std::vector<int>(s.IHBC.begin(), s.IHBC.begin() + 5)),
            (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_FLOAT_EQ(s.RRA, 2.5f);
  EXPECT_FLOAT_EQ(s.TR1, std::sqrt(1.25f));
}

TEST(SliceResults, RunLogBlockInItsLayouts) {
  const crystal::HBondList hb = hbondList(
      {{crystal::kDonor, "H6"}, {crystal::kAcceptor, "O20"}, {crystal::kAcceptor, "O17"}});
  SliceStatistics s;
  s.ICNT4 = 4;
  s.ICNT1 = 2;
  s.NDON = 1;
  s.NACC = 2;
  s.RRA = 1.5f;
  s.TR1 = 0.5f;
  s.IHBC[0] = 1;
  s.IHBC[1] = 2;
  const std::array<float, 3> CHBA = {0.25f, -0.5f, -0.4f};
  // The summary holds the name, hkl, NMOL=3, 10 atoms and probe radius 1.5, so mean atm/mol is
  // 10/3=3.333. The ratios divide by ICNT4: 1/4=0.25 and 2/4=0.50. Mean hits per molecule is
  // 4/2=2.000, followed by RRA and TR1.
  const SliceSummary summary{"slab", {1, 0, -1}, 3, 10, 1.5f};
  // The name is padded to 50 characters after a leading blank. Only H-bond names with a nonzero
  // IHBC get a row, so O17 is absent. Each row shows the count, the count over the hits and the
  // charge.
  const std::vector<std::string> expected = {
      " slab" + std::string(46, ' '),
      " Slice hkl    1   0  -1",
      " tot.atm.hits     4",
      " HB donors    1 HB acceptors    2",
      " don./tot. 0.25    acc./tot. 0.50",
      " HB donors + acceptors / tot.hits 0.75",
      " mean.hits/mol   2.000 MH/sd   1.500  0.500",
      " NMOL       3 mean atm/mol  3.333",
      " H6    1  0.25  0.250",
      " O20   2  0.50 -0.500",
      " Probe Radius 1.5",
      "  ",
  };
  EXPECT_EQ(statisticsLines(summary, s, hb, CHBA), expected);
}

TEST(SliceResults, NoHitAndNoMoleculePrintZeros) {
  const crystal::HBondList hb = hbondList({{crystal::kDonor, "H6"}});
  const std::array<float, 1> CHBA = {0.0f};
  // With no hits and no molecules, every ratio prints as zero.
  const std::vector<std::string> lines =
      statisticsLines({"empty", {0, 1, 1}, 0, 0, 1.2f}, SliceStatistics{}, hb, CHBA);
  const std::vector<std::string> expected = {
      " tot.atm.hits     0",
      " HB donors    0 HB acceptors    0",
      " don./tot. 0.00    acc./tot. 0.00",
      " HB donors + acceptors / tot.hits 0.00",
      " mean.hits/mol   0.000 MH/sd   0.000  0.000",
      " NMOL       0 mean atm/mol  0.000",
      " Probe Radius 1.2",
      "  ",
  };
  // The name line and the hkl line are skipped here.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), expected);
}

TEST(SliceResults, HitFileListsTheHitAtomsWithTheirMolecules) {
  auto table = crystal::AtomTable::create();
  const char* names[] = {"Cl1 ", "C2  ", "O3  "};
  const std::array<float, 3> xyz[] = {{0.1234f, -0.5f, 1.0006f}, {0, 0, 0}, {12.5f, -3.25f, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    table->ATNM[i] = crystal::toAtomName(names[i]);
    for (int a = 0; a < 3; ++a) table->AT[i][a] = xyz[i][a];
  }
  const std::vector<std::uint8_t> hits = {1, 0, 1};
  const std::vector<int> INMOL = {12, 3, 0};
  std::ostringstream out;
  // The cell is written with a fixed 0.71069 wavelength, three decimals for the lengths and two
  // for the angles. Coordinates are rounded to three decimals (1.0006 becomes 1.001). Atom C2, not
  // hit, is left out, and each hit atom gets type 1, 11.0, .05 and its molecule number.
  writeSliceHits(out, {11.72066f, 6.32756f, 11.39155f, 90.0f, 94.2729f, 90.0f}, *table, 3, hits,
                 INMOL);
  EXPECT_EQ(out.str(),
            "TITL  slice_hits\n"
            "CELL 0.71069    11.721    6.328   11.392    90.00    94.27    90.00\n"
            "LATT -1\n"
            "FVAR\n"
            "Cl1   1      0.123   -0.500    1.001 11.0 .05 ! mol     12\n"
            "O3    1     12.500   -3.250    0.000 11.0 .05 ! mol      0\n"
            "HKLF 4\n");
}

}  // namespace
}  // namespace faces
