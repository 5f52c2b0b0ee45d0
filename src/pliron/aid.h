// pliron: the aid to determining morphology. It takes the most important
// planes of a BFDH calculation, tabulates the angles between their normals
// and searches the table by zone and by observed interfacial angle.
#pragma once

#include "session.h"

namespace pliron {

// Number of planes of the aid when the count is answered with 0 or a blank.
inline constexpr int kDefaultAidPlanes = 30;

// `drang`: ANG(i, j) for every ordered pair of the NANG planes of
// `s.inter`, through `angpol` and `CONV` on the session's metric.
void drang(Session& s);

// The zone search: asks for the zone u v w and lists every ordered pair of
// different planes that both lie in it, with their angle. Repeats until the
// user declines.
void zoneSearch(Session& s, int iout);

// The observed-angle search: asks for an angle and an error and lists every
// ordered pair whose tabulated angle lies within the error of it. Repeats
// until the user declines.
void observedAngleSearch(Session& s, int iout);

}  // namespace pliron
