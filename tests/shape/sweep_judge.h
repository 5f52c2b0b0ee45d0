// Judges one run of the crystal shape against qhull's half-space
// intersection (qhalf) of the same planes, at the precision of the viewer
// files (F10.4): the same corners and edges, each face a simple convex
// polygon turning counter-clockwise seen from outside, no vertex record
// beyond a plane; every face wider than the shape's tolerance (kShare of
// the size) listed, no plane whose face is narrower, a box for every plane
// that bounds no face; a crystal smaller than 0.1 drawn larger by the
// smallest power of ten that brings it to 0.1, and refused only when that
// power is above 1e7.
//
// Where the shape's tolerance decides, a band around it lets either answer
// stand (kEitherWay): a face whose least width lies within a factor of
// three of kShare of the size may be listed or not. The drawn corners are
// compared to kDrawnShare of the size (and the files' step); a crystal
// whose size, scaled, lies within 1e-6 of 0.1 may be drawn at either
// power of ten.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystals.h"
#include "qhalf_check.h"
#include "quavel_run.h"
#include "shape/hull_decision.h"
#include "shape/shape_state.h"
#include "sweep_crystals.h"
#include "viewer_reading.h"

namespace shape::test::sweep {

// What one run of the crystal shape left: its result code, the boxes it
// showed, the run log and the viewer files read back.
struct Outcome {
  int IERR = 0;
  std::vector<std::string> boxes;
  std::string log;
  ViewerCrystal files;
};

// What the run of the crystal shape on job `job` left.
inline Outcome outcomeOf(const QuavelRun& r, const std::string& job) {
  Outcome o;
  o.IERR = r.IERR;
  for (const auto& m : r.kit.messages()) o.boxes.push_back(m.text);
  o.log = r.log();
  o.files = readViewerCrystal(r.t.path(), job);
  return o;
}

// The rows of a table of the run log: the lines after the heading `head`
// (its last one when `last`, else its first) and `skip` more, as long as
// they hold `width` columns and `row` reads them (a row it cannot read ends
// the table).
template <typename Row>
void readLogTable(const std::string& log, const std::string& head, bool last, int skip,
                  std::size_t width, Row row) {
  const std::size_t at = last ? log.rfind(head) : log.find(head);
  if (at == std::string::npos) return;
  std::istringstream in(log.substr(at));
  std::string line;
  for (int k = 0; k <= skip; ++k) std::getline(in, line);
  while (std::getline(in, line) && line.size() >= width) {
    try {
      row(line);
    } catch (const std::exception&) {
      return;
    }
  }
}

// The indices of a row in three fields of `width` from column `at`.
inline Hkl hklAt(const std::string& line, std::size_t at, std::size_t width) {
  return {std::stoi(line.substr(at, width)), std::stoi(line.substr(at + width, width)),
          std::stoi(line.substr(at + 2 * width, width))};
}

inline const char* const kFaceListingHead = "Plane          C.Dist.";

// The face listing at the end of the run log ("(3I4,F12.4,I5)"): each
// plane with corners and the number of its corner entries, in listing
// order.
inline std::vector<std::pair<Hkl, int>> faceListing(const std::string& log) {
  std::vector<std::pair<Hkl, int>> out;
  readLogTable(log, kFaceListingHead, true, 0, 29, [&](const std::string& line) {
    out.push_back({hklAt(line, 0, 4), std::stoi(line.substr(24, 5))});
  });
  return out;
}

// The central distance of each plane of the face listing.
inline std::map<Hkl, double> listedDistances(const std::string& log) {
  std::map<Hkl, double> out;
  readLogTable(log, kFaceListingHead, true, 0, 29,
               [&](const std::string& line) { out[hklAt(line, 0, 4)] = std::stod(line.substr(12, 12)); });
  return out;
}

// The planes of the plane listing after the symmetry step, in its order.
inline std::vector<Hkl> planeListing(const std::string& log) {
  std::vector<Hkl> out;
  readLogTable(log, "PLANE List after SYMMOPS", false, 1, 12,
               [&](const std::string& line) { out.push_back(hklAt(line, 0, 4)); });
  return out;
}

// The planes of the inter-face angle rows ("(3I3,2X,3I3,F10.3)").
inline std::set<Hkl> angledPlanes(const std::string& log) {
  std::set<Hkl> out;
  readLogTable(log, "Inter Face Angles", true, 0, 30, [&](const std::string& line) {
    out.insert(hklAt(line, 0, 3));
    out.insert(hklAt(line, 11, 3));
  });
  return out;
}

// The planes named by "No corners on" boxes.
inline std::set<Hkl> planesWithoutCornersBoxed(const std::vector<std::string>& boxes) {
  std::set<Hkl> out;
  for (const std::string& b : boxes) {
    const std::size_t at = b.find("No corners on");
    if (at == std::string::npos) continue;
    std::istringstream in(b.substr(at + 13));
    Hkl m{};
    if (in >> m[0] >> m[1] >> m[2]) out.insert(m);
  }
  return out;
}

inline std::string pointText(const Point& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.5g, %.5g, %.5g)", p[0], p[1], p[2]);
  return text;
}

// How far apart, as a share of the crystal's size, qhalf's copies of one
// vertex may lie (it scatters a vertex where many planes meet over some
// 1e-10 of the size): closer points are one vertex, and a vertex that
// near a plane lies on it.
inline constexpr double kMergeShare = 1e-9;

// The half-space intersection as qhalf gives it: each vertex with the
// planes through it (qhalf merges the planes of a vertex where more than
// three meet).
struct ExactHull {
  bool bounded = false;
  std::string failure;  // qhalf's message when it found no bounded intersection
  std::vector<Point> points;
  std::vector<std::set<int>> planes;
  double size = 0;      // the largest distance of a vertex from the centre
};

// Runs "qhalf Fp Fv" on dir/qhalf.in into dir/qhalf.out and dir/qhalf.err,
// without a shell (the sweep runs it thousands of times); true when it
// ends with status 0.
inline bool runQhalf(const std::filesystem::path& dir) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, (dir / "qhalf.in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, (dir / "qhalf.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, (dir / "qhalf.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char name[] = "qhalf", points[] = "Fp", vertices[] = "Fv";
  char* argv[] = {name, points, vertices, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "qhalf", &files, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline ExactHull qhalfHull(const std::vector<HalfSpace>& h, const std::filesystem::path& dir) {
  ExactHull hull;
  writeQhalfInput(h, dir);
  if (!runQhalf(dir)) {
    std::ifstream err(dir / "qhalf.err");
    std::getline(err, hull.failure);
    return hull;
  }
  std::ifstream out(dir / "qhalf.out");
  int dim = 0, n = 0, m = 0;
  out >> dim >> n;
  std::vector<Point> raw(static_cast<std::size_t>(std::max(n, 0)));
  for (Point& p : raw) out >> p[0] >> p[1] >> p[2];
  out >> m;
  if (!out || m != n || n < 4) {
    hull.failure = "unreadable qhalf output";
    return hull;
  }
  for (const Point& p : raw) hull.size = std::max(hull.size, std::sqrt(dot(p, p)));
  // Where the planes leave the crystal open, qhalf still answers, with
  // points beyond some of the planes (its points at infinity).
  for (const Point& p : raw)
    for (const HalfSpace& s : h)
      if (dot(s.n, p) - s.d > kMergeShare * hull.size) {
        hull.failure = "the planes leave the crystal open (qhalf's point " + pointText(p) + " lies beyond a plane)";
        return hull;
      }
  readIncidences(out, raw, kMergeShare * hull.size, hull.points, hull.planes);
  hull.bounded = true;
  return hull;
}

// How far a drawn corner may lie from the exact one, as a share of the
// size: the shape draws a kept triple at its single-precision meeting
// point where that lies within kShare of the size of the triple's exact
// meeting point, which lies within kShare of a corner of the crystal.
// Ten times more would pass a corner 0.01 off at size 50, which the files
// show.
inline constexpr double kDrawnShare = 2 * kShare;

// The band around the shape's tolerance (kShare of the size) in which
// either answer is right: the shape measures a face across the line from
// its first point to its farthest (from half the face's least width to
// about twice it), and chains corners closer than the tolerance into one
// point, so a face whose least width lies within this factor of the
// tolerance, or a crystal with a feature that near it, may be decided
// either way.
inline constexpr double kEitherWay = 3;

// The smallest crystal the files show to 1/1000 of its size, and the
// largest factor by which the shape scales a smaller one up: a crystal
// that needs more is refused.
inline constexpr double kSmallestShown = 0.1;
inline constexpr double kLargestScale = 1.0e7;

// The tolerance of the files at a crystal of size `size` as drawn: the
// step of the four decimals and kDrawnShare of the size.
inline double fileTolerance(double size) { return 1e-4 + kDrawnShare * size; }

// The factors by which a crystal of size `size` may be drawn: the smallest
// power of ten that brings it to 0.1 or more (1 for a crystal of 0.1 or
// more). Where the size so scaled lies within 1e-6 of 0.1, the next power
// of ten is right too: the shape's size and qhalf's differ by the rounding
// of double precision, far less. None for a size of no finite power.
inline std::vector<double> rightScales(double size) {
  std::vector<double> out;
  for (int k = 0; k <= 15 && size > 0; ++k) {
    const double scale = std::pow(10.0, k);
    if (size * scale < kSmallestShown * (1 - 1e-6)) continue;
    out.push_back(scale);
    if (size * scale >= kSmallestShown * (1 + 1e-6)) break;
  }
  return out;
}

// The points of `among` within `tol` of `p`.
inline bool near(const Point& p, const std::vector<Point>& among, double tol) {
  for (const Point& q : among)
    if (dist(p, q) <= tol) return true;
  return false;
}

// `points` with those within `tol` of an earlier one left out.
inline std::vector<Point> distinct(const std::vector<Point>& points, double tol) {
  std::vector<Point> out;
  for (const Point& p : points)
    if (!near(p, out, tol)) out.push_back(p);
  return out;
}

// A face of the exact crystal: the vertices on a plane in turn about its
// centre, the polygon's area and its width (the least distance between two
// parallel lines that hold it, which lie along one of its sides).
struct HullFace {
  std::vector<Point> corners;
  double area = 0, width = 0;
};

// Its corners are the vertices qhalf gives on the plane, and those within
// the merge distance of it: of two planes that are one (the same normal and
// distance), qhalf keeps one and names no vertex on the other, and the
// vertex kept of several copies lies up to that far off the plane.
inline HullFace hullFace(const ExactHull& hull, const HalfSpace& s, int plane) {
  HullFace f;
  for (std::size_t v = 0; v < hull.points.size(); ++v)
    if (hull.planes[v].count(plane) || std::fabs(dot(s.n, hull.points[v]) - s.d) <= kMergeShare * hull.size)
      f.corners.push_back(hull.points[v]);
  if (f.corners.size() < 3) return f;
  Point c = {0, 0, 0};
  for (const Point& p : f.corners)
    for (int a = 0; a < 3; ++a) c[a] += p[a] / static_cast<double>(f.corners.size());
  // Axes in the plane.
  Point u = {1, 0, 0};
  if (std::fabs(s.n[0]) > 0.8) u = {0, 1, 0};
  Point e1 = cross(s.n, u);
  const double l1 = std::sqrt(dot(e1, e1));
  for (double& v : e1) v /= l1;
  const Point e2 = cross(s.n, e1);
  auto angleOf = [&](const Point& p) {
    const Point d = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    return std::atan2(dot(d, e2), dot(d, e1));
  };
  std::sort(f.corners.begin(), f.corners.end(),
            [&](const Point& a, const Point& b) { return angleOf(a) < angleOf(b); });
  Point sum = {0, 0, 0};
  f.width = HUGE_VAL;
  for (std::size_t i = 0; i < f.corners.size(); ++i) {
    const Point& a = f.corners[i];
    const Point& b = f.corners[(i + 1) % f.corners.size()];
    const Point cr = cross(a, b);
    for (int k = 0; k < 3; ++k) sum[k] += cr[k];
    // The extent of the face across this side.
    Point across = cross(s.n, {b[0] - a[0], b[1] - a[1], b[2] - a[2]});
    const double l = std::sqrt(dot(across, across));
    if (!(l > 0)) continue;
    for (double& v : across) v /= l;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const Point& q : f.corners) {
      lo = std::min(lo, dot(across, q));
      hi = std::max(hi, dot(across, q));
    }
    f.width = std::min(f.width, hi - lo);
  }
  if (f.width == HUGE_VAL) f.width = 0;
  f.area = std::fabs(dot(sum, s.n)) / 2;
  return f;
}

struct Finding {
  std::string category;
  std::string detail;
};

inline std::string hklText(const Hkl& m) {
  return "(" + std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[2]) + ")";
}

// Whether the run built no crystal: a result code that says so (the box
// has said why) or no face in the files.
inline bool refused(const Outcome& o) { return (o.IERR != 0 && o.IERR != 1) || o.files.faces.empty(); }

// Whether the drawn face of corners `cycle` (distinct, in the order drawn)
// is a simple convex polygon turning counter-clockwise about `n`: every
// turn to the left (to within `tol` of the corners' places) and one turn
// in all.
inline bool simpleConvexPolygon(const std::vector<Point>& cycle, const Point& n, double tol) {
  const std::size_t k = cycle.size();
  double turning = 0;
  for (std::size_t i = 0; i < k; ++i) {
    const Point& a = cycle[i];
    const Point& b = cycle[(i + 1) % k];
    const Point& c = cycle[(i + 2) % k];
    const Point e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point e2 = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const double sine = dot(cross(e1, e2), n);
    const double l1 = std::sqrt(dot(e1, e1)), l2 = std::sqrt(dot(e2, e2));
    if (sine < -tol * (l1 + l2)) return false;
    turning += std::atan2(sine, dot(e1, e2));
  }
  return std::fabs(turning - 2 * M_PI) < 0.5;
}

// The power of ten by which the files show the crystal: the one at which
// the most corners of the exact crystal have a vertex record, the smallest
// of equals.
inline double drawnScale(const ViewerCrystal& files, const ExactHull& hull) {
  double best = 1;
  std::size_t most = 0;
  for (int k = 0; k <= 8; ++k) {
    const double scale = std::pow(10.0, k);
    const double tol = fileTolerance(hull.size * scale);
    std::size_t matched = 0;
    for (const Point& p : hull.points) {
      const Point q = {p[0] * scale, p[1] * scale, p[2] * scale};
      for (int v = 0; v < files.vertices; ++v)
        if (dist(q, files.atoms[static_cast<std::size_t>(v)]) <= tol) {
          ++matched;
          break;
        }
    }
    if (matched > most) {
      most = matched;
      best = scale;
    }
  }
  return best;
}

// Adds a finding unless one of its category is there: the first of each
// kind is enough to tell.
inline void addFinding(std::vector<Finding>& found, const std::string& category, const std::string& detail) {
  for (const Finding& f : found)
    if (f.category == category) return;
  found.push_back({category, detail});
}

// A face as the triangle file draws it: its corners in turn, and the same
// with neighbours closer than twice the files' tolerance taken once (two
// corners a step or two of the files apart, each rounded to them, tell no
// order).
struct DrawnFace {
  std::vector<Point> corners;
  std::vector<Point> cycle;
};

// The distance of `p` from the closed polygon `corners` (its sides).
inline double distanceFromSides(const Point& p, const std::vector<Point>& corners) {
  double best = corners.empty() ? 1e300 : dist(p, corners[0]);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point& a = corners[i];
    const Point& b = corners[(i + 1) % corners.size()];
    const Point ab = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point ap = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double len2 = dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, dist(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]}));
  }
  return best;
}

// How far two polygons are apart: the largest distance of a corner of
// either from the sides of the other.
inline double polygonMismatch(const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.empty() || b.empty()) return 1e300;
  double worst = 0;
  for (const Point& p : a) worst = std::max(worst, distanceFromSides(p, b));
  for (const Point& q : b) worst = std::max(worst, distanceFromSides(q, a));
  return worst;
}

// The edges of the exact crystal, as pairs of its vertices (the smaller
// first): two vertices on two common planes, where the crystal's side runs
// between them along the line of those planes.
inline std::set<std::pair<std::size_t, std::size_t>> hullEdges(const ExactHull& hull) {
  std::set<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t a = 0; a < hull.points.size(); ++a)
    for (std::size_t b = a + 1; b < hull.points.size(); ++b) {
      int common = 0;
      for (int p : hull.planes[a]) common += static_cast<int>(hull.planes[b].count(p));
      if (common >= 2) out.insert({a, b});
    }
  return out;
}

// The vertices of the exact crystal within `tol` of `p`.
inline std::vector<std::size_t> verticesNear(const Point& p, const ExactHull& hull, double tol) {
  std::vector<std::size_t> out;
  for (std::size_t v = 0; v < hull.points.size(); ++v)
    if (dist(p, hull.points[v]) <= tol) out.push_back(v);
  return out;
}

// The drawn edges (vertex numbers of the edge file; `records` the vertex
// records) against the exact crystal's, `tol` apart: each drawn edge joins
// the two ends of an edge of the crystal, or two records at one corner
// (entries where several planes meet, joined by a side of no length); each
// edge of the crystal longer than `tol` is drawn.
inline std::vector<Finding> edgeFindings(const std::vector<Point>& records,
                                         const std::vector<std::array<int, 2>>& edges,
                                         const ExactHull& hull, double tol) {
  std::vector<Finding> found;
  const auto exact = hullEdges(hull);
  const int nv = static_cast<int>(records.size());
  std::vector<std::pair<std::size_t, std::size_t>> drawn;  // of valid records, 0-based
  for (const std::array<int, 2>& e : edges) {
    const std::string name = "edge " + std::to_string(e[0]) + " " + std::to_string(e[1]);
    if (e[0] < 1 || e[1] < 1 || e[0] > nv || e[1] > nv) {
      addFinding(found, "edge of no vertex record", name + " of " + std::to_string(nv) + " vertex records");
      continue;
    }
    const Point& a = records[static_cast<std::size_t>(e[0] - 1)];
    const Point& b = records[static_cast<std::size_t>(e[1] - 1)];
    drawn.push_back({static_cast<std::size_t>(e[0] - 1), static_cast<std::size_t>(e[1] - 1)});
    const std::vector<std::size_t> U = verticesNear(a, hull, tol), V = verticesNear(b, hull, tol);
    bool right = false;
    for (std::size_t u : U)
      for (std::size_t v : V)
        right = right || u == v || exact.count({std::min(u, v), std::max(u, v)}) > 0;
    if (!right)
      addFinding(found, "edge not an edge of the crystal", name + ": " + pointText(a) + " to " + pointText(b));
  }
  for (const auto& [u, v] : exact) {
    const Point& p = hull.points[u];
    const Point& q = hull.points[v];
    if (dist(p, q) <= tol) continue;
    bool shown = false;
    for (const auto& [a, b] : drawn)
      shown = shown || (dist(records[a], p) <= tol && dist(records[b], q) <= tol) ||
              (dist(records[a], q) <= tol && dist(records[b], p) <= tol);
    if (!shown) addFinding(found, "edge missing", pointText(p) + " to " + pointText(q));
  }
  return found;
}

// The drawn corners against the exact crystal (all in its units, `tol`
// apart): no vertex record beyond a plane, each one a corner, each corner
// drawn; each drawn face on a plane, a simple convex polygon, the same
// polygon as the exact face on that plane: each corner of either on a side
// of the other (to `tol`).
inline std::vector<Finding> cornerFindings(const CrystalCase& c, const std::vector<HalfSpace>& h,
                                           const ExactHull& hull, const std::vector<Point>& records,
                                           const std::vector<DrawnFace>& drawnFaces, double tol) {
  std::vector<Finding> found;
  for (std::size_t v = 0; v < records.size(); ++v)
    for (std::size_t j = 0; j < h.size(); ++j) {
      const double beyond = dot(h[j].n, records[v]) - h[j].d;
      if (beyond > tol)
        addFinding(found, "record beyond a plane",
                   "record " + std::to_string(v + 1) + " " + pointText(records[v]) + " " +
                       std::to_string(beyond) + " beyond " + hklText(c.planes[j].first));
    }
  for (std::size_t v = 0; v < records.size(); ++v)
    if (!near(records[v], hull.points, tol))
      addFinding(found, "record not a corner", "record " + std::to_string(v + 1) + " " + pointText(records[v]));
  for (const Point& p : hull.points)
    if (!near(p, records, tol)) addFinding(found, "corner missing", pointText(p));
  for (std::size_t k = 0; k < drawnFaces.size(); ++k) {
    const std::vector<Point>& cycle = drawnFaces[k].cycle;
    // The plane of the face: of the planes that hold its corners (a face
    // narrower than the files show may lie within their step of several,
    // and a plate that thin within it of its two sides), one about whose
    // normal the face turns counter-clockwise, and of those the one whose
    // face of the reference it matches best. A face that turns the wrong
    // way about every such plane takes the best match, and its turn is a
    // finding below.
    Point turn = {0, 0, 0};
    for (std::size_t i = 0; i < cycle.size(); ++i) {
      const Point cr = cross(cycle[i], cycle[(i + 1) % cycle.size()]);
      for (int a = 0; a < 3; ++a) turn[a] += cr[a];
    }
    int plane = -1;
    bool bestTurns = false;
    double best = 1e300;
    HullFace f;
    for (std::size_t j = 0; j < h.size(); ++j) {
      double off = 0;
      for (const Point& p : cycle) off = std::max(off, std::fabs(dot(h[j].n, p) - h[j].d));
      if (off > tol) continue;
      HullFace candidate = hullFace(hull, h[j], static_cast<int>(j));
      const double mismatch = polygonMismatch(drawnFaces[k].corners, candidate.corners);
      const bool turns = dot(turn, h[j].n) > 0;
      if (plane < 0 || (turns && !bestTurns) || (turns == bestTurns && mismatch < best)) {
        best = mismatch;
        bestTurns = turns;
        plane = static_cast<int>(j);
        f = std::move(candidate);
      }
    }
    const std::string name = "drawn face " + std::to_string(k + 1);
    if (plane < 0) {
      addFinding(found, "face on no plane", name);
      continue;
    }
    const Hkl& m = c.planes[static_cast<std::size_t>(plane)].first;
    if (cycle.size() < 3) continue;  // narrower than the files show: no order to judge
    if (!simpleConvexPolygon(cycle, h[static_cast<std::size_t>(plane)].n, tol))
      addFinding(found, "face polygon not simple",
                 name + " on " + hklText(m) + ", " + std::to_string(cycle.size()) + " distinct corners");
    for (const Point& p : drawnFaces[k].corners)
      if (distanceFromSides(p, f.corners) > tol)
        addFinding(found, "face corners differ", name + " on " + hklText(m) + ": extra " + pointText(p));
    if (distinct(f.corners, tol).size() >= 3 && f.width > tol)
      for (const Point& q : f.corners)
        if (distanceFromSides(q, drawnFaces[k].corners) > tol)
          addFinding(found, "face corners differ", name + " on " + hklText(m) + ": lacks " + pointText(q));
  }
  return found;
}

// Whether the run log says that the weights were scaled by `scale`: a line
// with "scaled by" and that factor after it.
inline bool saysScale(const std::string& log, double scale) {
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("scaled by");
    if (at == std::string::npos) continue;
    try {
      if (std::fabs(std::stod(line.substr(at + 9)) / scale - 1) < 1e-6) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

// A point of the files at the size of the exact crystal, the crystal
// drawn `scale` times as large.
inline Point unscaledPoint(const Point& p, double scale) { return {p[0] / scale, p[1] / scale, p[2] / scale}; }

// The vertex records of the files at the size of the exact crystal.
inline std::vector<Point> unscaledRecords(const ViewerCrystal& files, double scale) {
  std::vector<Point> records;
  for (int v = 0; v < files.vertices; ++v)
    records.push_back(unscaledPoint(files.atoms[static_cast<std::size_t>(v)], scale));
  return records;
}

// How far a drawn point may lie from the exact one, at the size of the
// exact crystal (`size`), the crystal drawn `scale` times as large.
inline double drawnTolerance(double size, double scale) { return fileTolerance(size * scale) / scale; }

// Compares one run with the exact crystal of its planes. The
// single-precision plane vectors of the run decide nothing: every finding
// is against the exact crystal alone.
inline std::vector<Finding> judgeRun(const CrystalCase& c, const Outcome& o, const ExactHull& hull) {
  std::vector<Finding> found;
  auto add = [&](const std::string& category, const std::string& detail) {
    addFinding(found, category, detail);
  };
  const std::vector<HalfSpace> h = halfSpaces(c);
  // The sweep's own plane list must be the one the run built: else the
  // comparison below judges other planes.
  std::vector<Hkl> ours, theirs = planeListing(o.log);
  for (const auto& p : c.planes) ours.push_back(p.first);
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  if (ours != theirs)
    add("plane list differs", std::to_string(theirs.size()) + " planes listed after the symmetry step, " +
                                  std::to_string(ours.size()) + " expected");
  if (!hull.bounded) {
    if (!refused(o)) add("open crystal built", "qhalf: " + hull.failure);
    return found;
  }
  const double size = hull.size;
  // A crystal smaller than 0.1 is drawn larger by the smallest power of
  // ten that brings it to 0.1, or refused where that is above 1e7.
  const std::vector<double> scales = rightScales(size);
  const bool tooSmall = scales.empty() || scales.back() > kLargestScale;
  auto scalesText = [&]() {
    std::string text;
    for (double s : scales) text += (text.empty() ? "" : " or ") + weightText(s, 3);
    return text.empty() ? std::string("none") : text;
  };
  if (refused(o)) {
    // The face arrays hold 20 corners a face: a crystal with a face of
    // more corners is refused with "Too many corners", rightly. The shape
    // counts as one the corners that coincide (kShare of the size apart),
    // not those the files would show as one.
    std::size_t most = 0;
    for (std::size_t j = 0; j < h.size(); ++j)
      most = std::max(most, distinct(hullFace(hull, h[j], static_cast<int>(j)).corners, kShare * size).size());
    const bool tooMany = std::any_of(o.boxes.begin(), o.boxes.end(), [](const std::string& b) {
      return b.find("Too many corners") != std::string::npos;
    });
    if (!tooSmall && !(tooMany && most > 20)) {
      std::string why = o.boxes.empty() ? std::string("no box") : o.boxes.back();
      for (char& ch : why)
        if (static_cast<unsigned char>(ch) < ' ') ch = ' ';
      add("refused", "size " + weightText(size, 4) + " (to be drawn x" + scalesText() + "), code " +
                         std::to_string(o.IERR) + ": " + why);
    }
    return found;
  }
  const double scale = drawnScale(o.files, hull);
  if (std::find(scales.begin(), scales.end(), scale) == scales.end() || scale > kLargestScale) {
    if (scale == 1 && size < kSmallestShown) {
      add("tiny crystal drawn", "size " + weightText(size, 4) +
                                    ": drawn as it is, the files cannot show it to 1/1000 of its size");
      return found;
    }
    if (tooSmall)
      add("tiny crystal drawn", "size " + weightText(size, 4) + ": it needs a factor above 1e7 (x" +
                                    scalesText() + "), drawn x" + weightText(scale, 3));
    else
      add("scale not the smallest", "size " + weightText(size, 4) + " drawn x" + weightText(scale, 3) +
                                        ", the smallest power of ten to 0.1 is x" + scalesText());
  }
  if (scale >= 10 && !saysScale(o.log, scale))
    add("scale not said", "drawn " + weightText(scale, 3) + " times as large, no run-log line \"scaled by " +
                              weightText(scale, 8) + "\"");
  const double tol = drawnTolerance(size, scale);
  const std::vector<Point> records = unscaledRecords(o.files, scale);
  std::vector<DrawnFace> drawnFaces;
  for (const std::vector<int>& face : o.files.faces) {
    DrawnFace d;
    for (int a : face) {
      const Point q = unscaledPoint(o.files.atoms[static_cast<std::size_t>(a - 1)], scale);
      d.corners.push_back(q);
      if (d.cycle.empty() || dist(d.cycle.back(), q) > 2 * tol) d.cycle.push_back(q);
    }
    while (d.cycle.size() > 1 && dist(d.cycle.front(), d.cycle.back()) <= 2 * tol) d.cycle.pop_back();
    drawnFaces.push_back(d);
  }
  for (const Finding& f : cornerFindings(c, h, hull, records, drawnFaces, tol)) add(f.category, f.detail);
  for (const Finding& f : edgeFindings(records, o.files.edges, hull, tol)) add(f.category, f.detail);

  // The faces: a plane whose exact face is wider than the shape's
  // tolerance must be listed, one whose face is narrower (or that misses
  // or only touches the crystal) must not; within kEitherWay of the
  // tolerance either is right.
  std::map<Hkl, int> listed;
  for (const auto& [m, entries] : faceListing(o.log)) listed[m] = entries;
  for (const auto& [m, d] : listedDistances(o.log))
    for (std::size_t j = 0; j < h.size(); ++j)
      if (c.planes[j].first == m && std::fabs(d - h[j].d) > 1e-4 + 1e-5 * h[j].d &&
          std::fabs(d - h[j].d * scale) > 1e-4 + 1e-5 * h[j].d * scale)
        add("plane list differs", hklText(m) + " at " + std::to_string(d) + ", expected " + std::to_string(h[j].d));
  const std::set<Hkl> boxed = planesWithoutCornersBoxed(o.boxes);
  for (std::size_t j = 0; j < h.size(); ++j) {
    const Hkl& m = c.planes[j].first;
    const HullFace f = hullFace(hull, h[j], static_cast<int>(j));
    const bool none = f.corners.size() < 3 || f.width < kShare * size / kEitherWay;
    const bool face = f.width > kShare * size * kEitherWay;
    if (none && listed.count(m))
      add("no face listed", hklText(m) + " with " + std::to_string(listed[m]) +
                                " entries: it misses or only touches the crystal, or its face is narrower "
                                "than the tolerance (width " +
                                weightText(f.width / size, 3) + " of the size)");
    if (face && !listed.count(m))
      add("face missing", hklText(m) + ", a face of width " + weightText(f.width / size, 3) + " of the size");
    if (!listed.count(m) && !boxed.count(m)) add("no box", hklText(m) + " bounds no face and has no box");
  }
  // Angle rows and labels for the listed faces alone.
  for (const Hkl& m : angledPlanes(o.log))
    if (!listed.count(m)) add("angle row of no face", hklText(m) + " has an angle row but is not listed");
  if (o.files.labels.size() != listed.size())
    add("labels", std::to_string(o.files.labels.size()) + " labels for " + std::to_string(listed.size()) +
                      " listed faces");
  return found;
}

// The half-spaces of the plane vectors that the run computed (P . x = 1 on
// plane i), in the order of the case's planes and in its units; none when
// the run's planes are not the case's. A crystal too small for the viewer
// files may have had its weights scaled by one power of ten: the plane
// vectors are then taken back by it. A plane vector whose direction or
// distance is off the exact plane's by more than single precision
// explains is a finding.
inline std::vector<HalfSpace> roundedHalfSpaces(const CrystalCase& c, const ShapeState& state,
                                                std::vector<Finding>& found) {
  const std::vector<HalfSpace> exact = halfSpaces(c);
  std::vector<HalfSpace> out(exact.size());
  std::vector<bool> seen(exact.size(), false);
  for (int i = 0; i < state.planes.NPLANE; ++i) {
    const Miller& m = state.planes.IPLANE[static_cast<std::size_t>(i)];
    const crystal::Vec3& P = state.corners.PLABC[static_cast<std::size_t>(i)];
    const double len = std::sqrt(double{P[0]} * P[0] + double{P[1]} * P[1] + double{P[2]} * P[2]);
    if (!(len > 0)) return {};
    for (std::size_t j = 0; j < exact.size(); ++j) {
      if (c.planes[j].first != Hkl{m[0], m[1], m[2]}) continue;
      out[j] = {{P[0] / len, P[1] / len, P[2] / len}, 1 / len};
      seen[j] = true;
    }
  }
  if (std::find(seen.begin(), seen.end(), false) != seen.end()) return {};
  const double scale = exact.empty() ? 1 : std::pow(10.0, std::round(std::log10(out[0].d / exact[0].d)));
  for (std::size_t j = 0; j < exact.size(); ++j) {
    out[j].d /= scale;
    const Point d = {out[j].n[0] - exact[j].n[0], out[j].n[1] - exact[j].n[1], out[j].n[2] - exact[j].n[2]};
    if (std::sqrt(dot(d, d)) > 1e-5 || std::fabs(out[j].d - exact[j].d) > 1e-5 * exact[j].d)
      addFinding(found, "plane vector off", hklText(c.planes[j].first) + " at " + std::to_string(out[j].d * scale) +
                                                ", expected " + std::to_string(exact[j].d) +
                                                (scale != 1 ? " x " + weightText(scale, 3) : std::string()));
  }
  return out;
}

// How deep, as a share of the size, a plane that bounds no face may cut
// into a corner and the shape still take it to pass through the corner:
// ten times what the rounding of the weights to single precision moves a
// plane (about 1e-7 of the size). The weights the shape holds cannot tell
// such a cut from a form through the corner that rounding tipped inward.
// Where the plane nearly holds an edge, the cut runs along it, up to
// kRoundingReach tolerances (kShare of the size) for the band of either
// answer: the shape keeps a cut that runs farther than ten.
inline constexpr double kRoundingShare = 1e-6;
inline constexpr double kRoundingReach = 10 * kEitherWay;

// The case with each plane at its distance as `h` holds it (a BFDH
// plane's made explicit), plane j moved out by kRoundingShare of `size`
// for each j of `moved`.
inline CrystalCase withPlanesMovedOut(const CrystalCase& c, const std::vector<HalfSpace>& h,
                                      const std::vector<std::size_t>& moved, double size) {
  CrystalCase out = c;
  for (std::size_t k = 0; k < h.size(); ++k) out.planes[k].second = h[k].d;
  for (std::size_t j : moved) out.planes[j].second = h[j].d + kRoundingShare * size;
  return out;
}

// The vertices of the exact crystal nearest to p (more than one where
// they lie equally near).
inline std::vector<std::size_t> nearestVertices(const Point& p, const ExactHull& hull) {
  std::vector<std::size_t> out;
  double best = HUGE_VAL;
  for (std::size_t v = 0; v < hull.points.size(); ++v) {
    const double d = dist(p, hull.points[v]);
    if (d < best) out.clear();
    if (d <= best) {
      best = d;
      out.push_back(v);
    }
  }
  return out;
}

// The vertices of the exact crystal that plane j makes by a rounding cut:
// j bounds no face, and moved out by kRoundingShare of the size it no
// longer reaches the crystal, whose corners are then those of the exact
// crystal but these, each within kRoundingReach tolerances of one of them.
// Empty where j makes no such cut (qhalf runs in `dir`).
inline std::vector<std::size_t> roundingCutVertices(const CrystalCase& c, const std::vector<HalfSpace>& h,
                                                    const ExactHull& hull, std::size_t j,
                                                    const std::filesystem::path& dir) {
  const int plane = static_cast<int>(j);
  const HullFace f = hullFace(hull, h[j], plane);
  if (f.corners.empty() || (f.corners.size() >= 3 && f.width >= kShare * hull.size / kEitherWay)) return {};
  const ExactHull moved = qhalfHull(halfSpaces(withPlanesMovedOut(c, h, {j}, hull.size)), dir);
  if (!moved.bounded) return {};
  for (const std::set<int>& through : moved.planes)
    if (through.count(plane)) return {};
  const double tol = kShare * hull.size;
  std::vector<std::size_t> made;
  for (std::size_t v = 0; v < hull.points.size(); ++v) {
    if (near(hull.points[v], moved.points, tol)) continue;
    if (!near(hull.points[v], moved.points, kRoundingReach * tol)) return {};
    made.push_back(v);
  }
  return made;
}

// The run against the exact crystal; where that finds something, against
// the exact crystal with each rounding cut (above) undone that the run did
// not draw, either answer being right for such a cut (qhalf runs in
// dir/uncut). The run drew a cut where a record lies, within the files'
// tolerance, nearest to vertices the cut makes.
inline std::vector<Finding> judgeRunEitherCut(const CrystalCase& c, const Outcome& o, const ExactHull& hull,
                                              const std::filesystem::path& dir) {
  std::vector<Finding> found = judgeRun(c, o, hull);
  if (found.empty() || !hull.bounded || refused(o)) return found;
  const std::vector<HalfSpace> h = halfSpaces(c);
  const double scale = drawnScale(o.files, hull);
  const double tol = drawnTolerance(hull.size, scale);
  // The vertices each record lies nearest to, for the records within the
  // tolerance of one.
  std::vector<std::vector<std::size_t>> nearestToRecords;
  for (const Point& r : unscaledRecords(o.files, scale)) {
    std::vector<std::size_t> nearest = nearestVertices(r, hull);
    if (!nearest.empty() && dist(r, hull.points[nearest[0]]) <= tol) nearestToRecords.push_back(std::move(nearest));
  }
  std::filesystem::create_directories(dir / "uncut");
  std::vector<std::size_t> undone;
  for (std::size_t j = 0; j < h.size(); ++j) {
    const std::vector<std::size_t> made = roundingCutVertices(c, h, hull, j, dir / "uncut");
    if (made.empty()) continue;
    const bool drawn =
        std::any_of(nearestToRecords.begin(), nearestToRecords.end(), [&](const std::vector<std::size_t>& nearest) {
          return std::all_of(nearest.begin(), nearest.end(),
                             [&](std::size_t v) { return std::find(made.begin(), made.end(), v) != made.end(); });
        });
    if (!drawn) undone.push_back(j);
  }
  if (undone.empty()) return found;
  const CrystalCase uncut = withPlanesMovedOut(c, h, undone, hull.size);
  const ExactHull other = qhalfHull(halfSpaces(uncut), dir / "uncut");
  if (other.bounded && judgeRun(uncut, o, other).empty()) return {};
  return found;
}

// One run of the sweep: the run against the exact crystal (or that crystal
// with its rounding cuts undone), and the run's single-precision plane
// vectors against the exact planes (they print the digits; off the planes
// by more than single precision explains, they would print wrong ones).
inline std::vector<Finding> judgeSweepRun(const CrystalCase& c, const Outcome& o, const ExactHull& hull,
                                          const ShapeState& state, const std::filesystem::path& dir) {
  std::vector<Finding> found = judgeRunEitherCut(c, o, hull, dir);
  roundedHalfSpaces(c, state, found);
  return found;
}

// What the shape's tolerance (kShare of the size) meets on an exact
// crystal: whether it has a feature within a factor of three of it (a face
// that narrow, two corners that close, a plane that near a corner it does
// not pass through: corners chained by steps of the tolerance may reach a
// few times it), and the planes whose faces are wider than it.
struct AtTheTolerance {
  bool near = false;
  std::set<Hkl> faces;
};

inline AtTheTolerance atTheTolerance(const CrystalCase& c, const ExactHull& hull) {
  AtTheTolerance out;
  if (!hull.bounded) return out;
  const std::vector<HalfSpace> h = halfSpaces(c);
  const double tol = kShare * hull.size;
  auto nearIt = [&](double v) { return v >= tol / kEitherWay && v <= tol * kEitherWay; };
  for (std::size_t j = 0; j < h.size(); ++j) {
    const double width = hullFace(hull, h[j], static_cast<int>(j)).width;
    if (width > tol) out.faces.insert(c.planes[j].first);
    out.near = out.near || nearIt(width);
    for (std::size_t v = 0; v < hull.points.size(); ++v)
      if (!hull.planes[v].count(static_cast<int>(j)))
        out.near = out.near || nearIt(h[j].d - dot(h[j].n, hull.points[v]));
  }
  for (std::size_t a = 0; a < hull.points.size(); ++a)
    for (std::size_t b = a + 1; b < hull.points.size(); ++b)
      out.near = out.near || nearIt(dist(hull.points[a], hull.points[b]));
  return out;
}

// The corner entries of each face in the runs of one crystal at several
// factors of its weights (each run that built a crystal: its factor and
// face listing) are the same in all of them.
inline std::optional<Finding> entriesAcrossFactors(
    const std::vector<std::pair<double, std::map<Hkl, int>>>& runs) {
  for (std::size_t k = 1; k < runs.size(); ++k) {
    if (runs[k].second == runs[0].second) continue;
    std::string detail;
    for (const auto& [m, n] : runs[0].second) {
      const auto other = runs[k].second.find(m);
      const int there = other == runs[k].second.end() ? 0 : other->second;
      if (there != n && detail.empty())
        detail = hklText(m) + ": " + std::to_string(n) + " entries at x" + weightText(runs[0].first, 4) + ", " +
                 std::to_string(there) + " at x" + weightText(runs[k].first, 4);
    }
    if (detail.empty()) detail = "a face listed at x" + weightText(runs[k].first, 4) + " only";
    return Finding{"entries depend on the factor", detail};
  }
  return std::nullopt;
}

}  // namespace shape::test::sweep
