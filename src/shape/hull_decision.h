// The one geometric decision of the crystal shape, made in double precision
// at the crystal's own size.
//
// Input: the plane vectors P_i as the corner search forms them (single
// precision, plane i the points x with P_i . x = 1), taken exactly into
// double. Decided from them, and from nothing else:
//  - the size R of the crystal: the largest distance from the centre of a
//    vertex of the half-space intersection. A candidate is the meeting
//    point of three planes that are not parallel, kept when it lies beyond
//    no plane by more than kShare of its own distance from the centre;
//    a plane that misses the crystal, however far out, plays no part;
//  - the vertex triples: three planes that are not parallel and meet at a
//    point beyond no plane by more than kShare R ("on a plane");
//  - the points of the crystal: vertex triples whose points are chained by
//    steps of at most kShare R are one point ("coincide"), whatever the
//    order of the triples, at the position of the first of them;
//  - the faces: the planes whose points span a polygon of positive area (a
//    point farther than kShare R from the first, and one farther than that
//    from their line). A plane that misses the crystal or only touches it,
//    through a vertex or along an edge, is no face;
//  - the kept triples: vertex triples whose three planes are faces. Where
//    no such triple meets at a point of the crystal (a plate thinner than
//    kShare R, whose sides are no faces), the triples there with the most
//    faces among their planes are kept, so that the faces keep the point;
//  - each face's corners in turn (faceTurn), by their angle about the
//    face's centre in the face's own plane.
//
// Tolerances, all kShare = 1e-5 of R (for "parallel": of the determinant of
// the three unit normals, which is the same share of the size where the
// three planes meet). Far above the rounding of the single-precision plane
// vectors (about 1e-7 of R) and of the cell as single precision holds it
// (its right angles are off by about 1e-6 through the degree constant, so
// that planes of one form that meet at an edge or a corner of a symmetric
// cell miss each other, or cut slivers, by up to about 1e-6 of R): planes
// of one form still meet in one point, a higher order is parallel to its
// first order, a form that passes through edges of another only touches
// them. Far below what the viewer files print, 1e-4 with R at least 0.1,
// that is 1e-3 of R or finer. So the decisions are the exact ones for the
// crystals the files can show, and do not follow rounding or a common
// factor of the weights, with one known exception: on a cell 1e-5 to 1e-3
// off a higher symmetry, where several planes nearly meet within a few
// kShare R of each other, their meeting points spread by up to about
// 3e-5 R and a plane can still be taken for a face, or a point split, by
// rounding (hull_sweep finds such crystals).
#pragma once

#include <array>
#include <span>
#include <vector>

#include "crystal/types.h"

namespace shape {

inline constexpr double kShare = 1.0e-5;

using Exact = std::array<double, 3>;

// One vertex triple: planes I < J < K (indices), the point where they meet,
// and the number of that point among the points of the crystal.
struct HullVertex {
  std::array<int, 3> planes{};
  Exact x{};
  int point = 0;
};

struct HullDecision {
  double R = 0.0;    // size of the crystal; 0 when no three planes meet at one
  double tol = 0.0;  // kShare * R
  std::vector<HullVertex> vertices;  // in the order I, J, K ascending
  std::vector<bool> kept;            // per vertex triple: kept
  std::vector<bool> face;            // per plane: bounds a face of positive area
  std::vector<Exact> points;         // the points of the crystal
};

// The decision on planes 0..P.size()-1. Where they enclose no crystal
// (`bounded` false: the shape runs off to infinity), a face may reach out
// without end past its few points: every plane through a point then counts
// as a face.
HullDecision decideHull(std::span<const crystal::Vec3> P, bool bounded = true);

// Whether two points coincide to within `tol`.
bool coincide(const Exact& a, const Exact& b, double tol);

// The entries of a face in turn, counter-clockwise seen from outside (about
// the outward normal `normal`), the first entry first: `x` the points of
// the entries, `point` their point numbers (entries at one point stay
// together, in entry order). Returns entry indices.
std::vector<int> faceTurn(std::span<const Exact> x, std::span<const int> point,
                          const Exact& normal);

// Whether `order` (entry indices) goes round the face as `turn` does: the
// entries of each point together, the points in the same cyclic order and
// the same sense.
bool goesRoundAs(std::span<const int> order, std::span<const int> turn,
                 std::span<const int> point);

}  // namespace shape
