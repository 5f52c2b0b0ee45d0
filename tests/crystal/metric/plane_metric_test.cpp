#include "crystal/metric/plane_metric.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace crystal::metric {
namespace {

// A cubic cell of edge 10: reciprocal metric 1/100 on the diagonal.
const PlaneMetrics kCubic10{{0.01f, 0.01f, 0.01f, 0.0f, 0.0f, 0.0f},
                            {100.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f}};

TEST(Modq, SwitchOfExactlyOneSelectsTheReciprocalMetric) {
  EXPECT_FLOAT_EQ(MODQ(1, 0, 0, 1.0f, kCubic10), 0.01f);
  EXPECT_FLOAT_EQ(MODQ(1, 0, 0, 0.0f, kCubic10), 100.0f);
  EXPECT_FLOAT_EQ(MODQ(1, 0, 0, 2.0f, kCubic10), 100.0f);
  EXPECT_FLOAT_EQ(MODQ(1, 0, 0, 1.0000001f, kCubic10), 100.0f);
  EXPECT_FLOAT_EQ(MODQ(1, 1, 0, 1.0f, kCubic10), 0.02f);
  EXPECT_FLOAT_EQ(MODQ(1, 1, 1, 1.0f, kCubic10), 0.03f);
  EXPECT_EQ(MODQ(0, 0, 0, 1.0f, kCubic10), 0.0f);
}

TEST(Modq, CrossSlotsBelongToHlKlAndHk) {
  // Slot 4 is the h·l term, slot 5 the k·l term, slot 6 the h·k term.
  const Metric cross{0.0f, 0.0f, 0.0f, 1.0f, 10.0f, 100.0f};
  EXPECT_EQ(MODQ(1, 0, 1, 1.0f, cross, Metric{}), 2.0f);
  EXPECT_EQ(MODQ(0, 1, 1, 1.0f, cross, Metric{}), 20.0f);
  EXPECT_EQ(MODQ(1, 1, 0, 1.0f, cross, Metric{}), 200.0f);
  EXPECT_EQ(MODQ(1, 1, 0, 2.0f, Metric{}, cross), 200.0f);
}

TEST(Modq, SumsTheDiagonalAndTheCrossPartSeparately) {
  // 1e8 + 1 - 1e8: summed as (diagonal) + (cross) the 1 is lost to rounding
  // in the diagonal bracket first.
  const Metric g{1.0e8f, 1.0f, 0.0f, 0.0f, 0.0f, -0.5e8f};
  // diagonal = 1e8 + 1 = 1e8 in single precision; cross = 2·1·1·(-0.5e8) = -1e8.
  EXPECT_EQ(MODQ(1, 1, 0, 1.0f, g, Metric{}), 0.0f);
}

TEST(Conv, GivesTheStatedAngles) {
  struct Case {
    float cosine;
    float degrees;
  };
  const Case cases[] = {
      {0.0f, 90.0f},         {1.0e-7f, 90.0f},      {-1.0e-7f, 90.0f},
      {0.9999999f, 0.0f},    {1.0f, 0.0f},          {1.0000001f, 0.0f},
      {0.5f, 60.00005f},     {0.70710678f, 45.00004f},
      {-0.5f, 120.0001f},    {-0.9999999f, 180.0f}, {-1.0f, 180.0f},
      {-1.5f, 180.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CONV(c.cosine), c.degrees) << "cosine " << c.cosine;
  }
  // The divisor 3.14159 (not pi) makes results slightly large: exactly the
  // single-precision value of (acos(c) * 180) / 3.14159.
  EXPECT_EQ(CONV(0.5f), (std::acos(0.5f) * 180.0f) / 3.14159f);
  EXPECT_GT(CONV(0.5f), 60.0f);
  // Just above the lower limit the arc cosine is taken.
  EXPECT_LT(CONV(1.2e-7f), 90.0f + 1.0e-3f);
  EXPECT_NE(CONV(1.2e-7f), 90.0f);
}

TEST(Conv, NanPassesThrough) {
  EXPECT_TRUE(std::isnan(CONV(std::numeric_limits<float>::quiet_NaN())));
}

// The metric records of a cell, checked against what they must be whatever
// the formulas: the reciprocal record is the inverse of the direct one, and
// the volume squared is the determinant of the direct one. Oblique cells,
// where a swapped angle or cross slot shows.
TEST(PlaneMetrics, ReciprocalRecordIsTheInverseOfTheDirectOne) {
  const double rad = 3.14159265358979 / 180.0;
  const struct Case {
    const char* name;
    double a, b, c, alpha, beta, gamma;
  } cases[] = {
      {"triclinic", 7.1234, 9.8765, 11.2233, 81.234, 77.654, 65.432},
      {"triclinic, obtuse", 5.5, 6.25, 14.0, 103.5, 96.25, 112.75},
      {"monoclinic", 11.72066, 6.32756, 11.39155, 90.0, 94.2729, 90.0},
      {"hexagonal", 9.1, 9.1, 14.2, 90.0, 90.0, 120.0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    const RadianCell cell{static_cast<float>(t.a),          static_cast<float>(t.b),
                          static_cast<float>(t.c),          static_cast<float>(t.alpha * rad),
                          static_cast<float>(t.beta * rad), static_cast<float>(t.gamma * rad)};
    const PlaneMetrics g = planeMetrics(cell);
    // Both records as symmetric 3 x 3 matrices.
    auto matrix = [](const Metric& m) {
      return std::array<std::array<double, 3>, 3>{{{m[0], m[5], m[3]},
                                                   {m[5], m[1], m[4]},
                                                   {m[3], m[4], m[2]}}};
    };
    const auto G = matrix(g.direct);
    const auto R = matrix(g.reciprocal);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        double product = 0.0;
        for (int k = 0; k < 3; ++k) product += G[i][k] * R[k][j];
        EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 2e-5) << "element " << i << ", " << j;
      }
    }
    const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) -
                       G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                       G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
    const double volume = halfSumVolume(cell);
    EXPECT_NEAR(volume * volume / det, 1.0, 2e-5);
    // The reciprocal cell with another volume scales its edges, not its angles.
    const ReciprocalCell r = reciprocalCell(cell, halfSumVolume(cell));
    const ReciprocalCell r2 = reciprocalCell(cell, 2.0f * halfSumVolume(cell));
    EXPECT_FLOAT_EQ(r2.aStar * 2.0f, r.aStar);
    EXPECT_FLOAT_EQ(r2.cStar * 2.0f, r.cStar);
    EXPECT_EQ(r2.cosBetaStar, r.cosBetaStar);
  }
}

}  // namespace
}  // namespace crystal::metric
