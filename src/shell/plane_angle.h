// "Calc. Face Angles": INPLAN, the angle between the normals of two crystal
// planes given by their Miller indices, in the structure cell.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "crystal/metric/plane_metric.h"
#include "context/vorfax_state.h"

namespace shell {

// Miller indices of one plane.
using PlaneIndices = std::array<int, 3>;

// The reciprocal metric record GREC of a cell (a*², b*², c*², a*c* cos β*,
// b*c* cos α*, a*b* cos γ*), in single precision.
crystal::metric::Metric reciprocalMetric(const Cell& cell);

// The angle in degrees between the normals of planes p1 and p2 (CONV of the
// cosine: 90 for perpendicular, 0 for parallel, 180 for opposite planes).
// Neither plane may be 0 0 0.
float planeAngle(const crystal::metric::Metric& GREC, const PlaneIndices& p1,
                 const PlaneIndices& p2);

// The indices that the run-log line can hold (I3).
inline constexpr int kLowestIndex = -99;
inline constexpr int kHighestIndex = 999;

// The indices typed into a plane field: three whole numbers read free-form
// from its start. Nothing when they cannot be read, are all 0 or one lies
// outside kLowestIndex..kHighestIndex.
std::optional<PlaneIndices> readPlane(std::string_view text);

// The run-log line of one angle, layout (3I3,A2,3I3,A2,F7.2): 29 characters.
std::string planeAngleLine(const PlaneIndices& p1, const PlaneIndices& p2, float angle);

// The plane-angle dialog: each "Calculate" shows the angle and logs it,
// "Exit" (or closing the dialog) logs one more and leaves. A field that does
// not hold three whole numbers, or holds 0 0 0, is answered with a message
// and nothing is logged; after "Calculate" the dialog comes again, after
// "Exit" or closing the command ends.
void INPLAN(Vorfax& vx, const Cell& cell);

}  // namespace shell
