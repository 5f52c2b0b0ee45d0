// The small value types of the crystallographic routines, all single
// precision.
#pragma once

#include <array>

namespace crystal {

// A unit cell: a, b, c (angstrom), alpha, beta, gamma (degrees).
using Cell = std::array<float, 6>;

// A point or vector (x, y, z).
using Vec3 = std::array<float, 3>;

// A 3x3 matrix stored column by column: element (i, j), counted from 1, at
// index (i - 1) + 3 (j - 1).
using Mat3 = std::array<float, 9>;

// Element (i, j) of a matrix, counted from 1 as in the formulas.
constexpr float& at(Mat3& m, int i, int j) { return m[(i - 1) + 3 * (j - 1)]; }
constexpr float at(const Mat3& m, int i, int j) { return m[(i - 1) + 3 * (j - 1)]; }

// Degrees per radian: angles are turned into radians by dividing by it.
inline constexpr float CNVRT = 57.29578f;

}  // namespace crystal
