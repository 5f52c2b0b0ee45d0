// The face results in the run log: the field-map summary, the pass report
// (face-area table, summary table, donor and acceptor tables, hit counts)
// and the probe-radius series.
#pragma once

#include "faces/face_state.h"

namespace faces {

// The 19 lines of the field-map summary (with "Calculate Field", after the
// last field map of the command; called by the 00-1 plane scan).
void writeFieldMapSummary(FaceRun& run);

// The report at the end of a pass: sets RAREA of rows 1..6 to the
// structure-cell areas, writes the face-area table (first pass only, then
// IRUN = 1), the summary, the donor and acceptor tables and the hit counts,
// and clears status-bar part 4.
void writePassReport(FaceRun& run);

// The probe-radius series: true (and PROBER raised by 0.2) when another pass
// follows: "Probe Radius Auto" is on and PROBER - startRadius < YHI, in
// single precision; false when the difference is not a number.
bool nextProbeRadius(float& PROBER, float startRadius, float YHI, bool series);

// b c sin(alpha), a c sin(beta), a b sin(gamma) of a cell (axis 0, 1, 2).
float faceArea(const crystal::Cell& cell, int axis);

}  // namespace faces
