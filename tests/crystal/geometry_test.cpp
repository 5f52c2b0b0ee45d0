#include "crystal/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "textio.h"

namespace crystal {
namespace {

TEST(Vectors, DistancesProductsAndAngles) {
  EXPECT_EQ(CDIST({1, 2, 3}, {4, 6, 3}), 5.0f);
  EXPECT_EQ(DISTD({1, 2, 3}, {4, 6, 3}), 5.0f);
  EXPECT_EQ(CPROD({1, 2, 3}, {4, 5, 6}), (Vec3{-3, 6, -3}));
  EXPECT_EQ(CNORM({1, 0, 0}, {0, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(CNORM({2, 1, 1}, {1, 1, 1}, {1, 2, 1}), (Vec3{0, 0, 1}));
  EXPECT_EQ(CNORM({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), (Vec3{0, 0, 0}));

  EXPECT_EQ(CANGL({1, 0, 0}, {0, 0, 0}, {0, 3, 0}), 0.0f);
  EXPECT_FLOAT_EQ(CANGL({-2, 0, 0}, {0, 0, 0}, {5, 0, 0}), -1.0f);
  EXPECT_FLOAT_EQ(CANGL({1, 0, 0}, {0, 0, 0}, {1, 1, 0}), std::sqrt(0.5f));

  EXPECT_EQ(CDET({1, 0, 0, 0, 1, 0, 0, 0, 1}), 1.0f);
  EXPECT_EQ(CDET({1, 2, 3, 1, 2, 3, 4, 5, 7}), 0.0f);
  EXPECT_EQ(CDET({2, 0, 0, 1, 3, 0, 5, 7, 4}), 24.0f);
}

TEST(Cplane, UnitNormalOffsetAndLength) {
  const NormalPlane p = CPLANE({1, 0, 0}, {0, 0, 0}, {0, 1, 0});
  EXPECT_EQ(p.n, (Vec3{0, 0, 1}));
  EXPECT_EQ(p.D, 0.0f);
  EXPECT_EQ(p.length, 1.0f);

  // The plane z = 2 through three points: n . x + D = 0 for its points.
  const NormalPlane q = CPLANE({3, 0, 2}, {0, 0, 2}, {0, 3, 2});
  EXPECT_EQ(q.n, (Vec3{0, 0, 1}));
  EXPECT_EQ(q.D, -2.0f);
  const Vec3 x{5, 5, 7};
  EXPECT_FLOAT_EQ((q.n[0] * x[0] + q.n[1] * x[1] + q.n[2] * x[2] + q.D) / q.length, 5.0f);
}

TEST(Plane, PlanesThroughThreePoints) {
  struct Case {
    Vec3 p1, p2, p3;
    Plane4 plane;
    std::string log;
  };
  const float r = 0.57735f;
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-r, -r, -r, -r}, ""},
      // The sign rule turns planes far out in the all-positive or
      // all-negative octant.
      {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {r, r, r, 1.1547f}, ""},
      {{-2, 0, 0}, {0, -2, 0}, {0, 0, -2}, {r, r, r, -1.1547f}, ""},
      {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0, 1}, " AZERO1\n"},
      {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0, 1}, " AZERO1\n AZERO2\n"},
      {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}, {0, 0, -1, -3}, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream log;
    const std::optional<Plane4> plane = PLANE({c.p1, c.p2, c.p3}, log);
    ASSERT_TRUE(plane.has_value());
    for (int i = 0; i < 4; ++i) {
      if (c.plane[i] == 0.0f) {
        EXPECT_EQ((*plane)[i], 0.0f) << i;  // tiny terms are set to exactly 0
      } else {
        EXPECT_NEAR((*plane)[i], c.plane[i], 1e-5f) << i;
      }
    }
    EXPECT_EQ(log.str(), c.log);
  }
}

TEST(Plane, PointsOnOneLineGiveNoPlane) {
  for (const std::array<Vec3, 3>& points :
       {std::array<Vec3, 3>{Vec3{0, 0, 0}, Vec3{1, 1, 1}, Vec3{2, 2, 2}},
        std::array<Vec3, 3>{Vec3{1, 2, 3}, Vec3{1, 2, 3}, Vec3{1, 2, 3}},
        std::array<Vec3, 3>{Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, 5}}}) {
    std::ostringstream log;
    EXPECT_FALSE(PLANE(points, log).has_value());
    EXPECT_EQ(log.str(), " AZERO1\n AZERO2\n");
  }
}

// Points on one line whose coordinates floats cannot hold exactly: rounding
// leaves their scatter a trace off rank one, which must not normalise into a
// plane. A slim but genuine triangle still gives its plane.
TEST(Plane, PointsOnOneLineAfterRoundingGiveNoPlane) {
  for (const std::array<Vec3, 3>& points :
       {std::array<Vec3, 3>{Vec3{0.1f, 0.2f, 0.3f}, Vec3{0.4f, 0.5f, 0.6f}, Vec3{0.7f, 0.8f, 0.9f}},
        std::array<Vec3, 3>{Vec3{1.3f, -0.7f, 2.9f}, Vec3{2.6f, 1.1f, 3.4f}, Vec3{6.5f, 6.5f, 4.9f}},
        std::array<Vec3, 3>{Vec3{10.1f, 20.2f, 30.3f}, Vec3{10.2f, 20.4f, 30.6f}, Vec3{10.3f, 20.6f, 30.9f}}}) {
    std::ostringstream log;
    const std::optional<Plane4> plane = PLANE(points, log);
    EXPECT_FALSE(plane.has_value()) << (*plane)[0] << " " << (*plane)[1] << " " << (*plane)[2];
  }
  std::ostringstream log;
  const std::optional<Plane4> slim = PLANE({Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{5, 0.1f, 0}}, log);
  ASSERT_TRUE(slim.has_value());
  EXPECT_EQ(*slim, (Plane4{0, 0, -1, 0}));
}

TEST(Plane, AFailedLogWriteIsFatal) {
  std::ostringstream log;
  log.setstate(std::ios::badbit);
  EXPECT_THROW(PLANE({Vec3{0, 1, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 1}}, log), textio::FileError);
}

TEST(Plane, DistanceAndFootOfThePerpendicular) {
  const Plane4 c{0, 0, 2, 6};  // z = 3, normal not of unit length
  EXPECT_EQ(DISTA({1, 2, 3}, c), 0.0f);
  EXPECT_EQ(DISTA({1, 2, 5}, c), 2.0f);
  EXPECT_EQ(DISTA({1, 2, 0}, c), -3.0f);
  EXPECT_EQ(CFOP(c, {1, 2, 3}), (Vec3{1, 2, 3}));
  EXPECT_EQ(CFOP(c, {1, 2, 7}), (Vec3{1, 2, 3}));

  std::ostringstream log;
  const Plane4 p = *PLANE({Vec3{2, 0, 0}, Vec3{0, 2, 0}, Vec3{0, 0, 2}}, log);
  EXPECT_NEAR(DISTA({0, 0, 0}, p), -1.1547f, 1e-5f);
  const Vec3 foot = CFOP(p, {0, 0, 0});
  for (float v : foot) EXPECT_NEAR(v, 2.0f / 3.0f, 1e-5f);
}

}  // namespace
}  // namespace crystal
