// Centroids, the layer shift, the (111) share and the duplicate removal.
#include <gtest/gtest.h>

#include <sstream>

#include "layer_extraction.h"
#include "test_support.h"
#include "textio.h"

namespace slabcomposer {
namespace {

struct ShiftCase {
  float p, q;
  int s;
};

TEST(LayerShift, MovesTheCentroidIntoTheLayerOfItsCell) {
  const std::vector<ShiftCase> cases = {
      {0.6f, 2.7f, 3},   // J = 2, T = 1.3 > 1: x + y of the moved centroid 0.3
      {1.9f, 0.5f, 1},   // second layer, T = 2.4 > 2
      {1.4f, 0.3f, 0},   // second layer already, T = 1.7
      {0.3f, 0.4f, 0},   // first layer already
      {0.8f, 0.4f, 1},   // first layer, T = 1.2 > 1
      {1.3f, 1.5f, 1},   // J = 1, T = 1.8: only J
      {0.2f, 5.85f, 6},  // J = 5, T = 1.05
      {-0.5f, 0.2f, 0},  // negative centroids: nothing is subtracted below 0
      {0.5f, -1.2f, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(layerShift(c.p, c.q), c.s) << c.p << " " << c.q;
}

TEST(Threshold111, LargerInPlaneCountMinusOne) {
  EXPECT_EQ(thresholdOf111(Face::A, {2, 6, 3}), 5);
  EXPECT_EQ(thresholdOf111(Face::B, {6, 1, 4}), 5);
  EXPECT_EQ(thresholdOf111(Face::C, {5, 4, 2}), 4);
  EXPECT_EQ(thresholdOf111(Face::A, {6, 2, 3}), 2);
}

TEST(Centroids, SumInBlockOrderForAnyNumberOfMolecules) {
  AtomTable atoms;
  // 1500 one-atom molecules numbered from the top down, then a two-atom one
  // whose atoms are apart, and an atom without a molecule.
  for (int m = 1500; m >= 1; --m) atoms.add("C1  ", {0.001f * m, 0.5f, 0.25f}, m);
  atoms.add("O1  ", {0.25f, 0.5f, 0.75f}, 2000);
  atoms.add("X1  ", {9.0f, 9.0f, 9.0f}, 0);
  atoms.add("O2  ", {0.75f, 1.0f, 1.25f}, 2000);
  const MoleculeCentroids c = computeCentroids(atoms);
  ASSERT_EQ(c.number.size(), 1501u);
  EXPECT_EQ(c.number.front(), 1);
  EXPECT_EQ(c.number[1499], 1500);
  EXPECT_EQ(c.number.back(), 2000);
  EXPECT_EQ(c.CN[1499], (std::array<float, 3>{0.001f * 1500, 0.5f, 0.25f}));
  EXPECT_EQ(c.CN.back(), (std::array<float, 3>{0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(c.ICFRAG.back(), 2);
  EXPECT_EQ(c.members.back(), (std::vector<int>{1500, 1502}));
  EXPECT_EQ(c.ofAtom[0], 1499);
  EXPECT_EQ(c.ofAtom[1501], -1);
}

TEST(Share111, MoleculesStrictlyBelowTheThresholdByAscendingNumber) {
  AtomTable atoms;
  atoms.add("N3  ", {1.5f, 2.0f, 1.5f}, 3);      // sum exactly 5: left out
  atoms.add("C2  ", {1.0f, 2.0f, 1.99f}, 2);     // molecule 2: sum 4.99
  atoms.add("C1  ", {0.1f, 0.2f, 0.3f}, 1);      // molecule 1
  atoms.add("H2  ", {1.0f, 2.0f, 1.99f}, 2);
  atoms.add("Q0  ", {0.1f, 0.1f, 0.1f}, 0);      // no molecule: never written
  std::ostringstream os;
  write111Share(os, atoms, computeCentroids(atoms), 5);
  EXPECT_EQ(os.str(),
            "C1      1   0.10000   0.20000   0.30000 11. .05\n"
            "C2      1   1.00000   2.00000   1.99000 11. .05\n"
            "H2      1   1.00000   2.00000   1.99000 11. .05\n");
}

TEST(Duplicates, AMarkedAtomStillMarksLaterOnes) {
  const std::vector<std::array<float, 3>> xyz = {
      {0.5f, 0.5f, 0.5f},        // kept
      {0.5009f, 0.5f, 0.5f},     // within 0.001 of the first
      {0.5018f, 0.5f, 0.5f},     // within 0.001 of the second only
      {0.5030f, 0.5f, 0.5f},     // 0.0012 from the third: kept
      {0.5f, 0.5f, 0.5011f},     // 0.0011 from the first in z: kept
      {0.5f, 0.4991f, 0.5006f},  // near the first and the fifth
      {-0.0004f, 0.0f, 0.0f},    // across zero and a grid line
      {0.0004f, 0.0f, 0.0f},
      {0.00999f, 0.0f, 0.0f},    // 0.0096 from the previous: kept
      {0.01001f, 0.0f, 0.0f},    // across a grid line from the previous
  };
  EXPECT_EQ(markDuplicates(xyz),
            (std::vector<bool>{false, true, true, false, false, true, false, true, false, true}));
}

TEST(Duplicates, RewriteReadsEveryLineOfALongFile) {
  test::TempDir dir;
  std::ostringstream os;
  const Cell A{8.0f, 9.0f, 10.0f, 90.0f, 100.5f, 90.0f};
  writeLayerHeader(os, "111", A);
  auto at = [](int i) {
    return std::array<float, 3>{0.002f * (i % 100), 0.002f * (i / 100), 0.5f};
  };
  for (int i = 0; i < 7000; ++i) writeLayerAtom(os, "C1  ", at(i));
  writeLayerAtom(os, "X1  ", at(6999));  // a copy of the last atom, line 7001
  writeLayerAtom(os, "X2  ", at(0));     // and of the first
  writeLayerAtom(os, "N1  ", {0.9f, 0.9f, 0.9f});
  os << "HKLF 4\n";
  test::writeText(dir / "bl_111.ins", removeDuplicateAtoms(os.str()));

  const auto lines = test::readLines(dir / "bl_111.ins");
  ASSERT_EQ(lines.size(), 5u + 7001u + 1u);
  EXPECT_EQ(lines[0], "TITL 111 BLOCK");
  EXPECT_EQ(lines[1], "REM 111 layer");
  EXPECT_EQ(lines[2], "CELL 0.71069     8.0000    9.0000   10.0000    90.000   100.500    90.000");
  EXPECT_EQ(lines[3], "LATT -1");
  EXPECT_EQ(lines[4], "FVAR");
  EXPECT_EQ(lines[5 + 6999], "C1      1   0.19800   0.13800   0.50000 11. .05");
  EXPECT_EQ(lines[5 + 7000], "N1      1   0.90000   0.90000   0.90000 11. .05");
  EXPECT_EQ(lines.back(), "HKLF 4");
}

}  // namespace
}  // namespace slabcomposer
