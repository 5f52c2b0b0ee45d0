// The probe-grid scan of the six cell faces (result rows 1..6).
#pragma once

#include "faces/contact_search.h"
#include "faces/face_state.h"

namespace faces {

// Probes one face of the block in hand with a probe sphere moved in columns
// over a fractional grid, and fills its result row. The driver has already
// advanced the progress bar; the scan writes its own status text.
void probeGridScan(FaceRun& run, Face face);

// The same with a chosen contact search and number of threads; the files and
// results do not depend on them.
void probeGridScan(FaceRun& run, Face face, const ScanOptions& options);

}  // namespace faces
