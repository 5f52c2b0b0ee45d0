// Slab files: a face block doubled by a copy one cell further along an axis,
// its molecules numbered, and every atom written moved by whole cells
// according to the centroid of its molecule, so that each file holds a slab
// of whole molecules parallel to (110), (101), (-101), (011) or (111).
#pragma once

#include <array>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "crystal/atomsort.h"
#include "crystal/cell.h"
#include "crystal/types.h"

namespace faces {

enum class SlabPlane { P110, P101, M101, P011, P111 };

// What differs between the five slab files.
struct SlabFileSpec {
  std::string_view file;   // "bl_110.ins"
  std::string_view title;  // "TITL      110"
  bool withNumber;         // atom lines carry the molecule number and radius
};
const SlabFileSpec& slabFileSpec(SlabPlane plane);

// Doubles rows 0..n-1 of the table: row n + i gets the name and the first
// five values of row i, moved one cell along `axis` (0 x, 1 y, 2 z).
// The caller makes sure that 2n rows fit.
void doubleBlock(crystal::AtomTable& table, int n, int axis);

// Fractional centroids of the molecules of rows 0..LATM-1.
struct SlabCentroids {
  std::vector<int> INMOLX;           // rows per number, index 1..NMOL
  std::vector<crystal::Vec3> CNTR;   // mean position per number, index 1..NMOL
};
SlabCentroids slabCentroids(const crystal::AtomTable& table, std::span<const int> INMOL,
                            int NMOL);

// The centroid by which a row moves: that of its molecule, or, for a row
// that bonds to nothing (number 0), its own position.
crystal::Vec3 rowCentroid(const crystal::AtomTable& table, std::span<const int> INMOL,
                          const SlabCentroids& centroids, int row);

// Position of a row written to a layer file (110, 101, 011, 111): `x` moved
// by whole cells along the file's axis, by the centroid `c` of its molecule;
// `copy` tells a row of the copy (threshold 2.0) from one of the block
// (threshold 1.0).
crystal::Vec3 layerPosition(SlabPlane plane, crystal::Vec3 x, const crystal::Vec3& c, bool copy);

// The (-101) move: the plane through the fractional points (0,0,0),
// (1,0,1), (1,1,1), and half the a-c face diagonal.
struct Minus101Plane {
  crystal::Vec3 n{};
  float D = 0.0f;
  float length = 0.0f;
  float H = 0.0f;
};
Minus101Plane minus101Plane(const crystal::Orthogonalisation& ort);
// A row whose centroid lies above the plane (x > z) moves two cells towards
// -x; one below it moves |K| cells towards +x, K its distance over H
// truncated; one on the plane stays.
crystal::Vec3 minus101Position(const Minus101Plane& plane, const crystal::Orthogonalisation& ort,
                               crystal::Vec3 x, const crystal::Vec3& c);

// What a slab file is written from: the doubled table with its own rows
// 0..nOwn-1 and copies nOwn..LATM-1, the molecule numbers and centroids.
struct SlabSource {
  const crystal::AtomTable& table;
  int LATM;
  int nOwn;
  std::span<const int> INMOL;
  const SlabCentroids& centroids;
  const crystal::Orthogonalisation& ort;
};

// Writes one slab file: title, "REM XTAL", the structure cell `cell`,
// "FVAR", one atom line per row in table order, "HKLF 4".
void writeSlabFile(std::ostream& os, SlabPlane plane, const crystal::Cell& cell,
                   const SlabSource& source);

}  // namespace faces
