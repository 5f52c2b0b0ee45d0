/*
 * Single-precision geometry helpers for crystal faces: a bond angle and length, a signed dihedral
 * angle, an axis-angle rotation matrix, a matrix-vector product and the cosine between two
 * vectors. ANGLE and DANGLE return through reference parameters and leave the angle untouched when
 * the points are degenerate. AEXTN fills a caller's matrix through crystal::at.
 */
#include "shape/face_geometry.h"

#include <cmath>

#include "crystal/geometry.h"

namespace shape {

using crystal::Vec3;

namespace {

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float squared(const Vec3& a) { return dot(a, a); }
Vec3 scaled(const Vec3& a, float d) { return {a[0] / d, a[1] / d, a[2] / d}; }

}  // namespace

void ANGLE(const Points4& p, float& angle, float& dist1) {
  const float s1 = squared(minus(p[0], p[1]));
  if (!(s1 > 0.0f)) {
    dist1 = 0.0f;
    return;
  }
  const float s2 = squared(minus(p[1], p[2]));
  if (!(s2 > 0.0f)) return;
  const float s3 = squared(minus(p[0], p[2]));
  if (!(s3 > 0.0f)) {
    dist1 = s3;
    return;
  }
  // Law of cosines at p2. Example: p1=(1,0,0), p2=(0,0,0), p3=(0,1,0) give s1=1, s2=1, s3=2, so
  // c=0, angle 90 and dist1 1.
  const float d1 = std::sqrt(s1);
  const float d2 = std::sqrt(s2);
  const float d3 = std::sqrt(s3);
  float c = (d1 * d1 + d2 * d2 - d3 * d3) / (2.0f * d1 * d2);
  // Rounding can push c just past ±1, where acos would give NaN.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  angle = std::acos(c) * crystal::CNVRT;
  dist1 = d1;
}

void DANGLE(const Points4& p, float& angle) {
  const Vec3 b1 = minus(p[1], p[0]);
  const Vec3 b2 = minus(p[1], p[2]);  // the middle bond points from p3 back to p2
  const Vec3 b3 = minus(p[3], p[2]);
  const float l1 = std::sqrt(squared(b1));
  const float l2 = std::sqrt(squared(b2));
  const float l3 = std::sqrt(squared(b3));
  if (l1 < 1.0e-5f || l2 < 1.0e-5f || l3 < 1.0e-5f) return;
  const Vec3 u1 = scaled(b1, l1);
  const Vec3 u2 = scaled(b2, l2);
  const Vec3 u3 = scaled(b3, l3);
  const float CF1 = dot(u1, u2);
  const float CF2 = dot(u2, u3);
  // Near-collinear bonds make a sine close to 0, and the division by P below would blow up.
  if (std::fabs(CF1) > 0.99999f || std::fabs(CF2) > 0.99999f) return;
  const float SF1 = std::sqrt(1.0f - CF1 * CF1);
  const float SF2 = std::sqrt(1.0f - CF2 * CF2);
  const float P = SF1 * SF2;
  const Vec3 u23 = crystal::CPROD(u2, u3);
  // STAU and CTAU carry the sine and cosine of the torsion, so atan2 gives the full signed range.
  const float STAU = -dot(u1, u23) / P;
  const float CTAU = dot(crystal::CPROD(u1, u2), u23) / P;
  angle = std::atan2(STAU, CTAU) * crystal::CNVRT;
}

void AEXTN(float& T, crystal::Mat3& ROT, const Points4& p) {
  T = T / crystal::CNVRT;
  const Vec3 TQ = crystal::CPROD(minus(p[0], p[1]), minus(p[2], p[1]));
  const Vec3 n = scaled(TQ, std::sqrt(squared(TQ)));
  const float c = std::cos(T);
  const float s = std::sin(T);
  const float t = 1.0f - c;
  using crystal::at;
  // Rodrigues form c I + t n nᵀ + s [n]×, with 1-based (row, column) indices for at.
  at(ROT, 1, 1) = c + t * n[0] * n[0];
  at(ROT, 2, 2) = c + t * n[1] * n[1];
  at(ROT, 3, 3) = c + t * n[2] * n[2];
  at(ROT, 1, 2) = t * n[0] * n[1] - s * n[2];
  at(ROT, 2, 1) = t * n[0] * n[1] + s * n[2];
  at(ROT, 1, 3) = t * n[0] * n[2] + s * n[1];
  at(ROT, 3, 1) = t * n[0] * n[2] - s * n[1];
  at(ROT, 2, 3) = t * n[1] * n[2] - s * n[0];
  at(ROT, 3, 2) = t * n[1] * n[2] + s * n[0];
}

Vec3 MV(const crystal::Mat3& X, const Vec3& Y) {
  Vec3 Z;
  for (int i = 1; i <= 3; ++i) {
    float sum = 0.0f;
    // at indexes from 1 while Vec3 indexes from 0.
    for (int j = 1; j <= 3; ++j) sum += crystal::at(X, i, j) * Y[j - 1];
    Z[i - 1] = sum;
  }
  return Z;
}

// V1 and V2 are taken by value, so normalising them here leaves the caller's vectors unchanged.
// The result is not clamped.
float CALEDJA(Vec3 V1, Vec3 V2) {
  const float T2 = std::sqrt(squared(V1));
  const float T3 = std::sqrt(squared(V2));
  V1 = scaled(V1, T2);
  V2 = scaled(V2, T3);
  return dot(V1, V2);
}

}  // namespace shape
