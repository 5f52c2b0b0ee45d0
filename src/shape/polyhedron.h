// The polyhedron of the weighted, sorted plane list: corner search, kept
// corners and face centres, face polygons with their edges and triangles,
// and the inter-face angles in the run log.
#pragma once

#include <ostream>

#include "context/run_log.h"
#include "context/vorfax_state.h"
#include "crystal/cell.h"
#include "shape/shape_state.h"

namespace shape {

// Runs the steps from the corner search to the inter-face angles on
// `state` (planes weighted as the corner step reads them, viewer files open
// with their heading). Returns false when a face has more than 20 corners:
// IERR is then 3, and the driver says so, closes the viewer files and
// returns at once.
bool buildPolyhedron(shell::Vorfax& vx, ShapeState& state, int& IERR);

// Whether some face is a polygon of positive area: three corners or more,
// apart by more than the rounding margin of the corner search and not on
// one line. Corner entries that coincide count once.
bool hasPolygonFace(const Corners& corners, int NPLANE);

// Whether the planes left a crystal to draw: they enclose it, and some face
// is a polygon. Without one, the viewer files hold no face, and the
// faces without corners get no box of their own (the driver's one box
// says why no crystal came out).
bool isCrystal(const PlaneList& planes, const Corners& corners);

// ---------------------------------------------------------------- steps

// The plane vector P of a plane (P . x = 1 on the plane, P pointing out of
// the crystal): the Cartesian normal of (h k l) from RECMAT, scaled to the
// length 10 x weight (ASEM) or 0.1 x weight (BFDH).
crystal::Vec3 planeVector(const Miller& hkl, float weight, const crystal::Recmat& RECMAT,
                          bool asem);

// The scale of the corner search: the power of two nearest above the
// largest central distance of the planes (1 when that distance is 1, or
// within rounding of it; 1 too when it is not a positive finite number).
// The search works on plane vectors this many times as long, so that its
// fixed bounds (the determinant of a corner, the distance beyond a plane
// that keeps a corner) measure every crystal as one of size 1; being a
// power of two, the scale changes no digit of what the search computes.
float searchScale(float largestDistance);

// The largest central distance of the planes at that scale, which the
// search's bounds follow: the bound on the determinant of a corner as its
// cube, the distance beyond a plane that keeps a corner in proportion. It
// is 1 where the distance is 1 to within 1.0E-6 (BFDH, the dummy faces), so
// that the bounds are those of a crystal of size 1 exactly.
float searchReach(float largestDistance);

// The determinant D1 of three plane vectors, and the point where the three
// planes meet (Cramer's rule, each cofactor divided by D1).
inline float planeDeterminant(const crystal::Vec3& P1, const crystal::Vec3& P2,
                              const crystal::Vec3& P3) {
  const float a1 = P1[0], b1 = P1[1], c1 = P1[2];
  const float a2 = P2[0], b2 = P2[1], c2 = P2[2];
  const float a3 = P3[0], b3 = P3[1], c3 = P3[2];
  return a1 * b2 * c3 - a1 * b3 * c2 - a2 * b1 * c3 + a2 * b3 * c1 + a3 * b1 * c2 - a3 * b2 * c1;
}

inline crystal::Vec3 planeMeet(const crystal::Vec3& P1, const crystal::Vec3& P2,
                               const crystal::Vec3& P3, float D1) {
  const float a1 = P1[0], b1 = P1[1], c1 = P1[2];
  const float a2 = P2[0], b2 = P2[1], c2 = P2[2];
  const float a3 = P3[0], b3 = P3[1], c3 = P3[2];
  return {(b2 * c3 - b3 * c2) / D1 + (b3 * c1 - b1 * c3) / D1 + (b1 * c2 - b2 * c1) / D1,
          (a3 * c2 - a2 * c3) / D1 + (a1 * c3 - a3 * c1) / D1 + (a2 * c1 - a1 * c2) / D1,
          (a2 * b3 - a3 * b2) / D1 + (a3 * b1 - a1 * b3) / D1 + (a1 * b2 - a2 * b1) / D1};
}

// Corner search: the plane vectors and central distances of planes
// 0..NPLANE-1, every triple of planes in turn, the corners that are finite
// points and lie beyond no plane by more than 0.01 of the largest central
// distance, and each face's kept
// corner entries. Writes the
// corner count to `log`, with the verbose listings when `verbose`. When a
// face gets more than 20 entries, or a kept corner lies visibly beyond a
// plane, the faces list only the corners of the crystal itself, each point
// once, leaving out the kept corners that lie beyond a plane that nearly
// passes through them; returns false when a face has more than 20 entries
// even so. A plane that only touches the crystal (its entries make no
// polygon of positive area while another face's do) is no face: its
// corners are dropped from the kept ones. The search runs on the plane
// vectors scaled by searchScale, so that its fixed bounds hold alike for a
// crystal of any size; the corners, PLABC and PLANED are given at the
// crystal's own size. The tolerances of the face lists follow the size of
// the crystal, not planes that miss it. The verbose search
// works out every corner exactly and tests it against every plane (its
// lines are written only while the log is open); the other search stores
// only the kept corners and rejects most corners at a quick look, with the
// same outcome.
bool findCorners(const PlaneList& planes, const crystal::Recmat& RECMAT, bool asem,
                 Corners& corners, shell::RunLog& log, bool verbose);

// Kept corners: the plane pairs that meet at them, their vertex records,
// the message for each face without corners, and the centre and
// face-centre record of every face of at least three corner entries when
// the planes leave a crystal (isCrystal).
void keepCorners(shell::Vorfax& vx, const PlaneList& planes, const Corners& corners,
                 KeptCorners& kept, std::ostream& agl);

// Face polygons: for every face of at least three corner entries, its
// normal point (and record), its corners in turn around the face, its edges
// and its fan of triangles; then the edge file and the end record.
void buildFacePolygons(shell::RunLog& log, bool verbose, const Corners& corners,
                       KeptCorners& kept, EdgeList& edges, int NPLANE, std::ostream& agl,
                       std::ostream& bgl, std::ostream& tgl);

// The angle between the outward normals of every plane pair, in the run log.
void listInterFaceAngles(shell::RunLog& log, const PlaneList& planes, const Corners& corners,
                         const KeptCorners& kept);

// CKIAPL / CKEDGE: the pair added at the end of `list` unless it is there.
// CKEDGE puts the smaller vertex number first.
void CKIAPL(std::vector<std::array<int, 2>>& list, int first, int second);
void CKEDGE(std::vector<std::array<int, 2>>& list, int first, int second);

}  // namespace shape
