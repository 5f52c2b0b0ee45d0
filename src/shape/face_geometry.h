// Small geometry routines of the face polygons and inter-face angles, all in
// single precision with angles in degrees (57.29578 degrees per radian).
//
// Points are handed as an array of four (p1..p4); each routine says which it
// reads. The angle routines leave their angle unchanged when the points give
// none (coinciding points, three points on one line): the caller keeps one
// angle variable and reads whatever the last call left in it.
#pragma once

#include <array>

#include "crystal/types.h"

namespace shape {

using Points4 = std::array<crystal::Vec3, 4>;

// ANGLE: the angle at p2 between p1 and p3 into `angle`, and |p1 - p2| into
// `dist1`. p1 = p2 sets dist1 to 0; p2 = p3 or p1 = p3 return early (dist1
// then keeps its old value, or becomes 0 for p1 = p3); in these cases the
// angle is not set.
void ANGLE(const Points4& p, float& angle, float& dist1);

// DANGLE: the signed dihedral angle p1-p2-p3-p4 in degrees, -180 to 180.
// Not set when a bond is shorter than 1.0E-5 or a bond angle is within
// 1.0E-5 of 0 or 180 degrees (cosine beyond 0.99999).
void DANGLE(const Points4& p, float& angle);

// AEXTN: the right-handed rotation by `T` degrees about the unit normal of
// (p1 - p2) x (p3 - p2). `T` is turned into radians in place.
void AEXTN(float& T, crystal::Mat3& ROT, const Points4& p);

// MV: Z = X Y, each sum started at 0 and added left to right.
crystal::Vec3 MV(const crystal::Mat3& X, const crystal::Vec3& Y);

// CALEDJA: the cosine of the angle between two vectors (each divided by its
// length, then the dot product).
float CALEDJA(crystal::Vec3 V1, crystal::Vec3 V2);

}  // namespace shape
