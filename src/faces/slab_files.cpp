#include "faces/slab_files.h"

namespace faces {

// Not built yet: no slab file is written.
Step writeSlabsOfBlockA(FaceRun& /*run*/) { return Step::Next; }
Step writeSlabsOfBlockB(FaceRun& /*run*/) { return Step::Next; }

}  // namespace faces
