
#include "shape/hull_decision.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <utility>

namespace shape {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3d cross(const Vec3d& a, const Vec3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3d minus(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

double norm(const Vec3d& a) { return std::sqrt(dot(a, a)); }

// The plane vectors in double, their lengths, and the cross products of
// every pair (J < K), which every triple I < J < K reuses.
struct DoublePlanes {
  int n = 0;
  std::vector<Vec3d> P;
  std::vector<double> length;
  std::vector<Vec3d> unit;         // P / |P|
  std::vector<double> distance;    // 1 / |P|
  std::vector<Vec3d> pairCross;  // P_J x P_K at J * n + K
  std::vector<double> pairSine;  // the sine of the angle between J and K, at J * n + K

  explicit DoublePlanes(std::span<const Vec3d> planes) : n(static_cast<int>(planes.size())) {
    for (const Vec3d& p : planes) {
      P.push_back(p);
      length.push_back(norm(P.back()));
      const double l = length.back();
      unit.push_back({P.back()[0] / l, P.back()[1] / l, P.back()[2] / l});
      distance.push_back(1.0 / l);
    }
    pairCross.resize(at(n * n));
    pairSine.resize(at(n * n));
    for (int J = 0; J < n; ++J)
      for (int K = J + 1; K < n; ++K) {
        pairCross[at(J * n + K)] = cross(P[at(J)], P[at(K)]);
        pairSine[at(J * n + K)] = norm(cross(unit[at(J)], unit[at(K)]));
      }
  }

  const Vec3d& crossOf(int J, int K) const { return pairCross[at(J * n + K)]; }
  double sineOf(int J, int K) const { return pairSine[at(std::min(J, K) * n + std::max(J, K))]; }

  // How far x lies beyond plane j (negative inside).
  double beyond(int j, const Vec3d& x) const { return dot(unit[at(j)], x) - distance[at(j)]; }
};

// Whether three planes I, J, K meet at one point at the decision's
// tolerance, `unit` the determinant of their unit normals and `sineIJ` the
// sine of the angle between I and J: no two of them parallel (the sine of
// their angle above kShare), and none within kShare of the zone of the
// other two (the sine of the angle between its normal and the plane of
// theirs, |unit| over the sine of their angle, above kShare for the widest
// pair). A determinant above kShare is above it for every pair too; one at
// most kShare times the sine of I and J is parallel at once. Three planes
// whose normals all lie within a few degrees of one another have a
// determinant below kShare, and meet at one point all the same.
bool meetAtOnePoint(const DoublePlanes& p, int I, int J, int K, double unit, double sineIJ) {
  const double u = std::fabs(unit);
  if (u > kShare) return true;
  if (!(u > kShare * sineIJ)) return false;  // also where not finite
  const double ik = p.sineOf(I, K), jk = p.sineOf(J, K);
  if (!(std::min({sineIJ, ik, jk}) > kShare)) return false;
  return u > kShare * std::max({sineIJ, ik, jk});
}

// Every triple I < J < K of planes that are not parallel and meet at a
// point x beyond no plane by more than bound(x); visit(I, J, K, x, w) for
// each, in that order, w how far x lies beyond the plane it lies farthest
// beyond. Most points lie far beyond some plane: the two planes that
// rejected the last ones are tried first.
template <class Bound, class Visit>
void scanTriples(const DoublePlanes& p, Bound bound, Visit visit) {
  int last = 0, before = 0;
  for (int I = 0; I < p.n; ++I) {
    const Vec3d& PI = p.P[at(I)];
    for (int J = I + 1; J < p.n; ++J) {
      const Vec3d& IJ = p.crossOf(I, J);
      const double sineIJ = p.sineOf(I, J);
      for (int K = J + 1; K < p.n; ++K) {
        const Vec3d& JK = p.crossOf(J, K);
        const double D = dot(PI, JK);
        const double unit = D / (p.length[at(I)] * p.length[at(J)] * p.length[at(K)]);
        // Most triples have a determinant above kShare: tried here first.
        if (!(std::fabs(unit) > kShare) && !meetAtOnePoint(p, I, J, K, unit, sineIJ)) continue;
        const Vec3d& IK = p.crossOf(I, K);
        const Vec3d x = {(JK[0] - IK[0] + IJ[0]) / D, (JK[1] - IK[1] + IJ[1]) / D,
                         (JK[2] - IK[2] + IJ[2]) / D};
        const double b = bound(x);
        if (p.beyond(last, x) > b || p.beyond(before, x) > b) continue;
        double w = -HUGE_VAL;
        bool outside = false;
        for (int j = 0; j < p.n && !outside; ++j) {
          const double beyond = p.beyond(j, x);
          if (beyond > b) {
            before = last;
            last = j;
            outside = true;
          }
          w = std::max(w, beyond);
        }
        if (!outside) visit(I, J, K, x, w);
      }
    }
  }
}

// The size of the crystal, its vertices and the candidate triples. A first
// scan keeps the triples whose point lies beyond no plane by more than
// 1e-3 of its own distance from the centre (few: those at or near a
// vertex); R is the farthest of those beyond none by more than kExact of
// it. The vertices of the crystal are the triples beyond no plane by more
// than kExact R, the candidates those beyond none by more than kShare R.
// A candidate is among those kept unless its point is nearer the centre
// than 1e-2 R, which only a plane that near the centre allows (the point
// lies on three planes): then a second scan finds them all.
struct Triples {
  std::vector<HullVertex> vertices;    // of the crystal
  std::vector<HullVertex> candidates;  // within kShare R of lying beyond no plane
};

Triples scanForTriples(const DoublePlanes& p, HullDecision& d) {
  Triples t;
  std::vector<std::pair<HullVertex, double>> near;
  scanTriples(
      p, [](const Vec3d& x) { return 1.0e-3 * norm(x); },
      [&](int I, int J, int K, const Vec3d& x, double w) {
        near.push_back({{{I, J, K}, x, 0}, w});
        if (w <= kExact * norm(x)) d.R = std::max(d.R, norm(x));
      });
  d.tol = kShare * d.R;
  if (!(d.R > 0.0) || !std::isfinite(d.R)) return t;
  const double exact = kExact * d.R;
  const double nearest = *std::min_element(p.distance.begin(), p.distance.end());
  if (nearest < 1.0e-2 * d.R) {
    near.clear();
    scanTriples(
        p, [&](const Vec3d&) { return d.tol; },
        [&](int I, int J, int K, const Vec3d& x, double w) { near.push_back({{{I, J, K}, x, 0}, w}); });
  }
  for (const auto& [v, w] : near) {
    if (w > d.tol) continue;
    t.candidates.push_back(v);
    if (w <= exact) t.vertices.push_back(v);
  }
  return t;
}

// Points filed by cubic cells of side `tol`: the points within that
// distance of x are in the 27 cells around it.
class PointCells {
 public:
  PointCells(double tol, std::vector<Vec3d> points) : tol_(tol), points_(std::move(points)) {
    for (std::size_t id = 0; id < points_.size(); ++id)
      cells_[cellOf(points_[id], 0, 0, 0)].push_back(static_cast<int>(id));
  }

  // Every point within tol of x, by its index.
  std::vector<int> within(const Vec3d& x) const {
    std::vector<int> found;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const auto cell = cells_.find(cellOf(x, dx, dy, dz));
          if (cell == cells_.end()) continue;
          for (int id : cell->second)
            if (coincide(points_[at(id)], x, tol_)) found.push_back(id);
        }
    return found;
  }

 private:
  using Key = std::array<long long, 3>;
  Key cellOf(const Vec3d& x, int dx, int dy, int dz) const {
    auto index = [&](double c, int d) {
      return static_cast<long long>(std::clamp(std::floor(c / tol_), -1.0e15, 1.0e15)) + d;
    };
    return {index(x[0], dx), index(x[1], dy), index(x[2], dz)};
  }
  double tol_;
  std::vector<Vec3d> points_;
  std::map<Key, std::vector<int>> cells_;
};

// Whether the points span a polygon of positive area at tolerance `tol`:
// one farther than that from the first, and one farther than that from
// their line.
bool spansArea(const std::vector<Vec3d>& pts, double tol) {
  if (pts.size() < 3) return false;
  Vec3d along{};
  double reach = 0.0;
  for (std::size_t k = 1; k < pts.size(); ++k) {
    const Vec3d d = minus(pts[k], pts[0]);
    if (norm(d) > reach) {
      reach = norm(d);
      along = d;
    }
  }
  if (!(reach > tol)) return false;
  for (std::size_t k = 1; k < pts.size(); ++k)
    if (norm(cross(minus(pts[k], pts[0]), along)) / reach > tol) return true;
  return false;
}

// The points of the crystal: vertices chained by steps of at most tol are
// one point, whatever their order. Where planes meet at nearly one spot (a
// cell a hair off a higher symmetry, weights rounded apart), the vertices
// there scatter; taking each only against the first of its group would
// split that spot into points a face could span. A point's position is
// that of its first vertex. `cells` files the vertices. Returns the point
// of each vertex.
std::vector<int> groupVertices(const std::vector<HullVertex>& vertices, const PointCells& cells,
                               HullDecision& d) {
  const std::size_t n = vertices.size();
  std::vector<int> group(n);
  for (std::size_t v = 0; v < n; ++v) group[v] = static_cast<int>(v);
  auto root = [&](int v) {
    while (group[at(v)] != v) v = group[at(v)] = group[at(group[at(v)])];
    return v;
  };
  // Each group's root is its first vertex, in whatever order they join.
  for (std::size_t v = 0; v < n; ++v)
    for (int other : cells.within(vertices[v].x)) {
      const int a = root(other), b = root(static_cast<int>(v));
      group[at(std::max(a, b))] = std::min(a, b);
    }
  std::vector<int> pointOf(n, -1), out(n);
  for (std::size_t v = 0; v < n; ++v) {
    const int r = root(static_cast<int>(v));
    if (pointOf[at(r)] < 0) {
      pointOf[at(r)] = static_cast<int>(d.points.size());
      d.points.push_back(vertices[at(r)].x);
    }
    out[v] = pointOf[at(r)];
  }
  return out;
}

// The vertex triples: the candidates whose point lies within tol of a
// vertex of the crystal and whose three planes each pass through a vertex
// at that point, each at the point of the first such vertex. Where several
// planes meet at one point, every triple of them is one, however rounding
// scattered their meeting points. A candidate near no vertex (three planes
// that cross a hair outside an edge), or with a plane that only passes
// near the point (a vicinal plane a hair outside a corner), is none.
void findVertexTriples(const Triples& t, const PointCells& cells, const std::vector<int>& pointOf,
                       HullDecision& d) {
  std::set<std::pair<int, int>> planeAtPoint;
  for (std::size_t v = 0; v < t.vertices.size(); ++v)
    for (int p : t.vertices[v].planes) planeAtPoint.insert({p, pointOf[v]});
  for (HullVertex c : t.candidates) {
    const std::vector<int> near = cells.within(c.x);
    if (near.empty()) continue;
    c.point = pointOf[at(*std::min_element(near.begin(), near.end()))];
    bool through = true;
    for (int p : c.planes) through = through && planeAtPoint.count({p, c.point}) > 0;
    if (through) d.vertexTriples.push_back(c);
  }
}

// The faces: the planes whose vertices, as points of the crystal, span a
// polygon wider than tol.
void findFaces(const Triples& t, const std::vector<int>& pointOf, HullDecision& d, int n,
               bool bounded) {
  std::vector<std::vector<int>> onPlane(at(n));
  for (std::size_t k = 0; k < t.vertices.size(); ++k)
    for (int p : t.vertices[k].planes) {
      const int point = pointOf[k];
      std::vector<int>& ids = onPlane[at(p)];
      if (std::find(ids.begin(), ids.end(), point) == ids.end()) ids.push_back(point);
    }
  d.face.assign(at(n), false);
  for (int p = 0; p < n; ++p) {
    std::vector<Vec3d> pts;
    for (int id : onPlane[at(p)]) pts.push_back(d.points[at(id)]);
    d.face[at(p)] = bounded ? spansArea(pts, d.tol) : !pts.empty();
  }
}

// Whether two planes are parallel, or opposite, at the decision's
// tolerance: the sine of the angle between them at most kShare.
bool parallel(const DoublePlanes& p, int a, int b) { return !(p.sineOf(a, b) > kShare); }

// The far end of a sliver (below) lies within this many tolerances of its
// corner: a few, where two of the faces meet at a small angle. A sliver
// that reaches farther ends at a corner the files show.
constexpr double kSliverReach = 10.0;
// The corner lies beyond the plane that cuts such a sliver by no more than
// this share of the size: ten times what the rounding of the weights to
// single precision moves a plane (about 1e-7 of the size). A plane that
// cuts deeper cuts a corner of the crystal's own.
constexpr double kRoundingCut = 1.0e-6;

// The kept triples: the vertex triples whose three planes are faces. At a
// point where none is, the triples there with the most faces among their
// planes: the corners of a plate thinner than the tolerance, whose sides
// are no faces, and of a corner that a plane which is no face splits into
// several points. Not so at the far end of a sliver narrower than the
// tolerance that such a plane cuts from a corner of the crystal (a
// touching form, its weight rounded to cut a hair into the crystal): that
// end lies on the edge of two faces alone, within a few tolerances of the
// corner of three faces at the sliver's other end, which holds both, and
// at another common factor of the weights the sliver is not there.
void keepTriples(const DoublePlanes& p, HullDecision& d) {
  auto faces = [&](const HullVertex& v) {
    return static_cast<int>(d.face[at(v.planes[0])]) + static_cast<int>(d.face[at(v.planes[1])]) +
           static_cast<int>(d.face[at(v.planes[2])]);
  };
  auto holds = [](const auto& list, int plane) {
    return std::find(list.begin(), list.end(), plane) != list.end();
  };
  // The most faces among the planes of a triple at each point.
  std::vector<int> most(d.points.size(), 0);
  for (const HullVertex& v : d.vertexTriples) most[at(v.point)] = std::max(most[at(v.point)], faces(v));
  // The planes through each point, which only a point without a triple of
  // three faces asks for (most crystals have none).
  std::vector<std::vector<int>> planesAt;
  if (std::any_of(most.begin(), most.end(), [](int m) { return m < 3; })) {
    planesAt.resize(d.points.size());
    for (const HullVertex& v : d.vertexTriples)
      for (int plane : v.planes)
        if (!holds(planesAt[at(v.point)], plane)) planesAt[at(v.point)].push_back(plane);
  }
  auto slivedEnd = [&](int point) {
    std::vector<int> two, other;
    for (int plane : planesAt[at(point)]) (d.face[at(plane)] ? two : other).push_back(plane);
    if (two.size() != 2 || parallel(p, two[0], two[1])) return false;
    for (const HullVertex& v : d.vertexTriples) {
      if (v.point == point || faces(v) != 3 || !holds(v.planes, two[0]) || !holds(v.planes, two[1]))
        continue;
      if (!coincide(d.points[at(v.point)], d.points[at(point)], kSliverReach * d.tol)) continue;
      for (int plane : other)
        if (holds(planesAt[at(v.point)], plane) && p.beyond(plane, v.x) <= kRoundingCut * d.R)
          return true;
    }
    return false;
  };
  // Whether each point is such a far end, decided once for all the
  // triples there (-1: not yet asked).
  std::vector<int> sliverEnd(d.points.size(), -1);
  auto isSliverEnd = [&](int point) {
    int& known = sliverEnd[at(point)];
    if (known < 0) known = slivedEnd(point) ? 1 : 0;
    return known == 1;
  };
  d.kept.clear();
  for (const HullVertex& v : d.vertexTriples) {
    const int f = faces(v);
    d.kept.push_back(f == 3 || (f >= 1 && f == most[at(v.point)] && !isSliverEnd(v.point)));
  }
}

}  // namespace

bool coincide(const Vec3d& a, const Vec3d& b, double tol) { return norm(minus(a, b)) <= tol; }

HullDecision decideHull(std::span<const Vec3d> P, bool bounded) {
  const DoublePlanes planes(P);
  HullDecision d;
  d.face.assign(P.size(), false);
  const Triples t = scanForTriples(planes, d);
  if (t.vertices.empty()) return d;
  std::vector<Vec3d> xs;
  for (const HullVertex& v : t.vertices) xs.push_back(v.x);
  const PointCells cells(d.tol, std::move(xs));
  const std::vector<int> pointOf = groupVertices(t.vertices, cells, d);
  findVertexTriples(t, cells, pointOf, d);
  findFaces(t, pointOf, d, planes.n, bounded);
  keepTriples(planes, d);
  return d;
}

std::vector<int> faceTurn(std::span<const Vec3d> x, std::span<const int> point,
                          const Vec3d& normal) {
  const int n = static_cast<int>(x.size());
  // The first entry of each point, in entry order.
  std::vector<int> firsts;
  for (int e = 0; e < n; ++e) {
    bool seen = false;
    for (int f : firsts) seen = seen || point[at(f)] == point[at(e)];
    if (!seen) firsts.push_back(e);
  }
  if (firsts.size() >= 3) {
    Vec3d c = {0, 0, 0};
    for (int f : firsts)
      for (int k = 0; k < 3; ++k) c[at(k)] += x[at(f)][at(k)];
    for (double& v : c) v /= static_cast<double>(firsts.size());
    const double nl = norm(normal);
    const Vec3d nn = {normal[0] / nl, normal[1] / nl, normal[2] / nl};
    Vec3d u = minus(x[0], c);
    const double along = dot(u, nn);
    u = {u[0] - along * nn[0], u[1] - along * nn[1], u[2] - along * nn[2]};
    const Vec3d v = cross(nn, u);
    std::vector<double> angle(at(n), 0.0);
    for (std::size_t k = 1; k < firsts.size(); ++k) {
      const Vec3d d = minus(x[at(firsts[k])], c);
      double a = std::atan2(dot(d, v), dot(d, u));
      if (a < 0.0) a += 2.0 * std::numbers::pi;
      angle[at(firsts[k])] = a;
    }
    std::stable_sort(firsts.begin() + 1, firsts.end(),
                     [&](int a, int b) { return angle[at(a)] < angle[at(b)]; });
  }
  std::vector<int> turn;
  for (int f : firsts)
    for (int e = 0; e < n; ++e)
      if (point[at(e)] == point[at(f)]) turn.push_back(e);
  return turn;
}

namespace {

// The points that `order` passes in turn, each once, or nothing when it
// comes back to a point it left.
std::optional<std::vector<int>> pointCycle(std::span<const int> order, std::span<const int> point) {
  std::vector<int> seq;
  for (int e : order)
    if (seq.empty() || seq.back() != point[at(e)]) seq.push_back(point[at(e)]);
  if (seq.size() > 1 && seq.front() == seq.back()) seq.pop_back();
  std::vector<int> sorted = seq;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;
  return seq;
}

}  // namespace

bool goesRoundAs(std::span<const int> order, std::span<const int> turn,
                 std::span<const int> point) {
  const auto a = pointCycle(order, point);
  const auto b = pointCycle(turn, point);
  if (!a || !b || a->size() != b->size()) return false;
  const std::size_t n = a->size();
  if (n == 0) return true;
  const auto start = std::find(a->begin(), a->end(), (*b)[0]);
  if (start == a->end()) return false;
  const std::size_t r = static_cast<std::size_t>(start - a->begin());
  for (std::size_t i = 0; i < n; ++i)
    if ((*a)[(r + i) % n] != (*b)[i]) return false;
  return true;
}

}  // namespace shape
