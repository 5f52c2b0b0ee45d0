// The one geometric decision of the crystal shape, made in double precision
// at the crystal's own size.
//
// Input: the plane vectors P_i (plane i the points x with P_i . x = 1) in
// double precision as the cell and the weights give them: directions from
// the cell's values with the exact degree, lengths from the weights as the
// program holds them (polyhedron.cpp). The single-precision vectors of the
// corner search, whose rounding tilts planes of one form by a few 1e-8 and
// so splits corners that symmetry makes one, serve the printed digits and
// decide nothing. Decided from P, and from nothing else:
//  - the size R of the crystal: the largest distance from the centre of a
//    vertex of the half-space intersection; a plane that misses the
//    crystal, however far out, plays no part;
//  - the vertices: meeting points of three planes that are not parallel,
//    beyond no plane by more than kExact R (the rounding of double
//    precision, far below it);
//  - the points of the crystal: vertices chained by steps of at most
//    kShare R are one point ("coincide"), whatever the order of the triples,
//    at the position of the first of them;
//  - the faces: the planes whose vertices, as points, span a polygon wider
//    than kShare R (a point farther than that from the first, and one
//    farther than that from their line). A plane that misses the crystal or
//    only touches it, through a point or along an edge, is no face;
//  - the vertex triples: three planes that are not parallel, meet within
//    kShare R of a point and each pass through a vertex at that point: at a
//    point where several planes meet every triple of them, however rounding
//    scattered their meeting points; not three planes that cross a hair
//    outside an edge, nor a triple with a plane that passes a hair outside
//    the point;
//  - the kept triples: vertex triples whose three planes are faces. Where
//    no such triple meets at a point of the crystal (a plate thinner than
//    kShare R, whose sides are no faces; a corner that a plane which is no
//    face splits into several points), the triples there with the most
//    faces among their planes are kept, so that the faces keep the point;
//    not at the far end of a sliver narrower than kShare R that such a
//    plane cuts from a corner of three faces by the rounding of its weight
//    (a touching form cutting the corner by 1e-6 R or less): that end lies
//    on the edge of two faces alone, both faces at the corner, within
//    10 kShare R of it, and at another common factor of the weights the
//    sliver is not there;
//  - each face's corners in turn (faceTurn), by their angle about the
//    face's centre in the face's own plane.
//
// Tolerances: kShare = 1e-5 of R for "coincide", "face of positive area"
// and "parallel" (three planes are parallel where two of them are, the
// sine of their angle at most kShare, or where one lies within kShare of
// the zone of the other two: the determinant of the three unit normals
// over the sine of the widest pair's angle, which is the same share of the
// size where the three planes meet; planes whose normals all lie within a
// few degrees of one another have a small determinant and still meet at
// one point); kExact = 1e-9 of R for "vertex". kShare lies far above what
// the weights' rounding to single precision moves (about 1e-7 of R:
// planes through one point with weights of their own meet within that of
// each other, and must stay one point at any common factor of the
// weights) and far below what the viewer files print (1e-4 with R at
// least 0.1, that is 1e-3 of R or finer). The
// decisions are therefore the exact crystal's for every crystal the files
// can show, except one with a feature within a few kShare R (a cell a hair
// off a higher symmetry): that one the decision takes one way or the
// other, by the exact crystal, and the files cannot tell the two apart.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "crystal/types.h"

namespace shape {

inline constexpr double kShare = 1.0e-5;
inline constexpr double kExact = 1.0e-9;

using Vec3d = std::array<double, 3>;

// One vertex triple: planes I < J < K (indices), the point where they meet,
// and the number of that point among the points of the crystal.
struct HullVertex {
  std::array<int, 3> planes{};
  Vec3d x{};
  int point = 0;
};

struct HullDecision {
  double R = 0.0;    // size of the crystal; 0 when no three planes meet at one
  double tol = 0.0;  // kShare * R
  std::vector<HullVertex> vertexTriples;  // in the order I, J, K ascending
  std::vector<bool> kept;                 // per vertex triple: kept
  std::vector<bool> face;                 // per plane: bounds a face of positive area
  std::vector<Vec3d> points;              // the points of the crystal
};

// The decision on planes 0..P.size()-1. Where they enclose no crystal
// (`bounded` false: the shape runs off to infinity), a face may reach out
// without end past its few points: every plane through a point then counts
// as a face.
HullDecision decideHull(std::span<const Vec3d> P, bool bounded = true);

// Whether two points coincide to within `tol`.
bool coincide(const Vec3d& a, const Vec3d& b, double tol);

// The entries of a face in turn, counter-clockwise seen from outside (about
// the outward normal `normal`), the first entry first: `x` the points of
// the entries, `point` their point numbers (entries at one point stay
// together, in entry order). Returns entry indices.
std::vector<int> faceTurn(std::span<const Vec3d> x, std::span<const int> point,
                          const Vec3d& normal);

// Whether `order` (entry indices) goes round the face as `turn` does: the
// entries of each point together, the points in the same cyclic order and
// the same sense.
bool goesRoundAs(std::span<const int> order, std::span<const int> turn,
                 std::span<const int> point);

}  // namespace shape
