// The slab stages and slab scans of a face analysis, on a small monoclinic
// block held in the command's state, in a temporary job folder.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
#include "fake_kit.h"
#include "temp_dir.h"

namespace faces {
namespace {

// a 5, b 6, c 7, beta 105.
const crystal::Cell kCell{5.0f, 6.0f, 7.0f, 90.0f, 105.0f, 90.0f};

struct BlockAtom {
  const char* name;
  crystal::Vec3 x;
};

class SlabRunTest : public ::testing::Test {
 protected:
  SlabRunTest() {
    crystal::SETRAD(vx.elements);
    EXPECT_TRUE(crystal::MATL(kCell, vx.ort.ORT, vx.ort.RECMAT));
    run.atoms.BCELL = kCell;
    run.hb.count = 0;
    run.PROBER = 1.5f;
  }

  // Fills the table as the block reader and the molecule step leave it:
  // names as given, van der Waals radii, Cartesian positions.
  void setBlock(const std::vector<BlockAtom>& atoms) {
    BlockAtoms& b = run.atoms;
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

  // Two molecules: N1-H1 (x 0.8, z 0.85) and C1-CL1 (x 0.3, z 0.2).
  void setTwoMolecules() {
    setBlock({{"N1", {0.8f, 0.4f, 0.85f}},
              {"H1", {0.8f, 0.5667f, 0.85f}},
              {"C1", {0.3f, 0.5f, 0.2f}},
              {"CL1", {0.3f, 0.7f, 0.2f}}});
  }

  TempDir dir;
  CurrentFolder here{dir.path()};
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  FaceRun run{vx, kCell};
};

TEST_F(SlabRunTest, BlockAStageWritesThreeSlabsOfTheDoubledBlock) {
  setTwoMolecules();
  ASSERT_EQ(writeSlabsOfBlockA(run), Step::Next);
  EXPECT_EQ(run.atoms.LATM, 8);
  EXPECT_EQ(run.atoms.NMOL, 4);
  const std::string head =
      "REM XTAL\n"
      "CELL 0.7107  5.0000  6.0000  7.0000  90.000 105.000  90.000\n"
      "FVAR\n";
  // (110): x + y of the centroids, 1.28 and 0.9 for the block, 2.28 and 1.9
  // for the copy: the N-H molecule moves one cell in both halves.
  EXPECT_EQ(dir.read("bl_110.ins"),
            "TITL      110\n" + head +
                "N1      1  -0.200   0.400   0.850 11.00  .05    1   1.550\n"
                "H1      1  -0.200   0.567   0.850 11.00  .05    1   1.200\n"
                "C1      1   0.300   0.500   0.200 11.00  .05    2   1.700\n"
                "Cl1     1   0.300   0.700   0.200 11.00  .05    2   1.750\n"
                "N1      1   0.800   0.400   0.850 11.00  .05    3   1.550\n"
                "H1      1   0.800   0.567   0.850 11.00  .05    3   1.200\n"
                "C1      1   1.300   0.500   0.200 11.00  .05    4   1.700\n"
                "Cl1     1   1.300   0.700   0.200 11.00  .05    4   1.750\n"
                "HKLF 4\n");
  EXPECT_EQ(dir.read("bl_101.ins"),
            "TITL      101\n" + head +
                "N1      1  -0.200   0.400   0.850 11.00  .05\n"
                "H1      1  -0.200   0.567   0.850 11.00  .05\n"
                "C1      1   0.300   0.500   0.200 11.00  .05\n"
                "Cl1     1   0.300   0.700   0.200 11.00  .05\n"
                "N1      1   0.800   0.400   0.850 11.00  .05\n"
                "H1      1   0.800   0.567   0.850 11.00  .05\n"
                "C1      1   1.300   0.500   0.200 11.00  .05\n"
                "Cl1     1   1.300   0.700   0.200 11.00  .05\n"
                "HKLF 4\n");
  // (-101): molecules with x > z move two cells towards -x; the N-H
  // molecule of the block lies just below the plane and stays.
  EXPECT_EQ(dir.read("bl_b101.ins"),
            "TITL     -101\n" + head +
                "N1      1   0.800   0.400   0.850 11.00  .05\n"
                "H1      1   0.800   0.567   0.850 11.00  .05\n"
                "C1      1  -1.700   0.500   0.200 11.00  .05\n"
                "Cl1     1  -1.700   0.700   0.200 11.00  .05\n"
                "N1      1  -0.200   0.400   0.850 11.00  .05\n"
                "H1      1  -0.200   0.567   0.850 11.00  .05\n"
                "C1      1  -0.700   0.500   0.200 11.00  .05\n"
                "Cl1     1  -0.700   0.700   0.200 11.00  .05\n"
                "HKLF 4\n");
}

TEST_F(SlabRunTest, ABlockThatCannotBeDoubledStopsWithCodeTwo) {
  run.atoms.LATM = BlockAtoms::kCapacity / 2 + 1;
  EXPECT_EQ(writeSlabsOfBlockA(run), Step::Stop);
  EXPECT_EQ(run.code, kMissingBlock);
  ASSERT_EQ(kit.messages().size(), 1u);
  EXPECT_EQ(kit.messages()[0].text, " block_a.ins holds 10001 atoms, more than 10000 cannot be doubled");
  EXPECT_FALSE(dir.exists("bl_110.ins"));
}

TEST_F(SlabRunTest, TheTenThousandthMoleculeStopsTheStageWithItsMessage) {
  // 5000 bonded pairs, doubled: the last pair of the copy needs number
  // 10000.
  std::vector<BlockAtom> atoms;
  for (int k = 0; k < 5000; ++k) {
    const float y = 0.1f * static_cast<float>(k % 70);
    const float z = 0.1f * static_cast<float>(k / 70);
    atoms.push_back({"C1", {0.1f, y, z}});
    atoms.push_back({"C2", {0.35f, y, z}});
  }
  const crystal::Cell big{6.0f, 300.0f, 300.0f, 90.0f, 90.0f, 90.0f};
  ASSERT_TRUE(crystal::MATL(big, vx.ort.ORT, vx.ort.RECMAT));
  setBlock(atoms);
  run.code = 0;
  EXPECT_EQ(writeSlabsOfBlockA(run), Step::Stop);
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(kit.messages().size(), 1u);
  EXPECT_EQ(kit.messages()[0].text, " 1 NMOL  10000  >9999 error");
  EXPECT_FALSE(dir.exists("bl_110.ins"));
}

}  // namespace
}  // namespace faces
