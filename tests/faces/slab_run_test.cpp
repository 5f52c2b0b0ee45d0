// The slab stages and slab scans of a face analysis, on a small monoclinic
// block held in the command's state, in a temporary job folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "context/vorfax_state.h"
#include "crystal/cell.h"
#include "crystal/elements.h"
#include "faces/analyse.h"
#include "faces/face_state.h"
#include "faces/molecules.h"
#include "faces/slab_files.h"
#include "faces/slab_scan.h"
#include "face_fixture.h"
#include "file_size_limit.h"
#include "resources.h"
#include "textio.h"

namespace faces {
namespace {

// a 5, b 6, c 7, beta 105.
const crystal::Cell kSlabCell{5.0f, 6.0f, 7.0f, 90.0f, 105.0f, 90.0f};

struct BlockAtom {
  const char* name;
  crystal::Vec3 x;
};

struct SlabRunTest : FaceFixture {
  SlabRunTest() {
    newRun(kSlabCell);
    EXPECT_TRUE(crystal::MATL(kSlabCell, vx.ort.ORT, vx.ort.RECMAT));
    run->atoms.BCELL = kSlabCell;
    run->PROBER = 1.5f;
  }

  // Fills the table as the block reader and the molecule step leave it:
  // names as given, van der Waals radii, Cartesian positions.
  void setBlock(const std::vector<BlockAtom>& atoms) {
    BlockAtoms& b = run->atoms;
    b.LATM = static_cast<int>(atoms.size());
    for (int i = 0; i < b.LATM; ++i) {
      b.tab().ATNM[i] = crystal::toAtomName(atoms[i].name);
      for (int k = 0; k < 3; ++k) b.tab().AT[i][k] = atoms[i].x[k];
      crystal::AtomName copy = b.tab().ATNM[i];
      b.tab().AT[i][3] = crystal::ARAD(copy, crystal::kVanDerWaals, vx.elements);
      b.tab().AT[i][4] = 0.0f;
    }
    cartesianPositions(b.tab(), b.LATM, vx.ort.ORT, b.CAT);
  }

  // Two molecules in the middle cell of b and c, where the slab grids
  // lie: N1-H1 (x 0.8, z 1.85) and C1-CL1 (x 0.3, z 1.2).
  void setTwoMolecules() {
    setBlock({{"N1", {0.8f, 1.4f, 1.85f}},
              {"H1", {0.8f, 1.5667f, 1.85f}},
              {"C1", {0.3f, 1.5f, 1.2f}},
              {"CL1", {0.3f, 1.7f, 1.2f}}});
  }
};

TEST_F(SlabRunTest, BlockAStageWritesThreeSlabsOfTheDoubledBlock) {
  setTwoMolecules();
  ASSERT_EQ(writeSlabsOfBlockA(*run), Step::Next);
  run->outputs.commit();
  EXPECT_EQ(run->atoms.LATM, 8);
  EXPECT_EQ(run->atoms.NMOL, 4);
  const std::string head =
      "REM XTAL\n"
      "CELL 0.7107  5.0000  6.0000  7.0000  90.000 105.000  90.000\n"
      "FVAR\n";
  // (110): J 1 from y; x + y - 1 of the centroids is 1.28 and 0.9 for the
  // block (two cells and one), 2.28 and 1.9 for the copy (two and one).
  EXPECT_EQ(t.read("bl_110.ins"),
            "TITL      110\n" + head +
                "N1      1  -1.200   1.400   1.850 11.00  .05    1   1.550\n"
                "H1      1  -1.200   1.567   1.850 11.00  .05    1   1.200\n"
                "C1      1  -0.700   1.500   1.200 11.00  .05    2   1.700\n"
                "Cl1     1  -0.700   1.700   1.200 11.00  .05    2   1.750\n"
                "N1      1  -0.200   1.400   1.850 11.00  .05    3   1.550\n"
                "H1      1  -0.200   1.567   1.850 11.00  .05    3   1.200\n"
                "C1      1   0.300   1.500   1.200 11.00  .05    4   1.700\n"
                "Cl1     1   0.300   1.700   1.200 11.00  .05    4   1.750\n"
                "HKLF 4\n");
  // (101): J 1 from z; x + z - 1 is 1.65 and 0.5, 2.65 and 1.5.
  EXPECT_EQ(t.read("bl_101.ins"),
            "TITL      101\n" + head +
                "N1      1  -1.200   1.400   1.850 11.00  .05\n"
                "H1      1  -1.200   1.567   1.850 11.00  .05\n"
                "C1      1  -0.700   1.500   1.200 11.00  .05\n"
                "Cl1     1  -0.700   1.700   1.200 11.00  .05\n"
                "N1      1  -0.200   1.400   1.850 11.00  .05\n"
                "H1      1  -0.200   1.567   1.850 11.00  .05\n"
                "C1      1   0.300   1.500   1.200 11.00  .05\n"
                "Cl1     1   0.300   1.700   1.200 11.00  .05\n"
                "HKLF 4\n");
  // (-101): only the copy of C1-CL1 lies on the x > z side (two cells
  // towards -x); the others lie below the plane by less than H and stay.
  EXPECT_EQ(t.read("bl_b101.ins"),
            "TITL     -101\n" + head +
                "N1      1   0.800   1.400   1.850 11.00  .05\n"
                "H1      1   0.800   1.567   1.850 11.00  .05\n"
                "C1      1   0.300   1.500   1.200 11.00  .05\n"
                "Cl1     1   0.300   1.700   1.200 11.00  .05\n"
                "N1      1   1.800   1.400   1.850 11.00  .05\n"
                "H1      1   1.800   1.567   1.850 11.00  .05\n"
                "C1      1  -0.700   1.500   1.200 11.00  .05\n"
                "Cl1     1  -0.700   1.700   1.200 11.00  .05\n"
                "HKLF 4\n");
}

// A slab file that does not fit on the disk is a fatal file error naming
// it; the earlier slab files stay whole and no temporary is left.
TEST_F(SlabRunTest, ASlabFileOnAFullDiskLeavesTheEarlierSlabFiles) {
  setTwoMolecules();
  const char* slabs[] = {"bl_110.ins", "bl_101.ins", "bl_b101.ins"};
  for (const char* name : slabs) t.write(name, "earlier\n");
  const int code = testing_support::runWithFileSizeLimit(200, [this] {
    try {
      writeSlabsOfBlockA(*run);
    } catch (const textio::FileError& e) {
      const bool named = e.error() == "write error (File too large)" && e.file() == "bl_110.ins";
      return named && e.unit() == unit::Slab ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(code, 0);
  for (const char* name : slabs) EXPECT_EQ(t.read(name), "earlier\n") << name;
  EXPECT_TRUE(temporaries(t.path()).empty());
}

TEST_F(SlabRunTest, ABlockThatCannotBeDoubledStopsWithItsOwnBox) {
  run->atoms.LATM = BlockAtoms::kCapacity / 2 + 1;
  EXPECT_EQ(writeSlabsOfBlockA(*run), Step::Stop);
  EXPECT_EQ(run->code, kStoppedWithMessage);
  ASSERT_EQ(kit.messages().size(), 1u);
  EXPECT_EQ(kit.messages()[0].text,
            " block_a.ins holds 10001 atoms, more than 10000 cannot be doubled\r" +
                std::string(run->blockCure()));
  EXPECT_FALSE(t.exists("bl_110.ins"));
}

TEST_F(SlabRunTest, TheTenThousandthMoleculeStopsEachStageWithItsMessage) {
  // 5000 bonded pairs, doubled: the last pair of the copy needs number
  // 10000. Cell edges of 300 angstrom keep the pairs and copies apart.
  std::vector<BlockAtom> atoms;
  std::string blockB = "TITL block_b\nCELL 0.71069 6.0 300.0 300.0 90.0 90.0 90.0\nFVAR\n";
  for (int k = 0; k < 5000; ++k) {
    const float y = 0.01f * static_cast<float>(k % 70);
    const float z = 0.01f * static_cast<float>(k / 70);
    atoms.push_back({"C1", {0.1f, y, z}});
    atoms.push_back({"C2", {0.35f, y, z}});
    for (const char* a : {"C1", "C2"})
      blockB += textio::fmt::line("(A4,I5,3F10.5)", a, 1, a[1] == '1' ? 0.1f : 0.35f, y, z) + "\n";
  }
  t.write("block_b.ins", blockB + "HKLF 4\n");
  t.write("ru_aty.lst", "C1       1    0.1000\n");
  const crystal::Cell big{6.0f, 300.0f, 300.0f, 90.0f, 90.0f, 90.0f};
  ASSERT_TRUE(crystal::MATL(big, vx.ort.ORT, vx.ort.RECMAT));
  setBlock(atoms);
  EXPECT_EQ(writeSlabsOfBlockA(*run), Step::Stop);
  EXPECT_EQ(run->code, 0);
  EXPECT_EQ(writeSlabsOfBlockB(*run), Step::Stop);
  EXPECT_EQ(run->code, 0);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{" 1 NMOL  10000  >9999 error",
                                                      " 2 NMOL  10000  >9999 error"}));
  for (const char* f : {"bl_110.ins", "bl_011.ins"}) EXPECT_FALSE(t.exists(f)) << f;
}

TEST_F(SlabRunTest, BlockBStageDoublesAlongBAndWritesTheLayersOf011And111) {
  t.write("ru_aty.lst", "N1       1   -0.4000\n");
  t.write("block_b.ins",
            "TITL block_b\n"
            "CELL 0.71069 5.0 6.0 7.0 90.0 105.0 90.0\n"
            "FVAR\n"
            "N1    1   0.400   0.300   0.850 11.00 .05\n"
            "H1    1   0.400   0.4667  0.850 11.00 .05\n"
            "C1    1   0.500   0.800   0.100 11.00 .05\n"
            "CL1   1   0.700   0.800   0.100 11.00 .05\n"
            "HKLF 4\n");
  ASSERT_EQ(writeSlabsOfBlockB(*run), Step::Next);
  run->outputs.commit();
  EXPECT_EQ(run->atoms.LATM, 8);
  const std::string head =
      "REM XTAL\n"
      "CELL 0.7107  5.0000  6.0000  7.0000  90.000 105.000  90.000\n"
      "FVAR\n";
  // (011): y + z of the centroids, 1.23 and 0.9 for the block, 2.23 and
  // 1.9 for the copy one cell further along b.
  EXPECT_EQ(t.read("bl_011.ins"),
            "TITL      011\n" + head +
                "N1      1   0.400  -0.700   0.850 11.00  .05    1   1.550\n"
                "H1      1   0.400  -0.533   0.850 11.00  .05    1   1.200\n"
                "C1      1   0.500   0.800   0.100 11.00  .05    2   1.700\n"
                "Cl1     1   0.700   0.800   0.100 11.00  .05    2   1.750\n"
                "N1      1   0.400   0.300   0.850 11.00  .05    3   1.550\n"
                "H1      1   0.400   0.467   0.850 11.00  .05    3   1.200\n"
                "C1      1   0.500   1.800   0.100 11.00  .05    4   1.700\n"
                "Cl1     1   0.700   1.800   0.100 11.00  .05    4   1.750\n"
                "HKLF 4\n");
  // (111): x + y + z is 1.63 and 1.5 for the block, 2.63 and 2.5 for the
  // copy: every molecule moves one cell down in y.
  EXPECT_EQ(t.read("bl_111.ins"),
            "TITL      111\n" + head +
                "N1      1   0.400  -0.700   0.850 11.00  .05\n"
                "H1      1   0.400  -0.533   0.850 11.00  .05\n"
                "C1      1   0.500  -0.200   0.100 11.00  .05\n"
                "Cl1     1   0.700  -0.200   0.100 11.00  .05\n"
                "N1      1   0.400   0.300   0.850 11.00  .05\n"
                "H1      1   0.400   0.467   0.850 11.00  .05\n"
                "C1      1   0.500   0.800   0.100 11.00  .05\n"
                "Cl1     1   0.700   0.800   0.100 11.00  .05\n"
                "HKLF 4\n");
}

TEST_F(SlabRunTest, AMissingBlockBEndsTheStageWithCodeTwo) {
  t.write("ru_aty.lst", "N1       1   -0.4000\n");
  EXPECT_EQ(writeSlabsOfBlockB(*run), Step::Stop);
  EXPECT_EQ(run->code, kMissingBlock);
  EXPECT_TRUE(kit.messages().empty());
  EXPECT_FALSE(t.exists("bl_011.ins"));
}

// ------------------------------------------------------------ slab scans

TEST(SlabRead, TakesTheWritersAtomsByPositionWithNamesAsWritten) {
  crystal::ElementTable elements;
  crystal::SETRAD(elements);
  auto table = crystal::AtomTable::create();
  table->AT[0][4] = 0.25f;  // a charge the read leaves alone
  const std::string text =
      "any\nfour\nheader\nlines\n"
      "cL1    1   0.100   0.200   0.300 11.00  .05    1   1.750\n"
      "Xx2 1,-0.5,2.25,3 junk\n"
      "N3     1   1.000   2.000   3.000 11.00  .05\n"
      "beyond the atoms\n";
  std::istringstream in(text);
  const SlabRead r = readSlabAtoms(in, *table, 3, elements);
  ASSERT_EQ(r.status, SlabRead::Status::Ok);
  EXPECT_EQ(crystal::nameText(table->ATNM[0]), "cL1 ");
  EXPECT_EQ(table->AT[0][3], 1.75f);  // chlorine, whatever the case
  EXPECT_EQ((std::array<float, 3>{table->AT[0][0], table->AT[0][1], table->AT[0][2]}),
            (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(table->AT[0][4], 0.25f);
  EXPECT_EQ(table->AT[1][3], 1.54f);  // no element
  EXPECT_EQ(table->AT[1][0], -0.5f);
  EXPECT_EQ(table->AT[2][2], 3.0f);

  struct Case {
    std::string text;
    SlabRead::Status status;
    long line;
  };
  const Case bad[] = {
      {"a\nb\nc\nd\nC1   1 0 0 0\n", SlabRead::Status::TooFewLines, 5},
      {"a\nb\nc\n", SlabRead::Status::TooFewLines, 3},
      {"a\nb\nc\nd\nC1   1 0 0 0\nC2   1 0 x 0\n", SlabRead::Status::BadLine, 6},
      {"a\nb\nc\nd\nC1   1 0 0 0\nC2   1 0 0\n", SlabRead::Status::BadLine, 6},
  };
  for (const Case& c : bad) {
    std::istringstream in2(c.text);
    const SlabRead r2 = readSlabAtoms(in2, *table, 2, elements);
    EXPECT_EQ(r2.status, c.status) << c.text;
    EXPECT_EQ(r2.line, c.line) << c.text;
  }
}

// The charges of ru_aty.lst, and the H-bond list, for the two molecules.
class SlabScanTest : public SlabRunTest {
 protected:
  SlabScanTest() {
    t.write("ru_aty.lst",
              "N1       1   -0.4000\n"
              "H1       2    0.3000\n"
              "C1       3    0.2000\n"
              "CL1      4   -0.1000\n");
    run->hb.count = 2;
    run->hb.IHB[0] = crystal::kDonor;
    run->hb.HBNM[0] = crystal::toAtomName("H1");
    run->hb.IHB[1] = crystal::kAcceptor;
    run->hb.HBNM[1] = crystal::toAtomName("Cl1");
  }

  float listCharge(const crystal::AtomName& name) const {
    const std::string n(crystal::nameText(name));
    if (n == "N1  ") return -0.4f;
    if (n == "H1  ") return 0.3f;
    if (n == "C1  ") return 0.2f;
    if (n == "Cl1 ") return -0.1f;
    ADD_FAILURE() << n;
    return 0.0f;
  }

  // Charges summed over the atoms of a hit file, by sign.
  std::array<float, 2> hitCharges(const std::string& file) {
    std::istringstream in(t.read(file));
    std::string line;
    std::array<float, 2> sums{0.0f, 0.0f};
    for (int k = 0; std::getline(in, line); ++k) {
      if (k < 4 || line == "HKLF 4") continue;
      const float q = listCharge(crystal::toAtomName(line));
      if (q > 0.0f) sums[0] += q;
      if (q < 0.0f) sums[1] += q;
    }
    return sums;
  }
};

TEST_F(SlabScanTest, EachSlabIsReadChargedSortedAndProbed) {
  setTwoMolecules();
  ASSERT_EQ(writeSlabsOfBlockA(*run), Step::Next);
  struct Case {
    Slab slab;
    int row;
    const char* hitFile;
    const char* title;
    double d1, d2;  // edges |P1 - P2|, |P3 - P2|
  };
  // a 5, b 6, c 7, beta 105: |a - c| and |a + c| from the cosine rule.
  const double cb = std::cos(105.0 * M_PI / 180.0);
  const double aMinusC = std::sqrt(25.0 + 49.0 - 70.0 * cb);
  const double aPlusC = std::sqrt(25.0 + 49.0 + 70.0 * cb);
  const Case cases[] = {
      {Slab::S110, row::Slab110, "bl_110_hit.ins", "TITL  bl_110_hits", 7.0, std::sqrt(61.0)},
      {Slab::S101, row::Slab101, "bl_101_hit.ins", "TITL  bl_101_hits", aMinusC, 6.0},
      {Slab::SMinus101, row::SlabMinus101, "bl_b101_hit.ins", "TITL bl_b101_hits", aPlusC, 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hitFile);
    ASSERT_EQ(slabScan(*run, c.slab), Step::Next);
    run->outputs.commit();
    const BlockAtoms& atoms = run->atoms;
    ASSERT_EQ(atoms.LATM, 8);
    // Every atom has the charge of its name, the Cl1 atoms included (the
    // list spells CL1), whatever row the previous scan's sort left it in.
    for (int i = 0; i < atoms.LATM; ++i)
      EXPECT_EQ(atoms.tab().AT[i][4], listCharge(atoms.tab().ATNM[i])) << i;
    EXPECT_EQ(std::count(atoms.INDAT.begin(), atoms.INDAT.begin() + 8, 1) > 0, true);

    const ResultRow& r = run->results.row(c.row);
    EXPECT_NEAR(r.BVA[0], c.d1, 1e-4);
    EXPECT_NEAR(r.BVA[1], c.d2, 1e-4);
    EXPECT_NEAR(r.RAREA, c.d1 * c.d2 * std::sin(r.BVA[2] * M_PI / 180.0), 1e-3);
    const std::string hits = t.read(c.hitFile);
    EXPECT_EQ(hits.substr(0, hits.find('\n')), c.title);
    EXPECT_NE(hits.find("\nCELL 0.71069     5.000    6.000    7.000    90.00   105.00    90.00\n"
                        "LATT -1\nFVAR\n"),
              std::string::npos);
    const std::array<float, 2> q = hitCharges(c.hitFile);
    EXPECT_FLOAT_EQ(r.RVE[0], q[0]);
    EXPECT_FLOAT_EQ(r.RVE[1], q[1]);
    EXPECT_FLOAT_EQ(r.RVE[2], q[0] + q[1]);
    EXPECT_FLOAT_EQ(r.RVE[3], 100.0f * q[0] / r.RAREA);
    EXPECT_FLOAT_EQ(r.RDON[0], 100.0f * static_cast<float>(r.IDON[0]) / r.RAREA);
    EXPECT_EQ(r.IDON[0], r.IADH[0]);
    EXPECT_EQ(r.IDON[1], r.IADH[1]);
    EXPECT_GT(r.RDIST[0], 0.0f);
    EXPECT_FLOAT_EQ(r.RDIST[1], r.BVA[0] * static_cast<float>(static_cast<int>(r.BVA[1] / STEP) - 1));
  }
  // Sorted on x - z, largest first, after the last scan.
  for (int i = 1; i < 8; ++i)
    EXPECT_GE(run->atoms.tab().AT[i - 1][0] - run->atoms.tab().AT[i - 1][2],
              run->atoms.tab().AT[i][0] - run->atoms.tab().AT[i][2]);
  // No field: no map.
  EXPECT_FALSE(t.exists("110_map.lst"));
}

TEST_F(SlabScanTest, AMissingSlabFileStopsTheCommandWithCodeTwo) {
  setTwoMolecules();
  ASSERT_EQ(writeSlabsOfBlockA(*run), Step::Next);
  run->outputs.commit();
  std::filesystem::remove(t.path() / "bl_101.ins");
  vx.kit.WDialogLoad(resources::progress::Dialog);
  run->progressShown = true;
  EXPECT_EQ(slabScan(*run, Slab::S101), Step::Stop);
  EXPECT_EQ(run->code, kMissingBlock);
  EXPECT_FALSE(run->progressShown);
  EXPECT_TRUE(kit.messages().empty());
  EXPECT_FALSE(t.exists("bl_101_hit.ins"));
}

TEST_F(SlabScanTest, ASlabCutShortIsAFatalFileError) {
  setTwoMolecules();
  ASSERT_EQ(writeSlabsOfBlockA(*run), Step::Next);
  run->outputs.commit();
  const std::string slab = t.read("bl_110.ins");
  t.write("bl_110.ins", slab.substr(0, slab.find("C1 ")));  // two of eight atoms left
  try {
    slabScan(*run, Slab::S110);
    FAIL() << "no error";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.file(), "bl_110.ins");
    EXPECT_EQ(e.unit(), unit::Block);
  }
}

TEST_F(SlabScanTest, VerboseGeometryLinesComeInEachSlabsOrder) {
  setTwoMolecules();
  ASSERT_EQ(writeSlabsOfBlockA(*run), Step::Next);
  vx.set.IRSET(shell::irs::Verbose) = 1;
  for (Slab slab : {Slab::S110, Slab::S101, Slab::SMinus101}) ASSERT_EQ(slabScan(*run, slab), Step::Next);
  std::vector<std::string> starts;
  for (const std::string& line : logLines()) starts.push_back(line.substr(0, 12));
  EXPECT_EQ(starts, (std::vector<std::string>{" P1 - P2    ", " 110 PLANE  ", " 101 PLANE  ",
                                              " P1 - P2    ", " b101 PLANE ", " P1 - P2    "}));
  // The last status text is the last grid point of the (-101) grid.
  const auto texts = kit.callsOf("WStatusBarText");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().args[1].substr(0, 5), "-101 ");
}

TEST_F(SlabScanTest, TheGridSearchGivesTheOutputOfTheSearchInTableOrder) {
  // Random blocks of small molecules; every output of the three scans, with
  // the field on, must be identical for both searches.
  vx.set.IRSET(shell::irs::CalcField) = 1;
  vx.set.RSET(shell::rss::ShortestEdge) = 5.0f;
  std::mt19937 rng(16);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const char* names[] = {"C1", "O1", "N1", "H1", "CL1"};
  for (int trial = 0; trial < 4; ++trial) {
    std::vector<BlockAtom> atoms;
    for (int m = 0; m < 12; ++m) {
      const crystal::Vec3 x{u(rng), 3.0f * u(rng), 3.0f * u(rng)};
      for (int k = 0; k < 3; ++k)
        atoms.push_back({names[(m + k) % 5], {x[0], x[1] + 0.2f * static_cast<float>(k), x[2]}});
    }
    setBlock(atoms);
    ASSERT_EQ(writeSlabsOfBlockA(*run), Step::Next);
    const int LATM = run->atoms.LATM;
    std::vector<std::string> outputs[2];
    std::vector<ResultRow> rows[2];
    const ContactMethod methods[] = {ContactMethod::InOrder, ContactMethod::Grid};
    for (int m = 0; m < 2; ++m) {
      run->atoms.LATM = LATM;
      run->results = FaceResults{};
      for (Slab slab : {Slab::S110, Slab::S101, Slab::SMinus101}) {
        ASSERT_EQ(slabScan(*run, slab, ScanOptions{methods[m], m == 0 ? 1 : 3}), Step::Next);
      }
      run->outputs.commit();
      for (const char* f : {"bl_110_hit.ins", "bl_101_hit.ins", "bl_b101_hit.ins", "110_map.lst",
                            "101_map.lst", "b101_map.lst"})
        outputs[m].push_back(t.read(f));
      for (int r : {row::Slab110, row::Slab101, row::SlabMinus101})
        rows[m].push_back(run->results.row(r));
    }
    EXPECT_EQ(outputs[0], outputs[1]) << "trial " << trial;
    for (std::size_t k = 0; k < rows[0].size(); ++k)
      EXPECT_EQ(std::memcmp(&rows[0][k], &rows[1][k], sizeof(ResultRow)), 0) << trial << " " << k;
    EXPECT_GT(outputs[1][0].size(), 80u);  // something was hit
  }
}

}  // namespace
}  // namespace faces
