/*
 * Fits a least-squares plane. LSQPLANE builds the centroid and the unnormalised scatter tensor of
 * the points. It then hands the tensor to JACOBI, which diagonalises it by plane rotations. EIGSRT
 * orders the eigenpairs from largest to smallest eigenvalue, so the smallest ends in slot 3.
 */
#include "crystal/lsqplane.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace crystal {

namespace {

// One Jacobi rotation applied to a pair of elements.
inline void rotate(float& g, float& h, float s, float tau) {
  // Old values are copied first because both outputs depend on both inputs. With TAU = s/(1+c)
  // this equals g' = c·g − s·h and h' = s·g + c·h.
  const float gg = g;
  const float hh = h;
  g = gg - s * (hh + gg * tau);
  h = hh + s * (gg - hh * tau);
}

}  // namespace

LsqPlane LSQPLANE(std::span<const Vec3> points) {
  LsqPlane result;
  Vec3 CENTROID{};
  Mat3 TENSOR{};
  // With no points the centroid stays at the origin and the tensor stays zero, so JACOBI returns
  // at once with eigenvalues 0 and V the identity.
  if (!points.empty()) {
    const float count = static_cast<float>(points.size());
    for (int i = 0; i < 3; ++i) {
      float sum = 0.0f;
      for (const Vec3& p : points) sum = sum + p[i];
      CENTROID[i] = sum / count;
    }
  }
  for (const Vec3& p : points) {
    const float DX = p[0] - CENTROID[0];
    const float DY = p[1] - CENTROID[1];
    const float DZ = p[2] - CENTROID[2];
    at(TENSOR, 1, 1) = at(TENSOR, 1, 1) + DX * DX;
    at(TENSOR, 2, 2) = at(TENSOR, 2, 2) + DY * DY;
    at(TENSOR, 3, 3) = at(TENSOR, 3, 3) + DZ * DZ;
    at(TENSOR, 1, 2) = at(TENSOR, 1, 2) + DX * DY;
    // Both triangles are filled, but JACOBI reads only the diagonal and the elements above it.
    at(TENSOR, 2, 1) = at(TENSOR, 2, 1) + DX * DY;
    at(TENSOR, 1, 3) = at(TENSOR, 1, 3) + DX * DZ;
    at(TENSOR, 3, 1) = at(TENSOR, 3, 1) + DX * DZ;
    at(TENSOR, 2, 3) = at(TENSOR, 2, 3) + DY * DZ;
    at(TENSOR, 3, 2) = at(TENSOR, 3, 2) + DY * DZ;
  }
  JACOBI(TENSOR, 3, 3, result.EIGENVALUE, result.EIGENVECTOR);
  // All-equal eigenvalues still trigger swaps, because EIGSRT takes the last of equal values. For
  // no points the columns end as the unit vectors z, x, y.
  EIGSRT(result.EIGENVALUE, result.EIGENVECTOR, 3, 3);
  return result;
}

int JACOBI(std::span<float> a, int n, int np, std::span<float> d, std::span<float> v) {
  if (n < 1 || n > np || n > kJacobiMaxOrder) {
    throw std::invalid_argument("JACOBI: matrix order out of range");
  }
  const std::size_t square = static_cast<std::size_t>(np) * static_cast<std::size_t>(np);
  if (a.size() < square || v.size() < square || d.size() < static_cast<std::size_t>(n)) {
    throw std::invalid_argument("JACOBI: arrays too small for the order");
  }
  // Element (r, c), counted from 1, of a matrix with leading dimension np.
  auto A = [&](int r, int c) -> float& { return a[(c - 1) * np + (r - 1)]; };
  auto V = [&](int r, int c) -> float& { return v[(c - 1) * np + (r - 1)]; };

  std::array<float, kJacobiMaxOrder> B{};  // diagonal at the end of each sweep
  std::array<float, kJacobiMaxOrder> Z{};  // change of the diagonal in this sweep
  for (int p = 1; p <= n; ++p) {
    for (int q = 1; q <= n; ++q) V(p, q) = 0.0f;
    V(p, p) = 1.0f;
  }
  for (int p = 1; p <= n; ++p) {
    B[p - 1] = A(p, p);
    d[p - 1] = B[p - 1];
    Z[p - 1] = 0.0f;
  }
  int NROT = 0;

  // A sweep ends early when the sum of the absolute values above the diagonal is exactly zero.
  // After 50 sweeps the rotation count is returned either way.
  for (int sweep = 1; sweep <= 50; ++sweep) {
    float SM = 0.0f;
    for (int p = 1; p <= n - 1; ++p) {
      for (int q = p + 1; q <= n; ++q) SM = SM + std::fabs(A(p, q));
    }
    if (SM == 0.0f) return NROT;
    // For the first three sweeps only elements larger than 0.2·SM/n² are rotated; from the fourth
    // sweep on, any nonzero element is.
    const float TRESH = sweep < 4 ? 0.2f * SM / static_cast<float>(n * n) : 0.0f;

    for (int p = 1; p <= n - 1; ++p) {
      for (int q = p + 1; q <= n; ++q) {
        const float G = 100.0f * std::fabs(A(p, q));
        const float dp = std::fabs(d[p - 1]);
        const float dq = std::fabs(d[q - 1]);
        // After four sweeps, an element that is negligible beside both diagonal values is zeroed
        // without a rotation.
        if (sweep > 4 && dp + G == dp && dq + G == dq) {
          A(p, q) = 0.0f;
          continue;
        }
        if (!(std::fabs(A(p, q)) > TRESH)) continue;

        float H = d[q - 1] - d[p - 1];
        float t;
        // When H dwarfs the element, t ≈ a_pq/H is used directly, which avoids squaring a huge
        // THETA. Otherwise t is the smaller root of t² + 2θt − 1 = 0.
        if (std::fabs(H) + G == std::fabs(H)) {
          t = A(p, q) / H;
        } else {
          const float THETA = 0.5f * H / A(p, q);
          t = 1.0f / (std::fabs(THETA) + std::sqrt(1.0f + THETA * THETA));
          if (THETA < 0.0f) t = -t;
        }
        const float c = 1.0f / std::sqrt(1.0f + t * t);
        const float s = t * c;
        const float TAU = s / (1.0f + c);
        H = t * A(p, q);
        // The shifts are summed in Z and added to B at the end of the sweep. This limits the
        // rounding that would build up if d were the only running copy.
        Z[p - 1] = Z[p - 1] - H;
        Z[q - 1] = Z[q - 1] + H;
        d[p - 1] = d[p - 1] - H;
        d[q - 1] = d[q - 1] + H;
        A(p, q) = 0.0f;
        // The three ranges keep every access above the diagonal (row index below column index), so
        // the lower triangle and the diagonal of `a` are never written.
        for (int j = 1; j <= p - 1; ++j) rotate(A(j, p), A(j, q), s, TAU);
        for (int j = p + 1; j <= q - 1; ++j) rotate(A(p, j), A(j, q), s, TAU);
        for (int j = q + 1; j <= n; ++j) rotate(A(p, j), A(q, j), s, TAU);
        for (int j = 1; j <= n; ++j) rotate(V(j, p), V(j, q), s, TAU);
        ++NROT;
      }
    }
    for (int p = 1; p <= n; ++p) {
      B[p - 1] = B[p - 1] + Z[p - 1];
      d[p - 1] = B[p - 1];
      Z[p - 1] = 0.0f;
    }
  }
  return NROT;
}

void EIGSRT(std::span<float> d, std::span<float> v, int n, int np) {
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    float best = d[i - 1];
    for (int j = i + 1; j <= n; ++j) {
      if (d[j - 1] >= best) {
        k = j;
        best = d[j - 1];
      }
    }
    if (k == i) continue;
    std::swap(d[i - 1], d[k - 1]);
    // Columns are np apart, and only rows 1..n are exchanged.
    for (int r = 0; r < n; ++r) std::swap(v[(i - 1) * np + r], v[(k - 1) * np + r]);
  }
}

}  // namespace crystal
