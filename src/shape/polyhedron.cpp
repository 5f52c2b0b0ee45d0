#include "shape/polyhedron.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "context/services.h"
#include "shape/enclosure.h"
#include "shape/face_geometry.h"
#include "shape/hull_decision.h"
#include "shape/quavel.h"
#include "shape/sorts.h"
#include "shape/viewer_files.h"
#include "textio.h"

namespace shape {

using crystal::Vec3;

namespace {

// |D1| up to this gives no corner number (the determinant of three plane
// vectors as the search computes it).
constexpr float kFlatDeterminant = 1.0e-4f;
// A face whose centre C lies nearer the centre of the crystal than this
// share of the arm from C to its first corner (0.2 C shorter than DANGLE's
// shortest bond, as a share of the arm) gives no axis to turn about.
constexpr float kAxisShare = 1.0e-5f;
// The smallest crystal whose corners the viewer files (F10.4) print to
// 1/1000 of its size; a smaller one is scaled up by a power of ten.
constexpr double kSmallestShown = 0.1;
// The largest factor a small crystal is scaled by: weights of 1e-3 to 1e4
// (below 1e-6 after the scaling to 90) need no more. A crystal that would
// need more is too small to show: no crystal is built.
constexpr double kLargestScale = 1.0e7;

template <class T> T length(const std::array<T, 3>& v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

std::size_t at(int i) { return static_cast<std::size_t>(i); }

bool isFinite(const Vec3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

Vec3d inDouble(const Vec3& v) { return {v[0], v[1], v[2]}; }

// The plane vector of (h k l) in the precision of RECMAT `R`: the
// Cartesian normal from R, scaled to the length 10 x weight (ASEM) or
// 0.1 x weight (BFDH). In single precision the operations stand in the
// order every printed digit depends on.
template <class T>
std::array<T, 3> planeVectorIn(const Miller& hkl, T weight, const std::array<T, 6>& R, bool asem) {
  const T h = static_cast<T>(hkl[0]);
  const T k = static_cast<T>(hkl[1]);
  const T l = static_cast<T>(hkl[2]);
  const std::array<T, 3> v = {h * R[0] + k * R[1] + l * R[2], k * R[3] + l * R[4], l * R[5]};
  T scale = T(1) / length(v);
  if (asem) scale = scale * T(100);
  return {v[0] * weight * T(0.1) * scale, v[1] * weight * T(0.1) * scale,
          v[2] * weight * T(0.1) * scale};
}

// The plane vectors of the list, their lengths and central distances, as
// the search computes them in single precision, and the plane vectors in
// double precision (from RECMAT in double and the weights as held), on
// which the crystal is decided.
struct PlaneVectors {
  int count = 0;
  std::array<Vec3, kMaxPlanes> P{};
  std::array<float, kMaxPlanes> norm{};
  std::array<float, kMaxPlanes> dist{};
  std::array<Vec3d, kMaxPlanes> Pd{};

  std::span<const Vec3d> doubleVectors() const { return {Pd.data(), at(count)}; }
};

PlaneVectors formPlaneVectors(const PlaneList& planes, const crystal::Recmat& RECMAT,
                              const crystal::DoubleRecmat& doubleRecmat, bool asem) {
  PlaneVectors pv;
  pv.count = planes.NPLANE;
  for (int i = 0; i < planes.NPLANE; ++i) {
    pv.P[at(i)] = planeVector(planes.IPLANE[at(i)], planes.PLANEE[at(i)], RECMAT, asem);
    pv.norm[at(i)] = length(pv.P[at(i)]);
    pv.dist[at(i)] = 1.0f / pv.norm[at(i)];
    pv.Pd[at(i)] = planeVectorIn<double>(planes.IPLANE[at(i)], planes.PLANEE[at(i)], doubleRecmat, asem);
  }
  return pv;
}

// How far the point lies beyond plane j, in the order the test is written:
// (x . P) / |P| - d, the distance beyond the plane (negative inside).
float beyond(const Vec3& x, const PlaneVectors& pv, int j) {
  const Vec3& P = pv.P[at(j)];
  return (x[0] * P[0] + x[1] * P[1] + x[2] * P[2]) / pv.norm[at(j)] - pv.dist[at(j)];
}

// Every triple I < J < K that gets a corner number, in the order the
// numbers are given: the triples whose |D1| is above 1.0E-4, as the
// search has always numbered them, and the kept triples whose |D1| is not
// (a large crystal of short plane vectors). visit(I, J, K, D1, number,
// vertex) has the kept vertex triple, or null for a triple that is not
// kept; begin(I) comes before the triples of plane I. Returns the count.
template <class Begin, class Visit>
int numberTriples(const PlaneVectors& pv, const HullDecision& d, Begin begin, Visit visit) {
  std::size_t next = 0;
  int number = 0;
  const int n = pv.count;
  for (int I = 0; I < n; ++I) {
    begin(I);
    for (int J = I + 1; J < n; ++J) {
      for (int K = J + 1; K < n; ++K) {
        const float D1 = planeDeterminant(pv.P[at(I)], pv.P[at(J)], pv.P[at(K)]);
        const HullVertex* vertex = nullptr;
        if (next < d.vertexTriples.size() && d.vertexTriples[next].planes == std::array<int, 3>{I, J, K}) {
          if (d.kept[next]) vertex = &d.vertexTriples[next];
          ++next;
        }
        if (std::fabs(D1) <= kFlatDeterminant && vertex == nullptr) continue;
        visit(I, J, K, D1, ++number, vertex);
      }
    }
  }
  return number;
}

// The position drawn for a kept triple: the point where its planes meet by
// Cramer's rule in single precision, where that agrees with the point in
// double precision to within the decision's tolerance; else that point.
Vec3 drawnPosition(const PlaneVectors& pv, int I, int J, int K, float D1, const HullVertex& v,
                   double tol) {
  if (std::fabs(D1) > kFlatDeterminant) {
    const Vec3 literal = planeMeet(pv.P[at(I)], pv.P[at(J)], pv.P[at(K)], D1);
    if (isFinite(literal) && coincide(inDouble(literal), v.x, tol)) return literal;
  }
  return {static_cast<float>(v.x[0]), static_cast<float>(v.x[1]), static_cast<float>(v.x[2])};
}

KeptCorner keptCorner(const PlaneVectors& pv, int I, int J, int K, float D1, int number,
                      const HullVertex& v, double tol) {
  return {number, {I, J, K}, drawnPosition(pv, I, J, K, D1, v, tol), v.x, v.point};
}

// The corner count line, and the verbose plane-vector table after it.
void listCornerCount(const Corners& corners, const PlaneVectors& pv, shell::RunLog& log,
                     bool verbose) {
  log.free(corners.ICORNER, " corners");
  if (!verbose) return;
  log.free(" CORNERS", corners.ICORNER);
  log.free();
  for (int i = 0; i < pv.count; ++i) {
    const Vec3& P = pv.P[at(i)];
    log.put("(A6,I4,A7,3F12.4,A6,F12.4)", "Plane ", i + 1, " A B C ", P[0], P[1], P[2], " DIST ",
            pv.dist[at(i)]);
  }
  log.free();
}

// The search without listings: only the kept corners are stored.
void searchQuietly(const PlaneVectors& pv, const HullDecision& d, Corners& corners,
                   shell::RunLog& log) {
  corners.ICORNER = numberTriples(
      pv, d, [](int) {},
      [&](int I, int J, int K, float D1, int number, const HullVertex* v) {
        if (v != nullptr) corners.kept.push_back(keptCorner(pv, I, J, K, D1, number, *v, d.tol));
      });
  listCornerCount(corners, pv, log, false);
}

// The search with the verbose listings: every plane vector before the
// triples that begin with its plane, every numbered corner, then the
// distance of every numbered corner from every plane.
void searchListing(const PlaneList& planes, const PlaneVectors& pv, const HullDecision& d,
                   Corners& corners, shell::RunLog& log) {
  struct Found {
    KeptCorner corner;
    bool kept = false;
  };
  std::vector<Found> found;
  const bool listing = log.isOpen();
  corners.ICORNER = numberTriples(
      pv, d,
      [&](int I) {
        const Vec3& P = pv.P[at(I)];
        if (listing) log.free(" AX1 BY1 CZ1 ", P[0], P[1], P[2], planes.PLANEE[at(I)]);
      },
      [&](int I, int J, int K, float D1, int number, const HullVertex* v) {
        const Miller& a = planes.IPLANE[at(I)];
        const Miller& b = planes.IPLANE[at(J)];
        const Miller& c = planes.IPLANE[at(K)];
        if (listing)
          log.put("(3(3I4,1X),3I3,F15.6)", a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2],
                  I + 1, J + 1, K + 1, D1);
        if (v != nullptr) {
          found.push_back({keptCorner(pv, I, J, K, D1, number, *v, d.tol), true});
        } else {
          found.push_back(
              {{number, {I, J, K}, planeMeet(pv.P[at(I)], pv.P[at(J)], pv.P[at(K)], D1)}, false});
        }
      });
  listCornerCount(corners, pv, log, true);
  for (const Found& f : found) {
    if (listing) {
      for (int j = 0; j < pv.count; ++j)
        log.free(" CORNER ", f.corner.number, " PLANE ", j + 1, " DIST ",
                 beyond(f.corner.xyz, pv, j));
    }
    if (f.kept) corners.kept.push_back(f.corner);
  }
}

// Each face's corner entries, in ascending corner number: every kept
// corner on each of its planes that is a face. Where a face would get more
// than 20, every face lists each point of the crystal once instead, as the
// first kept corner at that point. False when a face has more than 20 even
// so.
bool listFaceEntries(const HullDecision& d, Corners& corners) {
  const int kept = static_cast<int>(corners.kept.size());
  corners.IPOLCT.fill(0);
  bool crowded = false;
  for (int v = 0; v < kept && !crowded; ++v) {
    for (int p : corners.kept[at(v)].planes) {
      if (!d.face[at(p)]) continue;
      int& count = corners.IPOLCT[at(p)];
      if (count == kMaxFaceCorners) {
        crowded = true;
        break;
      }
      corners.IPOLIN[at(p)][at(count++)] = v;
    }
  }
  if (!crowded) return true;
  std::vector<int> firstAt(d.points.size(), -1);
  for (int v = 0; v < kept; ++v) {
    int& first = firstAt[at(corners.kept[at(v)].point)];
    if (first < 0) first = v;
  }
  corners.IPOLCT.fill(0);
  for (int p = 0; p < static_cast<int>(d.face.size()); ++p) {
    if (!d.face[at(p)]) continue;
    std::vector<int> entries;
    for (const KeptCorner& c : corners.kept) {
      if (c.planes[0] != p && c.planes[1] != p && c.planes[2] != p) continue;
      const int e = firstAt[at(c.point)];
      if (std::find(entries.begin(), entries.end(), e) != entries.end()) continue;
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

// The corner search on plane vectors already formed and decided.
bool searchCorners(const PlaneList& planes, const PlaneVectors& pv, const HullDecision& d,
                   Corners& corners, shell::RunLog& log, bool verbose) {
  for (int i = 0; i < pv.count; ++i) {
    corners.PLABC[at(i)] = pv.P[at(i)];
    corners.PLANED[at(i)] = pv.dist[at(i)];
  }
  corners.size = d.R;
  corners.kept.clear();
  if (verbose) {
    searchListing(planes, pv, d, corners, log);
  } else {
    searchQuietly(pv, d, corners, log);
  }
  return listFaceEntries(d, corners);
}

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

// Where the angle order does not go round the face's polygon (corners too
// close together for the angle routines to tell apart, seen from the
// normal point), the corners are put in turn by their angle about the
// face's centre in its own plane, from the points in double precision of the decision.
// Where it does, the angle order stands.
void keepTurnOfThePolygon(const Corners& corners, int face, FaceInHand& f) {
  const auto& entries = corners.IPOLIN[at(face)];
  std::vector<Vec3d> x;
  std::vector<int> point, order;
  for (int e = 0; e < f.n; ++e) {
    const KeptCorner& c = corners.kept[at(entries[at(e)])];
    if (c.point < 0) return;  // no point of the decision: a face built by hand
    x.push_back(c.xyzDouble);
    point.push_back(c.point);
  }
  for (int j = 0; j < f.n; ++j)
    order.push_back(static_cast<int>(
        std::find(entries.begin(), entries.begin() + f.n, f.INPOLS[at(j)]) - entries.begin()));
  const std::vector<int> turn = faceTurn(x, point, inDouble(corners.PLABC[at(face)]));
  if (goesRoundAs(order, turn, point)) return;
  for (int j = 0; j < f.n; ++j) f.INPOLS[at(j)] = entries[at(turn[at(j)])];
}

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
  keepTurnOfThePolygon(corners, face, f);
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

Vec3 planeVector(const Miller& hkl, float weight, const crystal::Recmat& RECMAT, bool asem) {
  return planeVectorIn<float>(hkl, weight, RECMAT, asem);
}

// ------------------------------------------------------------ corner search

namespace {

// A crystal smaller than 0.1 (size R), whose corners the viewer files
// cannot print to 1/1000 of its size, has its weights (PLANEE) scaled by
// the power of ten that makes it at least 0.1, and the run log says so.
// Returns the factor, 1 when nothing was scaled, 0 when the crystal would
// need more than kLargestScale (it is not shown).
float scaleSmallCrystal(PlaneList& planes, double R, shell::RunLog& log) {
  if (!(R > 0.0) || R >= kSmallestShown) return 1.0f;
  if (R * kLargestScale < kSmallestShown) return 0.0f;
  float factor = 1.0f;
  while (R * factor < kSmallestShown) factor = factor * 10.0f;
  for (int i = 0; i < planes.NPLANE; ++i) planes.PLANEE[at(i)] = planes.PLANEE[at(i)] / factor;
  char line[128];
  std::snprintf(line, sizeof line,
                "Crystal of size %.3G too small for the viewer files: weights scaled by %.0f", R,
                static_cast<double>(factor));
  log.free(line);
  return factor;
}

}  // namespace

bool findCorners(PlaneList& planes, const crystal::Recmat& RECMAT,
                 const crystal::DoubleRecmat& doubleRecmat, bool asem, Corners& corners,
                 shell::RunLog& log, bool verbose) {
  const bool bounded = planesEnclose(planes);
  PlaneVectors pv = formPlaneVectors(planes, RECMAT, doubleRecmat, asem);
  HullDecision d = decideHull(pv.doubleVectors(), bounded);
  const float factor = scaleSmallCrystal(planes, d.R, log);
  if (factor > 1.0f) {
    // The double vectors are scaled by the factor itself: the weights
    // divided in single precision would each round apart.
    const std::array<Vec3d, kMaxPlanes> unscaled = pv.Pd;
    pv = formPlaneVectors(planes, RECMAT, doubleRecmat, asem);
    for (int i = 0; i < pv.count; ++i)
      for (int k = 0; k < 3; ++k) pv.Pd[at(i)][at(k)] = unscaled[at(i)][at(k)] / factor;
    d = decideHull(pv.doubleVectors(), bounded);
  }
  corners.scale = factor;
  if (!searchCorners(planes, pv, d, corners, log, verbose)) return false;
  if (factor == 0.0f) {
    // Too small to show: no corner is drawn (noCrystalReason says why).
    corners.kept.clear();
    corners.IPOLCT.fill(0);
  }
  return true;
}

std::string noCrystalReason(const Corners& corners) {
  if (!(corners.size > 0.0)) return {};
  char size[32];
  std::snprintf(size, sizeof size, " %.3G", corners.size);
  if (corners.size < kSmallestShown)
    return std::string("The crystal is too small for the viewer files (size") + size +
           "): raise the smallest weights of the face list";
  char share[16];
  std::snprintf(share, sizeof share, "%.0E", kShare);
  if (corners.kept.empty())
    return std::string("No face of the crystal (size") + size + ") is wider than " + share +
           " of its size: leave out the faces that meet at small "
           "angles";
  return {};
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
// first corner coincides with its centre (all its entries coincide) has no
// direction to turn about: its normal point lies on its outward normal and
// `degenerate` is set, so that its entries keep their order.
Vec3 placeNormalPoint(const Corners& corners, int face, KeptCorners& kept, float& THETA,
                      bool& degenerate, std::ostream& agl) {
  const Vec3 q1 = corners.kept[at(corners.IPOLIN[at(face)][0])].xyz;
  const Vec3 C = centreOf(kept, face);
  const float arm = length(Vec3{C[0] - q1[0], C[1] - q1[1], C[2] - q1[2]});
  degenerate = !(arm > 0.0f);
  Vec3 normalPoint{};
  if (!degenerate && 0.2f * length(C) < kAxisShare * arm) {
    // A face through the centre of the crystal (a plate thinner than
    // 1.0E-5 of its face): 0.2 C gives no axis to turn about. The normal
    // point stands on the outward normal, as far from the centre as the
    // first corner, and the corners turn about it as ever.
    normalPoint = outwardNormalPoint(C, corners.PLABC[at(face)], arm);
  } else if (!degenerate) {
    normalPoint = turnedNormalPoint(q1, C, THETA);
    degenerate = !isFinite(normalPoint);
  }
  if (degenerate) normalPoint = outwardNormalPoint(C, corners.PLABC[at(face)], 0.2f * length(C));
  auto& cen = kept.POLCEN[at(face)];
  for (int c = 0; c < 3; ++c) cen[at(3 + c)] = normalPoint[at(c)];
  writeNormalPointRecord(agl, normalPoint);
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
  float THETA = 0.0f;
  int centreNumber = kept.IVCNT;
  for (int i = 0; i < NPLANE; ++i) {
    FaceInHand f;
    f.n = corners.IPOLCT[at(i)];
    if (f.n < 3) continue;
    ++centreNumber;
    bool degenerate = false;
    const Vec3 normalPoint = placeNormalPoint(corners, i, kept, THETA, degenerate, agl);
    orderAroundAxis(corners, i, centreOf(kept, i), normalPoint, degenerate, THETA, f, log,
                    verbose);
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

bool isCrystal(const PlaneList& planes, const Corners& corners) {
  bool face = false;
  for (int i = 0; i < planes.NPLANE; ++i) face = face || corners.IPOLCT[at(i)] >= 3;
  return face && planesEnclose(planes);
}

bool buildPolyhedron(shell::Vorfax& vx, ShapeState& state, int& IERR) {
  const bool verbose = vx.set.IRSET(shell::irs::Verbose) == 1;
  const bool asem = vx.set.IRSET(shell::irs::Method) == 1;
  if (!findCorners(state.planes, state.RECMAT, state.doubleRecmat, asem, state.corners, vx.log,
                   verbose)) {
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
