// A plain transcription of the corner search as first written: every corner
// found is kept in a list of 5000 (with a new pass on one or two planes
// fewer when it overflows), every corner is tested against every plane, and
// each face lists its kept corners by number. The tests hold the corner
// search of the crystal shape, which stores only the kept corners, against
// it.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "crystal/cell.h"
#include "shape/polyhedron.h"
#include "shape/shape_state.h"

namespace shape::test {

struct OracleCorners {
  int NPLANE = 0;
  int passes = 0;
  int ICORNER = 0;
  std::vector<crystal::Vec3> PLABC;
  std::vector<float> PLANED;
  std::vector<crystal::Vec3> CXYZ;           // corner n at n - 1
  std::vector<std::array<int, 3>> ICRPLNO;   // plane indices from 0
  std::vector<int> IKCR;                     // 0 kept, 1 rejected
  std::vector<std::vector<int>> IPOLIN;      // corner numbers (from 1) per face
  bool tooManyOnAFace = false;
};

inline OracleCorners oracleCorners(const PlaneList& planes, const crystal::Recmat& RECMAT,
                                   bool asem, bool centric) {
  OracleCorners o;
  o.NPLANE = planes.NPLANE;
  for (;;) {
    ++o.passes;
    o.PLABC.assign(static_cast<std::size_t>(o.NPLANE), {});
    o.PLANED.assign(static_cast<std::size_t>(o.NPLANE), 0.0f);
    o.CXYZ.clear();
    o.ICRPLNO.clear();
    o.ICORNER = 0;
    bool overflow = false;
    for (int I = 0; I < o.NPLANE && !overflow; ++I) {
      const crystal::Vec3 PI = planeVector(planes.IPLANE[I], planes.PLANEE[I], RECMAT, asem);
      o.PLABC[I] = PI;
      o.PLANED[I] = 1.0f / std::sqrt(PI[0] * PI[0] + PI[1] * PI[1] + PI[2] * PI[2]);
      for (int J = I + 1; J < o.NPLANE && !overflow; ++J) {
        for (int K = J + 1; K < o.NPLANE; ++K) {
          const crystal::Vec3 PJ = planeVector(planes.IPLANE[J], planes.PLANEE[J], RECMAT, asem);
          const crystal::Vec3 PK = planeVector(planes.IPLANE[K], planes.PLANEE[K], RECMAT, asem);
          const float D1 = planeDeterminant(PI, PJ, PK);
          if (std::fabs(D1) <= 1.0e-4f) continue;
          ++o.ICORNER;
          if (o.ICORNER > 5000) {
            overflow = true;
            break;
          }
          o.ICRPLNO.push_back({I, J, K});
          o.CXYZ.push_back(planeMeet(PI, PJ, PK, D1));
        }
      }
    }
    if (!overflow) break;
    o.NPLANE -= centric ? 2 : 1;
  }
  o.IKCR.assign(static_cast<std::size_t>(o.ICORNER), 0);
  for (int n = 0; n < o.ICORNER; ++n) {
    for (int j = 0; j < o.NPLANE; ++j) {
      const crystal::Vec3& x = o.CXYZ[n];
      const crystal::Vec3& P = o.PLABC[j];
      const float len = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
      const float D2 = (x[0] * P[0] + x[1] * P[1] + x[2] * P[2]) / len - o.PLANED[j];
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
