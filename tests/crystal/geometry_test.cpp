#include "crystal/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "crystal/cell.h"

namespace crystal {
namespace {

// A run log that keeps its lines, each ended by a line feed.
struct TextLog : LogSink {
  std::string text;
  void line(std::string_view l) override { (text += l) += '\n'; }
  std::string str() const { return text; }
};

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
    TextLog log;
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
    TextLog log;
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
    TextLog log;
    const std::optional<Plane4> plane = PLANE(points, log);
    EXPECT_FALSE(plane.has_value()) << (*plane)[0] << " " << (*plane)[1] << " " << (*plane)[2];
  }
  TextLog log;
  const std::optional<Plane4> slim = PLANE({Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{5, 0.1f, 0}}, log);
  ASSERT_TRUE(slim.has_value());
  EXPECT_EQ(*slim, (Plane4{0, 0, -1, 0}));
}

// Three points of the lattice plane h x + k y + l z = 1, in the frame of
// the cell, chosen as the slice analysis chooses them (a zero index puts
// the points one cell edge apart along its axis).
std::array<Vec3, 3> slicePoints(const Cell& cell, int h, int k, int l) {
  Mat3 ort{};
  Recmat recmat{};
  EXPECT_TRUE(MATL(cell, ort, recmat));
  const float H = static_cast<float>(h), K = static_cast<float>(k), L = static_cast<float>(l);
  const int zeros = (h == 0) + (k == 0) + (l == 0);
  std::array<Vec3, 3> f;
  if (zeros == 0) {
    f = {Vec3{1 / H, 0, 0}, Vec3{0, 1 / K, 0}, Vec3{0, 0, 1 / L}};
  } else if (zeros == 1 && h == 0) {
    f = {Vec3{0, 1 / K, 0}, Vec3{0, 0, 1 / L}, Vec3{1, 0, 1 / L}};
  } else if (zeros == 1 && k == 0) {
    f = {Vec3{1 / H, 0, 0}, Vec3{0, 0, 1 / L}, Vec3{0, 1, 1 / L}};
  } else if (zeros == 1) {
    f = {Vec3{1 / H, 0, 0}, Vec3{0, 1 / K, 0}, Vec3{0, 1 / K, 1}};
  } else if (h != 0) {
    f = {Vec3{1 / H, 0, 0}, Vec3{1 / H, 0, 1}, Vec3{1 / H, 1, 0}};
  } else if (k != 0) {
    f = {Vec3{0, 1 / K, 0}, Vec3{1, 1 / K, 0}, Vec3{0, 1 / K, 1}};
  } else {
    f = {Vec3{0, 0, 1 / L}, Vec3{1, 0, 1 / L}, Vec3{0, 1, 1 / L}};
  }
  std::array<Vec3, 3> x;
  for (int p = 0; p < 3; ++p) F32C(x[p], f[p], ort);
  return x;
}

// A slice of a long cell at high indices is a thin triangle, not a line.
TEST(Plane, ThinSliceTriangleOfALongCell) {
  TextLog log;
  const std::optional<Plane4> plane =
      PLANE(slicePoints({7.42f, 4.96f, 95.1f, 90, 90, 90}, -82, -82, 0), log);
  ASSERT_TRUE(plane.has_value());
  // Normal along (h / a, k / b, 0), turned to y >= 0 by the second formula;
  // the plane lies 1 / |(h / a, k / b)| from the origin on the negative side.
  EXPECT_NEAR((*plane)[0], 0.55573f, 1e-4f);
  EXPECT_NEAR((*plane)[1], 0.83135f, 1e-4f);
  EXPECT_EQ((*plane)[2], 0.0f);
  EXPECT_NEAR((*plane)[3], -0.050286f, 1e-5f);
  EXPECT_EQ(log.str(), " AZERO1\n");
}

// Every slice the slice dialog allows (indices -99 to 99) on cells from
// short to long edges and oblique angles gives a plane whose normal stands
// perpendicular to the triangle's edges.
TEST(Plane, EverySliceTriangleGivesItsPlane) {
  const Cell cells[] = {{7.42f, 4.96f, 95.1f, 90, 90, 90},
                        {11.7207f, 6.3276f, 11.3916f, 90, 94.273f, 90},
                        {3.0f, 3.2f, 250.0f, 90, 90, 90},
                        {5.1f, 17.3f, 40.2f, 78.0f, 95.5f, 110.2f}};
  const int indices[] = {-99, -98, -82, -50, -17, -3, -2, -1, 0, 1, 2, 3, 17, 50, 82, 98, 99};
  for (const Cell& cell : cells) {
    for (int h : indices) {
      for (int k : indices) {
        for (int l : indices) {
          if (h == 0 && k == 0 && l == 0) continue;
          const std::array<Vec3, 3> x = slicePoints(cell, h, k, l);
          TextLog log;
          const std::optional<Plane4> plane = PLANE(x, log);
          ASSERT_TRUE(plane.has_value()) << cell[2] << ": " << h << " " << k << " " << l;
          // The cosine between the normal and each edge from point 1.
          for (int e = 1; e < 3; ++e) {
            const Vec3 d{x[e][0] - x[0][0], x[e][1] - x[0][1], x[e][2] - x[0][2]};
            const Plane4& c = *plane;
            const float cosine = (c[0] * d[0] + c[1] * d[1] + c[2] * d[2]) /
                                 std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            EXPECT_LT(std::fabs(cosine), 1e-3f) << cell[2] << ": " << h << " " << k << " " << l;
          }
        }
      }
    }
  }
}

// A sink that fails: PLANE lets the sink's error through, so the caller's
// run log reports its own write failure.
TEST(Plane, AFailedLogWriteComesFromTheSink) {
  struct FailingLog : LogSink {
    void line(std::string_view) override { throw std::runtime_error("log full"); }
  } log;
  EXPECT_THROW(PLANE({Vec3{0, 1, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 1}}, log), std::runtime_error);
  EXPECT_TRUE(PLANE({Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}, log).has_value());
}

TEST(Plane, DistanceAndFootOfThePerpendicular) {
  const Plane4 c{0, 0, 2, 6};  // z = 3, normal not of unit length
  EXPECT_EQ(DISTA({1, 2, 3}, c), 0.0f);
  EXPECT_EQ(DISTA({1, 2, 5}, c), 2.0f);
  EXPECT_EQ(DISTA({1, 2, 0}, c), -3.0f);
  EXPECT_EQ(CFOP(c, {1, 2, 3}), (Vec3{1, 2, 3}));
  EXPECT_EQ(CFOP(c, {1, 2, 7}), (Vec3{1, 2, 3}));

  TextLog log;
  const Plane4 p = *PLANE({Vec3{2, 0, 0}, Vec3{0, 2, 0}, Vec3{0, 0, 2}}, log);
  EXPECT_NEAR(DISTA({0, 0, 0}, p), -1.1547f, 1e-5f);
  const Vec3 foot = CFOP(p, {0, 0, 0});
  for (float v : foot) EXPECT_NEAR(v, 2.0f / 3.0f, 1e-5f);
}

}  // namespace
}  // namespace crystal
