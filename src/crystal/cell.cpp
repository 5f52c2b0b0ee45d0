#include "crystal/cell.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace crystal {

namespace {

// The trigonometric terms shared by MATL, MATL2 and VCEL.
struct CellTerms {
  float CA, CB, CG, SA, SB;
  float CGS;  // cosine of the reciprocal angle gamma*
  float SGS;  // its sine
};

CellTerms cellTerms(const Cell& cell) {
  CellTerms t;
  const float alpha = cell[3] / CNVRT;
  const float beta = cell[4] / CNVRT;
  const float gamma = cell[5] / CNVRT;
  t.CA = std::cos(alpha);
  t.CB = std::cos(beta);
  t.CG = std::cos(gamma);
  t.SA = std::sin(alpha);
  t.SB = std::sin(beta);
  t.CGS = (t.CA * t.CB - t.CG) / (t.SA * t.SB);
  t.SGS = std::sqrt(1.0f - t.CGS * t.CGS);
  return t;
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

template <std::size_t N> bool allFinite(const std::array<float, N>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

bool MATL(const Cell& cell, Mat3& m, Recmat& recmat) {
  if (!plausibleCell(cell)) return false;
  const float a = cell[0], b = cell[1], c = cell[2];
  const CellTerms t = cellTerms(cell);

  Mat3 out{};
  at(out, 1, 1) = a * t.SB * t.SGS;
  at(out, 2, 1) = -a * t.SB * t.CGS;
  at(out, 3, 1) = a * t.CB;
  at(out, 1, 2) = 0.0f;
  at(out, 2, 2) = b * t.SA;
  at(out, 3, 2) = b * t.CA;
  at(out, 1, 3) = 0.0f;
  at(out, 2, 3) = 0.0f;
  at(out, 3, 3) = c;

  const float m11 = at(out, 1, 1), m21 = at(out, 2, 1), m31 = at(out, 3, 1);
  const float m22 = at(out, 2, 2), m32 = at(out, 3, 2), m33 = at(out, 3, 3);
  Recmat inv;
  inv[0] = 1.0f / m11;
  inv[1] = -m21 / (m11 * m22);
  inv[2] = -m31 / (m11 * m33);
  inv[2] = inv[2] + (m32 * m21) / (m11 * m22 * m33);
  inv[3] = 1.0f / m22;
  inv[4] = -m32 / (m22 * m33);
  inv[5] = 1.0f / m33;

  if (!allFinite(out) || !allFinite(inv)) return false;
  m = out;
  recmat = inv;
  return true;
}

bool exactRecmat(const Cell& cell, ExactRecmat& recmat) {
  if (!plausibleCell(cell)) return false;
  const double degree = std::numbers::pi / 180.0;
  const double alpha = cell[3] * degree, beta = cell[4] * degree, gamma = cell[5] * degree;
  const double CA = std::cos(alpha), CB = std::cos(beta), CG = std::cos(gamma);
  const double SA = std::sin(alpha), SB = std::sin(beta);
  const double CGS = (CA * CB - CG) / (SA * SB);
  const double SGS = std::sqrt(1.0 - CGS * CGS);
  const double m11 = cell[0] * SB * SGS, m21 = -cell[0] * SB * CGS, m31 = cell[0] * CB;
  const double m22 = cell[1] * SA, m32 = cell[1] * CA, m33 = cell[2];
  const ExactRecmat inv = {1.0 / m11,
                           -m21 / (m11 * m22),
                           -m31 / (m11 * m33) + (m32 * m21) / (m11 * m22 * m33),
                           1.0 / m22,
                           -m32 / (m22 * m33),
                           1.0 / m33};
  for (double v : inv)
    if (!std::isfinite(v)) return false;
  recmat = inv;
  return true;
}

bool MATL2(const Cell& cell, Mat3& mi) {
  if (!plausibleCell(cell)) return false;
  const float a = cell[0], b = cell[1], c = cell[2];
  const CellTerms t = cellTerms(cell);
  const float TA = std::tan(cell[3] / CNVRT);

  Mat3 out{};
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
  T1 = std::fabs(T1);
  return cell[0] * cell[1] * cell[2] * std::sqrt(T1);
}

}  // namespace crystal
