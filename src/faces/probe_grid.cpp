#include "faces/probe_grid.h"

namespace faces {

// Not built yet: the row keeps its zeros.
void probeGridScan(FaceRun& /*run*/, Face /*face*/) {}

}  // namespace faces
