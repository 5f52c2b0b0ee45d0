// The weights of the planes and the plane listing.
//
// PLANEE(i) passes through these states during one command:
//  1. the weight read from the face file (BFDH: 10.0);
//  2. ASEM, when the largest weight read exceeds 100: weight x 90 / EMAX;
//  3. planes added by the symmetry expansion carry the weight they come from;
//  4. after the plane listing: ASEM 1 / weight; BFDH 1 / DSPACE = d / 2;
//  5. BFDH after the normalisation: 10 x d / dmin (the smallest spacing has
//     exactly 10.0).
// The corner step reads state 4 (ASEM) or 5 (BFDH).
#pragma once

#include "context/vorfax_state.h"
#include "shape/shape_state.h"

namespace shape {

// Twice the reciprocal interplanar spacing of (h k l), 2 / d, from the
// cell in single precision.
float DSPACE(const crystal::Cell& CELL, int h, int k, int l);

// ASEM: sorts the planes smallest weight first, lists them under "HABIT
// added slice energy -1*kcal/mol" and, when EMAX exceeds 100, scales every
// weight by 90 / EMAX and lists them again under "HABIT added slice energy
// *-1 scaled".
void scaleAsemWeights(shell::Vorfax& vx, ShapeState& state);

// The plane listing with the spacings (the last column is 1 / DSPACE = d / 2)
// and the inversion of the weights to state 4.
void listPlanesAndInvertWeights(shell::Vorfax& vx, const crystal::Cell& CELL, ShapeState& state);

// BFDH: sorts largest weight first and makes each weight 10 x d / dmin,
// listed under "1 / d".
void normaliseBfdhWeights(shell::Vorfax& vx, ShapeState& state);

}  // namespace shape
