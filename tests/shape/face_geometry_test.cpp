// The small geometry routines of the face polygons.
#include <gtest/gtest.h>

#include <cmath>

#include "shape/face_geometry.h"

namespace shape {
namespace {

using crystal::Vec3;

// p1 lies along +x from the axis through p2 and p3 (+z), and each p4 is turned about it, so the
// sign follows the turn from p1 to p4 seen along +z; (1,1,1) sits halfway between +x and +y,
// giving 45.
TEST(FaceGeometry, DihedralSignFollowsTheTurnSeenAlongTheAxis) {
  struct Case {
    Vec3 p4;
    float angle;
  };
  const Case cases[] = {{{0, 1, 1}, 90.0f}, {{0, -1, 1}, -90.0f}, {{-1, 0, 1}, 180.0f},
                        {{1, 0, 1}, 0.0f}, {{1, 1, 1}, 45.0f}};
  for (const Case& c : cases) {
    // The 999 start shows up as a failure if DANGLE leaves the angle unset.
    float angle = 999.0f;
    DANGLE({Vec3{1, 0, 1}, Vec3{0, 0, 1}, Vec3{0, 0, 1.2f}, c.p4}, angle);
    // Folds -180 onto 180, so either sign passes at the half turn.
    EXPECT_NEAR(std::fabs(angle) == 180.0f ? 180.0f : angle, c.angle, 1e-3f)
        << c.p4[0] << " " << c.p4[1];
  }
}

TEST(FaceGeometry, DegeneratePointsLeaveTheAngleAsItWas) {
  float angle = 123.0f;
  // Two coinciding consecutive points; three points on one line.
  DANGLE({Vec3{0, 0, 1}, Vec3{0, 0, 1}, Vec3{0, 0, 1.2f}, Vec3{0, 1, 1}}, angle);
  EXPECT_EQ(angle, 123.0f);
  DANGLE({Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, 2}, Vec3{0, 1, 1}}, angle);
  EXPECT_EQ(angle, 123.0f);

  // In both degenerate ANGLE calls dist is still set to 0 while the angle stays as it was.
  float dist = 5.0f;
  ANGLE({Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{0, 0, 0}, Vec3{}}, angle, dist);
  EXPECT_EQ(angle, 123.0f);
  EXPECT_EQ(dist, 0.0f);
  dist = 5.0f;
  ANGLE({Vec3{1, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{}}, angle, dist);
  EXPECT_EQ(angle, 123.0f);
  EXPECT_EQ(dist, 0.0f);
}

TEST(FaceGeometry, AngleAtTheMiddlePoint) {
  float angle = 0.0f, dist = 0.0f;
  // dist is the length from p2 to p1, here 2; p3's length of 3 does not enter.
  ANGLE({Vec3{2, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 3, 0}, Vec3{}}, angle, dist);
  EXPECT_NEAR(angle, 90.0f, 1e-4f);
  EXPECT_FLOAT_EQ(dist, 2.0f);
  ANGLE({Vec3{2, 0, 0}, Vec3{0, 0, 0}, Vec3{-1, 0, 0}, Vec3{}}, angle, dist);
  EXPECT_NEAR(angle, 180.0f, 1e-3f);  // the cosine is clamped, never NaN
}

TEST(FaceGeometry, RotationTurnsRightHandedAboutThePlaneNormal) {
  // p1 - p2 along x, p3 - p2 along y: the axis is +z.
  const Points4 p = {Vec3{1, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{}};
  float T = 90.0f;
  crystal::Mat3 ROT{};
  AEXTN(T, ROT, p);
  // 57.29578 is degrees per radian, so T comes back as about 1.5708.
  EXPECT_NEAR(T, 90.0f / 57.29578f, 1e-7f);  // turned into radians in place
  const Vec3 turned = MV(ROT, {1, 0, 0});
  EXPECT_NEAR(turned[0], 0.0f, 1e-6f);
  EXPECT_NEAR(turned[1], 1.0f, 1e-6f);
  EXPECT_NEAR(turned[2], 0.0f, 1e-6f);
}

TEST(FaceGeometry, CosineBetweenVectorsOfAnyLength) {
  EXPECT_FLOAT_EQ(CALEDJA({3, 0, 0}, {0, 0, 0.5f}), 0.0f);
  // The dot product 2 is divided by both lengths, sqrt(2) and 2, giving 0.7071.
  EXPECT_NEAR(CALEDJA({1, 1, 0}, {2, 0, 0}), 0.70710678f, 1e-6f);
  EXPECT_FLOAT_EQ(CALEDJA({0, 0, 2}, {0, 0, -7}), -1.0f);
}

}  // namespace
}  // namespace shape
