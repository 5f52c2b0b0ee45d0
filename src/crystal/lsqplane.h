// Least-squares plane through a set of points: the eigenvalues and
// eigenvectors of their scatter tensor, with the Jacobi eigen-solver and the
// eigenvalue sort it uses.
#pragma once

#include <span>

#include "crystal/types.h"

namespace crystal {

// Result of LSQPLANE: eigenvalues in non-increasing order; column k of
// EIGENVECTOR (stored column by column) is the unit eigenvector of
// EIGENVALUE[k]. Column 3 is the plane normal, and EIGENVALUE[2] the sum of
// the squared distances of the points from the plane through their centroid.
struct LsqPlane {
  Vec3 EIGENVALUE{};
  Mat3 EIGENVECTOR{};
};

// The least-squares plane of `points` (their number is the span's size). The
// scatter sums about the centroid are not divided by the number of points.
LsqPlane LSQPLANE(std::span<const Vec3> points);

// Largest matrix order that JACOBI accepts.
inline constexpr int kJacobiMaxOrder = 100;

// Cyclic Jacobi eigenvalue method with a threshold, at most 50 sweeps, on the
// real symmetric matrix `a` of order n (1 <= n <= np, n <= 100) stored column
// by column with leading dimension np. The elements above the diagonal are
// overwritten; the diagonal and those below keep their values. `d` (n values)
// receives the eigenvalues in no particular order and column k of `v` (np x np,
// rows 1..n) the normalised eigenvector of d[k]. Returns the number of
// rotations applied. Throws std::invalid_argument for an order out of range
// or arrays too small.
int JACOBI(std::span<float> a, int n, int np, std::span<float> d, std::span<float> v);

// Sorts d (n values) into non-increasing order by selection (among equal
// values the last one is taken first) and exchanges the columns of v
// (leading dimension np) with it.
void EIGSRT(std::span<float> d, std::span<float> v, int n, int np);

}  // namespace crystal
