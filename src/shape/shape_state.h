// The working record of one crystal-shape command (QUAVEL).
//
// Which step fills what, in the order of the command:
//  - entry (quavel.cpp): `ShapeState` is built afresh, every count 0; the
//    shape's own packed matrix `RECMAT` is formed from the cell that the
//    caller passes.
//  - face list (face_list.cpp): `planes` (IPLANE, PLANEE, FNAME, NPLANE) as
//    read from haten.dat; `weights` (EMAX, EMIN); `leftOut.records`.
//  - weights (weights.cpp): PLANEE through its states (as read, ASEM scaled,
//    inverted after the plane listing, BFDH normalised); `weights.T1`.
//  - symmetry expansion (symmetry.cpp): `planes` extended, `symmetry`
//    (ISYMM, NSYMM), `leftOut.planes` and the centric flag IRSET(12) of the
//    settings.
//  - sorts (sorts.cpp): reorder IPLANE/PLANEE/FNAME together.
//  - polyhedron (polyhedron.cpp, buildPolyhedron):
//      corner search     -> `corners` (PLABC, PLANED, ICORNER, the kept
//                           corners with their numbers, IPOLCT, IPOLIN,
//                           the size and the scale); PLANEE of a crystal
//                           too small for the viewer files scaled;
//      kept corners      -> `kept` (IVCNT, IAPL, POLCEN 1..3), vertex and
//                           face-centre records of the atom file;
//      face polygons     -> `edges` (IEDGE), POLCEN 4..6, normal-point
//                           and triangle records, the edge file, the end record;
//      inter-face angles -> run-log listing only.
//  - common tail (quavel.cpp): the face listing (reads PLANED and IPOLCT),
//    the label file, closing and copying of the viewer files, and the
//    commit of the command's files as one set.
//
// Indexing: every array is indexed from 0, entry i belonging to plane or
// pair number i + 1. Plane references (KeptCorner::planes, IAPL) hold the
// 0-based plane index, printed as index + 1. IPOLIN refers to a kept corner
// by its index in `corners.kept`; the run log and the "Q" names show its
// corner number. Vertex numbers (IEDGE, triangle records) are atom numbers
// of the atom file and count from 1, as written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/types.h"
#include "shape/viewer_files.h"

namespace shape {

// Limits of the crystal shape.
inline constexpr int kMaxPlanes = 100;
inline constexpr int kMaxFaceCorners = 20;

// Miller indices h, k, l of one plane.
using Miller = std::array<int, 3>;

// Index arithmetic in 32-bit integers that wraps around on overflow, as the
// program's integers do, instead of being undefined: only absurd indices in
// a face or symmetry file get that far.
inline int wrapIndex(std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); }

// The opposite plane -h -k -l.
inline Miller opposite(const Miller& hkl) {
  return {wrapIndex(-static_cast<std::int64_t>(hkl[0])), wrapIndex(-static_cast<std::int64_t>(hkl[1])),
          wrapIndex(-static_cast<std::int64_t>(hkl[2]))};
}

// A face label: h, k, l written "(3I2)", or six blanks. Always 6 characters.
using FaceLabel = std::string;
inline const FaceLabel kBlankLabel = "      ";

// One symmetry operation: the 3x3 integer matrix row by row (entries 0-2
// row 1, 3-5 row 2, 6-8 row 3). The image of (h, k, l) has index n equal to
// row n times the column (h, k, l).
using SymmetryOp = std::array<int, 9>;

// The plane list: planes 0..NPLANE-1 in use. The five values of one plane
// (h, k, l, weight, label) always move together.
struct PlaneList {
  std::array<Miller, kMaxPlanes> IPLANE{};
  std::array<float, kMaxPlanes> PLANEE{};  // weight; see weights.h for its states
  std::array<FaceLabel, kMaxPlanes> FNAME{};
  int NPLANE = 0;
};

// The symmetry operations of the last expansion, in file order; the first
// is the identity. NSYMM is ISYMM.size().
struct SymmetryOps {
  std::vector<SymmetryOp> ISYMM;
  int NSYMM() const { return static_cast<int>(ISYMM.size()); }
};

// Largest and smallest weight read, and the spacing value in hand.
struct WeightRange {
  float EMAX = 0.0f;     // starts at 0.0; 90.0 after the ASEM scaling
  float EMIN = 1000.0f;  // starts at 1000.0; scaled with the others
  float T1 = 0.0f;       // DSPACE of the plane in hand; BFDH normalisation divisor
};

// One kept corner: a triple of planes that meet at a point of the crystal,
// all of them faces, or, at a point where no triple of faces meets (a plate
// thinner than the decision's tolerance, whose sides are no faces), those
// with the most faces among their planes (hull_decision.h). Its corner
// number is its place, from 1, among the numbered triples in the order the
// search visits them (the triples whose |D1| is above 1.0E-4, and the kept
// ones); its three planes (indices, ascending), the position drawn and the
// point in double precision. Only kept corners are stored, so that no list
// of up to 100 planes runs out of room.
struct KeptCorner {
  int number = 0;
  std::array<int, 3> planes{};
  crystal::Vec3 xyz{};                 // the position drawn
  std::array<double, 3> xyzDouble{};   // the point where its planes meet, in double
  int point = -1;                      // its point of the crystal (coinciding corners share it)
};

// The corners of the polyhedron (corner search). The vertex number of a kept
// corner in the viewer files (IVCRNO) is its index in `kept` plus 1.
struct Corners {
  std::array<crystal::Vec3, kMaxPlanes> PLABC{};   // plane i: PLABC(i) . x = 1
  std::array<float, kMaxPlanes> PLANED{};          // central distance 1 / |PLABC(i)|
  int ICORNER = 0;                                 // corners numbered, kept and not
  double size = 0.0;                               // the crystal's size R (hull_decision.h)
  float scale = 1.0f;  // weights divided by it to show a small crystal; 0: too small to show
  std::vector<KeptCorner> kept;                    // kept corners, ascending corner number
  std::array<int, kMaxPlanes> IPOLCT{};            // kept corner entries on face i (<= 20)
  std::array<std::array<int, kMaxFaceCorners>, kMaxPlanes> IPOLIN{};  // their indices in `kept`
};

// Plane pairs and face centres. IVCNT is the number of kept corners.
struct KeptCorners {
  int IVCNT = 0;
  std::vector<std::array<int, 2>> IAPL;  // plane index pairs, lower first, first appearance
  std::array<std::array<float, 6>, kMaxPlanes> POLCEN{};  // face centre (0..2), normal point (3..5)
};

// The edge list of the face polygons: vertex numbers, smaller first, in the
// order the edges were first met.
struct EdgeList {
  std::vector<std::array<int, 2>> IEDGE;
};

// What the 100 entries of the plane list left out: the records of the face
// file after the 100th, which are not read, and the planes of the symmetry
// expansion beyond the 100th, which are dropped.
struct LeftOut {
  int records = 0;
  int planes = 0;
};

// Everything one crystal-shape command works on. About 40 KB: build it
// with create(), never on the stack. Nothing survives from one command to
// the next; each command builds its own.
struct ShapeState {
  crystal::Recmat RECMAT{};  // packed matrix of the cell the caller passed
  crystal::DoubleRecmat doubleRecmat{};  // the same in double, for the shape's decision
  PlaneList planes;
  SymmetryOps symmetry;
  WeightRange weights;
  LeftOut leftOut;
  Corners corners;
  KeptCorners kept;
  EdgeList edges;
  ViewerFiles files;  // the four viewer files, open from the heading to the tail
  // How the commit of the command's files renames one (rename(2); a test
  // may stop the program at a given rename).
  kit::fileset::Rename rename = kit::fileset::systemRename;

  static std::unique_ptr<ShapeState> create() { return std::make_unique<ShapeState>(); }
};

}  // namespace shape
