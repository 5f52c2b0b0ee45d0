// The corners of a crystal against an independent half-space intersection:
// qhull's qhalf (Debian qhull-bin) on the planes of the crystal, their
// directions and central distances worked out from the cell in double
// precision. The check: the same distinct corner positions (to 1e-3), the
// same corners in turn on every face, and no face (nor label) of a plane
// that only touches the crystal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "crystals.h"
#include "viewer_reading.h"

namespace shape::test {

inline constexpr double kTol = 1e-3;

// The label of a plane (3I2): h, k, l two places each, asterisks for an
// index that needs more.
inline std::string labelOf(const Hkl& m) {
  std::string text;
  for (int v : m) {
    char two[16];
    std::snprintf(two, sizeof two, "%2d", v);
    text += std::string(two).size() == 2 ? std::string(two) : std::string("**");
  }
  return text;
}

inline bool haveQhalf() { return std::system("command -v qhalf >/dev/null 2>&1") == 0; }

inline double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Point cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dist(const Point& a, const Point& b) {
  const Point d = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(dot(d, d));
}

// The reciprocal vector h a* + k b* + l c* in the Cartesian frame with c
// along z and b in the y-z plane.
inline Point reciprocal(const crystal::Cell& cell, const Hkl& m) {
  const double rad = M_PI / 180.0;
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * rad), cb = std::cos(cell[4] * rad),
               cg = std::cos(cell[5] * rad), sa = std::sin(cell[3] * rad);
  const Point C = {0, 0, c};
  const Point B = {0, b * sa, b * ca};
  const double az = a * cb, ay = a * (cg - cb * ca) / sa;
  const Point A = {std::sqrt(a * a - ay * ay - az * az), ay, az};
  const double V = dot(A, cross(B, C));
  const Point as = cross(B, C), bs = cross(C, A), cs = cross(A, B);
  Point n;
  for (int i = 0; i < 3; ++i) n[i] = (m[0] * as[i] + m[1] * bs[i] + m[2] * cs[i]) / V;
  return n;
}

struct HalfSpace {
  Point n;  // unit outward normal
  double d; // n . x <= d
};

inline std::vector<HalfSpace> halfSpaces(const CrystalCase& c) {
  double longest = 0;
  for (const auto& p : c.planes) longest = std::max(longest, std::sqrt(dot(reciprocal(c.cell, p.first), reciprocal(c.cell, p.first))));
  std::vector<HalfSpace> out;
  for (const auto& [hkl, d] : c.planes) {
    const Point r = reciprocal(c.cell, hkl);
    const double len = std::sqrt(dot(r, r));
    out.push_back({{r[0] / len, r[1] / len, r[2] / len}, d > 0 ? d : len / longest});
  }
  return out;
}

// The intersection as qhalf gives it: the distinct corners (1e-3 apart)
// with the half-spaces whose planes pass through each.
struct Hull {
  std::vector<Point> points;
  std::vector<std::set<int>> planes;
};

// Writes the half-spaces as qhalf reads them, about the origin, into
// dir/qhalf.in.
inline void writeQhalfInput(const std::vector<HalfSpace>& h, const std::filesystem::path& dir) {
  std::ofstream in(dir / "qhalf.in");
  in.precision(17);
  in << "3 1\n0 0 0\n4\n" << h.size() << "\n";
  for (const HalfSpace& s : h) in << s.n[0] << " " << s.n[1] << " " << s.n[2] << " " << -s.d << "\n";
}

// Reads the "Fv" part of qhalf's output after the `raw` points of its "Fp"
// part: the half-spaces through each point. Points within `tol` of one
// read earlier are taken as that one, with the half-spaces of both.
inline void readIncidences(std::istream& out, const std::vector<Point>& raw, double tol,
                           std::vector<Point>& points, std::vector<std::set<int>>& planes) {
  for (const Point& r : raw) {
    int k = 0;
    out >> k;
    std::set<int> on;
    for (int j = 0; j < k; ++j) {
      int p = 0;
      out >> p;
      on.insert(p);
    }
    std::size_t at = 0;
    while (at < points.size() && dist(points[at], r) > tol) ++at;
    if (at == points.size()) {
      points.push_back(r);
      planes.emplace_back();
    }
    planes[at].insert(on.begin(), on.end());
  }
}

// Runs qhalf on the half-spaces in `dir`: true when it finds their
// intersection, a bounded polyhedron around the origin (it fails on one
// that is open or flat).
inline bool qhalfIntersects(const std::vector<HalfSpace>& h, const std::filesystem::path& dir) {
  writeQhalfInput(h, dir);
  const std::string cmd = "cd '" + dir.string() + "' && qhalf Fp Fv < qhalf.in > qhalf.out 2>&1";
  return std::system(cmd.c_str()) == 0;
}

inline Hull runQhalf(const std::vector<HalfSpace>& h, const std::filesystem::path& dir) {
  EXPECT_TRUE(qhalfIntersects(h, dir));
  std::ifstream out(dir / "qhalf.out");
  int dim = 0, n = 0;
  out >> dim >> n;
  std::vector<Point> raw(static_cast<std::size_t>(n));
  for (Point& p : raw) out >> p[0] >> p[1] >> p[2];
  int m = 0;
  out >> m;
  EXPECT_EQ(m, n);
  Hull hull;
  readIncidences(out, raw, kTol, hull.points, hull.planes);
  return hull;
}

inline int nearest(const Hull& hull, const Point& p) {
  for (std::size_t i = 0; i < hull.points.size(); ++i)
    if (dist(hull.points[i], p) <= kTol) return static_cast<int>(i);
  return -1;
}

// The corners of face `f` in turn: two corners follow each other when they
// share a second plane.
inline std::vector<int> hullCycle(const Hull& hull, int f) {
  std::vector<int> on;
  for (std::size_t i = 0; i < hull.points.size(); ++i)
    if (hull.planes[i].count(f)) on.push_back(static_cast<int>(i));
  if (on.size() < 3) return {};
  auto adjacent = [&](int a, int b) {
    for (int p : hull.planes[a])
      if (p != f && hull.planes[b].count(p)) return true;
    return false;
  };
  std::vector<int> cycle = {on[0]};
  int prev = -1;
  while (cycle.size() < on.size()) {
    int next = -1;
    for (int q : on)
      if (q != cycle.back() && q != prev && adjacent(cycle.back(), q)) next = q;
    if (next < 0 || next == cycle[0]) break;
    prev = cycle.back();
    cycle.push_back(next);
  }
  return cycle;
}

inline bool sameCycle(const std::vector<int>& a, std::vector<int> b) {
  if (a.size() != b.size()) return false;
  for (int turn = 0; turn < 2; ++turn) {
    for (std::size_t r = 0; r < b.size(); ++r) {
      bool same = true;
      for (std::size_t i = 0; i < a.size() && same; ++i) same = a[i] == b[(i + r) % b.size()];
      if (same) return true;
    }
    std::reverse(b.begin(), b.end());
  }
  return false;
}

inline void expectSameAsHalfSpaceIntersection(const ViewerCrystal& ours, const std::vector<HalfSpace>& h,
                                       const std::filesystem::path& dir) {
  const Hull hull = runQhalf(h, dir);
  ASSERT_GE(ours.vertices, 1);
  // The same distinct corner positions.
  std::set<int> met;
  for (int v = 0; v < ours.vertices; ++v) {
    const int at = nearest(hull, ours.atoms[v]);
    EXPECT_GE(at, 0) << "corner " << v + 1 << " not found by qhalf";
    met.insert(at);
  }
  EXPECT_EQ(met.size(), hull.points.size()) << "qhalf has corners the crystal lacks";

  // The same corners in turn on every face of three or more distinct corners.
  std::set<int> facesSeen;
  for (std::size_t f = 0; f < ours.faces.size(); ++f) {
    std::vector<int> cycle;
    Point normal = {0, 0, 0};
    const std::vector<int>& fc = ours.faces[f];
    for (std::size_t j = 0; j < fc.size(); ++j) {
      const Point& a = ours.atoms[fc[j] - 1];
      const Point& b = ours.atoms[fc[(j + 1) % fc.size()] - 1];
      const Point c = cross(a, b);
      for (int i = 0; i < 3; ++i) normal[i] += c[i];
      const int at = nearest(hull, a);
      if (cycle.empty() || cycle.back() != at) cycle.push_back(at);
    }
    while (cycle.size() > 1 && cycle.front() == cycle.back()) cycle.pop_back();
    if (cycle.size() < 3) {
      ADD_FAILURE() << "face " << f + 1 << " has no area: a plane that only touches the crystal";
      continue;
    }
    int plane = -1;
    for (std::size_t i = 0; i < h.size() && plane < 0; ++i) {
      bool on = true;
      for (int p : cycle) on = on && std::fabs(dot(h[i].n, hull.points[p]) - h[i].d) < kTol;
      if (on) plane = static_cast<int>(i);
    }
    ASSERT_GE(plane, 0) << "face " << f + 1 << " lies on no plane";
    facesSeen.insert(plane);
    EXPECT_TRUE(sameCycle(cycle, hullCycle(hull, plane))) << "face " << f + 1;
    EXPECT_GT(dot(normal, h[plane].n), 0) << "face " << f + 1 << " not counter-clockwise";
  }
  for (std::size_t i = 0; i < h.size(); ++i) {
    if (hullCycle(hull, static_cast<int>(i)).size() >= 3) {
      EXPECT_TRUE(facesSeen.count(static_cast<int>(i))) << "plane " << i << " is a face for qhalf";
    }
  }
  EXPECT_EQ(ours.labels.size(), ours.faces.size()) << "labels in the label file";
}

}  // namespace shape::test

namespace shape::test {

// The faces of a crystal against the half-space intersection, to within
// `tol`: a crystal whose corners lie closer together than the search can
// tell apart shows them as one. Every face of qhalf's polyhedron (a plane
// through three or more of its corners) is a face of the crystal, each of
// its corners lies within `tol` of a corner of that face and each corner of
// the face within `tol` of one of them, and it turns counter-clockwise seen
// from outside; a face of the crystal on a plane that is no face of qhalf's
// (narrower than qhalf's corners are told apart) has its corners at
// qhalf's corners on that plane. One label per face.
inline void expectEveryHullFaceWithItsCorners(const ViewerCrystal& ours,
                                              const std::vector<HalfSpace>& h,
                                              const std::filesystem::path& dir, double tol) {
  const Hull hull = runQhalf(h, dir);
  auto near = [&](const Point& p, const std::vector<Point>& among) {
    for (const Point& q : among)
      if (dist(p, q) <= tol) return true;
    return false;
  };
  std::map<int, std::vector<Point>> hullFaces;
  for (std::size_t i = 0; i < h.size(); ++i) {
    const std::vector<int> cycle = hullCycle(hull, static_cast<int>(i));
    if (cycle.size() < 3) continue;
    for (int p : cycle) hullFaces[static_cast<int>(i)].push_back(hull.points[p]);
  }
  ASSERT_FALSE(hullFaces.empty());
  std::set<int> facesSeen;
  for (std::size_t f = 0; f < ours.faces.size(); ++f) {
    std::vector<Point> corners;
    Point normal = {0, 0, 0};
    const std::vector<int>& fc = ours.faces[f];
    for (std::size_t j = 0; j < fc.size(); ++j) {
      const Point& a = ours.atoms[fc[j] - 1];
      const Point c = cross(a, ours.atoms[fc[(j + 1) % fc.size()] - 1]);
      for (int i = 0; i < 3; ++i) normal[i] += c[i];
      corners.push_back(a);
    }
    for (const Point& p : corners) EXPECT_TRUE(near(p, hull.points)) << "face " << f + 1;
    // A face narrower than the four decimals of the atom file shows fewer
    // than three distinct corners; whether its plane bounds the crystal at
    // all, expectFacesOnBoundingPlanes tells.
    std::vector<Point> distinct;
    for (const Point& p : corners) {
      bool seen = false;
      for (const Point& q : distinct) seen = seen || dist(p, q) <= kTol / 10;
      if (!seen) distinct.push_back(p);
    }
    if (distinct.size() < 3) continue;
    // The plane the face lies on: the plane that holds its corners best.
    int plane = -1;
    double best = tol;
    for (std::size_t i = 0; i < h.size(); ++i) {
      double off = 0;
      for (const Point& p : corners) off = std::max(off, std::fabs(dot(h[i].n, p) - h[i].d));
      if (off <= best) {
        best = off;
        plane = static_cast<int>(i);
      }
    }
    ASSERT_GE(plane, 0) << "face " << f + 1 << " lies on no plane";
    if (!hullFaces.count(plane)) {
      // A face narrower than qhalf's corners are told apart: its corners are
      // corners of qhalf's polyhedron on its plane.
      for (const Point& p : corners) {
        bool onPlane = false;
        for (const Point& q : hull.points)
          onPlane = onPlane ||
                    (dist(p, q) <= tol && std::fabs(dot(h[plane].n, q) - h[plane].d) <= tol);
        EXPECT_TRUE(onPlane) << "face " << f + 1 << " on plane " << plane;
      }
      continue;
    }
    facesSeen.insert(plane);
    const std::vector<Point>& hc = hullFaces[plane];
    for (const Point& p : corners) EXPECT_TRUE(near(p, hc)) << "face " << f + 1 << ": extra corner";
    for (const Point& q : hc)
      EXPECT_TRUE(near(q, corners)) << "face " << f + 1 << ": corner missing";
    EXPECT_GT(dot(normal, h[plane].n), 0) << "face " << f + 1 << " not counter-clockwise";
  }
  for (const auto& [i, hc] : hullFaces)
    EXPECT_TRUE(facesSeen.count(i)) << "plane " << i << " is a face for qhalf";
  EXPECT_EQ(ours.labels.size(), ours.faces.size()) << "labels in the label file";
}

// Every face of the crystal lies on a plane that bounds the half-space
// intersection: qhalf keeps it as a non-redundant half-space. A plane that
// only touches the crystal, at a corner or along an edge, is redundant;
// however narrow a face of the crystal is, its plane is not. The faces are
// told by their labels, one per face in plane order.
inline void expectFacesOnBoundingPlanes(const ViewerCrystal& ours, const CrystalCase& c,
                                        const std::filesystem::path& dir) {
  const std::vector<HalfSpace> h = halfSpaces(c);
  ASSERT_TRUE(qhalfIntersects(h, dir));
  const std::string cmd = "cd '" + dir.string() + "' && qhalf Fx < qhalf.in > qhalf.fx 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream out(dir / "qhalf.fx");
  int n = 0;
  out >> n;
  std::set<int> bounding;
  for (int i = 0, k = 0; i < n && out >> k; ++i) bounding.insert(k);
  EXPECT_EQ(ours.labels.size(), ours.faces.size()) << "labels in the label file";
  // A plane read from the face file with an h that needs more than two
  // places has a blank label. Planes that share a label are told apart by
  // their number: no more faces carry it than planes that qhalf keeps.
  auto carries = [&](const Hkl& m, const std::string& label) {
    return label == labelOf(m) || (std::abs(m[0]) >= 10 && label == std::string(6, ' '));
  };
  std::map<std::string, int> labelled;
  for (const std::string& label : ours.labels) ++labelled[label];
  for (const auto& [label, count] : labelled) {
    int planes = 0, kept = 0;
    for (std::size_t i = 0; i < c.planes.size(); ++i) {
      if (!carries(c.planes[i].first, label)) continue;
      ++planes;
      if (bounding.count(static_cast<int>(i))) ++kept;
    }
    ASSERT_GT(planes, 0) << "label [" << label << "] of no plane";
    EXPECT_LE(count, kept) << "face [" << label << "] on a plane that qhalf drops";
  }
}

}  // namespace shape::test
