// The slab face scans (result rows 13, 14 and 17).
#pragma once

#include "faces/face_state.h"

namespace faces {

// Reads the slab file back, sorts it and probes its face; stops the command
// with code 2 when the file cannot be opened. The driver has already
// advanced the progress bar.
Step slabScan(FaceRun& run, Slab slab);

}  // namespace faces
