/*
 * Checks the cell routines against worked cells. MATL turns the six cell parameters into a matrix
 * whose columns are the a, b and c edges in Cartesian space, with exact zeros above the diagonal.
 * It also stores six RECMAT values, which are the lower triangle of MATL2's inverse read column by
 * column. Degenerate cells make both routines return false and leave their outputs untouched.
 * F2CART, CA2FR and F32C then apply these matrices to vectors.
 */
#include "crystal/cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace crystal {
namespace {

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

Vec3 column(const Mat3& m, int j) { return {at(m, 1, j), at(m, 2, j), at(m, 3, j)}; }

struct Worked {
  Cell cell;
  Vec3 a, b, c;
  Recmat recmat;
  float volume;
};

// In the 100-degree cell, a is (5 sin 100, 0, 5 cos 100) = (4.92404, 0, -0.868241), and the volume
// is 5·6·7·sin 100 = 206.81. In the cubic cell, RECMAT's 0.1 entries fall at positions 0, 3 and 5,
// the diagonal of the lower triangle.
const Worked kWorked[] = {
    {{10, 10, 10, 90, 90, 90}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {0.1f, 0, 0, 0.1f, 0, 0.1f}, 1000.0f},
    {{5, 6, 7, 90, 100, 90},
     {4.92404f, 0, -0.868241f},
     {0, 6, 0},
     {0, 0, 7},
     {0.203085f, 0, 0.0251896f, 0.166667f, 0, 0.142857f},
     206.81f},
    {{8, 9, 10, 70, 80, 100},
     {7.62457f, -1.98396f, 1.38919f},
     {0, 8.45723f, 3.07818f},
     {0, 0, 10},
     {0.131155f, 0.0307673f, -0.0276906f, 0.118242f, -0.036397f, 0.1f},
     644.83f},
};

TEST(Matl, WorkedCells) {
  for (const Worked& w : kWorked) {
    Mat3 m{};
    Recmat recmat{};
    ASSERT_TRUE(MATL(w.cell, m, recmat));
    expectNear(column(m, 1), w.a, 2e-5f);
    expectNear(column(m, 2), w.b, 2e-5f);
    expectNear(column(m, 3), w.c, 2e-5f);
    // The zero elements above the diagonal are stored as exact zeros.
    EXPECT_EQ(at(m, 1, 2), 0.0f);
    EXPECT_EQ(at(m, 1, 3), 0.0f);
    EXPECT_EQ(at(m, 2, 3), 0.0f);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(recmat[i], w.recmat[i], 2e-6f) << "RECMAT " << i;
    EXPECT_NEAR(VCEL(w.cell), w.volume, 0.01f);
  }
}

TEST(Matl, RightAnglesLeaveSinglePrecisionResidues) {
  // cos(90 / 57.29578) is not exactly 0 in single precision.
  Mat3 m{};
  Recmat recmat{};
  ASSERT_TRUE(MATL({10, 10, 10, 90, 90, 90}, m, recmat));
  EXPECT_NE(at(m, 3, 2), 0.0f);
  EXPECT_LT(std::fabs(at(m, 3, 2)), 1e-5f);
  // The residue equals 10 times the single-precision cosine exactly, so MATL converts degrees with
  // 57.29578.
  EXPECT_EQ(at(m, 3, 2), 10.0f * std::cos(90.0f / 57.29578f));
}

TEST(Matl2, IsTheInverseAndMatchesRecmat) {
  for (const Worked& w : kWorked) {
    Mat3 m{}, mi{};
    Recmat recmat{};
    ASSERT_TRUE(MATL(w.cell, m, recmat));
    ASSERT_TRUE(MATL2(w.cell, mi));
    // The inverse times the matrix must give the identity to within 1e-5.
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        float sum = 0.0f;
        for (int k = 1; k <= 3; ++k) sum += at(mi, i, k) * at(m, k, j);
        EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
      }
    }
    const float lower[6] = {at(mi, 1, 1), at(mi, 2, 1), at(mi, 3, 1), at(mi, 2, 2), at(mi, 3, 2), at(mi, 3, 3)};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(recmat[i], lower[i], 1e-6f);
    EXPECT_EQ(at(mi, 1, 2), 0.0f);
    EXPECT_EQ(at(mi, 1, 3), 0.0f);
    EXPECT_EQ(at(mi, 2, 3), 0.0f);
  }
}

TEST(Matl, DegenerateCellsAreReportedAndChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 30 + 30 is less than 90, so no cell closes with these angles; the NaN cells must be refused
  // like the others.
  const Cell degenerate[] = {
      {0, 10, 10, 90, 90, 90},   {10, -1, 10, 90, 90, 90},  {10, 10, 0, 90, 90, 90},
      {10, 10, 10, 0, 90, 90},   {10, 10, 10, 90, 180, 90}, {10, 10, 10, 90, 90, 200},
      {10, 10, 10, 30, 30, 90},  // the angles close no cell
      {nan, 10, 10, 90, 90, 90}, {10, 10, 10, 90, nan, 90},
  };
  for (const Cell& cell : degenerate) {
    Mat3 m;
    // Outputs are prefilled with 7, 3 and 5 so that any write by a refused call shows up.
    m.fill(7.0f);
    Recmat recmat;
    recmat.fill(3.0f);
    EXPECT_FALSE(MATL(cell, m, recmat)) << cell[0] << " " << cell[3];
    EXPECT_EQ(m, (Mat3{7, 7, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(recmat, (Recmat{3, 3, 3, 3, 3, 3}));
    Mat3 mi;
    mi.fill(5.0f);
    EXPECT_FALSE(MATL2(cell, mi));
    EXPECT_EQ(mi, (Mat3{5, 5, 5, 5, 5, 5, 5, 5, 5}));
  }
}

TEST(Coordinates, ConvertWithTheRecordMatrices) {
  Orthogonalisation o;
  const Cell cell{8, 9, 10, 70, 80, 100};
  ASSERT_TRUE(MATL(cell, o.ORT, o.RECMAT));
  ASSERT_TRUE(MATL2(cell, o.ORTI));
  for (int j = 1; j <= 3; ++j) {
    Vec3 unit{0, 0, 0};
    unit[j - 1] = 1.0f;
    // A unit fractional vector along axis j maps exactly onto column j of ORT.
    EXPECT_EQ(F2CART(unit, o), column(o.ORT, j));
  }
  const Vec3 f{0.25f, -0.5f, 0.875f};
  expectNear(CA2FR(F2CART(f, o), o), f, 1e-6f);

  // F32C: result first, matrix last; sums left to right.
  const Mat3 m{1, 2, 3, 4, 5, 6, 7, 8, 9};  // column by column
  Vec3 y{};
  const Vec3 x{1, 10, 100};
  // Mat3 is stored column by column, so y = 1·(1,2,3) + 10·(4,5,6) + 100·(7,8,9) = (741, 852,
  // 963).
  F32C(y, x, m);
  EXPECT_EQ(y, (Vec3{741, 852, 963}));
  EXPECT_EQ(x, (Vec3{1, 10, 100}));
  Vec3 same{1, 10, 100};
  // Passing one vector as both input and output must still give the full product.
  F32C(same, same, m);
  EXPECT_EQ(same, (Vec3{741, 852, 963}));
}

}  // namespace
}  // namespace crystal
