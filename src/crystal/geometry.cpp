#include "crystal/geometry.h"

#include <algorithm>
#include <cmath>

#include "textio.h"

namespace crystal {

namespace {

Vec3 minus(const Vec3& p, const Vec3& q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }

float dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

float length(const Vec3& v) { return std::sqrt(dot(v, v)); }

bool allBelow(const Plane4& c, float limit) {
  return std::fabs(c[0]) < limit && std::fabs(c[1]) < limit && std::fabs(c[2]) < limit;
}

// Whether three points lie on one line (or coincide), judged against their
// own scale: twice the triangle's area, |(p2 - p1) x (p3 - p1)|, is at most
// kFlat times the longest edge times the largest distance of a point from
// the origin, i.e. the triangle's height is below kFlat of the points' size.
// Evaluated in double, where the differences of the float points are exact,
// so it measures the points as given. Points on one line that floats cannot
// hold exactly (0.1, 0.2, 0.3 ...) stay below 2e-7; the thinnest triangles
// of the slice analysis (indices up to 99 on cells from 3 to 250 A) stay
// above 1e-4.
bool onOneLine(const std::array<Vec3, 3>& p) {
  constexpr double kFlat = 4.0e-6;
  std::array<std::array<double, 3>, 3> edge{};
  for (int i = 0; i < 3; ++i) {
    edge[0][i] = static_cast<double>(p[1][i]) - p[0][i];
    edge[1][i] = static_cast<double>(p[2][i]) - p[0][i];
    edge[2][i] = static_cast<double>(p[2][i]) - p[1][i];
  }
  const auto norm = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
  const std::array<double, 3>& u = edge[0];
  const std::array<double, 3>& v = edge[1];
  const double area2 =
      norm(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
  double longest = 0.0, size = 0.0;
  for (int k = 0; k < 3; ++k) {
    longest = std::max(longest, norm(edge[k][0], edge[k][1], edge[k][2]));
    size = std::max(size, norm(p[k][0], p[k][1], p[k][2]));
  }
  return !(area2 > kFlat * longest * size);
}

}  // namespace

float CDIST(const Vec3& p1, const Vec3& p2) {
  const float dx = p1[0] - p2[0];
  const float dy = p1[1] - p2[1];
  const float dz = p1[2] - p2[2];
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

float DISTD(const Vec3& p1, const Vec3& p2) { return CDIST(p1, p2); }

Vec3 CPROD(const Vec3& u, const Vec3& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

Vec3 CNORM(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  return CPROD(minus(p1, p2), minus(p3, p2));
}

float CANGL(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  Vec3 a = minus(p1, p2);
  Vec3 b = minus(p3, p2);
  const float la = length(a);
  const float lb = length(b);
  for (int i = 0; i < 3; ++i) {
    a[i] = a[i] / la;
    b[i] = b[i] / lb;
  }
  return dot(a, b);
}

NormalPlane CPLANE(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const Vec3 v1 = CNORM(p1, p2, p3);
  const float s1 = length(v1);
  NormalPlane plane;
  for (int i = 0; i < 3; ++i) plane.n[i] = v1[i] / s1;
  plane.D = -dot(plane.n, p1);
  plane.length = length(plane.n);
  return plane;
}

std::optional<Plane4> PLANE(const std::array<Vec3, 3>& XCT, LogSink& log) {
  // Centroid.
  const float UU = (XCT[0][0] + XCT[1][0] + XCT[2][0]) / 3.0f;
  const float VV = (XCT[0][1] + XCT[1][1] + XCT[2][1]) / 3.0f;
  const float WW = (XCT[0][2] + XCT[1][2] + XCT[2][2]) / 3.0f;
  const bool IUVWP = UU > 0.5f && VV > 0.5f && WW > 0.5f;
  const bool IUVWN = UU < -0.5f && VV < -0.5f && WW < -0.5f;

  // Scatter sums about the centroid.
  float SXX = 0.0f, SYY = 0.0f, SZZ = 0.0f, SXY = 0.0f, SXZ = 0.0f, SYZ = 0.0f;
  for (const Vec3& p : XCT) {
    const float dx = p[0] - UU;
    const float dy = p[1] - VV;
    const float dz = p[2] - WW;
    SXX = SXX + dx * dx;
    SYY = SYY + dy * dy;
    SZZ = SZZ + dz * dz;
    SXY = SXY + dx * dy;
    SXZ = SXZ + dx * dz;
    SYZ = SYZ + dy * dz;
  }

  // The normal as the cross product of two rows of the scatter matrix; the
  // first choice vanishes for planes that contain the z direction, the
  // second for planes that also contain y.
  Plane4 C{};
  bool INVT = true;
  C[0] = SXY * SYZ - SYY * SXZ;
  C[1] = SXY * SXZ - SXX * SYZ;
  C[2] = SXX * SYY - SXY * SXY;
  if (allBelow(C, 0.01f)) {
    INVT = false;
    C[0] = SXY * SZZ - SXZ * SYZ;
    C[1] = SXZ * SXZ - SXX * SZZ;
    C[2] = SXX * SYZ - SXY * SXZ;
    log.line(textio::fmt::free("AZERO1"));
    if (allBelow(C, 0.01f)) {
      C[0] = -(SYY * SZZ - SYZ * SYZ);
      C[1] = -(SYZ * SXZ - SXY * SZZ);
      C[2] = -(SXY * SYZ - SYY * SXZ);
      log.line(textio::fmt::free("AZERO2"));
    }
  }

  // Normalise and reverse; points on one line leave nothing to normalise.
  const float CSSQRT = std::sqrt(C[0] * C[0] + C[1] * C[1] + C[2] * C[2]);
  if (!(CSSQRT > 0.0f) || !std::isfinite(CSSQRT) || onOneLine(XCT)) {
    return std::nullopt;
  }
  for (int k = 0; k < 3; ++k) C[k] = -C[k] / CSSQRT;
  C[3] = C[0] * UU + C[1] * VV + C[2] * WW;

  // Sign rule of the first choice: a plane far out in the all-positive or
  // all-negative octant faces away from the origin.
  if (INVT) {
    const bool INVA = (IUVWP && C[3] < -0.5f) || (IUVWN && C[3] > 0.5f);
    if (INVA) {
      for (float& v : C) v = -v;
    }
  }

  for (float& v : C) {
    if (std::fabs(v) < 1.0e-5f) v = 0.0f;
  }
  return C;
}

float DISTA(const Vec3& x, const Plane4& c) {
  return (c[0] * x[0] + c[1] * x[1] + c[2] * x[2] - c[3]) /
         std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

Vec3 CFOP(const Plane4& c, const Vec3& x) {
  const float T1 = (c[3] - c[0] * x[0] - c[1] * x[1] - c[2] * x[2]) /
                   (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  return {x[0] + c[0] * T1, x[1] + c[1] * T1, x[2] + c[2] * T1};
}

float CDET(const Mat3& a) {
  return at(a, 1, 1) * (at(a, 2, 2) * at(a, 3, 3) - at(a, 2, 3) * at(a, 3, 2)) -
         at(a, 1, 2) * (at(a, 2, 1) * at(a, 3, 3) - at(a, 2, 3) * at(a, 3, 1)) +
         at(a, 1, 3) * (at(a, 2, 1) * at(a, 3, 2) - at(a, 2, 2) * at(a, 3, 1));
}

}  // namespace crystal
