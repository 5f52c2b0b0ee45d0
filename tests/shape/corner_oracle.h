// The corner search written out plainly, as the tests' oracle: every corner
// found is kept in a list of 5000 (with a new pass on one or two planes
// fewer when it overflows), every corner is tested against every plane, and
// each face lists its kept corners by number. That much is a transcription
// of the search as first written, on plane vectors made longer or shorter
// by a power of two (searchScale) so that the crystal searched has a
// largest central distance of about 1; the results are given back at the
// crystal's own size. The rest is the crystal shape's own later
// rule, with its own constants, written out without its shortcuts (every
// pair of corners compared, no cells): when a face gets more than 20 or a
// kept corner lies beyond a plane by more than 1.0E-5 of the size of the
// crystal (the corner and its distances worked out in double precision),
// the faces list only the corners of the crystal itself, each
// point once; and a plane whose entries make no polygon of positive area
// while another face's do (it only touches the crystal) lists no corner
// from then on and has its corners dropped where a corner of other planes
// lies at the same point, and the faces are listed anew (the crystal's own corners once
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
  float flat = 1.0e-4f;  // |D1| up to this: no corner (for the largest distance 1)
  float keep = 0.01f;    // a corner this far beyond a plane is kept (the same)
};

// The plane vector of plane i as the search uses it: `scale` times as long
// as the list gives it.
inline crystal::Vec3 searchVector(const PlaneList& planes, int i, const crystal::Recmat& RECMAT,
                                  bool asem, float scale) {
  const crystal::Vec3 P = planeVector(planes.IPLANE[i], planes.PLANEE[i], RECMAT, asem);
  return {P[0] * scale, P[1] * scale, P[2] * scale};
}

inline OracleCorners oracleCornersAtScale(const PlaneList& planes, const crystal::Recmat& RECMAT,
                                          bool asem, bool centric, float& scale) {
  OracleCorners o;
  o.NPLANE = planes.NPLANE;
  for (;;) {
    ++o.passes;
    o.PLABC.assign(static_cast<std::size_t>(o.NPLANE), {});
    o.PLANED.assign(static_cast<std::size_t>(o.NPLANE), 0.0f);
    o.CXYZ.clear();
    o.ICRPLNO.clear();
    o.ICORNER = 0;
    // The search measures the crystal as one whose largest central distance
    // is about 1.
    float largest = 0.0f;
    for (int i = 0; i < o.NPLANE; ++i) {
      const crystal::Vec3 P = planeVector(planes.IPLANE[i], planes.PLANEE[i], RECMAT, asem);
      largest = std::max(largest, 1.0f / std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]));
    }
    scale = searchScale(largest);
    // The bounds follow the largest central distance at that scale.
    float reach = 0.0f;
    for (int i = 0; i < o.NPLANE; ++i) {
      const crystal::Vec3 P = searchVector(planes, i, RECMAT, asem, scale);
      reach = std::max(reach, 1.0f / std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]));
    }
    reach = searchReach(reach);
    o.flat = 1.0e-4f / (reach * reach * reach);
    o.keep = 0.01f * reach;
    bool overflow = false;
    for (int I = 0; I < o.NPLANE && !overflow; ++I) {
      const crystal::Vec3 PI = searchVector(planes, I, RECMAT, asem, scale);
      o.PLABC[I] = PI;
      o.PLANED[I] = 1.0f / std::sqrt(PI[0] * PI[0] + PI[1] * PI[1] + PI[2] * PI[2]);
      for (int J = I + 1; J < o.NPLANE && !overflow; ++J) {
        for (int K = J + 1; K < o.NPLANE; ++K) {
          const crystal::Vec3 PJ = searchVector(planes, J, RECMAT, asem, scale);
          const crystal::Vec3 PK = searchVector(planes, K, RECMAT, asem, scale);
          const float D1 = planeDeterminant(PI, PJ, PK);
          if (std::fabs(D1) <= o.flat) continue;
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
      if (beyondPlane(n, j) > o.keep) o.IKCR[n] = 1;
    }
  }
  // How far each corner lies beyond the planes, the point where its three
  // planes meet worked out in double precision (Cramer's rule on the
  // single-precision plane vectors), its distances too.
  std::vector<float> worst(static_cast<std::size_t>(o.ICORNER), 0.0f);
  for (int n = 0; n < o.ICORNER; ++n) {
    double m[3][3];
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) m[r][k] = o.PLABC[o.ICRPLNO[n][r]][k];
    auto det3 = [](const double (&q)[3][3]) {
      return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
             q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
             q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    };
    const double D = det3(m);
    double x[3];
    for (int k = 0; k < 3; ++k) {
      double q[3][3];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) q[r][c] = c == k ? 1.0 : m[r][c];
      x[k] = det3(q) / D;
    }
    double w = 0;
    for (int j = 0; j < o.NPLANE; ++j) {
      const crystal::Vec3& P = o.PLABC[j];
      const double len = std::sqrt(double(P[0]) * P[0] + double(P[1]) * P[1] + double(P[2]) * P[2]);
      const double D2 = (x[0] * P[0] + x[1] * P[1] + x[2] * P[2] - 1.0) / len;
      if (j == 0 || D2 > w) w = D2;
    }
    worst[n] = static_cast<float>(w);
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
    auto noFace = [&](int i) {
      return std::find(o.touching.begin(), o.touching.end(), i) != o.touching.end();
    };
    for (int i = 0; i < o.NPLANE; ++i) {
      if (noFace(i)) continue;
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
      if (o.IKCR[n] == 0 && worst[n] > 1.0e-5f * size) o.visiblyOutside = true;

    // Once listed so, the faces are listed so again without the corners of
    // the planes that only touch.
    if (o.merged || o.tooManyOnAFace || o.visiblyOutside) {
      // The kept corners that are linked by steps of at most `keep` from one
      // to the next form a cluster; a kept corner stands on its faces when
      // it lies beyond the planes by no more than the least of its cluster
      // plus 1.0E-5 of the size of the crystal, and that least is no more
      // than 1.0E-5 of it, as the earlier standing corner that it coincides
      // with to within the 1.0E-5 if there is one.
      o.merged = true;
      o.tooManyOnAFace = false;
      std::vector<int> cluster(static_cast<std::size_t>(o.ICORNER), 0);
      for (int n = 0; n < o.ICORNER; ++n) cluster[n] = n;
      // Each kept corner takes the lowest cluster number among the kept
      // corners within `keep` of it, until nothing changes.
      for (bool changed = true; changed;) {
        changed = false;
        for (int n = 0; n < o.ICORNER; ++n) {
          for (int m = 0; m < o.ICORNER; ++m) {
            if (o.IKCR[n] == 0 && o.IKCR[m] == 0 && cluster[m] < cluster[n] &&
                within(o.CXYZ[m], o.CXYZ[n], o.keep)) {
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
        if (least > 1.0e-5f * size || worst[n] > least + margin) continue;
        for (int m = 0; m < n && standsAs[n] == 0; ++m)
          if (standsAs[m] == m + 1 && within(o.CXYZ[m], o.CXYZ[n], margin)) standsAs[n] = m + 1;
        if (standsAs[n] == 0) standsAs[n] = n + 1;
      }
      for (int i = 0; i < o.NPLANE; ++i) {
        std::vector<int> numbers;
        for (int n = 0; n < o.ICORNER && !noFace(i); ++n) {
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
    // A touching plane lists no corner from then on; its corners are
    // dropped where a kept corner of other planes lies within the margin.
    auto onTouching = [&](int n) {
      for (int p : o.ICRPLNO[n])
        if (std::find(touching.begin(), touching.end(), p) != touching.end()) return true;
      return false;
    };
    std::vector<int> drop;
    for (int n = 0; n < o.ICORNER; ++n) {
      if (o.IKCR[n] != 0 || !onTouching(n)) continue;
      for (int m = 0; m < o.ICORNER; ++m)
        if (o.IKCR[m] == 0 && !onTouching(m) && within(o.CXYZ[m], o.CXYZ[n], margin)) {
          drop.push_back(n);
          break;
        }
    }
    for (int n : drop) o.IKCR[n] = 2;
  }
}

// The corners, plane vectors and central distances back in the crystal's
// own frame.
inline OracleCorners oracleCorners(const PlaneList& planes, const crystal::Recmat& RECMAT,
                                   bool asem, bool centric) {
  float scale = 1.0f;
  OracleCorners o = oracleCornersAtScale(planes, RECMAT, asem, centric, scale);
  for (crystal::Vec3& x : o.CXYZ)
    for (float& c : x) c = c * scale;
  for (crystal::Vec3& P : o.PLABC)
    for (float& c : P) c = c * (1.0f / scale);
  for (float& d : o.PLANED) d = d * scale;
  return o;
}

}  // namespace shape::test
