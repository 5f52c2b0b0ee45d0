/*
 * Builds slab files from a face block doubled along one axis. doubleBlock appends the copy,
 * shifted one cell, and slabCentroids averages the fractional positions of each numbered molecule.
 * writeSlabFile writes each row moved by whole cells, using the centroid chosen by rowCentroid.
 * Rows of the 110, 101, 011 and 111 files move through layerPosition, by the rule of layerRule;
 * rows of the -101 file move through minus101Position and the plane built once by minus101Plane.
 * In layer files the move also depends on whether the row is one of the copy's.
 */
#include "faces/slab_layout.h"

#include <cmath>

#include "crystal/geometry.h"
#include "textio.h"

namespace faces {

namespace {

constexpr std::string_view kEol = "\n";

// How a layer file moves its rows: J from centroid coordinate `q`, the test
// sum over the centroid coordinates `sum`, and the coordinate moved.
struct LayerRule {
  int q;
  std::array<int, 3> sum;  // axes added in order; -1 ends the list
  int moved;
};

LayerRule layerRule(SlabPlane plane) {
  switch (plane) {
    // For 110, J comes from y, the test sum is x + y, and x is moved.
    case SlabPlane::P110: return {1, {0, 1, -1}, 0};
    case SlabPlane::P101: return {2, {0, 2, -1}, 0};
    case SlabPlane::P011: return {2, {1, 2, -1}, 1};
    case SlabPlane::P111: return {2, {0, 1, 2}, 1};
    case SlabPlane::M101: break;
  }
  // writeSlabFile sends M101 rows to minus101Position, so this fallback is not reached from there.
  return {2, {0, 2, -1}, 0};  // not a layer file; never asked for
}

}  // namespace

const SlabFileSpec& slabFileSpec(SlabPlane plane) {
  static const SlabFileSpec specs[] = {
      {"bl_110.ins", "TITL      110", true},
      {"bl_101.ins", "TITL      101", false},
      {"bl_b101.ins", "TITL     -101", false},
      {"bl_011.ins", "TITL      011", true},
      {"bl_111.ins", "TITL      111", false},
  };
  // The array is indexed by the enum value, so its order must follow SlabPlane: P110, P101, M101,
  // P011, P111.
  return specs[static_cast<int>(plane)];
}

void doubleBlock(crystal::AtomTable& table, int n, int axis) {
  for (int i = 0; i < n; ++i) {
    const int copy = n + i;
    table.ATNM[copy] = table.ATNM[i];
    for (int k = 0; k < 5; ++k) table.AT[copy][k] = table.AT[i][k];
    // All five values are copied before the shift, so the copy keeps the row's remaining values.
    table.AT[copy][axis] = table.AT[copy][axis] + 1.0f;
  }
}

SlabCentroids slabCentroids(const crystal::AtomTable& table, std::span<const int> INMOL,
                            int NMOL) {
  SlabCentroids c;
  // Index 0 stays unused; rows numbered 0 or above NMOL are left out of both counts and sums.
  c.INMOLX.assign(static_cast<std::size_t>(NMOL) + 1, 0);
  c.CNTR.assign(static_cast<std::size_t>(NMOL) + 1, crystal::Vec3{0.0f, 0.0f, 0.0f});
  for (int m : INMOL)
    if (m >= 1 && m <= NMOL) ++c.INMOLX[m];
  // Sums in row order, then one division per coordinate.
  for (std::size_t row = 0; row < INMOL.size(); ++row) {
    const int m = INMOL[row];
    if (m < 1 || m > NMOL) continue;
    for (int k = 0; k < 3; ++k) c.CNTR[m][k] = c.CNTR[m][k] + table.AT[row][k];
  }
  // A number with no rows keeps the centroid (0,0,0).
  for (int m = 1; m <= NMOL; ++m)
    if (c.INMOLX[m] > 0)
      for (int k = 0; k < 3; ++k) c.CNTR[m][k] = c.CNTR[m][k] / static_cast<float>(c.INMOLX[m]);
  return c;
}

crystal::Vec3 rowCentroid(const crystal::AtomTable& table, std::span<const int> INMOL,
                          const SlabCentroids& centroids, int row) {
  const int m = INMOL[row];
  // Number 0, or a number past the centroid table, moves the row by its own position.
  if (m >= 1 && m < static_cast<int>(centroids.CNTR.size())) return centroids.CNTR[m];
  return {table.AT[row][0], table.AT[row][1], table.AT[row][2]};
}

crystal::Vec3 layerPosition(SlabPlane plane, crystal::Vec3 x, const crystal::Vec3& c, bool copy) {
  const LayerRule rule = layerRule(plane);
  // Whole cells of the centroid coordinate, truncated towards zero; kept as
  // a float so that no value, however large, is converted to an integer.
  const float J = std::trunc(c[rule.q]);
  float T1 = c[rule.sum[0]];
  for (int k = 1; k < 3 && rule.sum[k] >= 0; ++k) T1 = T1 + c[rule.sum[k]];
  T1 = T1 - J;
  const float threshold = copy ? 2.0f : 1.0f;
  // For example, P110 with centroid (0.7, 0.6, 0.2) in an own row gives J = 0 and T1 = 1.3 > 1, so
  // x drops by 1; in a copy row the threshold is 2, so it stays. A centroid of (1.8, 1.5, ...)
  // gives J = 1 and T1 = 2.3, so s = 2.
  float s = T1 > threshold ? 1.0f : 0.0f;
  // A negative J adds nothing; only whole cells of 1 or more shift further.
  if (J >= 1.0f) s = s + J;
  x[rule.moved] = x[rule.moved] - s;
  return x;
}

Minus101Plane minus101Plane(const crystal::Orthogonalisation& ort) {
  const crystal::Vec3 p0 = crystal::F2CART({0.0f, 0.0f, 0.0f}, ort);
  const crystal::Vec3 p1 = crystal::F2CART({1.0f, 0.0f, 1.0f}, ort);
  const crystal::Vec3 p2 = crystal::F2CART({1.0f, 1.0f, 1.0f}, ort);
  const crystal::NormalPlane plane = crystal::CPLANE(p0, p1, p2);
  Minus101Plane m;
  m.n = plane.n;
  m.D = plane.D;
  m.length = plane.length;
  const crystal::Vec3 a = crystal::F2CART({1.0f, 0.0f, 0.0f}, ort);
  const crystal::Vec3 c = crystal::F2CART({0.0f, 0.0f, 1.0f}, ort);
  // H is half the Cartesian distance between the a and c cell corners and sets the step size of
  // minus101Position.
  m.H = crystal::CDIST(a, c) / 2.0f;
  return m;
}

crystal::Vec3 minus101Position(const Minus101Plane& plane, const crystal::Orthogonalisation& ort,
                               crystal::Vec3 x, const crystal::Vec3& c) {
  const crystal::Vec3 pc = crystal::F2CART(c, ort);
  // T1 is the signed distance of the centroid from the plane, divided by the normal's length.
  const float T1 =
      (plane.n[0] * pc[0] + plane.n[1] * pc[1] + plane.n[2] * pc[2] + plane.D) / plane.length;
  if (T1 > 0.0f) {
    x[0] = x[0] - 2.0f;
  } else if (T1 < 0.0f) {
    // For example, T1 = -2.5 H gives K = -2, so x rises by 2 cells.
    const float K = std::trunc(T1 / plane.H);
    x[0] = x[0] + std::fabs(K);
  }
  return x;
}

void writeSlabFile(std::ostream& os, SlabPlane plane, const crystal::Cell& cell,
                   const SlabSource& source) {
  using textio::fmt::put;
  const SlabFileSpec& spec = slabFileSpec(plane);
  put(os, kEol, "(A13)", spec.title);
  put(os, kEol, "(A8)", "REM XTAL");
  put(os, kEol, "(A4,F7.4,3F8.4,3F8.3)", "CELL", 0.71069f, cell[0], cell[1], cell[2], cell[3],
      cell[4], cell[5]);
  put(os, kEol, "(A4)", "FVAR");
  const Minus101Plane m101 =
      plane == SlabPlane::M101 ? minus101Plane(source.ort) : Minus101Plane{};
  constexpr std::string_view kAtom = "(A4,I5,3F8.3,' 11.00  .05',I5,F8.3)";
  constexpr int I1 = 1;  // SFAC number of every atom
  for (int row = 0; row < source.LATM; ++row) {
    const auto& at = source.table.AT[row];
    const crystal::Vec3 x0{at[0], at[1], at[2]};
    const crystal::Vec3 c = rowCentroid(source.table, source.INMOL, source.centroids, row);
    const crystal::Vec3 x = plane == SlabPlane::M101
                                ? minus101Position(m101, source.ort, x0, c)
                                : layerPosition(plane, x0, c, row >= source.nOwn);
    const std::string_view name = crystal::nameText(source.table.ATNM[row]);
    // Only files with withNumber add the molecule number and the row's AT[3] value to each atom
    // line.
    if (spec.withNumber)
      put(os, kEol, kAtom, name, I1, x[0], x[1], x[2], source.INMOL[row], at[3]);
    else
      put(os, kEol, kAtom, name, I1, x[0], x[1], x[2]);
  }
  put(os, kEol, "(A6)", "HKLF 4");
}

}  // namespace faces
