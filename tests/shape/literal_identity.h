// The suite's corner search against the literal one (literal_corners.h)
// wherever the literal one was right: where its kept corners are exactly
// the vertices of qhalf's half-space intersection of the same planes, and
// the planes that list corners exactly the planes qhalf keeps, the suite
// numbers, keeps, places and lists the corners as the literal steps do,
// bit for bit, and writes the same viewer records from them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "literal_corners.h"
#include "plane_sets.h"
#include "qhalf_check.h"

namespace shape::test {

// The half-spaces of an in-memory plane list: each plane's unit normal from
// the cell in double precision, at the central distance its weight gives
// (BFDH 10 / weight, ASEM 1 / (10 x weight)).
inline std::vector<HalfSpace> halfSpacesOf(const PlaneList& planes, const crystal::Cell& cell,
                                           bool asem) {
  std::vector<HalfSpace> h;
  for (int i = 0; i < planes.NPLANE; ++i) {
    const Point r = reciprocal(cell, planes.IPLANE[i]);
    const double len = std::sqrt(dot(r, r));
    const double w = planes.PLANEE[i];
    h.push_back({{r[0] / len, r[1] / len, r[2] / len}, asem ? 1.0 / (10.0 * w) : 10.0 / w});
  }
  return h;
}

// Whether the literal search was right on these planes, by qhalf: one pass,
// no face over 20 entries, every kept corner within 1e-5 of the crystal's
// size of a vertex of qhalf's polyhedron and every vertex with a kept corner
// there, and the planes with corner entries those that qhalf keeps.
inline bool literalIsTheHull(const PlaneList& planes, const crystal::Cell& cell, bool asem,
                             const LiteralCorners& o, const std::filesystem::path& dir) {
  if (o.passes != 1 || o.tooManyOnAFace) return false;
  const std::vector<HalfSpace> h = halfSpacesOf(planes, cell, asem);
  if (!qhalfIntersects(h, dir)) return false;
  std::vector<Point> vertices;
  std::vector<std::vector<Point>> onPlane(h.size());  // qhalf's vertices on each plane
  {
    std::ifstream out(dir / "qhalf.out");
    int dim = 0, n = 0, m = 0;
    out >> dim >> n;
    vertices.resize(static_cast<std::size_t>(n));
    for (Point& p : vertices) out >> p[0] >> p[1] >> p[2];
    out >> m;
    for (int v = 0; v < m && v < n; ++v) {
      int k = 0;
      out >> k;
      for (int j = 0, p = 0; j < k && out >> p; ++j)
        if (p >= 0 && p < static_cast<int>(h.size())) onPlane[p].push_back(vertices[v]);
    }
  }
  const std::string cmd = "cd '" + dir.string() + "' && qhalf Fx < qhalf.in > qhalf.fx 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  std::set<int> bounding;
  {
    std::ifstream out(dir / "qhalf.fx");
    int n = 0;
    out >> n;
    for (int i = 0, k = 0; i < n && out >> k; ++i) bounding.insert(k);
  }
  double R = 0;
  for (const Point& p : vertices) R = std::max(R, std::sqrt(dot(p, p)));
  const double tol = 1e-5 * R;
  std::vector<Point> kept;
  for (int n = 0; n < o.ICORNER; ++n)
    if (o.IKCR[n] == 0) kept.push_back({o.CXYZ[n][0], o.CXYZ[n][1], o.CXYZ[n][2]});
  auto near = [&](const Point& p, const std::vector<Point>& among) {
    for (const Point& q : among)
      if (dist(p, q) <= tol) return true;
    return false;
  };
  for (const Point& p : kept)
    if (!near(p, vertices)) return false;
  for (const Point& q : vertices)
    if (!near(q, kept)) return false;
  for (int i = 0; i < o.NPLANE; ++i)
    if (o.IPOLIN[i].empty() == (bounding.count(i) > 0)) return false;
  // Every face of qhalf's polyhedron clearly a face: wider than 1e-4 of the
  // crystal's size (a sliver narrower than that is no face of the suite's,
  // nor in what the files print).
  for (int i : bounding) {
    const std::vector<Point>& pts = onPlane[static_cast<std::size_t>(i)];
    if (pts.empty()) return false;
    Point along{};
    double reach = 0, width = 0;
    for (const Point& p : pts)
      if (dist(p, pts[0]) > reach) {
        reach = dist(p, pts[0]);
        along = {p[0] - pts[0][0], p[1] - pts[0][1], p[2] - pts[0][2]};
      }
    for (const Point& p : pts) {
      const Point d = {p[0] - pts[0][0], p[1] - pts[0][1], p[2] - pts[0][2]};
      const Point c = cross(d, along);
      if (reach > 0) width = std::max(width, std::sqrt(dot(c, c)) / reach);
    }
    if (reach <= 10 * tol || width <= 10 * tol) return false;
  }
  return true;
}

// The polyhedron steps from corners the literal search found: its kept
// corners with their numbers, planes and positions, and its face lists.
struct LiteralShape {
  Corners corners;
  KeptCorners kept;
  EdgeList edges;
  std::ostringstream agl, bgl, tgl;
  kit::FakeKit kit;
  shell::Vorfax vx{kit};

  LiteralShape(const PlaneList& planes, const LiteralCorners& o) {
    vx.set.IRSET(shell::irs::Method) = 2;
    std::vector<int> index(static_cast<std::size_t>(o.ICORNER), -1);
    for (int n = 0; n < o.ICORNER; ++n) {
      if (o.IKCR[n] != 0) continue;
      index[n] = static_cast<int>(corners.kept.size());
      corners.kept.push_back({n + 1, o.ICRPLNO[n], o.CXYZ[n]});
    }
    corners.ICORNER = o.ICORNER;
    for (int i = 0; i < o.NPLANE; ++i) {
      corners.PLABC[i] = o.PLABC[i];
      corners.PLANED[i] = o.PLANED[i];
      corners.IPOLCT[i] = static_cast<int>(o.IPOLIN[i].size());
      for (std::size_t e = 0; e < o.IPOLIN[i].size(); ++e)
        corners.IPOLIN[i][e] = index[o.IPOLIN[i][e] - 1];
    }
    keepCorners(vx, planes, corners, kept, agl);
    buildFacePolygons(vx.log, false, corners, kept, edges, planes.NPLANE, agl, bgl, tgl);
  }
};

// The suite's corners and viewer records on `list` equal the literal
// steps' where those are right; returns whether they were (and so
// compared). The literal steps search the planes with the weights the
// suite's corner step searched them with: those of a crystal too small for
// the viewer files scaled up as the step scaled them.
inline bool expectSameAsLiteralWhereRight(const PlaneList& list, const crystal::Cell& cell,
                                          bool asem, const std::filesystem::path& dir) {
  const crystal::Recmat recmat = recmatOf(cell);
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  vx.set.IRSET(shell::irs::Method) = asem ? 1 : 2;
  PlaneList planes = list;
  Corners c;
  const bool ok = findCorners(planes, recmat, doubleRecmatOf(cell), asem, c, vx.log, false);
  const LiteralCorners o = literalCorners(planes, recmat, asem, false);
  if (!literalIsTheHull(planes, cell, asem, o, dir)) return false;
  EXPECT_TRUE(ok);
  EXPECT_EQ(c.ICORNER, o.ICORNER);
  const LiteralShape literal(planes, o);
  EXPECT_EQ(c.kept.size(), literal.corners.kept.size());
  if (c.kept.size() != literal.corners.kept.size()) return true;
  for (std::size_t k = 0; k < c.kept.size(); ++k) {
    EXPECT_EQ(c.kept[k].number, literal.corners.kept[k].number) << "kept corner " << k;
    EXPECT_EQ(c.kept[k].planes, literal.corners.kept[k].planes) << "kept corner " << k;
    EXPECT_EQ(c.kept[k].xyz, literal.corners.kept[k].xyz) << "kept corner " << k;
  }
  for (int i = 0; i < planes.NPLANE; ++i) {
    EXPECT_EQ(c.PLABC[i], literal.corners.PLABC[i]);
    EXPECT_EQ(c.PLANED[i], literal.corners.PLANED[i]);
    EXPECT_EQ(c.IPOLCT[i], literal.corners.IPOLCT[i]) << "plane " << i + 1;
    if (c.IPOLCT[i] != literal.corners.IPOLCT[i]) continue;
    for (int e = 0; e < c.IPOLCT[i]; ++e)
      EXPECT_EQ(c.IPOLIN[i][e], literal.corners.IPOLIN[i][e]) << "plane " << i + 1;
  }
  KeptCorners kept;
  EdgeList edges;
  std::ostringstream agl, bgl, tgl;
  keepCorners(vx, planes, c, kept, agl);
  buildFacePolygons(vx.log, false, c, kept, edges, planes.NPLANE, agl, bgl, tgl);
  EXPECT_EQ(agl.str(), literal.agl.str());
  EXPECT_EQ(bgl.str(), literal.bgl.str());
  EXPECT_EQ(tgl.str(), literal.tgl.str());
  return true;
}

}  // namespace shape::test
