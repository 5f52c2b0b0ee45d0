// pliron: metric tensors of the cell and cosines between planes and
// directions, in single precision.
#include "metric.h"

#include <cmath>

#include "crystal/metric/plane_metric.h"

namespace pliron {

namespace {

// The cell with its angles turned into radians by pliron's factor.
crystal::metric::RadianCell radiansOf(const Cell& c) {
  return {c.a, c.b, c.c, c.alpha * kDegToRad, c.beta * kDegToRad, c.gamma * kDegToRad};
}

}  // namespace

float cellVolume(const Cell& c) { return crystal::metric::halfSumVolume(radiansOf(c)); }

void setup(Session& s) {
  const crystal::metric::PlaneMetrics g = crystal::metric::planeMetrics(radiansOf(s.cell));
  s.tend = g.direct;
  s.tenr = g.reciprocal;
}

void MODQ(const Session& s, float h, float k, float l, float mode, float& q) {
  q = crystal::metric::MODQ(h, k, l, mode, s.tenr, s.tend);
}

float spacing(const Session& s, int h, int k, int l) {
  float q = 0.0f;
  MODQ(s, static_cast<float>(h), static_cast<float>(k), static_cast<float>(l), 1.0f, q);
  const float root = std::sqrt(q);
  return 1.0f / root;
}

void CONV(float c, float& angle) { angle = crystal::metric::CONV(c); }

void rmill(int h1, int k1, int l1, int h2, int k2, int l2,
           float& r1, float& r2, float& r3, float& r4, float& r5, float& r6) {
  r1 = static_cast<float>(h1);
  r2 = static_cast<float>(k1);
  r3 = static_cast<float>(l1);
  r4 = static_cast<float>(h2);
  r5 = static_cast<float>(k2);
  r6 = static_cast<float>(l2);
}

namespace {

// Cosine of the angle between two triples in the metric that `mode` selects
// as in MODQ (1.0: planes, `tenr`; else directions, `tend`): the metric
// scalar product times the reciprocal of one root of the product of the two
// squared lengths.
float metricCosine(const Session& s, float mode, float u1, float v1, float w1, float u2,
                   float v2, float w2) {
  const Tensor& g = mode == 1.0f ? s.tenr : s.tend;
  const float s0 = u1 * g[0] * u2 + v1 * g[1] * v2 + w1 * g[2] * w2;
  const float sAlpha = (v1 * w2 + v2 * w1) * g[4];
  const float sBeta = (w2 * u1 + w1 * u2) * g[3];
  const float sGamma = (u1 * v2 + u2 * v1) * g[5];
  float q1 = 0.0f, q2 = 0.0f;
  MODQ(s, u1, v1, w1, mode, q1);
  MODQ(s, u2, v2, w2, mode, q2);
  const float product = q1 * q2;
  const float reciprocalRoot = 1.0f / std::sqrt(product);
  return (((s0 + sAlpha) + sBeta) + sGamma) * reciprocalRoot;
}

}  // namespace

void angpol(const Session& s, float h1, float k1, float l1,
            float h2, float k2, float l2, float& cosine) {
  cosine = metricCosine(s, 1.0f, h1, k1, l1, h2, k2, l2);
}

void angdir(const Session& s, float u1, float v1, float w1,
            float u2, float v2, float w2, float& cosine) {
  cosine = metricCosine(s, 2.0f, u1, v1, w1, u2, v2, w2);
}

void angpdr(const Session& s, float h, float k, float l,
            float u, float v, float w, float& cosine) {
  float p = 0.0f, d = 0.0f;
  MODQ(s, h, k, l, 1.0f, p);
  MODQ(s, u, v, w, 2.0f, d);
  const float n = h * u + k * v + l * w;
  const float rootP = std::sqrt(p);
  const float rootD = std::sqrt(d);
  cosine = n / (rootP * rootD);
}

}  // namespace pliron
