// Comparing two unit cells, and the crystal system of a cell.
#pragma once

#include "crystal/types.h"

namespace crystal {

// Crystal-system codes of CTYP.
enum CrystalSystem : int {
  kTriclinic = 1,
  kMonoclinic = 2,  // unique axis b
  kOrthorhombic = 3,
  kTetragonal = 4,
  kCubic = 5,
  kRhombohedral = 6,
  kHexagonal = 7,
};

// The distances CELME gives.
struct CellDistances {
  float D1 = 0.0f;  // between A and B, edges and angles counted alike
  float D2 = 100.0f;  // between B and A with a and c exchanged when A is
                      // monoclinic; 100.0 otherwise
};

// Distance of cell B from cell A: D1 = sqrt of the sum of the six squared
// differences; D2 the same with a and c of A exchanged, when CTYP(A, 0.1, 0.1)
// finds A monoclinic, else 100.0.
CellDistances CELME(const Cell& A, const Cell& B);

// Sets `flag` to 1 when the six absolute differences of the two cells add up
// to more than 0.1; leaves it as it is otherwise.
void TCELL(const Cell& A, const Cell& BCELL, int& flag);

// The crystal-system code (1-7, see CrystalSystem) of a cell. Lengths are
// equal within lengthTolerance x a, angles within angleTolerance degrees
// (strict comparisons; NaN compares unequal).
int CTYP(const Cell& A, float lengthTolerance, float angleTolerance);

// A cell transformed by a matrix. `cell` holds a, b, c followed by
// cos alpha, cos beta, cos gamma; `rmat` is stored column by column. With the
// metric S of the cell (a², b², c² on the diagonal, S12 = a b cos gamma,
// S13 = a c cos beta, S23 = b c cos alpha) and T = RMAT x S, the result is
// sqrt(T11), sqrt(T22), sqrt(T33) and the angles arccos(T23 / (l2 l3)),
// arccos(T13 / (l1 l3)), arccos(T12 / (l1 l2)) in degrees.
Cell TP4PCELL(const Cell& cell, const Mat3& rmat);

}  // namespace crystal
