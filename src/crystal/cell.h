// Cell and coordinate matrices: the orthogonalisation of a unit cell
// (fractional to Cartesian and back), the packed inverse RECMAT that the
// crystal shape reads, and the cell volume.
//
// Cartesian frame: c along z, b in the y-z plane, x completing a right-handed
// frame.
#pragma once

#include <array>

#include "crystal/types.h"

namespace crystal {

// The lower triangle of the inverse of the fractional-to-Cartesian matrix,
// packed column by column: inverse elements (1,1), (2,1), (3,1), (2,2),
// (3,2), (3,3). The Cartesian normal of plane (h, k, l) is
// (h R1 + k R2 + l R3, k R4 + l R5, l R6).
using Recmat = std::array<float, 6>;

// The orthogonalisation record: Cartesian = ORT x fractional, fractional =
// ORTI x Cartesian, and RECMAT, rewritten by every MATL call. One record
// lives for the whole run of vorfax.
struct Orthogonalisation {
  Mat3 ORT{};
  Mat3 ORTI{};
  Recmat RECMAT{};
};

// Fills `m` with the fractional-to-Cartesian matrix of the cell and rewrites
// `recmat` from it, whatever matrix `m` is. A degenerate cell (an edge not
// above 0, an angle not strictly between 0 and 180 degrees, angles that close
// no cell, or any other input that would give values that are not finite) is
// reported by returning false; `m` and `recmat` are then left unchanged.
[[nodiscard]] bool MATL(const Cell& cell, Mat3& m, Recmat& recmat);

// RECMAT in double precision, from the cell's values as held and the
// exact degree: the plane directions as the cell gives them. The crystal
// shape decides its geometry from it, so that no rounding of single
// precision enters the decision. It is a margin, not a cure: the single-
// precision matrix (a right angle off by a few 1e-8) tilts planes far less
// than the decision's tolerance, and on crystals a hair off higher
// symmetry it widened to double decides the same; what the decision must
// not take is the single-precision plane vectors, whose lengths carry the
// rounding of the weights' products. false, and `recmat` unchanged, for a
// degenerate cell as MATL.
using DoubleRecmat = std::array<double, 6>;
[[nodiscard]] bool doubleRecmat(const Cell& cell, DoubleRecmat& recmat);

// Fills `mi` with the Cartesian-to-fractional matrix of the cell, computed
// directly (the inverse of MATL's matrix). Writes nothing else. false, and
// `mi` unchanged, for a degenerate cell as MATL.
[[nodiscard]] bool MATL2(const Cell& cell, Mat3& mi);

// y = m x x, each element the sum M(i,1) x1 + M(i,2) x2 + M(i,3) x3 added
// left to right (the zero elements are multiplied like any other).
inline void F32C(Vec3& y, const Vec3& x, const Mat3& m) {
  const Vec3 in = x;  // y may be x
  for (int i = 0; i < 3; ++i) y[i] = m[i] * in[0] + m[i + 3] * in[1] + m[i + 6] * in[2];
}

// Cartesian coordinates of a fractional point: ORT x f.
inline Vec3 F2CART(const Vec3& f, const Orthogonalisation& o) {
  Vec3 c;
  F32C(c, f, o.ORT);
  return c;
}

// Fractional coordinates of a Cartesian point: ORTI x c.
inline Vec3 CA2FR(const Vec3& c, const Orthogonalisation& o) {
  Vec3 f;
  F32C(f, c, o.ORTI);
  return f;
}

// Cell volume in cubic angstrom: a b c sqrt(|1 - CA² - CB² - CG² + 2 CA CB CG|).
float VCEL(const Cell& cell);

}  // namespace crystal
