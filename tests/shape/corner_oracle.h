// The corner search written out plainly, as the tests' oracle: every corner
// found is kept in a list of 5000 (with a new pass on one or two planes
// fewer when it overflows), every corner is tested against every plane, and
// each face lists its kept corners by number. That much is a transcription
// of the search as first written. The rest is the crystal shape's own later
// rule, with its own constants, written out without its shortcuts (every
// pair of corners compared, no cells): when a face gets more than 20 or a
// kept corner lies beyond a plane by more than 1.0E-3 of the size of the
// crystal, the faces list only the corners of the crystal itself, each
// point once; and a plane whose entries make no polygon of positive area
// while another face's do (it only touches the crystal) has its corners
// dropped, and the faces are listed anew (the crystal's own corners once
// each, if they were so listed before), where the planes enclose a crystal. So the oracle shows that the
// fast search, which stores only the kept corners, carries out that rule;
// whether the rule gives the crystal is checked against qhull's half-space
// intersection (qhalf_test.cpp), which shares nothing with it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "crystal/cell.h"
#include "shape/enclosure.h"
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
  std::vector<int> IKCR;                     // 0 kept, 1 rejected, 2 dropped (on a
                                             // plane that only touches the crystal)
  std::vector<std::vector<int>> IPOLIN;      // corner numbers (from 1) per face
  bool tooManyOnAFace = false;
  bool merged = false;  // the faces were listed, at least once, with the crystal's own corners
  std::vector<int> touching;  // planes found to touch the crystal only
  bool visiblyOutside = false;  // a kept corner lies visibly beyond a plane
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
  // How far corner n lies beyond plane j.
  const auto beyondPlane = [&o](int n, int j) {
    const crystal::Vec3& x = o.CXYZ[n];
    const crystal::Vec3& P = o.PLABC[j];
    const float len = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
    return (x[0] * P[0] + x[1] * P[1] + x[2] * P[2]) / len - o.PLANED[j];
  };
  o.IKCR.assign(static_cast<std::size_t>(o.ICORNER), 0);
  for (int n = 0; n < o.ICORNER; ++n) {
    for (int j = 0; j < o.NPLANE; ++j) {
      if (beyondPlane(n, j) > 0.01f) o.IKCR[n] = 1;
    }
  }
  std::vector<float> worst(static_cast<std::size_t>(o.ICORNER), 0.0f);
  for (int n = 0; n < o.ICORNER; ++n) {
    for (int j = 0; j < o.NPLANE; ++j) {
      const float D2 = beyondPlane(n, j);
      if (j == 0 || D2 > worst[n]) worst[n] = D2;
    }
  }
  auto within = [](const crystal::Vec3& a, const crystal::Vec3& b, float distance) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz <= distance * distance;
  };
  for (;;) {
    // The size of the crystal: the largest central distance of a plane
    // through a kept corner.
    float size = 0.0f;
    for (int n = 0; n < o.ICORNER; ++n) {
      if (o.IKCR[n] != 0) continue;
      for (int p : o.ICRPLNO[n]) size = std::max(size, o.PLANED[p]);
    }
    const float margin = 1.0e-5f * size;
    o.tooManyOnAFace = false;
    o.visiblyOutside = false;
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
    for (int n = 0; n < o.ICORNER; ++n)
      if (o.IKCR[n] == 0 && worst[n] > 1.0e-3f * size) o.visiblyOutside = true;

    // Once listed so, the faces are listed so again without the corners of
    // the planes that only touch.
    if (o.merged || o.tooManyOnAFace || o.visiblyOutside) {
      // The kept corners that are linked by steps of at most 0.01 from one
      // to the next form a cluster; a kept corner stands on its faces when
      // it lies beyond the planes by no more than the least of its cluster
      // plus 1.0E-5 of the size of the crystal, and that least is no more
      // than 1.0E-3 of it, as the earlier standing corner that it coincides
      // with to within the 1.0E-5 if there is one.
      o.merged = true;
      o.tooManyOnAFace = false;
      std::vector<int> cluster(static_cast<std::size_t>(o.ICORNER), 0);
      for (int n = 0; n < o.ICORNER; ++n) cluster[n] = n;
      // Each kept corner takes the lowest cluster number among the kept
      // corners within 0.01 of it, until nothing changes.
      for (bool changed = true; changed;) {
        changed = false;
        for (int n = 0; n < o.ICORNER; ++n) {
          for (int m = 0; m < o.ICORNER; ++m) {
            if (o.IKCR[n] == 0 && o.IKCR[m] == 0 && cluster[m] < cluster[n] &&
                within(o.CXYZ[m], o.CXYZ[n], 0.01f)) {
              cluster[n] = cluster[m];
              changed = true;
            }
          }
        }
      }
      std::vector<int> standsAs(static_cast<std::size_t>(o.ICORNER), 0);  // corner number or 0
      for (int n = 0; n < o.ICORNER; ++n) {
        if (o.IKCR[n] != 0) continue;
        float least = worst[n];
        for (int m = 0; m < o.ICORNER; ++m)
          if (o.IKCR[m] == 0 && cluster[m] == cluster[n] && worst[m] < least) least = worst[m];
        if (least > 1.0e-3f * size || worst[n] > least + margin) continue;
        for (int m = 0; m < n && standsAs[n] == 0; ++m)
          if (standsAs[m] == m + 1 && within(o.CXYZ[m], o.CXYZ[n], margin)) standsAs[n] = m + 1;
        if (standsAs[n] == 0) standsAs[n] = n + 1;
      }
      for (int i = 0; i < o.NPLANE; ++i) {
        std::vector<int> numbers;
        for (int n = 0; n < o.ICORNER; ++n) {
          if (o.IKCR[n] != 0 || standsAs[n] == 0) continue;
          for (int p : o.ICRPLNO[n]) {
            if (p == i && std::find(numbers.begin(), numbers.end(), standsAs[n]) == numbers.end())
              numbers.push_back(standsAs[n]);
          }
        }
        std::sort(numbers.begin(), numbers.end());
        if (numbers.size() > 20) o.tooManyOnAFace = true;
        o.IPOLIN[i] = numbers;
      }
      if (o.tooManyOnAFace) return o;
    }

    // A face has area when three of its entries stand apart by more than
    // the margin, the third farther than the margin from the line of the
    // other two.
    auto hasArea = [&](int i) {
      const std::vector<int>& e = o.IPOLIN[i];
      for (std::size_t a = 0; a < e.size(); ++a)
        for (std::size_t b = 0; b < e.size(); ++b)
          for (std::size_t c = 0; c < e.size(); ++c) {
            const crystal::Vec3& A = o.CXYZ[e[a] - 1];
            const crystal::Vec3& B = o.CXYZ[e[b] - 1];
            const crystal::Vec3& C = o.CXYZ[e[c] - 1];
            const double ab[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
            const double ac[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
            const double side = std::sqrt(ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2]);
            const double cr[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                                  ab[0] * ac[1] - ab[1] * ac[0]};
            const double twiceArea = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
            if (side > margin && twiceArea / side > margin) return true;
          }
      return false;
    };
    // Planes that enclose no crystal have nothing to touch.
    bool crystal = !openDirection(std::span<const Miller>(planes.IPLANE.data(),
                                                          static_cast<std::size_t>(o.NPLANE)))
                        .has_value();
    bool face = false;
    for (int i = 0; i < o.NPLANE; ++i) face = face || hasArea(i);
    crystal = crystal && face;
    if (!crystal) return o;
    std::vector<int> touching;
    for (int i = 0; i < o.NPLANE; ++i)
      if (!o.IPOLIN[i].empty() && !hasArea(i)) touching.push_back(i);
    if (touching.empty()) return o;
    o.touching.insert(o.touching.end(), touching.begin(), touching.end());
    for (int n = 0; n < o.ICORNER; ++n) {
      if (o.IKCR[n] != 0) continue;
      for (int p : o.ICRPLNO[n])
        if (std::find(touching.begin(), touching.end(), p) != touching.end()) o.IKCR[n] = 2;
    }
  }
}

}  // namespace shape::test
