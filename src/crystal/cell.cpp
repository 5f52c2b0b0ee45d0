/*
 * Turns a unit cell's edges and angles (degrees) into the matrices between fractional and
 * Cartesian coordinates. cellTerms gives the shared cosines and sines, orthogonal the six non-zero
 * elements of the lower-triangular fractional-to-Cartesian matrix, and packedInverse its inverse.
 * MATL runs this path in float and doubleRecmat in double, while MATL2 writes the inverse directly
 * from the terms. Every builder tests plausibleCell first and allFinite last, and writes its
 * outputs only when both pass.
 */
#include "crystal/cell.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace crystal {

namespace {

// The trigonometric terms shared by MATL, MATL2 and doubleRecmat, from the
// angles in radians.
template <class T> struct CellTerms {
  T CA, CB, CG, SA, SB;
  T CGS;  // cosine of the reciprocal angle gamma*
  T SGS;  // its sine
};

template <class T> CellTerms<T> cellTerms(T alpha, T beta, T gamma) {
  CellTerms<T> t;
  t.CA = std::cos(alpha);
  t.CB = std::cos(beta);
  t.CG = std::cos(gamma);
  t.SA = std::sin(alpha);
  t.SB = std::sin(beta);
  // For alpha = beta = 10 and gamma = 170 degrees, which close no cell, CGS is about 65, so SGS
  // below is NaN and the allFinite check rejects the cell.
  t.CGS = (t.CA * t.CB - t.CG) / (t.SA * t.SB);
  t.SGS = std::sqrt(T(1) - t.CGS * t.CGS);
  return t;
}

// The terms in single precision, the degrees turned into radians by
// dividing by CNVRT.
CellTerms<float> cellTerms(const Cell& cell) {
  return cellTerms<float>(cell[3] / CNVRT, cell[4] / CNVRT, cell[5] / CNVRT);
}

// The elements of the fractional-to-Cartesian matrix that are not zero
// (its upper triangle is), and the packed inverse of that matrix.
template <class T> struct Orthogonal {
  T m11, m21, m31, m22, m32, m33;
};

template <class T> Orthogonal<T> orthogonal(T a, T b, T c, const CellTerms<T>& t) {
  // Column 1 is the image of a and column 3 that of c along z; a cubic cell of edge 10 gives 10 on
  // the diagonal and about 0 elsewhere.
  return {a * t.SB * t.SGS, -a * t.SB * t.CGS, a * t.CB, b * t.SA, b * t.CA, c};
}

template <class T> std::array<T, 6> packedInverse(const Orthogonal<T>& m) {
  std::array<T, 6> inv;
  inv[0] = T(1) / m.m11;
  inv[1] = -m.m21 / (m.m11 * m.m22);
  // Inverse element (3,1) is (m21 m32 - m22 m31) / (m11 m22 m33), summed here in two terms.
  inv[2] = -m.m31 / (m.m11 * m.m33);
  inv[2] = inv[2] + (m.m32 * m.m21) / (m.m11 * m.m22 * m.m33);
  inv[3] = T(1) / m.m22;
  inv[4] = -m.m32 / (m.m22 * m.m33);
  inv[5] = T(1) / m.m33;
  return inv;
}

// Edges above 0 and angles strictly between 0 and 180 degrees (false for NaN).
bool plausibleCell(const Cell& cell) {
  for (int i = 0; i < 3; ++i) {
    if (!(cell[i] > 0.0f) || !std::isfinite(cell[i])) return false;
  }
  for (int i = 3; i < 6; ++i) {
    if (!(cell[i] > 0.0f && cell[i] < 180.0f)) return false;
  }
  return true;
}

template <class T, std::size_t N> bool allFinite(const std::array<T, N>& values) {
  return std::all_of(values.begin(), values.end(), [](T v) { return std::isfinite(v); });
}

}  // namespace

bool MATL(const Cell& cell, Mat3& m, Recmat& recmat) {
  if (!plausibleCell(cell)) return false;
  const Orthogonal<float> o = orthogonal(cell[0], cell[1], cell[2], cellTerms(cell));

  Mat3 out{};
  at(out, 1, 1) = o.m11;
  at(out, 2, 1) = o.m21;
  at(out, 3, 1) = o.m31;
  at(out, 1, 2) = 0.0f;
  at(out, 2, 2) = o.m22;
  at(out, 3, 2) = o.m32;
  at(out, 1, 3) = 0.0f;
  at(out, 2, 3) = 0.0f;
  at(out, 3, 3) = o.m33;
  const Recmat inv = packedInverse(o);

  if (!allFinite(out) || !allFinite(inv)) return false;
  m = out;
  recmat = inv;
  return true;
}

bool doubleRecmat(const Cell& cell, DoubleRecmat& recmat) {
  if (!plausibleCell(cell)) return false;
  // Exact radians in double, not the float division by CNVRT, so no float rounding of the angles
  // enters.
  const double degree = std::numbers::pi / 180.0;
  const CellTerms<double> t = cellTerms(cell[3] * degree, cell[4] * degree, cell[5] * degree);
  const DoubleRecmat inv = packedInverse(orthogonal<double>(cell[0], cell[1], cell[2], t));
  if (!allFinite(inv)) return false;
  recmat = inv;
  return true;
}

bool MATL2(const Cell& cell, Mat3& mi) {
  if (!plausibleCell(cell)) return false;
  const float a = cell[0], b = cell[1], c = cell[2];
  const CellTerms<float> t = cellTerms(cell);
  const float TA = std::tan(cell[3] / CNVRT);

  Mat3 out{};
  // Each element equals the matching one of packedInverse, rewritten in the cell terms; (3,2), for
  // one, is -m32 / (m22 m33) = -1 / (c tan alpha).
  at(out, 1, 1) = 1.0f / (a * t.SB * t.SGS);
  at(out, 1, 2) = 0.0f;
  at(out, 1, 3) = 0.0f;
  at(out, 2, 1) = (t.CA * t.CB - t.CG) / (b * t.SA * t.SB * t.SGS * t.SA);
  at(out, 2, 2) = 1.0f / (b * t.SA);
  at(out, 2, 3) = 0.0f;
  at(out, 3, 1) = (t.CA * t.CG - t.CB) / (c * t.SA * t.SB * t.SGS * t.SA);
  at(out, 3, 2) = -1.0f / (c * TA);
  at(out, 3, 3) = 1.0f / c;

  if (!allFinite(out)) return false;
  mi = out;
  return true;
}

float VCEL(const Cell& cell) {
  const float CA = std::cos(cell[3] / CNVRT);
  const float CB = std::cos(cell[4] / CNVRT);
  const float CG = std::cos(cell[5] / CNVRT);
  float T1 = 1.0f - CA * CA - CB * CB - CG * CG;
  T1 = T1 + (CA + CA) * CB * CG;
  // The absolute value keeps the root real for angles that close no cell; a cubic cell of edge 10
  // gives T1 near 1 and a volume near 1000.
  T1 = std::fabs(T1);
  return cell[0] * cell[1] * cell[2] * std::sqrt(T1);
}

}  // namespace crystal
