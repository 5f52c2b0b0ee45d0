#include "faces/slice.h"

namespace faces {

// Not built yet: nothing is done.
void analyseSlice(FaceRun& /*run*/) {}

}  // namespace faces
