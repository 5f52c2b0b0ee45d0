#include "faces/slab_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace faces {
namespace {

// A monoclinic cell: a 8, b 6, c 7, beta 100.
const crystal::Cell kCell{8.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f};

crystal::Orthogonalisation orthogonalisation(const crystal::Cell& cell) {
  crystal::Orthogonalisation o;
  EXPECT_TRUE(crystal::MATL(cell, o.ORT, o.RECMAT));
  return o;
}

// A block of three atoms (a two-atom molecule and a lone ion), doubled
// along a.
class SlabFileTest : public ::testing::Test {
 protected:
  SlabFileTest() {
    const struct {
      const char* name;
      crystal::Vec3 x;
      float radius;
    } atoms[] = {{"C1", {0.6f, 2.6f, 0.3f}, 1.70f},
                 {"O1", {0.6f, 2.8f, 0.3f}, 1.52f},
                 {"Na1", {0.2f, 0.3f, 1.9f}, 2.27f}};
    for (int i = 0; i < 3; ++i) {
      table->ATNM[i] = crystal::toAtomName(atoms[i].name);
      for (int k = 0; k < 3; ++k) table->AT[i][k] = atoms[i].x[k];
      table->AT[i][3] = atoms[i].radius;
      table->AT[i][4] = -0.5f;
    }
    doubleBlock(*table, 3, 0);
  }

  std::string write(SlabPlane plane) {
    const SlabCentroids centroids = slabCentroids(*table, INMOL, 2);
    std::ostringstream os;
    writeSlabFile(os, plane, kCell, SlabSource{*table, 6, 3, INMOL, centroids, ort});
    return os.str();
  }

  std::unique_ptr<crystal::AtomTable> table = crystal::AtomTable::create();
  std::vector<int> INMOL{1, 1, 0, 2, 2, 0};
  crystal::Orthogonalisation ort = orthogonalisation(kCell);
};

TEST_F(SlabFileTest, DoublingCopiesNameRadiusAndChargeOneCellFurther) {
  EXPECT_EQ(crystal::nameText(table->ATNM[5]), "Na1 ");
  EXPECT_EQ(table->AT[5][0], 0.2f + 1.0f);
  EXPECT_EQ(table->AT[5][1], 0.3f);
  EXPECT_EQ(table->AT[5][3], 2.27f);
  EXPECT_EQ(table->AT[5][4], -0.5f);
}

TEST_F(SlabFileTest, FilesHoldEveryRowMovedByItsMoleculesCentroid) {
  const std::string header110 =
      "TITL      110\n"
      "REM XTAL\n"
      "CELL 0.7107  8.0000  6.0000  7.0000  90.000 100.000  90.000\n"
      "FVAR\n";
  // Molecule 1 (centroid 0.6, 2.7): J 2, T1 1.3, three cells down in x; its
  // copy (1.6, 2.7): T1 2.3, three cells. The lone ion stays in both halves.
  EXPECT_EQ(write(SlabPlane::P110),
            header110 +
                "C1      1  -2.400   2.600   0.300 11.00  .05    1   1.700\n"
                "O1      1  -2.400   2.800   0.300 11.00  .05    1   1.520\n"
                "Na1     1   0.200   0.300   1.900 11.00  .05    0   2.270\n"
                "C1      1  -1.400   2.600   0.300 11.00  .05    2   1.700\n"
                "O1      1  -1.400   2.800   0.300 11.00  .05    2   1.520\n"
                "Na1     1   1.200   0.300   1.900 11.00  .05    0   2.270\n"
                "HKLF 4\n");
  // (101): the ion's own centroid gives J 1 and T1 1.1 (2.1 for the copy):
  // two cells down; the molecule (x + z below 1, 2) stays.
  EXPECT_EQ(write(SlabPlane::P101),
            "TITL      101\n"
            "REM XTAL\n"
            "CELL 0.7107  8.0000  6.0000  7.0000  90.000 100.000  90.000\n"
            "FVAR\n"
            "C1      1   0.600   2.600   0.300 11.00  .05\n"
            "O1      1   0.600   2.800   0.300 11.00  .05\n"
            "Na1     1  -1.800   0.300   1.900 11.00  .05\n"
            "C1      1   1.600   2.600   0.300 11.00  .05\n"
            "O1      1   1.600   2.800   0.300 11.00  .05\n"
            "Na1     1  -0.800   0.300   1.900 11.00  .05\n"
            "HKLF 4\n");
  // (-101): the molecule lies on the x > z side in both halves (two cells
  // towards -x); the ion lies 1.7 c-heights below the plane (one cell
  // towards +x), its copy 0.7 below (stays).
  EXPECT_EQ(write(SlabPlane::M101),
            "TITL     -101\n"
            "REM XTAL\n"
            "CELL 0.7107  8.0000  6.0000  7.0000  90.000 100.000  90.000\n"
            "FVAR\n"
            "C1      1  -1.400   2.600   0.300 11.00  .05\n"
            "O1      1  -1.400   2.800   0.300 11.00  .05\n"
            "Na1     1   1.200   0.300   1.900 11.00  .05\n"
            "C1      1  -0.400   2.600   0.300 11.00  .05\n"
            "O1      1  -0.400   2.800   0.300 11.00  .05\n"
            "Na1     1   1.200   0.300   1.900 11.00  .05\n"
            "HKLF 4\n");
}

TEST(SlabLayerRule, MovesByWholeCellsWithStrictThresholds) {
  struct Case {
    SlabPlane plane;
    crystal::Vec3 c;
    bool copy;
    float moved;  // cells subtracted from the moved coordinate
  };
  const Case cases[] = {
      {SlabPlane::P110, {0.6f, 2.7f, 0.0f}, false, 3.0f},   // J 2, T1 1.3
      {SlabPlane::P110, {1.6f, 2.7f, 0.0f}, true, 3.0f},    // J 2, T1 2.3
      {SlabPlane::P110, {1.4f, 0.3f, 0.0f}, true, 0.0f},    // T1 1.7 below 2
      {SlabPlane::P110, {0.5f, 0.5f, 0.0f}, false, 0.0f},   // T1 exactly 1
      {SlabPlane::P110, {1.5f, 0.5f, 0.0f}, true, 0.0f},    // T1 exactly 2
      {SlabPlane::P110, {1.5f, -0.5f, 0.0f}, false, 0.0f},  // J 0 from -0.5
      {SlabPlane::P110, {0.5f, 0.99f, 0.0f}, false, 1.0f},  // J 0, T1 1.49
      {SlabPlane::P110, {0.2f, -1.5f, 0.0f}, false, 0.0f},  // J -1 adds nothing
      {SlabPlane::P101, {0.8f, 9.0f, 0.7f}, false, 1.0f},   // y plays no part
      {SlabPlane::P011, {9.0f, 0.6f, 1.5f}, false, 2.0f},   // J 1, T1 1.1
      {SlabPlane::P111, {0.5f, 0.4f, 0.3f}, false, 1.0f},   // T1 1.2
      {SlabPlane::P111, {0.5f, 0.4f, 0.3f}, true, 0.0f},
  };
  for (const Case& k : cases) {
    const int axis = k.plane == SlabPlane::P011 || k.plane == SlabPlane::P111 ? 1 : 0;
    const crystal::Vec3 x{5.0f, 5.0f, 5.0f};
    const crystal::Vec3 y = layerPosition(k.plane, x, k.c, k.copy);
    crystal::Vec3 expected = x;
    expected[axis] = 5.0f - k.moved;
    EXPECT_EQ(y, expected) << static_cast<int>(k.plane) << " " << k.c[0] << " " << k.c[1] << " "
                           << k.c[2];
  }
}

TEST(SlabMinus101Rule, SideOfThePlaneDecidesTheMove) {
  // Orthogonal 10 x 10 x 10 cell: H = |a - c| / 2 = 7.07; a point (0, y, z)
  // lies z 7.07 below the plane.
  const crystal::Orthogonalisation o = orthogonalisation({10, 10, 10, 90, 90, 90});
  const Minus101Plane plane = minus101Plane(o);
  struct Case {
    crystal::Vec3 c;
    float dx;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, 0.0f},    // on the plane
      {{0.9f, 0.5f, 0.1f}, -2.0f},   // x > z, however close
      {{9.0f, 0.5f, 0.0f}, -2.0f},   // however far
      {{0.0f, 0.3f, 0.5f}, 0.0f},    // below, nearer than H
      {{0.0f, 0.3f, 1.5f}, 1.0f},    // 1.5 H below
      {{0.0f, 0.3f, 3.2f}, 3.0f},    // 3.2 H below
  };
  for (const Case& k : cases) {
    const crystal::Vec3 x{0.25f, 0.5f, 0.75f};
    const crystal::Vec3 y = minus101Position(plane, o, x, k.c);
    EXPECT_EQ(y[0], 0.25f + k.dx) << k.c[0] << " " << k.c[2];
    EXPECT_EQ(y[1], 0.5f);
    EXPECT_EQ(y[2], 0.75f);
  }
}

}  // namespace
}  // namespace faces
