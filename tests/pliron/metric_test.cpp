// Metric tensors, cosines and the worked numbers of the spacing and angle
// calculations.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "metric.h"
#include "session.h"

namespace pliron {
namespace {

// Fixture around one Session whose tensors each test fills through useCell; the cosine helpers
// read those tensors, so useCell must come first in every test.
class MetricTest : public ::testing::Test {
 protected:
  // setup derives the direct tensor tend and the reciprocal tensor tenr from the cell set here.
  void useCell(float a, float b, float c, float alpha, float beta, float gamma) {
    s.cell = {a, b, c, alpha, beta, gamma};
    setup(s);
  }
  // angpol leaves the cosine in its last argument; starting it at zero keeps a value that is never
  // written from looking like a result.
  float planes(float h1, float k1, float l1, float h2, float k2, float l2) {
    float c = 0.0f;
    angpol(s, h1, k1, l1, h2, k2, l2, c);
    return c;
  }
  float directions(float u1, float v1, float w1, float u2, float v2, float w2) {
    float c = 0.0f;
    angdir(s, u1, v1, w1, u2, v2, w2, c);
    return c;
  }
  float poleDirection(float h, float k, float l, float u, float v, float w) {
    float c = 0.0f;
    angpdr(s, h, k, l, u, v, w, c);
    return c;
  }
  static float degrees(float cosine) {
    float a = 0.0f;
    CONV(cosine, a);
    return a;
  }

  // The streams are declared before s, so they exist when s is constructed from them.
  std::istringstream in;
  std::ostringstream console;
  Session s{in, console};
};

// A 90 degree angle leaves the tensor cross elements small but non-zero, so the cosine of 100 and
// 010 comes out near -1.15e-6 rather than exactly zero.
TEST_F(MetricTest, RightAnglesLeaveSmallCrossElements) {
  useCell(10, 10, 10, 90, 90, 90);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(s.tend[i], 100.0f);
    EXPECT_NEAR(s.tenr[i], 0.01f, 1e-8f);
  }
  for (int i = 3; i < 6; ++i) {
    EXPECT_NEAR(s.tend[i], 1.15e-4f, 0.02e-4f) << i;
    EXPECT_NEAR(s.tenr[i], -1.15e-8f, 0.02e-8f) << i;
  }
  float q = 0.0f;
  // For the plane 100 in a 10 Å cubic cell, q is 1/10² = 0.01, the same value as tenr[0].
  MODQ(s, 1, 0, 0, 1.0f, q);
  EXPECT_NEAR(q, 0.01f, 1e-8f);
  EXPECT_NEAR(planes(1, 0, 0, 0, 1, 0), -1.15e-6f, 0.02e-6f);
  EXPECT_NEAR(planes(1, 0, 0, 1, 0, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(planes(1, 0, 0, -1, 0, 0), -1.0f, 1e-6f);
  EXPECT_NEAR(planes(1, 1, 0, 1, 0, 0), 0.70711f, 1e-5f);
  EXPECT_NEAR(directions(1, 0, 0, 0, 1, 0), 1.15e-6f, 0.02e-6f);
}

TEST_F(MetricTest, MonoclinicCell) {
  useCell(5, 6, 7, 90, 100, 90);
  // tend[3] is 5 · 7 · cos 100° = 35 · (-0.17365) = -6.0776.
  EXPECT_NEAR(s.tend[3], -6.0776f, 1e-4f);
  EXPECT_NEAR(s.tenr[3], 0.0051156f, 1e-7f);
  EXPECT_NEAR(s.tenr[4], -3.3e-8f, 0.1e-8f);
  EXPECT_NEAR(s.tenr[5], -4.6e-8f, 0.1e-8f);
  // The planes 100 and 001 meet at 180 - 100 = 80 degrees, and cos 80° = 0.17365.
  EXPECT_NEAR(planes(1, 0, 0, 0, 0, 1), 0.17365f, 1e-5f);
  // The cosine is the same whichever plane comes first.
  EXPECT_EQ(planes(1, 0, 0, 0, 0, 1), planes(0, 0, 1, 1, 0, 0));
}

TEST_F(MetricTest, WorkedAnglesOfTheOrthorhombicCell) {
  useCell(4, 6, 8, 90, 90, 90);
  EXPECT_NEAR(degrees(planes(1, 1, 0, 0, 1, 1)), 63.66f, 0.005f);
  EXPECT_NEAR(degrees(directions(1, 1, 0, 0, 1, 1)), 60.05f, 0.005f);
  EXPECT_NEAR(degrees(poleDirection(1, 1, 0, 0, 1, 1)), 70.56f, 0.005f);
  EXPECT_NEAR(degrees(poleDirection(0, 1, 1, 1, 1, 0)), 48.27f, 0.005f);
}

TEST_F(MetricTest, CosineRoutinesOnSpecialTriples) {
  useCell(5, 7, 9, 80, 95, 110);
  // A direction that lies in the plane: the numerator is exactly zero.
  EXPECT_EQ(poleDirection(1, 1, 1, 1, -1, 0), 0.0f);
  // Negating one triple negates the cosine exactly.
  EXPECT_EQ(directions(1, 2, 3, -2, 1, 1), -directions(1, 2, 3, 2, -1, -1));
  EXPECT_EQ(poleDirection(1, 2, 3, -2, 1, 1), -poleDirection(1, 2, 3, 2, -1, -1));
  EXPECT_EQ(planes(1, 2, 3, -2, 1, 1), -planes(1, 2, 3, 2, -1, -1));
  EXPECT_NEAR(directions(1, 1, 0, 2, 2, 0), 1.0f, 4e-7f);
  // A zero triple, in either place, gives NaN in every routine.
  EXPECT_TRUE(std::isnan(planes(0, 0, 0, 1, 0, 0)));
  EXPECT_TRUE(std::isnan(planes(1, 0, 0, 0, 0, 0)));
  EXPECT_TRUE(std::isnan(directions(0, 0, 0, 1, 0, 0)));
  EXPECT_TRUE(std::isnan(directions(1, 0, 0, 0, 0, 0)));
  EXPECT_TRUE(std::isnan(poleDirection(0, 0, 0, 1, 0, 0)));
  EXPECT_TRUE(std::isnan(poleDirection(1, 0, 0, 0, 0, 0)));
  EXPECT_TRUE(std::isnan(degrees(planes(0, 0, 0, 0, 0, 0))));
}

TEST_F(MetricTest, CubicPoleAlongItsOwnAxis) {
  for (float a : {1.0f, 3.7f, 25.0f}) {
    useCell(a, a, a, 90, 90, 90);
    EXPECT_NEAR(poleDirection(1, 0, 0, 1, 0, 0), 1.0f, 1e-6f) << a;
  }
}

TEST_F(MetricTest, ImpossibleCellGivesNonFiniteReciprocalTensor) {
  // The three angles add up to 370 degrees, more than a cell can close; only the reciprocal tensor
  // goes non-finite.
  useCell(5, 5, 5, 100, 100, 170);  // angles that cannot close a cell
  for (float g : s.tenr) EXPECT_FALSE(std::isfinite(g));
  for (float g : s.tend) EXPECT_TRUE(std::isfinite(g));
}

TEST(RmillTest, CopiesEachIndexInPlace) {
  float r[6];
  // rmill writes each of the six values back through its reference arguments.
  rmill(1, -2, 3, 0, 0, 1, r[0], r[1], r[2], r[3], r[4], r[5]);
  EXPECT_EQ((std::array{r[0], r[1], r[2], r[3], r[4], r[5]}),
            (std::array{1.0f, -2.0f, 3.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(ConvTest, ObtuseAnglesFollowTheSystemDecision) {
  float a = 0.0f;
  CONV(0.5f, a);
  // Single precision gives 60.00005 rather than 60 for a cosine of 0.5.
  EXPECT_EQ(a, 60.00005f);
  CONV(-0.5f, a);
  EXPECT_NEAR(a, 120.0001f, 1e-3f);
  CONV(-1.0f, a);
  EXPECT_EQ(a, 180.0f);
  // A cosine this close to zero converts to exactly 90 degrees.
  CONV(-1.15e-8f, a);
  EXPECT_EQ(a, 90.0f);
}

}  // namespace
}  // namespace pliron
