// The plane metric: the quadratic form of an index triple in a metric record
// (MODQ) and the cosine-to-degrees conversion (CONV). Shared by vorfax and
// pliron; each program holds its own metric records and passes them in.
#pragma once

#include <array>

namespace crystal::metric {

// One metric record, single precision, in the order
//   g1..g6 = a², b², c², a·c·cos β, b·c·cos α, a·b·cos γ
// (the starred quantities for a reciprocal record). Slot 4 goes with the h·l
// term, slot 5 with k·l, slot 6 with h·k: not the (α, β, γ) order.
using Metric = std::array<float, 6>;

// The two records a program holds: the reciprocal metric (vorfax's GREC,
// pliron's tenr) and the direct metric (GDIR, tend).
struct PlaneMetrics {
  Metric reciprocal{};
  Metric direct{};
};

// A cell with its angles in radians. vorfax turns degrees into radians by
// dividing by 57.29578, pliron by multiplying by 0.01745328; the two differ
// in the last bits, so each program converts its cell before it calls the
// routines below.
struct RadianCell {
  float a, b, c;
  float alpha, beta, gamma;
};

// The cell volume from the half-sum s = (α + β + γ) / 2 of the angles:
// sqrt(sin s · sin(s − α) · sin(s − β) · sin(s − γ)) · (2a·b·c), the four
// sines multiplied left to right in single precision. Not a number for
// angles that close no cell.
float halfSumVolume(const RadianCell& cell);

// The reciprocal cell: the edges a* = b·c·sin α / V, b* = c·a·sin β / V,
// c* = a·b·sin γ / V and the cosines of the reciprocal angles
// cos α* = (cos β·cos γ − cos α) / (sin β·sin γ) and its cyclic
// companions, in single precision. The volume V is the caller's: its two
// forms (halfSumVolume, and the one of the cosines that the crystal shape
// uses) differ in the last bits.
struct ReciprocalCell {
  float aStar, bStar, cStar;
  float cosAlphaStar, cosBetaStar, cosGammaStar;
};
ReciprocalCell reciprocalCell(const RadianCell& cell, float volume);

// Both metric records of a cell, the reciprocal one from reciprocalCell with
// the halfSumVolume.
PlaneMetrics planeMetrics(const RadianCell& cell);

// Q = (h²·g1 + k²·g2 + l²·g3) + (2kl·g5 + 2lh·g4 + 2hk·g6), each bracket
// summed left to right in single precision. The switch f selects the
// reciprocal metric when it is exactly 1.0 (a plane: Q = 1/d²), the direct
// metric for any other value (a direction: Q = its squared length).
float MODQ(float h, float k, float l, float f, const Metric& reciprocal,
           const Metric& direct);
inline float MODQ(float h, float k, float l, float f, const PlaneMetrics& g) {
  return MODQ(h, k, l, f, g.reciprocal, g.direct);
}

// The angle in degrees of a cosine: 90.0 for |c| <= 1e-7, 0.0 for
// c >= 0.9999999, 180.0 for c <= -0.9999999, otherwise
// (acos(c) * 180) / 3.14159 in single precision (so 0.5 gives 60.00005).
// The limits are single-precision constants; a NaN cosine gives NaN.
float CONV(float cosa);

}  // namespace crystal::metric
