// Random crystals for the hull sweep: a cell of some crystal system (often
// a hair off a higher one), a point group given as operations on h k l, and
// a face list of either method, drawn from a few families that the crystal
// shape finds hard (touching planes, far planes, corners where many planes
// meet, vicinal faces, weights over four decades, the cases of earlier
// faults). Each crystal is a pure function of its seed and index.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "crystals.h"
#include "qhalf_check.h"

namespace shape::test::sweep {

using Op = std::array<int, 9>;  // rows of a matrix acting on (h k l) as a column

struct Group {
  std::string name;
  std::vector<Op> ops;  // identity first
  bool centric() const {
    return std::find(ops.begin(), ops.end(), Op{-1, 0, 0, 0, -1, 0, 0, 0, -1}) != ops.end();
  }
  std::string file() const {
    std::ostringstream out;
    out << " " << ops.size() << "  point group " << name << "\n";
    for (const Op& m : ops) {
      out << " \n";
      for (int r = 0; r < 3; ++r)
        out << " " << m[3 * r] << " " << m[3 * r + 1] << " " << m[3 * r + 2] << "\n";
    }
    return out.str();
  }
};

inline Hkl imageOf(const Op& m, const Hkl& h) {
  Hkl out{};
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * h[0] + m[3 * r + 1] * h[1] + m[3 * r + 2] * h[2];
  return out;
}

inline Group closure(const std::string& name, const std::vector<Op>& generators) {
  auto product = [](const Op& a, const Op& b) {
    Op p{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) p[3 * r + c] += a[3 * r + k] * b[3 * k + c];
    return p;
  };
  Group g{name, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}};
  for (std::size_t i = 0; i < g.ops.size(); ++i)
    for (const Op& gen : generators) {
      const Op p = product(g.ops[i], gen);
      if (std::find(g.ops.begin(), g.ops.end(), p) == g.ops.end()) g.ops.push_back(p);
    }
  return g;
}

enum class System { Triclinic, Monoclinic, Orthorhombic, Tetragonal, Rhombohedral, Hexagonal, Cubic };

inline const char* systemName(System s) {
  static const char* names[] = {"triclinic",   "monoclinic", "orthorhombic", "tetragonal",
                                "rhombohedral", "hexagonal", "cubic"};
  return names[static_cast<int>(s)];
}

// The point groups of a system, as operations on h k l (b the unique axis
// of the monoclinic cell, hexagonal axes with gamma 120, rhombohedral axes).
inline std::vector<Group> groupsOf(System s) {
  const Op inv = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
  const Op twoY = {-1, 0, 0, 0, 1, 0, 0, 0, -1}, mY = {1, 0, 0, 0, -1, 0, 0, 0, 1};
  const Op twoZ = {-1, 0, 0, 0, -1, 0, 0, 0, 1}, twoX = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  const Op mX = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Op fourZ = {0, -1, 0, 1, 0, 0, 0, 0, 1}, fourBarZ = {0, 1, 0, -1, 0, 0, 0, 0, -1};
  const Op sixZ = {0, -1, 0, 1, 1, 0, 0, 0, 1}, threeZ = {-1, -1, 0, 1, 0, 0, 0, 0, 1};
  const Op twoXY = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  const Op threeD = {0, 0, 1, 1, 0, 0, 0, 1, 0}, twoR = {0, -1, 0, -1, 0, 0, 0, 0, -1};
  switch (s) {
    case System::Triclinic: return {closure("-1", {inv}), closure("1", {})};
    case System::Monoclinic:
      return {closure("2/m", {twoY, inv}), closure("2", {twoY}), closure("m", {mY})};
    case System::Orthorhombic:
      return {closure("mmm", {twoZ, twoX, inv}), closure("222", {twoZ, twoX}),
              closure("mm2", {mX, mY})};
    case System::Tetragonal:
      return {closure("4/mmm", {fourZ, mX, inv}), closure("4/m", {fourZ, inv}),
              closure("-42m", {fourBarZ, twoX}), closure("4", {fourZ})};
    case System::Rhombohedral:
      return {closure("-3m(R)", {threeD, twoR, inv}), closure("-3(R)", {threeD, inv}),
              closure("32(R)", {threeD, twoR})};
    case System::Hexagonal:
      return {closure("6/mmm", {sixZ, twoXY, inv}), closure("6/m", {sixZ, inv}),
              closure("-3m1", {threeZ, twoXY, inv}), closure("-3", {threeZ, inv}),
              closure("32", {threeZ, twoXY}), closure("6", {sixZ})};
    case System::Cubic:
      return {closure("m-3m", {threeD, fourZ, inv}), closure("m-3", {threeD, twoZ, inv}),
              closure("432", {threeD, fourZ}), closure("-43m", {threeD, fourBarZ}),
              closure("23", {threeD, twoZ})};
  }
  return {};
}

// Makes the cell obey the metric of the system: equal edges and fixed
// angles where the system has them.
inline crystal::Cell imposed(System s, crystal::Cell c) {
  switch (s) {
    case System::Triclinic: break;
    case System::Monoclinic: c[3] = c[5] = 90; break;
    case System::Orthorhombic: c[3] = c[4] = c[5] = 90; break;
    case System::Tetragonal: c[1] = c[0]; c[3] = c[4] = c[5] = 90; break;
    case System::Rhombohedral: c[1] = c[2] = c[0]; c[4] = c[5] = c[3]; break;
    case System::Hexagonal: c[1] = c[0]; c[3] = c[4] = 90; c[5] = 120; break;
    case System::Cubic: c[1] = c[2] = c[0]; c[3] = c[4] = c[5] = 90; break;
  }
  return c;
}

// A system of higher symmetry whose cells obey the metric of `s` too, for
// the cells a hair off it; `s` itself when there is none.
inline System parentOf(System s, std::mt19937_64& rng) {
  switch (s) {
    case System::Triclinic:
      return std::uniform_int_distribution<int>(0, 1)(rng) ? System::Monoclinic
                                                            : System::Orthorhombic;
    case System::Monoclinic: return System::Orthorhombic;
    case System::Orthorhombic: return System::Tetragonal;
    case System::Tetragonal: return System::Cubic;
    case System::Rhombohedral: return System::Cubic;
    default: return s;
  }
}

inline double uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
inline int pick(std::mt19937_64& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}
inline double logUniform(std::mt19937_64& rng, double lo, double hi) {
  return std::pow(10.0, uniform(rng, std::log10(lo), std::log10(hi)));
}

inline double cellVolumeFactor(const crystal::Cell& c) {
  const double r = M_PI / 180;
  const double ca = std::cos(c[3] * r), cb = std::cos(c[4] * r), cg = std::cos(c[5] * r);
  return 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
}

// A cell that obeys the metric of `s`, with edges of 3 to 25 A.
inline crystal::Cell idealCell(System s, std::mt19937_64& rng) {
  for (;;) {
    crystal::Cell c = {static_cast<float>(uniform(rng, 3, 25)), static_cast<float>(uniform(rng, 3, 25)),
                       static_cast<float>(uniform(rng, 3, 25)), static_cast<float>(uniform(rng, 70, 115)),
                       static_cast<float>(uniform(rng, 70, 115)), static_cast<float>(uniform(rng, 70, 115))};
    if (s == System::Monoclinic) c[4] = static_cast<float>(uniform(rng, 91, 120));
    if (s == System::Rhombohedral) c[3] = static_cast<float>(uniform(rng, 50, 110));
    c = imposed(s, c);
    if (s == System::Rhombohedral && std::fabs(c[3] - 90) < 2) continue;
    if (cellVolumeFactor(c) > 0.05) return c;
  }
}

// The metric of the reciprocal cell.
inline std::array<double, 9> reciprocalMetric(const crystal::Cell& cell) {
  std::array<double, 9> g{};
  const Hkl axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[3 * i + j] = dot(reciprocal(cell, axes[i]), reciprocal(cell, axes[j]));
  return g;
}

// Whether every operation keeps the lengths and angles of the planes'
// normals in this cell: the group belongs to it.
inline bool keepsMetric(const Group& g, const crystal::Cell& cell, double tol) {
  const std::array<double, 9> G = reciprocalMetric(cell);
  double scale = std::max({G[0], G[4], G[8]});
  for (const Op& m : g.ops)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) s += m[3 * k + i] * G[3 * k + l] * m[3 * l + j];
        if (std::fabs(s - G[3 * i + j]) > tol * scale) return false;
      }
  return true;
}

// One crystal of the sweep, as a face list before any factor: the planes
// listed (ASEM with their weights, BFDH with weight 10 and each followed by
// its opposite, as the BFDH list is turned into the face file), the group
// that expands them unless `expand` is false.
struct SweepCrystal {
  std::string family;
  std::string note;      // what the family made of it
  crystal::Cell cell{};
  int method = 1;        // 1 ASEM, 2 BFDH
  bool expand = true;
  Group group;
  std::vector<std::pair<Hkl, double>> listed;  // h k l and weight (ASEM), the lines (BFDH)
  int digits = 6;        // significant digits of the weights written
};

// The weight as the face file holds it.
inline std::string weightText(double w, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, w);
  return text;
}

// The planes after the expansion, each with its weight: the records as
// read, then the images of each under every operation but the identity,
// then, for a group without the inversion, the opposite of every plane; no
// plane twice but for repeated records. The weights of ASEM are scaled to
// at most 90 first, and the records sorted by weight. A weight is what the
// face file gives as the program holds it: read into single precision and
// scaled there (a form written to pass through an edge to nine digits may
// cut a sliver or miss after the reading).
inline std::vector<std::pair<Hkl, double>> expandedPlanes(const SweepCrystal& x, double factor) {
  std::vector<std::pair<Hkl, double>> records;
  if (x.method == 2) {
    for (const auto& [m, w] : x.listed) {
      records.push_back({m, 10});
      records.push_back({{-m[0], -m[1], -m[2]}, 10});
    }
  } else {
    double largest = 0;
    for (const auto& [m, w] : x.listed) {
      const float read = static_cast<float>(std::stod(weightText(w * factor, x.digits)));
      records.push_back({m, read});
      largest = std::max(largest, double{read});
    }
    if (largest > 100)
      for (auto& r : records)
        r.second = (90.0f * static_cast<float>(r.second)) / static_cast<float>(largest);
    // The records are sorted by weight before the expansion: an image
    // takes the weight of the first record in that order that makes it.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
  }
  if (!x.expand) return records;
  std::vector<std::pair<Hkl, double>> planes = records;
  auto known = [&](const Hkl& m) {
    for (const auto& p : planes)
      if (p.first == m) return true;
    return false;
  };
  const std::size_t listed = planes.size();
  for (std::size_t i = 0; i < listed; ++i)
    for (std::size_t k = 1; k < x.group.ops.size(); ++k) {
      const Hkl m = imageOf(x.group.ops[k], planes[i].first);
      if (!known(m)) planes.push_back({m, planes[i].second});
    }
  if (!x.group.centric()) {
    const std::size_t n = planes.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Hkl m = {-planes[i].first[0], -planes[i].first[1], -planes[i].first[2]};
      if (!known(m)) planes.push_back({m, planes[i].second});
    }
  }
  return planes;
}

// The job folder's inputs and the crystal's planes at their central
// distances, the ASEM weights multiplied by `factor` (BFDH: the cell's
// edges, which leave the crystal as it is).
inline CrystalCase jobOf(const SweepCrystal& x, double factor) {
  CrystalCase c{"sweep", x.cell, x.method, x.expand ? 0 : 1, "", "", "", {}};
  if (x.method == 2) {
    for (int i = 0; i < 3; ++i) c.cell[i] = static_cast<float>(c.cell[i] * factor);
    for (const auto& [m, w] : x.listed)
      c.bfdhList += std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[2]) + "\n";
    c.bfdhList += "\n";
  } else {
    c.faceFile = "sweep faces\n";
    for (const auto& [m, w] : x.listed)
      c.faceFile += std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[2]) +
                    " " + weightText(w * factor, x.digits) + "\n";
  }
  if (x.expand) c.habsym = x.group.file();
  // The central distance of a weight w is w / 10, from its inverse as
  // the program holds it (1 / w in single precision).
  for (const auto& [m, w] : expandedPlanes(x, factor))
    c.planes.push_back({m, x.method == 2 ? 0.0 : 0.1 / double{1.0f / static_cast<float>(w)}});
  return c;
}

inline int planeCount(const SweepCrystal& x) { return static_cast<int>(expandedPlanes(x, 1).size()); }

// ------------------------------------------------------------ exact corners

// The vertices of the intersection of the half-spaces, in double precision
// by every triple of planes: each with the planes through it. Enough for
// the generator to place planes that touch the crystal; the judging is
// qhalf's.
struct Vertex {
  Point x;
  std::vector<int> planes;
};

inline std::vector<Vertex> exactVertices(const std::vector<HalfSpace>& h) {
  const std::size_t n = h.size();
  double reach = 0;
  for (const HalfSpace& s : h) reach = std::max(reach, s.d);
  std::vector<Vertex> out;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      for (std::size_t k = j + 1; k < n; ++k) {
        const Point jk = cross(h[j].n, h[k].n);
        const double det = dot(h[i].n, jk);
        if (std::fabs(det) < 1e-9) continue;
        const Point ki = cross(h[k].n, h[i].n), ij = cross(h[i].n, h[j].n);
        Point x;
        for (int a = 0; a < 3; ++a) x[a] = (h[i].d * jk[a] + h[j].d * ki[a] + h[k].d * ij[a]) / det;
        bool inside = true;
        for (const HalfSpace& s : h) inside = inside && dot(s.n, x) <= s.d + 1e-10 * reach;
        if (!inside) continue;
        Vertex* v = nullptr;
        for (Vertex& o : out)
          if (dist(o.x, x) <= 1e-9 * reach) v = &o;
        if (!v) {
          out.push_back({x, {}});
          v = &out.back();
        }
        for (int p : {static_cast<int>(i), static_cast<int>(j), static_cast<int>(k)})
          if (std::find(v->planes.begin(), v->planes.end(), p) == v->planes.end()) v->planes.push_back(p);
      }
  return out;
}

// ------------------------------------------------------------ the families

inline Hkl randomHkl(std::mt19937_64& rng, int reach) {
  for (;;) {
    const Hkl m = {pick(rng, -reach, reach), pick(rng, -reach, reach), pick(rng, -reach, reach)};
    if (m != Hkl{0, 0, 0}) return m;
  }
}

// A form that meets a neighbour at a small angle: (1 0 n), (n 1 0),
// (1 1 n) or (n n+1 0).
inline Hkl vicinalHkl(std::mt19937_64& rng, int steepest = 30) {
  const int n = pick(rng, 4, steepest);
  switch (pick(rng, 0, 3)) {
    case 0: return {1, 0, n};
    case 1: return {n, 1, 0};
    case 2: return {1, 1, n};
    default: return {n, n + 1, 0};
  }
}

inline bool sameOrOpposite(const Hkl& a, const Hkl& b) {
  return a == b || a == Hkl{-b[0], -b[1], -b[2]};
}

// The cell and group: a random system and one of its groups; the cell of
// the system, or (two times in five) of a higher one moved off it by 1e-6
// to 1e-3 within the metric of the group, or (one time in ten) moved off
// the group's own metric that much.
inline void chooseCellAndGroup(SweepCrystal& x, std::mt19937_64& rng) {
  const System s = static_cast<System>(pick(rng, 0, 6));
  const std::vector<Group> groups = groupsOf(s);
  x.group = groups[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(groups.size()) - 1))];
  const double draw = uniform(rng, 0, 1);
  const double off = logUniform(rng, 1e-6, 1e-3);
  auto moved = [&](crystal::Cell c) {
    for (float& v : c) v = static_cast<float>(v * (1 + off * uniform(rng, -1, 1)));
    return c;
  };
  if (draw < 0.4 && parentOf(s, rng) != s) {
    const System parent = parentOf(s, rng);
    x.cell = imposed(s, moved(idealCell(parent, rng)));
    x.note = std::string(systemName(s)) + " " + x.group.name + ", cell near " + systemName(parent) +
             " (off by " + weightText(off, 2) + ")";
  } else if (draw < 0.5) {
    x.cell = moved(idealCell(s, rng));
    x.note = std::string(systemName(s)) + " " + x.group.name + ", cell off its metric by " +
             weightText(off, 2);
  } else {
    x.cell = idealCell(s, rng);
    x.note = std::string(systemName(s)) + " " + x.group.name;
  }
  if (!keepsMetric(x.group, imposed(s, idealCell(s, rng)), 1e-9))
    throw std::logic_error("group " + x.group.name + " does not belong to its system");
}

// Adds forms to the list while the expanded crystal stays within 100
// planes.
inline void addForm(SweepCrystal& x, const Hkl& m, double weight) {
  for (const auto& l : x.listed)
    if (sameOrOpposite(l.first, m) && (x.method == 2 || l.first == m)) return;
  x.listed.push_back({m, weight});
  if (planeCount(x) > 100) x.listed.pop_back();
}

// The axial forms and some more, vicinal ones among them (up to index
// `steepest`); higher orders now and then.
inline std::vector<Hkl> randomForms(std::mt19937_64& rng, int steepest) {
  std::vector<Hkl> forms = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int more = pick(rng, 1, 6);
  for (int k = 0; k < more; ++k) {
    const double kind = uniform(rng, 0, 1);
    if (kind < 0.2) {
      forms.push_back(vicinalHkl(rng, steepest));
    } else if (kind < 0.3) {
      Hkl m = forms[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(forms.size()) - 1))];
      for (int& v : m) v *= 2;
      forms.push_back(m);
    } else {
      forms.push_back(randomHkl(rng, kind < 0.8 ? 2 : 3));
    }
  }
  return forms;
}

// ASEM weights: a level from 1 to 1e4 (from 1e-3 to 1 one time in six) and
// a spread below it of up to four decades (one time in three; else up to
// one and a half).
inline std::vector<double> randomWeights(std::mt19937_64& rng, std::size_t n) {
  const double level = uniform(rng, 0, 1) < 1.0 / 6 ? logUniform(rng, 1e-3, 1) : logUniform(rng, 1, 1e4);
  const double spread = uniform(rng, 0, uniform(rng, 0, 1) < 1.0 / 3 ? 4 : 1.5);
  std::vector<double> w;
  for (std::size_t i = 0; i < n; ++i)
    w.push_back(std::max(1e-3, level * std::pow(10.0, -uniform(rng, 0, spread))));
  return w;
}

inline void asemForms(SweepCrystal& x, std::mt19937_64& rng) {
  x.family = "asem-forms";
  x.method = 1;
  chooseCellAndGroup(x, rng);
  const std::vector<Hkl> forms = randomForms(rng, 30);
  const std::vector<double> w = randomWeights(rng, forms.size());
  for (std::size_t i = 0; i < forms.size(); ++i) addForm(x, forms[i], w[i]);
}

// BFDH forms expanded by the group; one time in four the planes of the
// forms listed one by one with the expansion off ("Use Dummy").
inline void bfdhForms(SweepCrystal& x, std::mt19937_64& rng) {
  x.family = "bfdh-forms";
  x.method = 2;
  chooseCellAndGroup(x, rng);
  // A BFDH crystal is as large as its steepest plane lets it be (the plane
  // of smallest spacing stands at 1): vicinal forms up to index 8.
  for (const Hkl& m : randomForms(rng, 8)) addForm(x, m, 10);
  if (uniform(rng, 0, 1) < 0.25) {
    std::vector<std::pair<Hkl, double>> lines;
    for (const auto& [m, w] : expandedPlanes(x, 1)) {
      bool listed = false;
      for (const auto& l : lines) listed = listed || sameOrOpposite(l.first, m);
      if (!listed) lines.push_back({m, 10});
    }
    x.listed = lines;
    x.expand = false;
    x.note += ", planes listed";
  }
}

// Planes listed one by one, no expansion: the six axial planes and random
// ones, each with a weight of its own.
inline void listedPlanes(SweepCrystal& x, std::mt19937_64& rng) {
  x.family = "asem-listed";
  x.method = 1;
  x.expand = false;
  chooseCellAndGroup(x, rng);
  std::vector<Hkl> planes = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const int more = pick(rng, 2, 40);
  for (int k = 0; k < more; ++k) planes.push_back(uniform(rng, 0, 1) < 0.15 ? vicinalHkl(rng) : randomHkl(rng, 3));
  const std::vector<double> w = randomWeights(rng, planes.size());
  for (std::size_t i = 0; i < planes.size(); ++i) addForm(x, planes[i], w[i]);
  x.note += ", planes listed";
}

// The half-spaces of the crystal at factor 1.
inline std::vector<HalfSpace> halfSpacesOf(const SweepCrystal& x) { return halfSpaces(jobOf(x, 1)); }

// An ASEM crystal with weights below 100 and a form added whose planes pass
// exactly through an edge (the sum of the indices of two faces that share
// it) or a corner (of three faces there) of the crystal of the others;
// the weight is written with nine digits.
inline void touchingPlanes(SweepCrystal& x, std::mt19937_64& rng) {
  for (int attempt = 0;; ++attempt) {
    x = SweepCrystal{};
    asemForms(x, rng);
    x.family = "touching";
    x.digits = 9;
    double largest = 0;
    for (const auto& l : x.listed) largest = std::max(largest, l.second);
    const double level = logUniform(rng, 0.5, 90);
    for (auto& l : x.listed) l.second *= level / largest;
    const CrystalCase c = jobOf(x, 1);
    const std::vector<HalfSpace> h = halfSpaces(c);
    const std::vector<Vertex> v = exactVertices(h);
    if (v.size() < 4) continue;
    const bool edge = pick(rng, 0, 1) == 0;
    const Vertex& at = v[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(v.size()) - 1))];
    std::vector<int> on = at.planes;
    std::shuffle(on.begin(), on.end(), rng);
    const std::size_t take = edge ? 2 : 3;
    if (on.size() < take) continue;
    if (edge) {
      // The two planes must share a second vertex to share an edge.
      int shared = 0;
      for (const Vertex& o : v)
        shared += std::count(o.planes.begin(), o.planes.end(), on[0]) &&
                  std::count(o.planes.begin(), o.planes.end(), on[1]);
      if (shared < 2) continue;
    }
    Hkl m = {0, 0, 0};
    for (std::size_t k = 0; k < take; ++k)
      for (int a = 0; a < 3; ++a) m[a] += c.planes[static_cast<std::size_t>(on[k])].first[a];
    if (m == Hkl{0, 0, 0}) continue;
    bool parallel = false;
    const Point r = reciprocal(c.cell, m);
    for (const auto& p : c.planes) {
      const Point q = reciprocal(c.cell, p.first);
      const Point cr = cross(r, q);
      parallel = parallel || dot(cr, cr) < 1e-12 * dot(r, r) * dot(q, q);
    }
    if (parallel) continue;
    const double len = std::sqrt(dot(r, r));
    double support = 0;
    for (const Vertex& o : v) support = std::max(support, dot(r, o.x) / len);
    if (support * 10 > 100) continue;
    const std::size_t before = x.listed.size();
    addForm(x, m, support * 10);
    if (x.listed.size() == before) continue;
    x.note += edge ? ", a form through an edge" : ", a form through a corner";
    return;
  }
}

// A crystal with a form far beyond it: 3 to 300 times its reach.
inline void farPlanes(SweepCrystal& x, std::mt19937_64& rng) {
  for (;;) {
    x = SweepCrystal{};
    asemForms(x, rng);
    x.family = "far";
    const std::vector<Vertex> v = exactVertices(halfSpacesOf(x));
    if (v.empty()) continue;
    double reach = 0;
    for (const Vertex& o : v) reach = std::max(reach, std::sqrt(dot(o.x, o.x)));
    // The weights as read: a largest above 100 scales them all.
    double largest = 0;
    for (const auto& l : x.listed) largest = std::max(largest, l.second);
    const double toWeight = largest > 100 ? 10 * largest / 90 : 10;
    const std::size_t before = x.listed.size();
    addForm(x, randomHkl(rng, 2), reach * toWeight * logUniform(rng, 3, 300));
    if (x.listed.size() == before) continue;
    x.note += ", a far form";
    return;
  }
}

// Corners where many planes meet: pyramids on a tetragonal or cubic prism
// whose forms all pass through the apex (0 0 z) (c along z).
inline void coincidingCorners(SweepCrystal& x, std::mt19937_64& rng) {
  x.family = "coinciding";
  x.method = 1;
  const bool cubic = pick(rng, 0, 1) == 0;
  const System s = cubic ? System::Cubic : System::Tetragonal;
  x.cell = idealCell(s, rng);
  x.group = groupsOf(s)[0];
  const double z0 = logUniform(rng, 0.08, 8);
  std::vector<Hkl> forms;
  const int count = pick(rng, 2, 4);
  for (int k = 0; k < count; ++k) {
    const int l = pick(rng, 1, 3);
    forms.push_back({pick(rng, 0, 3), pick(rng, 1, 3), l});
  }
  for (const Hkl& m : forms) {
    const Point r = reciprocal(x.cell, m);
    addForm(x, m, 10 * z0 * r[2] / std::sqrt(dot(r, r)));
  }
  // The prism, within or beyond the pyramid's foot.
  const Hkl prism = pick(rng, 0, 1) ? Hkl{1, 0, 0} : Hkl{1, 1, 0};
  addForm(x, prism, 10 * z0 * logUniform(rng, 0.1, 3));
  if (!cubic) addForm(x, {0, 0, 1}, 10 * z0 * logUniform(rng, 1, 1.5));
  x.digits = 9;
  x.note = std::string(systemName(s)) + " " + x.group.name + ", forms through one apex";
}

inline Group groupNamed(System s, const std::string& name) {
  for (const Group& g : groupsOf(s))
    if (g.name == name) return g;
  throw std::logic_error("no group " + name);
}

// The crystals of the issue's faults, each with some variation.
inline void issueCase(SweepCrystal& x, std::mt19937_64& rng) {
  x.family = "issue";
  const int which = pick(rng, 1, 6);
  switch (which) {
    case 1:  // P2(1)/c, four forms, weights 30 to 45
      x.method = 1;
      x.cell = {7.128f, 9.453f, 11.672f, 90, 97.34f, 90};
      x.group = groupNamed(System::Monoclinic, "2/m");
      x.listed = {{{1, 0, 0}, 30.0}, {{0, 1, 1}, 40.0}, {{1, 1, 0}, 45.0}, {{1, 0, -2}, 38.0}};
      for (auto& l : x.listed) l.second *= pick(rng, 0, 1) ? 1.0 : logUniform(rng, 0.05, 2);
      x.note = "P2(1)/c haten.dat";
      break;
    case 2: {  // weights from 0.1 to 257, one form far beyond
      x.method = 1;
      const float a = static_cast<float>(uniform(rng, 5, 15));
      x.cell = {a, a, a, 90, 90, 90};
      x.group = groupNamed(System::Cubic, pick(rng, 0, 1) ? "m-3m" : "m-3");
      x.listed = {{{1, 0, 0}, uniform(rng, 0.1, 0.2)}, {{1, 1, 0}, uniform(rng, 0.12, 0.3)},
                  {{1, 1, 1}, uniform(rng, 0.15, 0.35)}, {{2, 1, 0}, 257}};
      x.note = "cubic " + x.group.name + ", weights 0.1 to 257";
      break;
    }
    case 3: {  // octahedron tips cut by tiny squares
      x.method = 1;
      x.cell = {10, 10, 10, 90, 90, 90};
      x.group = groupNamed(System::Cubic, "m-3m");
      const double w = uniform(rng, 20, 90);
      const double cut = logUniform(rng, 1e-4, 3e-3);
      x.listed = {{{1, 1, 1}, w}, {{1, 0, 0}, w * std::sqrt(3.0) * (1 - cut)}};
      x.digits = 9;
      x.note = "Pm-3m octahedron, tips cut by " + weightText(cut, 2);
      break;
    }
    case 4: {  // I4/mcm BFDH, c a hair longer than a
      x.method = 2;
      const double a = uniform(rng, 5, 15);
      const double off = uniform(rng, 1e-5, 3e-5);
      x.cell = {static_cast<float>(a), static_cast<float>(a), static_cast<float>(a * (1 + off)), 90, 90, 90};
      x.group = groupNamed(System::Tetragonal, "4/mmm");
      x.listed = {{{1, 1, 0}, 10}, {{0, 0, 2}, 10}, {{2, 0, 0}, 10}, {{1, 1, 2}, 10}};
      if (pick(rng, 0, 1)) x.listed.push_back({{2, 1, 1}, 10});
      x.note = "I4/mcm, c longer than a by " + weightText(off, 2);
      break;
    }
    case 5: {  // weights of a few thousandths
      asemForms(x, rng);
      x.family = "issue";
      for (auto& l : x.listed) l.second = uniform(rng, 0.001, 0.009);
      x.note += ", weights 0.001 to 0.009";
      break;
    }
    default: {  // a corner where many planes meet
      coincidingCorners(x, rng);
      x.family = "issue";
      break;
    }
  }
  x.note = "item " + std::to_string(which) + ": " + x.note;
}

// The family of each index: 30% ASEM forms, 20% BFDH forms (a quarter of
// them listed plane by plane), 10% ASEM planes listed, 10% touching planes, 5% far planes, 10% coinciding corners, 15%
// the issue's cases.
inline SweepCrystal sweepCrystal(unsigned long seed, int index) {
  std::seed_seq seq{static_cast<unsigned>(seed), static_cast<unsigned>(seed >> 32),
                    static_cast<unsigned>(index)};
  std::mt19937_64 rng(seq);
  SweepCrystal x;
  const int slot = index % 20;
  if (slot < 6) asemForms(x, rng);
  else if (slot < 10) bfdhForms(x, rng);
  else if (slot < 12) listedPlanes(x, rng);
  else if (slot < 14) touchingPlanes(x, rng);
  else if (slot < 15) farPlanes(x, rng);
  else if (slot < 17) coincidingCorners(x, rng);
  else issueCase(x, rng);
  return x;
}

}  // namespace shape::test::sweep
