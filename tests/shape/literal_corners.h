// The corner search of the crystal shape written out as its steps were
// first given, as a reference for the tests: the plane vectors, every
// triple of planes, no corner where |D1| <= 1.0E-4, the corner by Cramer's
// rule with each cofactor divided by D1, a new pass on one plane fewer (two
// when centric) at the 5001st corner, the rejection of every corner more
// than 0.01 beyond some plane, and each face's kept corners in ascending
// number (more than 20 on a face is the "Too many corners" stop). All in
// single precision, nothing shared with the suite's search.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "crystal/cell.h"
#include "shape/shape_state.h"

namespace shape::test {

struct LiteralCorners {
  int NPLANE = 0;
  int passes = 0;
  int ICORNER = 0;
  std::vector<crystal::Vec3> PLABC;
  std::vector<float> PLANED;
  std::vector<crystal::Vec3> CXYZ;          // corner n at n - 1
  std::vector<std::array<int, 3>> ICRPLNO;  // plane indices from 0
  std::vector<int> IKCR;                    // 0 kept, 1 rejected
  std::vector<std::vector<int>> IPOLIN;     // corner numbers (from 1) per face
  bool tooManyOnAFace = false;
};

inline crystal::Vec3 literalPlaneVector(const Miller& hkl, float weight,
                                        const crystal::Recmat& R, bool asem) {
  const float h = static_cast<float>(hkl[0]), k = static_cast<float>(hkl[1]),
              l = static_cast<float>(hkl[2]);
  const crystal::Vec3 v = {h * R[0] + k * R[1] + l * R[2], k * R[3] + l * R[4], l * R[5]};
  float T = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (asem) T = T * 100.0f;
  return {v[0] * weight * 0.1f * T, v[1] * weight * 0.1f * T, v[2] * weight * 0.1f * T};
}

inline LiteralCorners literalCorners(const PlaneList& planes, const crystal::Recmat& RECMAT,
                                     bool asem, bool centric) {
  LiteralCorners o;
  o.NPLANE = planes.NPLANE;
  for (bool overflow = true; overflow;) {
    overflow = false;
    ++o.passes;
    o.PLABC.assign(static_cast<std::size_t>(o.NPLANE), {});
    o.PLANED.assign(static_cast<std::size_t>(o.NPLANE), 0.0f);
    o.CXYZ.clear();
    o.ICRPLNO.clear();
    o.ICORNER = 0;
    for (int I = 0; I < o.NPLANE && !overflow; ++I) {
      const crystal::Vec3 PI = literalPlaneVector(planes.IPLANE[I], planes.PLANEE[I], RECMAT, asem);
      o.PLABC[I] = PI;
      o.PLANED[I] = 1.0f / std::sqrt(PI[0] * PI[0] + PI[1] * PI[1] + PI[2] * PI[2]);
      for (int J = I + 1; J < o.NPLANE && !overflow; ++J) {
        for (int K = J + 1; K < o.NPLANE && !overflow; ++K) {
          const crystal::Vec3 PJ =
              literalPlaneVector(planes.IPLANE[J], planes.PLANEE[J], RECMAT, asem);
          const crystal::Vec3 PK =
              literalPlaneVector(planes.IPLANE[K], planes.PLANEE[K], RECMAT, asem);
          const float a1 = PI[0], b1 = PI[1], c1 = PI[2];
          const float a2 = PJ[0], b2 = PJ[1], c2 = PJ[2];
          const float a3 = PK[0], b3 = PK[1], c3 = PK[2];
          const float D1 = a1 * b2 * c3 - a1 * b3 * c2 - a2 * b1 * c3 + a2 * b3 * c1 +
                           a3 * b1 * c2 - a3 * b2 * c1;
          if (std::fabs(D1) <= 1.0e-4f) continue;
          ++o.ICORNER;
          if (o.ICORNER > 5000) {
            overflow = true;
            break;
          }
          o.ICRPLNO.push_back({I, J, K});
          o.CXYZ.push_back(
              {(b2 * c3 - b3 * c2) / D1 + (b3 * c1 - b1 * c3) / D1 + (b1 * c2 - b2 * c1) / D1,
               (a3 * c2 - a2 * c3) / D1 + (a1 * c3 - a3 * c1) / D1 + (a2 * c1 - a1 * c2) / D1,
               (a2 * b3 - a3 * b2) / D1 + (a3 * b1 - a1 * b3) / D1 + (a1 * b2 - a2 * b1) / D1});
        }
      }
    }
    if (overflow) o.NPLANE -= centric ? 2 : 1;
  }
  o.IKCR.assign(static_cast<std::size_t>(o.ICORNER), 0);
  for (int n = 0; n < o.ICORNER; ++n) {
    for (int j = 0; j < o.NPLANE; ++j) {
      const crystal::Vec3& x = o.CXYZ[n];
      const crystal::Vec3& P = o.PLABC[j];
      const float D2 = (x[0] * P[0] + x[1] * P[1] + x[2] * P[2]) /
                           std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]) -
                       o.PLANED[j];
      if (D2 > 0.01f) o.IKCR[n] = 1;
    }
  }
  o.IPOLIN.assign(static_cast<std::size_t>(o.NPLANE), {});
  for (int i = 0; i < o.NPLANE; ++i) {
    for (int n = 0; n < o.ICORNER; ++n) {
      if (o.IKCR[n] != 0) continue;
      for (int p : o.ICRPLNO[n]) {
        if (p != i) continue;
        o.IPOLIN[i].push_back(n + 1);
        if (o.IPOLIN[i].size() > 20) o.tooManyOnAFace = true;
      }
    }
  }
  return o;
}

}  // namespace shape::test
