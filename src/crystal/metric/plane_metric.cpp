#include "crystal/metric/plane_metric.h"

#include <cmath>

namespace crystal::metric {

float MODQ(float h, float k, float l, float f, const Metric& reciprocal,
           const Metric& direct) {
  const float hh = h * h;
  const float kk = k * k;
  const float ll = l * l;
  const float kl2 = (k * l) * 2.0f;
  const float lh2 = (l * h) * 2.0f;
  const float hk2 = (h * k) * 2.0f;
  const Metric& g = (f - 1.0f == 0.0f) ? reciprocal : direct;
  const float diagonal = hh * g[0] + kk * g[1] + ll * g[2];
  const float cross = kl2 * g[4] + lh2 * g[3] + hk2 * g[5];
  return diagonal + cross;
}

float CONV(float cosa) {
  if (std::fabs(cosa) <= 1.0e-7f) return 90.0f;
  if (cosa >= 0.9999999f) return 0.0f;
  if (cosa <= -0.9999999f) return 180.0f;
  return (std::acos(cosa) * 180.0f) / 3.14159f;
}

}  // namespace crystal::metric
