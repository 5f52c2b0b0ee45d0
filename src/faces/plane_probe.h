// The plane-probe scan of the six cell faces (result rows 7..12).
#pragma once

#include "faces/face_state.h"

namespace faces {

// Probes one face of the block in hand along the normal of a plane through
// three cell corners, and fills its result row (and NHIT). The driver has
// already advanced the progress bar; the scan writes its own status text.
void planeProbeScan(FaceRun& run, Face face);

}  // namespace faces
