#include "crystal/metric/plane_metric.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace crystal::metric
