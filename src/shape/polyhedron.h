// The polyhedron of the weighted, sorted plane list: corner search, kept
// corners and face centres, face polygons with their edges and triangles,
// and the inter-face angles in the run log.
#pragma once

#include "context/vorfax_state.h"
#include "shape/shape_state.h"

namespace shape {

// Runs the steps from the corner search to the inter-face angles on
// `state` (planes weighted as the corner step reads them, viewer files open
// with their heading). Returns false when a face has more than 20 corners:
// IERR is then 3 and the driver closes the viewer files and returns at once.
bool buildPolyhedron(shell::Vorfax& vx, ShapeState& state, int& IERR);

}  // namespace shape
