#include "crystal/lsqplane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace crystal {
namespace {

TEST(Jacobi, TwoByTwo) {
  std::vector<float> a{2, 1, 1, 2};
  std::vector<float> d(2), v(4);
  EXPECT_EQ(JACOBI(a, 2, 2, d, v), 1);
  EXPECT_EQ(a[2], 0.0f);  // above the diagonal: zeroed
  EXPECT_EQ(a[1], 1.0f);  // below the diagonal: kept
  EXPECT_EQ(a[0], 2.0f);
  EXPECT_EQ(a[3], 2.0f);
  EIGSRT(d, v, 2, 2);
  EXPECT_FLOAT_EQ(d[0], 3.0f);
  EXPECT_FLOAT_EQ(d[1], 1.0f);
  const float h = std::sqrt(0.5f);
  EXPECT_FLOAT_EQ(v[0], h);
  EXPECT_FLOAT_EQ(v[1], h);
  EXPECT_FLOAT_EQ(v[2], h);
  EXPECT_FLOAT_EQ(v[3], -h);
}

TEST(Jacobi, DiagonalAndOrderOneMatricesNeedNoRotation) {
  std::vector<float> a{1, 0, 0, 0, 3, 0, 0, 0, 2};
  std::vector<float> d(3), v(9);
  EXPECT_EQ(JACOBI(a, 3, 3, d, v), 0);
  EIGSRT(d, v, 3, 3);
  EXPECT_EQ(d, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(v, (std::vector<float>{0, 1, 0, 0, 0, 1, 1, 0, 0}));

  std::vector<float> one{4.5f}, d1(1), v1(1);
  EXPECT_EQ(JACOBI(one, 1, 1, d1, v1), 0);
  EXPECT_EQ(d1[0], 4.5f);
  EXPECT_EQ(v1[0], 1.0f);
}

TEST(Jacobi, LeadingDimensionLargerThanTheOrder) {
  // A 2x2 problem inside 3x3 storage: the third row and column are not used.
  std::vector<float> a{2, 1, 9, 1, 2, 9, 9, 9, 9};
  std::vector<float> d(2), v(9, -7.0f);
  JACOBI(a, 2, 3, d, v);
  EIGSRT(d, v, 2, 3);
  EXPECT_FLOAT_EQ(d[0], 3.0f);
  EXPECT_FLOAT_EQ(d[1], 1.0f);
  EXPECT_FLOAT_EQ(v[0], std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(v[3], std::sqrt(0.5f));
  EXPECT_EQ(v[2], -7.0f);
  EXPECT_EQ(v[8], -7.0f);
  EXPECT_EQ(a[6], 9.0f);

  std::vector<float> big(101 * 101), dbig(101), vbig(101 * 101);
  EXPECT_THROW(JACOBI(big, 101, 101, dbig, vbig), std::invalid_argument);
  EXPECT_THROW(JACOBI(a, 3, 2, d, v), std::invalid_argument);
}

TEST(Eigsrt, AmongEqualValuesTheLastComesFirst) {
  std::vector<float> d{2, 2, 1};
  std::vector<float> v{1, 0, 0, 0, 1, 0, 0, 0, 1};
  EIGSRT(d, v, 3, 3);
  EXPECT_EQ(d, (std::vector<float>{2, 2, 1}));
  EXPECT_EQ(v, (std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(LsqPlane, PointsOfOneHeightGiveTheZAxisExactly) {
  const std::vector<Vec3> points{{0, 0, 2}, {3, 0, 2}, {0, 2, 2}, {1, 1, 2}, {2.5f, 1.5f, 2}};
  const LsqPlane plane = LSQPLANE(points);
  EXPECT_EQ(plane.EIGENVALUE[2], 0.0f);
  EXPECT_EQ(at(plane.EIGENVECTOR, 1, 3), 0.0f);
  EXPECT_EQ(at(plane.EIGENVECTOR, 2, 3), 0.0f);
  EXPECT_EQ(at(plane.EIGENVECTOR, 3, 3), 1.0f);
  EXPECT_GE(plane.EIGENVALUE[0], plane.EIGENVALUE[1]);
  EXPECT_GT(plane.EIGENVALUE[1], 0.0f);
}

TEST(LsqPlane, InclinedPlaneOfFourPoints) {
  // Four points on z = x (centroid (0.5, 0.5, 0.5)) and one pair off it by
  // +-0.1 along the normal: the normal is (1, 0, -1)/sqrt 2 and the smallest
  // eigenvalue the sum of squared distances, 2 x 0.01.
  const float e = 0.1f / std::sqrt(2.0f);
  const std::vector<Vec3> points{
      {0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 1}, {0.5f + e, 0.5f, 0.5f - e}, {0.5f - e, 0.5f, 0.5f + e}};
  const LsqPlane plane = LSQPLANE(points);
  EXPECT_NEAR(plane.EIGENVALUE[2], 0.02f, 1e-5f);
  const float s = at(plane.EIGENVECTOR, 1, 3) > 0 ? 1.0f : -1.0f;
  EXPECT_NEAR(s * at(plane.EIGENVECTOR, 1, 3), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(s * at(plane.EIGENVECTOR, 2, 3), 0.0f, 1e-5f);
  EXPECT_NEAR(s * at(plane.EIGENVECTOR, 3, 3), -std::sqrt(0.5f), 1e-5f);
  // Largest first: spread along y (4 x 0.25 = 1) against along (1, 0, 1)/sqrt 2
  // (4 x 0.5 = 2).
  EXPECT_NEAR(plane.EIGENVALUE[0], 2.0f, 1e-5f);
  EXPECT_NEAR(plane.EIGENVALUE[1], 1.0f, 1e-5f);
}

}  // namespace
}  // namespace crystal
