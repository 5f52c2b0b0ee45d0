// Vector and plane geometry on three-dimensional points, single precision.
//
// Two plane forms are in use, each routine keeping to its own:
//  - Plane4 (PLANE, DISTA, CFOP): C1 x + C2 y + C3 z = C4;
//  - NormalPlane (CPLANE): unit normal n and offset D with n . x + D = 0.
#pragma once

#include <array>
#include <optional>

#include "crystal/log_sink.h"
#include "crystal/types.h"

namespace crystal {

using Plane4 = std::array<float, 4>;

// Distance between two points: sqrt(((dx² + dy²) + dz²)).
float CDIST(const Vec3& p1, const Vec3& p2);
// The same as CDIST.
float DISTD(const Vec3& p1, const Vec3& p2);

// u x v.
Vec3 CPROD(const Vec3& u, const Vec3& v);

// (p1 - p2) x (p3 - p2), not normalised; the zero vector for collinear points.
Vec3 CNORM(const Vec3& p1, const Vec3& p2, const Vec3& p3);

// Cosine of the angle at p2 between the directions to p1 and to p3 (each
// direction divided by its length, then the dot product; no clamp).
float CANGL(const Vec3& p1, const Vec3& p2, const Vec3& p3);

// The plane through three points as CPLANE gives it: the unit normal n of
// (p1 - p2) x (p3 - p2), D = -(n . p1), and the length of n computed again
// (1 to rounding). The signed height of x above the plane is
// (n . x + D) / length.
struct NormalPlane {
  Vec3 n{};
  float D = 0.0f;
  float length = 0.0f;
};
NormalPlane CPLANE(const Vec3& p1, const Vec3& p2, const Vec3& p3);

// The plane through three points (from their scatter about the centroid) in
// the Plane4 form with a unit normal. When the first normal formula vanishes
// (all components below 0.01) the free-form line "AZERO1" goes to the run
// log `log`, when the second does as well "AZERO2"; a failed write throws
// from the sink. Collinear or coincident points give no plane
// (std::nullopt), also when rounding leaves them a trace off their line;
// every genuine triangle, however thin (a slice of a 95 A cell at index 99),
// gives its plane.
std::optional<Plane4> PLANE(const std::array<Vec3, 3>& XCT, LogSink& log);

// Signed distance of x from the plane, positive on the side its normal
// points to.
float DISTA(const Vec3& x, const Plane4& c);

// Foot of the perpendicular from x onto the plane.
Vec3 CFOP(const Plane4& c, const Vec3& x);

// Determinant of a matrix stored column by column, expanded along the first
// row.
float CDET(const Mat3& a);

}  // namespace crystal
