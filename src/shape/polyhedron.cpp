#include "shape/polyhedron.h"

namespace shape {

// Not built yet: the polyhedron has no corners, so the viewer files keep
// their headings only.
bool buildPolyhedron(shell::Vorfax& /*vx*/, ShapeState& /*state*/, int& /*IERR*/) { return true; }

}  // namespace shape
