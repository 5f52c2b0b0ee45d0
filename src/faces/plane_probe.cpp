#include "faces/plane_probe.h"

namespace faces {

// Not built yet: the row keeps its zeros.
void planeProbeScan(FaceRun& /*run*/, Face /*face*/) {}

}  // namespace faces
