// The slice analysis ("Analyse Slice").
#pragma once

#include "faces/face_state.h"

namespace faces {

// Probes one (h k l) slice of a structure file the user chooses. Entered
// after the H-bond list has been read; run.startFolder is the current
// folder at the start, and current again on every way out. run.code stays
// as it came (the slice mode).
void analyseSlice(FaceRun& run);

}  // namespace faces
