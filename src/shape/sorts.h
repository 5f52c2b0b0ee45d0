// In-place Shell sorts of the crystal shape with a halving gap. The order
// they leave among equal keys numbers the planes of one symmetry set and the
// corners of a face in every later listing and viewer file, so the exchange
// sequence is kept exactly; no other sorting method gives the same order.
#pragma once

#include <span>

#include "shape/shape_state.h"

namespace shape {

// Planes 0..N-1 by weight, smallest first; h, k, l and label move with the
// weight. Planes from N on are not touched.
void PSORT(PlaneList& planes, int N);

// Planes 0..N-1 by weight, largest first.
void PSORT2(PlaneList& planes, int N);

// Corner entries 0..N-1 of one face by angle, smallest first, the corner
// numbers moving with their angles.
void RSORT(std::span<float> POLANG, std::span<int> INPOLS, int N);

}  // namespace shape
