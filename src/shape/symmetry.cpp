#include "shape/symmetry.h"

namespace shape {

void SYMMOPS(shell::Vorfax&, int& IERR, ShapeState&) { IERR = 0; }
int RDUPLIC(shell::Vorfax&, const PlaneList&, const Miller&, float, NewPlanes&) { return 1; }

}  // namespace shape
