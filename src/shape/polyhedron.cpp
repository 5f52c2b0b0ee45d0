#include "shape/polyhedron.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "context/services.h"
#include "shape/enclosure.h"
#include "shape/face_geometry.h"
#include "shape/quavel.h"
#include "shape/sorts.h"
#include "shape/viewer_files.h"
#include "textio.h"

namespace shape {

using crystal::Vec3;

namespace {

// The bounds of the corner search for a crystal whose largest central
// distance is 1: |D1| up to kFlatDeterminant gives no corner, and a corner
// up to kBeyondPlane beyond a plane is kept.
constexpr float kFlatDeterminant = 1.0e-4f;
constexpr float kBeyondPlane = 0.01f;
constexpr float kShortBond = 1.0e-5f;        // DANGLE's shortest bond
// Rounding margin of the corner positions and their distances beyond the
// planes, as a share of the size of the crystal (crystalSize): far above
// the rounding of single precision, far below the 0.01 (at size 1) of the rejection
// test. Corners closer together than this are one point.
constexpr float kRoundingMargin = 1.0e-5f;
// A kept corner this far beyond a plane, as a share of the size of the
// crystal, would stand visibly outside the crystal on its faces: no
// rounding of the planes puts a corner of the crystal there.
constexpr float kVisiblyBeyond = 1.0e-5f;

float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 scaled(const Vec3& v, float f) { return {v[0] * f, v[1] * f, v[2] * f}; }

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A corner whose position is not finite (plane vectors so long that the
// determinant or the cofactors overflow) is no corner of the crystal: the
// rejection test never rejects a NaN position, which would reach the viewer
// files. Both searches keep only finite corners.
bool isFinite(const Vec3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The plane vectors of the list with their lengths: the rejection test
// divides by the length, and the central distance is its inverse. They are
// held `scale` times as long as the plane vectors of the list (searchScale),
// so that the search works on a crystal whose largest central distance is
// about 1, and its fixed bounds mean the same for every crystal.
struct PlaneVectors {
  int count = 0;
  float scale = 1.0f;
  // The largest central distance at that scale, 1/2 to 1 (exactly 1 when
  // it is 1 to rounding): the fixed bounds of the search are shares of it,
  // so that they are the same shares of every crystal, whatever its size.
  float reach = 1.0f;
  float flat = 0.0f;    // |D1| up to this: no corner
  float keep = 0.0f;    // a corner this far beyond a plane is kept
  std::array<Vec3, kMaxPlanes> P{};
  std::array<float, kMaxPlanes> norm{};
  std::array<float, kMaxPlanes> dist{};
};

// How far the point lies beyond plane j, in the order the test is written:
// (x . P) / |P| - d, the distance beyond the plane (negative inside).
float beyond(const Vec3& x, const PlaneVectors& pv, int j) {
  const Vec3& P = pv.P[at(j)];
  return (x[0] * P[0] + x[1] * P[1] + x[2] * P[2]) / pv.norm[at(j)] - pv.dist[at(j)];
}

// The rejection test of one corner. The outcome does not depend on the
// order in which the planes are tried, so the test begins with the plane
// that rejected a corner last and stops at the first plane that rejects; a
// kept corner is tested against every plane.
bool outsideSomePlane(const Vec3& x, const PlaneVectors& pv, int& lastRejecter) {
  if (beyond(x, pv, lastRejecter) > pv.keep) return true;
  for (int j = 0; j < pv.count; ++j) {
    if (j != lastRejecter && beyond(x, pv, j) > pv.keep) {
      lastRejecter = j;
      return true;
    }
  }
  return false;
}

// A quick look at a corner before it is worked out exactly. Most corners
// lie far beyond some plane. Computed with one reciprocal of D1, and with
// the central distance (the reciprocal of the plane length) in place of the
// division by the length, a corner and its distances differ from the exact
// ones by a few units in the last place of the values summed (`size`); a
// corner found beyond a plane by more than the keeping bound plus 1.0E-4 of
// that size, hundreds of times the difference, lies beyond it in the exact
// test too and is rejected without it. Every other corner takes the exact
// test.
struct RoughCorner {
  Vec3 x{};       // the corner, from the reciprocal of D1
  Vec3 spread{};  // per coordinate: the sum of the sizes of its three terms
};

RoughCorner roughCorner(const Vec3& P1, const Vec3& P2, const Vec3& P3, float D1) {
  const float a1 = P1[0], b1 = P1[1], c1 = P1[2];
  const float a2 = P2[0], b2 = P2[1], c2 = P2[2];
  const float a3 = P3[0], b3 = P3[1], c3 = P3[2];
  const float t[3][3] = {{b2 * c3 - b3 * c2, b3 * c1 - b1 * c3, b1 * c2 - b2 * c1},
                         {a3 * c2 - a2 * c3, a1 * c3 - a3 * c1, a2 * c1 - a1 * c2},
                         {a2 * b3 - a3 * b2, a3 * b1 - a1 * b3, a1 * b2 - a2 * b1}};
  const float inv = 1.0f / D1;
  RoughCorner r;
  for (int i = 0; i < 3; ++i) {
    r.x[at(i)] = (t[i][0] + t[i][1] + t[i][2]) * inv;
    r.spread[at(i)] =
        (std::fabs(t[i][0]) + std::fabs(t[i][1]) + std::fabs(t[i][2])) * std::fabs(inv);
  }
  return r;
}

inline bool certainlyBeyond(const RoughCorner& c, const PlaneVectors& pv, int j) {
  const Vec3& P = pv.P[at(j)];
  const float d = pv.dist[at(j)];
  const float beyondBy = (c.x[0] * P[0] + c.x[1] * P[1] + c.x[2] * P[2]) * d - d;
  const float size = (c.spread[0] * std::fabs(P[0]) + c.spread[1] * std::fabs(P[1]) +
                      c.spread[2] * std::fabs(P[2])) * d + d;
  return beyondBy > pv.keep + 1.0e-4f * (pv.reach + size);
}

// Whether two corners lie within `distance` of each other.
bool withinDistance(const Vec3& a, const Vec3& b, float distance) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz <= distance * distance;
}

void formPlaneVectors(const PlaneList& planes, const crystal::Recmat& RECMAT, bool asem,
                      Corners& corners, PlaneVectors& pv) {
  pv.count = planes.NPLANE;
  std::array<Vec3, kMaxPlanes> P{};
  float largest = 0.0f;
  for (int i = 0; i < planes.NPLANE; ++i) {
    P[at(i)] = planeVector(planes.IPLANE[at(i)], planes.PLANEE[at(i)], RECMAT, asem);
    largest = std::max(largest, 1.0f / length(P[at(i)]));
  }
  pv.scale = searchScale(largest);
  float reach = 0.0f;
  for (int i = 0; i < planes.NPLANE; ++i) {
    pv.P[at(i)] = scaled(P[at(i)], pv.scale);
    pv.norm[at(i)] = length(pv.P[at(i)]);
    pv.dist[at(i)] = 1.0f / pv.norm[at(i)];
    corners.PLABC[at(i)] = pv.P[at(i)];
    corners.PLANED[at(i)] = pv.dist[at(i)];
    reach = std::max(reach, pv.dist[at(i)]);
  }
  pv.reach = searchReach(reach);
  pv.flat = kFlatDeterminant / (pv.reach * pv.reach * pv.reach);
  pv.keep = kBeyondPlane * pv.reach;
}

// Back from the frame of the search to the crystal's own: the corners and
// central distances `scale` times as large, the plane vectors as short.
// Exact, as the scale is a power of two.
void toCrystalFrame(const PlaneVectors& pv, Corners& corners) {
  for (KeptCorner& c : corners.kept) c.xyz = scaled(c.xyz, pv.scale);
  for (int i = 0; i < pv.count; ++i) {
    corners.PLABC[at(i)] = scaled(corners.PLABC[at(i)], 1.0f / pv.scale);
    corners.PLANED[at(i)] = corners.PLANED[at(i)] * pv.scale;
  }
}

// The search without listings: each corner is tested as soon as it is
// found (most at a quick look), and only the kept ones are stored.
void searchQuietly(const PlaneVectors& pv, Corners& corners) {
  int number = 0;
  int lastRejecter = 0, secondRejecter = 0;
  const int n = pv.count;
  for (int I = 0; I < n; ++I) {
    for (int J = I + 1; J < n; ++J) {
      for (int K = J + 1; K < n; ++K) {
        const Vec3& PI = pv.P[at(I)];
        const Vec3& PJ = pv.P[at(J)];
        const Vec3& PK = pv.P[at(K)];
        const float D1 = planeDeterminant(PI, PJ, PK);
        if (std::fabs(D1) <= pv.flat) continue;
        ++number;
        const RoughCorner rough = roughCorner(PI, PJ, PK, D1);
        bool rejected = certainlyBeyond(rough, pv, lastRejecter) ||
                        certainlyBeyond(rough, pv, secondRejecter);
        for (int j = 0; j < n && !rejected; ++j) {
          if (certainlyBeyond(rough, pv, j)) {
            secondRejecter = lastRejecter;
            lastRejecter = j;
            rejected = true;
          }
        }
        if (rejected) continue;
        const Vec3 x = planeMeet(PI, PJ, PK, D1);
        if (isFinite(x) && !outsideSomePlane(x, pv, lastRejecter))
          corners.kept.push_back({number, {I, J, K}, x});
      }
    }
  }
  corners.ICORNER = number;
}

// The corner count line, and the verbose plane-vector table after it, in
// the crystal's own frame.
void listCornerCount(const Corners& corners, const PlaneVectors& pv, shell::RunLog& log,
                     bool verbose) {
  log.free(corners.ICORNER, " corners");
  if (!verbose) return;
  log.free(" CORNERS", corners.ICORNER);
  log.free();
  for (int i = 0; i < pv.count; ++i) {
    const Vec3 P = scaled(corners.PLABC[at(i)], 1.0f / pv.scale);
    log.put("(A6,I4,A7,3F12.4,A6,F12.4)", "Plane ", i + 1, " A B C ", P[0], P[1], P[2], " DIST ",
            corners.PLANED[at(i)] * pv.scale);
  }
  log.free();
}

// The search with the verbose listings: every plane vector before the
// triples that begin with its plane, every corner found, then the distance
// of every corner from every plane.
void searchListing(const PlaneList& planes, const PlaneVectors& pv, Corners& corners,
                   shell::RunLog& log) {
  std::vector<KeptCorner> found;
  const int n = pv.count;
  const bool listing = log.isOpen();
  for (int I = 0; I < n; ++I) {
    const Vec3& PI = pv.P[at(I)];
    const Vec3 own = scaled(PI, 1.0f / pv.scale);  // as the plane list gives it
    if (listing) log.free(" AX1 BY1 CZ1 ", own[0], own[1], own[2], planes.PLANEE[at(I)]);
    for (int J = I + 1; J < n; ++J) {
      for (int K = J + 1; K < n; ++K) {
        const float D1 = planeDeterminant(PI, pv.P[at(J)], pv.P[at(K)]);
        if (std::fabs(D1) <= pv.flat) continue;
        const Miller& a = planes.IPLANE[at(I)];
        const Miller& b = planes.IPLANE[at(J)];
        const Miller& c = planes.IPLANE[at(K)];
        if (listing)
          log.put("(3(3I4,1X),3I3,F15.6)", a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2],
                  I + 1, J + 1, K + 1, D1 / (pv.scale * pv.scale * pv.scale));
        found.push_back({static_cast<int>(found.size()) + 1, {I, J, K},
                         planeMeet(PI, pv.P[at(J)], pv.P[at(K)], D1)});
      }
    }
  }
  corners.ICORNER = static_cast<int>(found.size());
  listCornerCount(corners, pv, log, true);
  for (const KeptCorner& c : found) {
    bool rejected = false;
    for (int j = 0; j < n; ++j) {
      const float D2 = beyond(c.xyz, pv, j);
      if (listing) log.free(" CORNER ", c.number, " PLANE ", j + 1, " DIST ", D2 * pv.scale);
      if (D2 > pv.keep) rejected = true;
    }
    if (!rejected && isFinite(c.xyz)) corners.kept.push_back(c);
  }
}

// Each face's kept corner entries, in ascending corner number; false when
// a face gets more than 20. A plane marked in `noFace` lists none.
bool listFaceCorners(Corners& corners, const std::vector<bool>& noFace) {
  corners.IPOLCT.fill(0);
  for (int v = 0; v < static_cast<int>(corners.kept.size()); ++v) {
    for (int p : corners.kept[at(v)].planes) {
      if (noFace[at(p)]) continue;
      int& count = corners.IPOLCT[at(p)];
      if (++count > kMaxFaceCorners) return false;
      corners.IPOLIN[at(p)][at(count - 1)] = v;
    }
  }
  return true;
}

// Kept corners filed by cubic cells of a given side, so that the corners
// within that distance of a point are found in the 27 cells around it, in
// a time that does not grow with the number of corners elsewhere.
class CornerCells {
 public:
  explicit CornerCells(float side) : side_(side) {}

  void add(const Vec3& x, int v) { cells_[cellOf(x, 0, 0, 0)].push_back(v); }

  void remove(const Vec3& x, int v) {
    std::vector<int>& cell = cells_[cellOf(x, 0, 0, 0)];
    cell.erase(std::find(cell.begin(), cell.end(), v));
  }

  // Calls visit(v) for every corner filed in the cells around x.
  template <class Visit>
  void forNear(const Vec3& x, Visit visit) const {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const auto cell = cells_.find(cellOf(x, dx, dy, dz));
          if (cell == cells_.end()) continue;
          for (int v : cell->second) visit(v);
        }
  }

  // Takes out of the cells around x every corner for which take(v) is true.
  template <class Take>
  void takeNear(const Vec3& x, Take take) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const auto cell = cells_.find(cellOf(x, dx, dy, dz));
          if (cell == cells_.end()) continue;
          std::vector<int>& in = cell->second;
          in.erase(std::remove_if(in.begin(), in.end(), take), in.end());
        }
  }

 private:
  using Key = std::array<long long, 3>;

  // The cell of x moved by (dx, dy, dz) cells. Cell numbers are held to
  // +-1e15, so that a corner far out falls into a cell at the edge.
  Key cellOf(const Vec3& x, int dx, int dy, int dz) const {
    auto index = [&](float c, int d) {
      const double i = std::clamp(std::floor(static_cast<double>(c) / side_), -1.0e15, 1.0e15);
      return static_cast<long long>(i) + d;
    };
    return {index(x[0], dx), index(x[1], dy), index(x[2], dz)};
  }

  double side_;
  std::map<Key, std::vector<int>> cells_;
};

// The size of the crystal that the tolerances of the face lists follow: the
// largest central distance of a plane through a kept corner. A plane that
// misses the crystal, however far out, has no kept corner and takes no
// part, nor does one found to touch the crystal only (its corners are
// dropped). Where every plane reaches the crystal this is the largest
// central distance of all the planes.
float crystalSize(const Corners& corners) {
  float r = 0.0f;
  for (const KeptCorner& c : corners.kept)
    for (int p : c.planes) r = std::max(r, corners.PLANED[at(p)]);
  return r;
}

// How far each kept corner lies beyond the plane it lies farthest beyond:
// the point where its three planes meet, and its distances beyond the
// planes, worked out in double precision from the plane vectors. This
// tells a corner of the crystal from one a hair outside it, which the
// single-precision position cannot do where its planes meet at small
// angles (its rounding grows as the determinant shrinks); the position
// drawn stays the single-precision one.
std::vector<float> worstBeyond(const PlaneVectors& pv, const Corners& corners) {
  using Exact = std::array<double, 3>;
  auto plane = [&](int j) {
    const Vec3& P = pv.P[at(j)];
    return Exact{P[0], P[1], P[2]};
  };
  auto dot = [](const Exact& a, const Exact& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto cross = [](const Exact& a, const Exact& b) {
    return Exact{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  std::vector<double> norm(at(pv.count));
  for (int j = 0; j < pv.count; ++j) norm[at(j)] = std::sqrt(dot(plane(j), plane(j)));
  std::vector<float> worst;
  for (const KeptCorner& c : corners.kept) {
    const Exact a = plane(c.planes[0]), b = plane(c.planes[1]), d = plane(c.planes[2]);
    const Exact bd = cross(b, d), da = cross(d, a), ab = cross(a, b);
    const double det = dot(a, bd);
    const Exact x = {(bd[0] + da[0] + ab[0]) / det, (bd[1] + da[1] + ab[1]) / det,
                     (bd[2] + da[2] + ab[2]) / det};
    double w = -HUGE_VAL;
    for (int j = 0; j < pv.count; ++j) w = std::max(w, (dot(x, plane(j)) - 1.0) / norm[at(j)]);
    worst.push_back(static_cast<float>(w));
  }
  return worst;
}

// Where four or more planes meet, or nearly meet, at one point, every triple
// of them gives a corner there, and the rejection test keeps each of them
// that lies less than the keeping bound (0.01 at size 1) beyond the other
// planes. When such corners crowd a face past its 20 entries, or one of
// them lies visibly beyond a plane, the faces list only the crystal's own
// corners, each point once. The kept corners form clusters, each corner
// within that bound of another of its cluster: corners that the rejection
// test cannot tell apart. In a cluster, the
// corners that lie least far beyond any plane (to within a rounding margin)
// are corners of the crystal itself; the others lie outside it, beyond a
// plane that nearly passes through them, and stand on no face. Nor does any
// corner of a cluster that lies wholly and visibly outside the crystal
// (corners farther than that bound from the crystal's own, each visibly
// beyond a plane that nearly passes through it). A crystal corner that coincides (to
// within the margin) with an earlier one is listed as that one. So a narrow
// face between planes that nearly meet keeps all of its corners, and a plane
// that only touches the crystal lists one or two (and is then found to be no
// face). False when a face still has more than 20 entries.
bool listMergedFaceCorners(const PlaneVectors& pv, Corners& corners,
                           const std::vector<float>& worst, float size,
                           const std::vector<bool>& noFace) {
  const int kept = static_cast<int>(corners.kept.size());
  auto xyz = [&](int v) -> const Vec3& { return corners.kept[at(v)].xyz; };
  const float margin = kRoundingMargin * size;
  const float visibly = kVisiblyBeyond * size;
  // Clusters, each numbered by its first corner, with the least distance
  // beyond the planes in each. A corner taken into a cluster leaves the
  // cells of the corners still to be placed.
  CornerCells waiting(std::max(pv.keep, margin));
  for (int v = 0; v < kept; ++v) waiting.add(xyz(v), v);
  std::vector<int> cluster(at(kept), -1);
  std::vector<float> least(at(kept));
  for (int v = 0; v < kept; ++v) {
    if (cluster[at(v)] >= 0) continue;
    cluster[at(v)] = v;
    least[at(v)] = worst[at(v)];
    waiting.remove(xyz(v), v);
    std::vector<int> reached = {v};
    while (!reached.empty()) {
      const int r = reached.back();
      reached.pop_back();
      waiting.takeNear(xyz(r), [&](int u) {
        if (!withinDistance(xyz(r), xyz(u), pv.keep)) return false;
        cluster[at(u)] = v;
        least[at(v)] = std::min(least[at(v)], worst[at(u)]);
        reached.push_back(u);
        return true;
      });
    }
  }
  // The entry that stands for each kept corner on its faces, or -1.
  std::vector<int> entry(at(kept), -1);
  CornerCells standing(std::max(pv.keep, margin));
  for (int v = 0; v < kept; ++v) {
    const float leastOfCluster = least[at(cluster[at(v)])];
    if (leastOfCluster > visibly || worst[at(v)] > leastOfCluster + margin) continue;
    int first = v;
    standing.forNear(xyz(v), [&](int u) {
      if (u < first && withinDistance(xyz(u), xyz(v), margin)) first = u;
    });
    entry[at(v)] = first;
    if (first == v) standing.add(xyz(v), v);
  }
  corners.IPOLCT.fill(0);
  for (int p = 0; p < pv.count; ++p) {
    if (noFace[at(p)]) continue;
    std::vector<int> entries;
    for (int v = 0; v < kept; ++v) {
      const auto& planes = corners.kept[at(v)].planes;
      if (planes[0] != p && planes[1] != p && planes[2] != p) continue;
      const int e = entry[at(v)];
      if (e < 0 || std::find(entries.begin(), entries.end(), e) != entries.end()) continue;
      if (static_cast<int>(entries.size()) == kMaxFaceCorners) return false;
      entries.push_back(e);
    }
    std::sort(entries.begin(), entries.end());
    corners.IPOLCT[at(p)] = static_cast<int>(entries.size());
    std::copy(entries.begin(), entries.end(), corners.IPOLIN[at(p)].begin());
  }
  return true;
}

// Whether planes 1..NPLANE enclose a bounded crystal.
bool planesEnclose(const PlaneList& planes) {
  return !openDirection(std::span<const Miller>(planes.IPLANE.data(), at(planes.NPLANE)));
}

// Whether the corner entries of face `face` make a polygon of positive
// area: a corner more than `margin` from the first, and one more than
// `margin` from the line through the first and the corner farthest from
// it. A plane that only touches the crystal, at a corner or along an edge,
// lists its entries at one or two points, or along one line.
bool hasArea(const Corners& corners, int face, float margin) {
  const int n = corners.IPOLCT[at(face)];
  if (n < 3) return false;
  using Point = std::array<double, 3>;
  auto point = [&](int k) {
    const Vec3& x = corners.kept[at(corners.IPOLIN[at(face)][at(k)])].xyz;
    return Point{x[0], x[1], x[2]};
  };
  auto minus = [](const Point& a, const Point& b) {
    return Point{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  };
  auto norm = [](const Point& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  const Point first = point(0);
  Point along{};
  double reach = 0.0;
  for (int k = 1; k < n; ++k) {
    const Point d = minus(point(k), first);
    if (norm(d) > reach) {
      reach = norm(d);
      along = d;
    }
  }
  if (!(reach > margin)) return false;
  for (int k = 1; k < n; ++k) {
    const Point d = minus(point(k), first);
    const Point c = {d[1] * along[2] - d[2] * along[1], d[2] * along[0] - d[0] * along[2],
                     d[0] * along[1] - d[1] * along[0]};
    if (norm(c) / reach > margin) return true;
  }
  return false;
}

bool hasAreaOnSomeFace(const Corners& corners, int NPLANE, float margin) {
  for (int i = 0; i < NPLANE; ++i) {
    if (hasArea(corners, i, margin)) return true;
  }
  return false;
}

// Each face's corners: its kept corner entries, or the crystal's own
// corners each once where a face would get more than 20 or a kept corner
// lies visibly beyond a plane, or where `merged` says they were so listed
// before: where planes nearly meet, they still do once the corners of the
// planes that only touch the crystal are dropped. False when a face has
// more than 20 even so. The planes marked in `noFace` list none.
bool listFaces(const PlaneVectors& pv, Corners& corners, const std::vector<float>& worst,
               bool& merged, const std::vector<bool>& noFace) {
  const float size = crystalSize(corners);
  const float visibly = kVisiblyBeyond * size;
  merged = merged || std::any_of(worst.begin(), worst.end(), [&](float w) { return w > visibly; });
  if (!merged && listFaceCorners(corners, noFace)) return true;
  merged = true;
  return listMergedFaceCorners(pv, corners, worst, size, noFace);
}

// The planes that list corner entries but no polygon of positive area,
// where some face has one: planes that only touch the crystal.
std::vector<bool> planesThatOnlyTouch(const Corners& corners, int NPLANE) {
  std::vector<bool> touching(at(NPLANE), false);
  const float margin = kRoundingMargin * crystalSize(corners);
  if (!hasAreaOnSomeFace(corners, NPLANE, margin)) return touching;
  for (int i = 0; i < NPLANE; ++i)
    touching[at(i)] = corners.IPOLCT[at(i)] > 0 && !hasArea(corners, i, margin);
  return touching;
}

// Drops the kept corners of the planes marked in `touching`, with their
// entries in `worst`, where the crystal keeps the point: a kept corner of
// other planes lies there (to within the rounding margin). A corner that
// only such planes make (the sliver faces around a plate thinner than the
// margin) stays a corner of the faces that have area.
void dropCornersOn(const std::vector<bool>& touching, Corners& corners, std::vector<float>& worst) {
  auto onTouching = [&](const KeptCorner& c) {
    return touching[at(c.planes[0])] || touching[at(c.planes[1])] || touching[at(c.planes[2])];
  };
  const float margin = kRoundingMargin * crystalSize(corners);
  CornerCells others(std::max(margin, std::numeric_limits<float>::min()));
  for (std::size_t v = 0; v < corners.kept.size(); ++v)
    if (!onTouching(corners.kept[v])) others.add(corners.kept[v].xyz, static_cast<int>(v));
  auto elsewhere = [&](const Vec3& x) {
    bool found = false;
    others.forNear(x, [&](int u) {
      found = found || withinDistance(corners.kept[at(u)].xyz, x, margin);
    });
    return found;
  };
  std::vector<bool> drop(corners.kept.size());
  for (std::size_t v = 0; v < corners.kept.size(); ++v)
    drop[v] = onTouching(corners.kept[v]) && elsewhere(corners.kept[v].xyz);
  std::size_t to = 0;
  for (std::size_t v = 0; v < corners.kept.size(); ++v) {
    if (drop[v]) continue;
    corners.kept[to] = corners.kept[v];
    worst[to] = worst[v];
    ++to;
  }
  corners.kept.resize(to);
  worst.resize(to);
}

// A free-form line of the items of `head` followed by numbers.
void logNumbers(shell::RunLog& log, std::vector<textio::Item> head, std::span<const int> numbers) {
  for (int v : numbers) head.push_back(textio::fmt::item(v));
  log.line(textio::fmt::freeLine(head));
}

// The corner numbers of the entries of face `face`, in list order.
std::vector<int> faceCornerNumbers(const Corners& corners, int face) {
  std::vector<int> numbers;
  for (int k = 0; k < corners.IPOLCT[at(face)]; ++k)
    numbers.push_back(corners.kept[at(corners.IPOLIN[at(face)][at(k)])].number);
  return numbers;
}

// The free-form head "Plane ", i, " " of the verbose face lines.
std::vector<textio::Item> planeHead(int face) {
  return {textio::fmt::item("Plane "), textio::fmt::item(face + 1), textio::fmt::item(" ")};
}

Vec3 centreOf(const KeptCorners& kept, int face) {
  const auto& c = kept.POLCEN[at(face)];
  return {c[0], c[1], c[2]};
}

// The point outside face `face` on which the corner angles turn: 0.2 C
// (C the face centre) turned in the plane of q1, C and the origin until it
// stands at right angles to q1 - C, added to C. `THETA` is the angle
// variable that the angle routines share.
Vec3 turnedNormalPoint(const Vec3& q1, const Vec3& C, float& THETA) {
  Points4 p{};
  const Vec3 VV = {C[0] * 0.2f + C[0], C[1] * 0.2f + C[1], C[2] * 0.2f + C[2]};
  p[0] = q1;
  p[1] = C;
  p[2] = VV;
  float dist1 = 0.0f;
  ANGLE(p, THETA, dist1);
  float T = 90.0f - THETA;
  crystal::Mat3 ROT{};
  AEXTN(T, ROT, p);
  const Vec3 arm = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
  const Vec3 VZ = MV(ROT, arm);
  return {VZ[0] + C[0], VZ[1] + C[1], VZ[2] + C[2]};
}

// The normal point of a face whose corner entries all coincide with its
// centre: `reach` (0.2 |C|) along the face's outward unit normal.
Vec3 outwardNormalPoint(const Vec3& C, const Vec3& PLABC, float reach) {
  const float n = length(PLABC);
  return {C[0] + reach * (PLABC[0] / n), C[1] + reach * (PLABC[1] / n),
          C[2] + reach * (PLABC[2] / n)};
}

// One face in hand: its corner entries, their angles about the face axis
// and their kept-corner indices, finally in angle order.
struct FaceInHand {
  int n = 0;
  std::array<float, kMaxFaceCorners> POLANG{};
  std::array<int, kMaxFaceCorners> INPOLS{};
};

// The angles of the corners of a face about the axis from its centre to its
// normal point, 0 to 360, counter-clockwise seen from outside, the first
// corner at 0; then the corners sorted by angle.
void orderAroundAxis(const Corners& corners, int face, const Vec3& C, const Vec3& normalPoint,
                     bool degenerate, float& THETA, FaceInHand& f, shell::RunLog& log,
                     bool verbose) {
  const auto& entries = corners.IPOLIN[at(face)];
  Points4 p{};
  p[0] = corners.kept[at(entries[0])].xyz;
  p[1] = C;
  p[2] = normalPoint;
  if (verbose) {
    log.free("Dihedrals .....");
    logNumbers(log, planeHead(face), faceCornerNumbers(corners, face));
  }
  f.POLANG[0] = 0.0f;
  f.INPOLS[0] = entries[0];
  if (degenerate) THETA = 0.0f;
  for (int j = 1; j < f.n; ++j) {
    if (!degenerate) {
      p[3] = corners.kept[at(entries[at(j)])].xyz;
      DANGLE(p, THETA);
      if (THETA < 0.0f) THETA = THETA + 360.0f;
    }
    f.POLANG[at(j)] = THETA;
    f.INPOLS[at(j)] = entries[at(j)];
    if (verbose) log.free("Dihedrals ", f.POLANG[at(j)]);
  }
  RSORT(std::span<float>(f.POLANG.data(), at(f.n)), std::span<int>(f.INPOLS.data(), at(f.n)),
        f.n);
  if (verbose) {
    std::vector<int> numbers, vertices;
    for (int j = 0; j < f.n; ++j) {
      numbers.push_back(corners.kept[at(f.INPOLS[at(j)])].number);
      vertices.push_back(f.INPOLS[at(j)] + 1);
    }
    logNumbers(log, {textio::fmt::item("SORT  ")}, numbers);
    logNumbers(log, {textio::fmt::item("SORTI ")}, vertices);
  }
}

}  // namespace

// ------------------------------------------------------------ plane vectors

Vec3 planeVector(const Miller& hkl, float weight, const crystal::Recmat& R, bool asem) {
  const float h = static_cast<float>(hkl[0]);
  const float k = static_cast<float>(hkl[1]);
  const float l = static_cast<float>(hkl[2]);
  const Vec3 v = {h * R[0] + k * R[1] + l * R[2], k * R[3] + l * R[4], l * R[5]};
  float T = 1.0f / length(v);
  if (asem) T = T * 100.0f;
  return {v[0] * weight * 0.1f * T, v[1] * weight * 0.1f * T, v[2] * weight * 0.1f * T};
}

// ------------------------------------------------------------ corner search

float searchScale(float largestDistance) {
  // A little below the distance, so that a crystal whose largest distance
  // is 1 to rounding (BFDH) keeps the scale 1.
  const float below = largestDistance * (1.0f - 1.0f / 128.0f);
  if (!(below > 0.0f) || !std::isfinite(below)) return 1.0f;
  int exponent = 0;
  std::frexp(below, &exponent);
  return std::ldexp(1.0f, std::clamp(exponent, -64, 64));
}

float searchReach(float largestDistance) {
  if (!(largestDistance > 0.0f) || !std::isfinite(largestDistance)) return 1.0f;
  return std::fabs(largestDistance - 1.0f) <= 1.0e-6f ? 1.0f : largestDistance;
}

bool findCorners(const PlaneList& planes, const crystal::Recmat& RECMAT, bool asem,
                 Corners& corners, shell::RunLog& log, bool verbose) {
  PlaneVectors pv;
  formPlaneVectors(planes, RECMAT, asem, corners, pv);
  corners.kept.clear();
  if (verbose) {
    searchListing(planes, pv, corners, log);
  } else {
    searchQuietly(pv, corners);
    listCornerCount(corners, pv, log, false);
  }
  // A plane that only touches the crystal is no face: its corners lie
  // where faces of the crystal meet, which list them without it. It lists
  // no corner from then on; its corners are dropped as though they lay
  // beyond the plane where corners of other planes stand at the same
  // point, and the faces listed anew, until every plane with corners is a
  // face. Planes that enclose no crystal have nothing to touch: their
  // faces are listed as found.
  std::vector<float> worst = worstBeyond(pv, corners);
  const bool enclosed = planesEnclose(planes);
  bool merged = false;
  bool listed = false;
  std::vector<bool> noFace(at(planes.NPLANE), false);
  for (;;) {
    listed = listFaces(pv, corners, worst, merged, noFace);
    if (!listed || !enclosed) break;
    const std::vector<bool> touching = planesThatOnlyTouch(corners, planes.NPLANE);
    if (std::find(touching.begin(), touching.end(), true) == touching.end()) break;
    for (int i = 0; i < planes.NPLANE; ++i) noFace[at(i)] = noFace[at(i)] || touching[at(i)];
    dropCornersOn(touching, corners, worst);
  }
  toCrystalFrame(pv, corners);
  return listed;
}

// ------------------------------------------------------------ kept corners

void CKIAPL(std::vector<std::array<int, 2>>& list, int first, int second) {
  for (const auto& row : list) {
    if (row[0] == first && row[1] == second) return;
  }
  list.push_back({first, second});
}

namespace {

// The plane pairs that meet at the kept corners, in order of first
// appearance, and one vertex record per kept corner. A plane without
// corner entries is no face and takes part in no pair (a kept corner that
// stands on no face, a hair outside the crystal, may lie on it).
void numberKeptCorners(shell::Vorfax& vx, bool verbose, const Corners& corners,
                       KeptCorners& kept, std::ostream& agl) {
  if (verbose) {
    vx.log.free();
    vx.log.free(" Crystal Corners");
  }
  kept.IVCNT = static_cast<int>(corners.kept.size());
  kept.IAPL.clear();
  auto pair = [&](int first, int second) {
    if (corners.IPOLCT[at(first)] > 0 && corners.IPOLCT[at(second)] > 0)
      CKIAPL(kept.IAPL, first, second);
  };
  for (const KeptCorner& c : corners.kept) {
    const auto& p = c.planes;
    pair(p[0], p[1]);
    pair(p[0], p[2]);
    pair(p[1], p[2]);
  }
  for (const KeptCorner& c : corners.kept) writeVertexRecord(agl, c.number, c.xyz);
  if (verbose) {
    vx.log.free();
    vx.log.free(" Plane Poly Corners");
  }
}

// A run-log line and a box for every face without corners; verbose, the
// corner numbers of the others. Without a crystal the driver's one box
// says so: the lines then go to the run log only.
void reportFacesWithoutCorners(shell::Vorfax& vx, bool verbose, bool crystal,
                               const PlaneList& planes, const Corners& corners) {
  for (int i = 0; i < planes.NPLANE; ++i) {
    if (corners.IPOLCT[at(i)] == 0) {
      const Miller& hkl = planes.IPLANE[at(i)];
      const std::string line =
          textio::fmt::free("Plane no.", i + 1, " No corners on", hkl[0], hkl[1], hkl[2]);
      vx.log.line(line);
      if (crystal) shell::messageBox(vx, line);
    } else if (verbose) {
      logNumbers(vx.log, planeHead(i), faceCornerNumbers(corners, i));
    }
  }
}

// The centre of every face of at least three corner entries (the mean of
// its entries) and its face-centre record.
void placeFaceCentres(shell::Vorfax& vx, bool verbose, int NPLANE, const Corners& corners,
                      KeptCorners& kept, std::ostream& agl) {
  for (int i = 0; i < NPLANE; ++i) {
    const int count = corners.IPOLCT[at(i)];
    if (count < 3) continue;
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < count; ++k) {
      const Vec3& x = corners.kept[at(corners.IPOLIN[at(i)][at(k)])].xyz;
      for (int c = 0; c < 3; ++c) sum[at(c)] += x[at(c)];
    }
    auto& cen = kept.POLCEN[at(i)];
    for (int c = 0; c < 3; ++c) cen[at(c)] = sum[at(c)] / static_cast<float>(count);
    if (verbose) vx.log.free("POLCEN ", cen[0], cen[1], cen[2], count);
    writeCentreRecord(agl, {cen[0], cen[1], cen[2]});
  }
}

}  // namespace

void keepCorners(shell::Vorfax& vx, const PlaneList& planes, const Corners& corners,
                 KeptCorners& kept, std::ostream& agl) {
  const bool verbose = vx.set.IRSET(shell::irs::Verbose) == 1;
  const bool crystal = isCrystal(planes, corners);
  numberKeptCorners(vx, verbose, corners, kept, agl);
  reportFacesWithoutCorners(vx, verbose, crystal, planes, corners);
  // Without a crystal the viewer files hold its corners but no face.
  if (crystal) placeFaceCentres(vx, verbose, planes.NPLANE, corners, kept, agl);
}

// ------------------------------------------------------------ face polygons

void CKEDGE(std::vector<std::array<int, 2>>& list, int first, int second) {
  if (second < first) std::swap(first, second);
  CKIAPL(list, first, second);
}

namespace {

// The normal point of face `face`, its record and POLCEN 4..6. A face whose
// first corner coincides with its centre (all its entries coincide: a plane
// that touches the crystal in one point) has no direction to turn about:
// its normal point lies on its outward normal and `degenerate` is set, so
// that its entries keep their order.
Vec3 placeNormalPoint(const Corners& corners, int face, KeptCorners& kept, float scale,
                      float& THETA, bool& degenerate, std::ostream& agl) {
  const Vec3 q1 = corners.kept[at(corners.IPOLIN[at(face)][0])].xyz;
  const Vec3 C = scaled(centreOf(kept, face), 1.0f / scale);
  const float arm = length({C[0] - q1[0], C[1] - q1[1], C[2] - q1[2]});
  degenerate = arm < kShortBond;
  Vec3 normalPoint{};
  if (!degenerate && 0.2f * length(C) < kShortBond) {
    // A face through the centre of the crystal, to within the shortest
    // bond (a plate thinner than that): 0.2 C gives no axis to turn about.
    // The normal point stands on the outward normal, as far from the
    // centre as the first corner, and the corners turn about it as ever.
    normalPoint = outwardNormalPoint(C, corners.PLABC[at(face)], arm);
  } else if (!degenerate) {
    normalPoint = turnedNormalPoint(q1, C, THETA);
    degenerate = !isFinite(normalPoint);
  }
  if (degenerate) normalPoint = outwardNormalPoint(C, corners.PLABC[at(face)], 0.2f * length(C));
  const Vec3 own = scaled(normalPoint, scale);
  auto& cen = kept.POLCEN[at(face)];
  for (int c = 0; c < 3; ++c) cen[at(3 + c)] = own[at(c)];
  writeNormalPointRecord(agl, own);
  return normalPoint;
}

// The edges of a face whose corners are in turn (new ones added to the
// list), and its fan of triangles around centre number `centre`.
void addEdgesAndTriangles(const FaceInHand& f, int centre, EdgeList& edges, std::ostream& tgl) {
  std::array<int, kMaxFaceCorners> v{};
  for (int j = 0; j < f.n; ++j) v[at(j)] = f.INPOLS[at(j)] + 1;
  for (int j = 0; j + 1 < f.n; ++j) CKEDGE(edges.IEDGE, v[at(j)], v[at(j + 1)]);
  CKEDGE(edges.IEDGE, v[0], v[at(f.n - 1)]);
  for (int j = 0; j + 1 < f.n; ++j) writeTriangleRecord(tgl, v[at(j)], v[at(j + 1)], centre);
  writeTriangleRecord(tgl, v[at(f.n - 1)], v[0], centre);
}

}  // namespace

void buildFacePolygons(shell::RunLog& log, bool verbose, const Corners& corners,
                       KeptCorners& kept, EdgeList& edges, int NPLANE, std::ostream& agl,
                       std::ostream& bgl, std::ostream& tgl) {
  edges.IEDGE.clear();
  // The corners are put in turn on the crystal at the size the corner
  // search measured it (searchScale), where the shortest bond of the angle
  // routines means the same for every crystal; the scale is a power of two,
  // so the angles and the normal points are those of the crystal itself.
  float largest = 0.0f;
  for (int i = 0; i < NPLANE; ++i) largest = std::max(largest, corners.PLANED[at(i)]);
  const float scale = searchScale(largest);
  Corners searched = corners;
  for (KeptCorner& c : searched.kept) c.xyz = scaled(c.xyz, 1.0f / scale);
  float THETA = 0.0f;
  int centreNumber = kept.IVCNT;
  for (int i = 0; i < NPLANE; ++i) {
    FaceInHand f;
    f.n = corners.IPOLCT[at(i)];
    if (f.n < 3) continue;
    ++centreNumber;
    bool degenerate = false;
    const Vec3 normalPoint =
        placeNormalPoint(searched, i, kept, scale, THETA, degenerate, agl);
    orderAroundAxis(searched, i, scaled(centreOf(kept, i), 1.0f / scale), normalPoint,
                    degenerate, THETA, f, log, verbose);
    addEdgesAndTriangles(f, centreNumber, edges, tgl);
  }
  for (const auto& e : edges.IEDGE) writeEdgeRecord(bgl, e[0], e[1]);
  writeEndRecord(agl);
}

// ------------------------------------------------------------ angles

void listInterFaceAngles(shell::RunLog& log, const PlaneList& planes, const Corners& corners,
                         const KeptCorners& kept) {
  log.free();
  log.free("Inter Face Angles");
  for (const auto& pair : kept.IAPL) {
    const float cosine = CALEDJA(corners.PLABC[at(pair[0])], corners.PLABC[at(pair[1])]);
    const float T1 = std::acos(cosine) * crystal::CNVRT;
    const Miller& a = planes.IPLANE[at(pair[0])];
    const Miller& b = planes.IPLANE[at(pair[1])];
    log.put("(3I3,2X,3I3,F10.3)", a[0], a[1], a[2], b[0], b[1], b[2], T1);
  }
}

// ------------------------------------------------------------ the whole step

bool hasPolygonFace(const Corners& corners, int NPLANE) {
  return hasAreaOnSomeFace(corners, NPLANE, kRoundingMargin * crystalSize(corners));
}

bool isCrystal(const PlaneList& planes, const Corners& corners) {
  return hasPolygonFace(corners, planes.NPLANE) && planesEnclose(planes);
}

bool buildPolyhedron(shell::Vorfax& vx, ShapeState& state, int& IERR) {
  const bool verbose = vx.set.IRSET(shell::irs::Verbose) == 1;
  const bool asem = vx.set.IRSET(shell::irs::Method) == 1;
  if (!findCorners(state.planes, state.RECMAT, asem, state.corners, vx.log, verbose)) {
    IERR = kTooManyCorners;
    return false;
  }
  keepCorners(vx, state.planes, state.corners, state.kept, state.files.AGL.out());
  const int faces = isCrystal(state.planes, state.corners) ? state.planes.NPLANE : 0;
  buildFacePolygons(vx.log, verbose, state.corners, state.kept, state.edges, faces,
                    state.files.AGL.out(), state.files.BGL.out(), state.files.TGL.out());
  listInterFaceAngles(vx.log, state.planes, state.corners, state.kept);
  return true;
}

}  // namespace shape
