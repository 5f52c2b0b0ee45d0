/*
 * Compares unit cells and names their crystal system. CELME and TCELL measure differences over all
 * six parameters, edges in angstrom and angles in degrees counted alike, and CELME asks CTYP
 * whether A is monoclinic to decide on its second distance. CTYP folds near-equal edges, right
 * angles and near-equal angles into three small codes, then maps their combination to a
 * CrystalSystem value.
 */
#include "crystal/cellcompare.h"

#include <cmath>
#include <utility>

namespace crystal {

namespace {

bool near(float x, float y, float tolerance) { return std::fabs(x - y) < tolerance; }

float distance(const Cell& A, const Cell& B) {
  float sum = 0.0f;
  for (int i = 0; i < 6; ++i) {
    const float d = A[i] - B[i];
    sum = sum + d * d;
  }
  return std::sqrt(sum);
}

}  // namespace

CellDistances CELME(const Cell& A, const Cell& B) {
  CellDistances result;
  result.D1 = distance(A, B);
  if (CTYP(A, 0.1f, 0.1f) == kMonoclinic) {
    Cell AA = A;
    std::swap(AA[0], AA[2]);
    result.D2 = distance(B, AA);
  }
  return result;
}

void TCELL(const Cell& A, const Cell& BCELL, int& flag) {
  float T1 = 0.0f;
  for (int i = 0; i < 6; ++i) T1 = T1 + std::fabs(A[i] - BCELL[i]);
  // The flag is only ever raised, so one flag can gather several comparisons.
  if (T1 > 0.1f) flag = 1;
}

int CTYP(const Cell& A, float lengthTolerance, float angleTolerance) {
  const float a = A[0], b = A[1], c = A[2];
  const float alpha = A[3], beta = A[4], gamma = A[5];
  // The edge tolerance scales with a: a = 10 and tolerance 0.1 allow 1 angstrom.
  const float D3 = a * lengthTolerance;

  // I: equal edges (1: a = b, 2: a = b = c).
  int I = 0;
  if (near(a, b, D3)) I = 1;
  if (near(b, c, D3) && I == 1) I = 2;

  // J: which angles are right (or gamma 120).
  int J = 0;
  if (near(alpha, 90.0f, angleTolerance)) J = 1;
  if (near(gamma, 90.0f, angleTolerance) && J == 1) J = 2;
  if (near(beta, 90.0f, angleTolerance) && J == 2) J = 3;
  if (near(beta, 90.0f, angleTolerance) && J == 1) J = 4;
  if (near(gamma, 120.0f, angleTolerance) && J == 4) J = 5;

  // K: equal angles (2: all three).
  int K = 0;
  if (near(alpha, beta, angleTolerance)) K = 1;
  if (near(beta, gamma, angleTolerance) && K == 1) K = 2;

  if (J == 4) J = 0;
  // J is now 0 (no right angles, alpha alone, or alpha and beta with gamma neither 90 nor 120), 1
  // (alpha and gamma), 2 (all three) or 4 (alpha and beta with gamma 120).
  if (J > 0) J = J - 1;

  // Order matters below: cubic 22 becomes 5 before the rhombohedral test, and 2 becomes 3 before 1
  // becomes 2. Example: a = b = 5, c = 9 and angles 90, 90, 120 give I 1, J 4, code 14, hexagonal
  // 7.
  int code = 10 * I + J;
  if (code == 10) code = 0;
  if (code == 22) code = 5;
  if (I == 2 && K == 2 && code != 5) code = 6;
  if (code == 14) code = 7;
  if (code == 12) code = 4;
  if (code == 2) code = 3;
  if (code == 1) code = 2;
  if (code == 0) code = 1;
  // Leftover combinations such as 11, 21, 24, or 20 with unequal angles fall back to triclinic.
  if (code > 7) code = 1;
  return code;
}

Cell TP4PCELL(const Cell& cell, const Mat3& rmat) {
  const float a = cell[0], b = cell[1], c = cell[2];
  const float cosAlpha = cell[3], cosBeta = cell[4], cosGamma = cell[5];

  Mat3 SMAT{};
  at(SMAT, 1, 1) = a * a;
  at(SMAT, 2, 2) = b * b;
  at(SMAT, 3, 3) = c * c;
  at(SMAT, 1, 2) = at(SMAT, 2, 1) = a * b * cosGamma;
  at(SMAT, 1, 3) = at(SMAT, 3, 1) = a * c * cosBeta;
  at(SMAT, 2, 3) = at(SMAT, 3, 2) = b * c * cosAlpha;

  Mat3 TMAT{};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      float sum = 0.0f;
      for (int k = 1; k <= 3; ++k) sum = sum + at(rmat, i, k) * at(SMAT, k, j);
      at(TMAT, i, j) = sum;
    }
  }

  Cell out;
  out[0] = std::sqrt(at(TMAT, 1, 1));
  out[1] = std::sqrt(at(TMAT, 2, 2));
  out[2] = std::sqrt(at(TMAT, 3, 3));
  out[3] = std::acos(at(TMAT, 2, 3) / (out[1] * out[2])) * CNVRT;
  out[4] = std::acos(at(TMAT, 1, 3) / (out[0] * out[2])) * CNVRT;
  out[5] = std::acos(at(TMAT, 1, 2) / (out[0] * out[1])) * CNVRT;
  return out;
}

}  // namespace crystal
