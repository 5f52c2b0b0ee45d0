// pliron: the metric tensors of the cell and the cosines between plane
// normals and directions.
//
// All values are single precision. Degrees are turned into radians by
// multiplying by 0.01745328 (a little less than pi/180), so the cross
// elements of both tensors of a right-angled cell are small but not zero.
// Nothing here tests its inputs: an impossible cell or a zero triple gives
// infinities or NaN, which flow on into the printed results.
#pragma once

#include "session.h"

namespace pliron {

// Degrees-to-radians factor of pliron.
inline constexpr float kDegToRad = 0.01745328f;

// `setup`: the direct tensor `tend` and the reciprocal tensor `tenr` of
// `s.cell`, replacing both.
void setup(Session& s);

// The volume of the cell (cubic angstrom) as `setup` forms it, from the
// half-sum of the angles in radians: the square root of
// sin s sin(s - alpha) sin(s - beta) sin(s - gamma) times 2abc. Not a
// number when the angles close no cell, 0 or infinite at the limits.
float cellVolume(const Cell& cell);

// `MODQ` on the session's tensors: the quadratic form of (h k l) in `tenr`
// when mode is exactly 1.0 (1/d² of a plane), else in `tend` (the squared
// length of a direction).
void MODQ(const Session& s, float h, float k, float l, float mode, float& q);

// The interplanar spacing of (h k l): d = 1 / sqrt(Q) with
// Q = MODQ(h, k, l, 1.0), each step rounded to single precision.
float spacing(const Session& s, int h, int k, int l);

// `CONV`: the angle in degrees of a cosine (90 for |c| <= 1e-7, 0 at or
// above 0.9999999, 180 at or below -0.9999999, else arccos in degrees with
// the divisor 3.14159); NaN passes through.
void CONV(float c, float& angle);

// `rmill`: two integer index triples as six reals, position for position.
void rmill(int h1, int k1, int l1, int h2, int k2, int l2,
           float& r1, float& r2, float& r3, float& r4, float& r5, float& r6);

// `angpol`: cosine of the angle between the normals of the planes
// (h1 k1 l1) and (h2 k2 l2), reciprocal metric.
void angpol(const Session& s, float h1, float k1, float l1,
            float h2, float k2, float l2, float& cosine);

// `angdir`: cosine of the angle between the directions [u v w] and
// [u' v' w'], direct metric.
void angdir(const Session& s, float u1, float v1, float w1,
            float u2, float v2, float w2, float& cosine);

// `angpdr`: cosine of the angle between the pole (normal) of the plane
// (h k l) and the direction [u v w].
void angpdr(const Session& s, float h, float k, float l,
            float u, float v, float w, float& cosine);

}  // namespace pliron
