// The polyhedron of the weighted, sorted plane list: corner search, kept
// corners and face centres, face polygons with their edges and triangles,
// and the inter-face angles in the run log.
#pragma once

#include <ostream>
#include <string>

#include "context/run_log.h"
#include "context/vorfax_state.h"
#include "crystal/cell.h"
#include "shape/shape_state.h"

namespace shape {

// Runs the steps from the corner search (findCorners, which scales a
// crystal too small for the viewer files) to the inter-face angles on
// `state` (planes weighted as the corner step reads them, viewer files open
// with their heading). Returns
// false when a face has more than 20 corners: IERR is then 3, and the
// driver says so, closes the viewer files and returns at once.
bool buildPolyhedron(shell::Vorfax& vx, ShapeState& state, int& IERR);

// Whether the planes left a crystal to draw: they enclose it, and some face
// has three corner entries or more (every face the search lists is a
// polygon of positive area). Without one, the viewer files hold no face,
// and the faces without corners get no box of their own (the driver's one
// box says why no crystal came out).
bool isCrystal(const PlaneList& planes, const Corners& corners);

// ---------------------------------------------------------------- steps

// The plane vector P of a plane (P . x = 1 on the plane, P pointing out of
// the crystal): the Cartesian normal of (h k l) from RECMAT, scaled to the
// length 10 x weight (ASEM) or 0.1 x weight (BFDH).
crystal::Vec3 planeVector(const Miller& hkl, float weight, const crystal::Recmat& RECMAT,
                          bool asem);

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

// The corner step of the crystal-shape command: the plane vectors and
// central distances of planes 0..NPLANE-1 (PLABC, PLANED, in single
// precision), the decision of the crystal on them (hull_decision.h), and
// the corners numbered in the order of the triples: every triple whose |D1|
// is above 1.0E-4, and every kept triple of the decision. Only the kept
// triples are stored, each with the position drawn (its single-precision
// Cramer point where that agrees with the point in double, else the point
// in double) and its point in double. The decision takes the planes in
// double precision: their directions from `doubleRecmat` (RECMAT in
// double), their lengths from the weights.
//
// A crystal smaller than 0.1, whose corners the viewer files cannot print
// to 1/1000 of its size, first has its weights (PLANEE of `planes`) divided
// by the power of ten that makes it 0.1 or larger, the run log saying so,
// and is decided again on its scaled planes; `corners.scale` keeps the
// factor (1 when nothing was scaled). One that would need more than 1e7 is
// too small to show: its factor is 0, its weights stay as they were and no
// corner is kept (noCrystalReason says why).
//
// Each face lists its kept corners, every triple its own entry; where a
// face would get more than 20, every face lists each point of the crystal
// once; false when one has more than 20 even so. Writes the corner count to
// `log`, with the verbose listings when `verbose` (the distance of every
// numbered corner from every plane).
bool findCorners(PlaneList& planes, const crystal::Recmat& RECMAT,
                 const crystal::DoubleRecmat& doubleRecmat, bool asem, Corners& corners,
                 shell::RunLog& log, bool verbose);

// Why the corners found make no crystal to draw, where the size of the
// crystal tells: too small to show, or no face wider than the decision's
// tolerance (a needle or plate far thinner than the files print). Empty
// otherwise.
std::string noCrystalReason(const Corners& corners);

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
