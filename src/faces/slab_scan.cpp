#include "faces/slab_scan.h"

namespace faces {

// Not built yet: the row keeps its zeros.
Step slabScan(FaceRun& /*run*/, Slab /*slab*/) { return Step::Next; }

}  // namespace faces
