/*
 * Cell geometry in single precision. halfSumVolume gives the volume, reciprocalCell turns a cell
 * and a volume into reciprocal edges and cosines, and planeMetrics packs both into direct and
 * reciprocal metric records. MODQ then evaluates the quadratic form of an index triple in one of
 * those records, and CONV turns a cosine into degrees.
 */
#include "crystal/metric/plane_metric.h"

#include <cmath>

namespace crystal::metric {

float halfSumVolume(const RadianCell& cell) {
  const float half = (cell.alpha + cell.beta + cell.gamma) / 2.0f;
  const float diffA = half - cell.alpha, diffB = half - cell.beta, diffG = half - cell.gamma;
  float p = std::sin(half);
  p = p * std::sin(diffA);
  p = p * std::sin(diffB);
  p = p * std::sin(diffG);
  // Example: for a unit cube s = 3π/4 and every sine is √2/2. The product is 1/4, its root 1/2,
  // and times 2·1·1·1 the volume is 1.
  return std::sqrt(p) * ((cell.a + cell.a) * cell.b * cell.c);
}

ReciprocalCell reciprocalCell(const RadianCell& cell, float volume) {
  const float sinA = std::sin(cell.alpha), sinB = std::sin(cell.beta), sinG = std::sin(cell.gamma);
  const float cosA = std::cos(cell.alpha), cosB = std::cos(cell.beta), cosG = std::cos(cell.gamma);
  ReciprocalCell r;
  r.aStar = cell.b * cell.c * sinA / volume;
  r.bStar = cell.c * cell.a * sinB / volume;
  r.cStar = cell.a * cell.b * sinG / volume;
  r.cosAlphaStar = (cosB * cosG - cosA) / (sinB * sinG);
  r.cosBetaStar = (cosG * cosA - cosB) / (sinG * sinA);
  r.cosGammaStar = (cosA * cosB - cosG) / (sinA * sinB);
  return r;
}

PlaneMetrics planeMetrics(const RadianCell& cell) {
  const float a = cell.a, b = cell.b, c = cell.c;
  const ReciprocalCell r = reciprocalCell(cell, halfSumVolume(cell));
  PlaneMetrics g;
  g.direct = {a * a, b * b, c * c, a * c * std::cos(cell.beta), b * c * std::cos(cell.alpha),
              a * b * std::cos(cell.gamma)};
  // Same slot order as the direct record, with starred values: for a cube of edge 2, a*² = 0.25
  // and the cross terms come out near zero.
  g.reciprocal = {r.aStar * r.aStar,           r.bStar * r.bStar,
                  r.cStar * r.cStar,           r.aStar * r.cStar * r.cosBetaStar,
                  r.bStar * r.cStar * r.cosAlphaStar, r.aStar * r.bStar * r.cosGammaStar};
  return g;
}

float MODQ(float h, float k, float l, float f, const Metric& reciprocal,
           const Metric& direct) {
  const float hh = h * h;
  const float kk = k * k;
  const float ll = l * l;
  const float kl2 = (k * l) * 2.0f;
  const float lh2 = (l * h) * 2.0f;
  const float hk2 = (h * k) * 2.0f;
  // The match is exact: only f equal to 1.0 selects the reciprocal record. With the cube above,
  // (1,0,0) gives Q = 0.25, that is d = 2.
  const Metric& g = (f - 1.0f == 0.0f) ? reciprocal : direct;
  const float diagonal = hh * g[0] + kk * g[1] + ll * g[2];
  const float cross = kl2 * g[4] + lh2 * g[3] + hk2 * g[5];
  return diagonal + cross;
}

float CONV(float cosa) {
  if (std::fabs(cosa) <= 1.0e-7f) return 90.0f;
  // Cosines rounded to ±1 or just past it are caught here, before acos could return NaN for an
  // argument beyond ±1.
  if (cosa >= 0.9999999f) return 0.0f;
  if (cosa <= -0.9999999f) return 180.0f;
  return (std::acos(cosa) * 180.0f) / 3.14159f;
}

}  // namespace crystal::metric
