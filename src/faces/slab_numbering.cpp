#include "faces/slab_numbering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "crystal/geometry.h"

namespace faces {

namespace {

// The bond test of one ordered pair: distance less than the two radii plus
// the tolerance, added in that order.
bool bonded(std::span<const crystal::Vec3> cat, std::span<const float> r, std::size_t i,
            std::size_t j, float tolerance) {
  return crystal::CDIST(cat[i], cat[j]) < r[i] + r[j] + tolerance;
}

enum class FirstPassStep { Nothing, NewNumber, PassedOn, Overflow };

// Pass 1 on one bonded pair, on the numbers as they stand.
FirstPassStep firstPassPair(SlabNumbering& s, std::size_t i, std::size_t j) {
  int& ni = s.INMOL[i];
  int& nj = s.INMOL[j];
  if (ni == 0 && nj == 0) {
    ++s.NMOL;
    if (s.NMOL > kMaxSlabMolecules) {
      s.overflow = true;
      return FirstPassStep::Overflow;
    }
    ni = s.NMOL;
    nj = s.NMOL;
    return FirstPassStep::NewNumber;
  }
  if (nj == 0) {
    nj = ni;
    return FirstPassStep::PassedOn;
  }
  if (ni == 0) {
    ni = nj;
    return FirstPassStep::PassedOn;
  }
  return FirstPassStep::Nothing;
}

// Pass 2 on one bonded pair: both take the smaller number. True on a change.
bool secondPassPair(SlabNumbering& s, std::size_t i, std::size_t j) {
  bool changed = false;
  if (s.INMOL[i] < s.INMOL[j]) {
    s.INMOL[j] = s.INMOL[i];
    changed = true;
  }
  if (s.INMOL[j] < s.INMOL[i]) {
    s.INMOL[i] = s.INMOL[j];
    changed = true;
  }
  return changed;
}

void finish(SlabNumbering& s) {
  s.NMOL = 0;
  for (int m : s.INMOL) s.NMOL = std::max(s.NMOL, m);
}

// ---- the neighbour grid

// Bonded partners of every row in ascending order, for the larger of the two
// tolerances, each marked with the passes whose tolerance it meets.
struct Partner {
  std::uint32_t row;
  bool first;   // bonded at the pass-1 tolerance
  bool second;  // bonded at the pass-2 tolerance
};

using CellKey = std::array<std::int64_t, 3>;

struct CellKeyHash {
  std::size_t operator()(const CellKey& k) const {
    std::uint64_t h = static_cast<std::uint64_t>(k[0]) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k[1]) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(k[2]) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

bool finitePoint(const crystal::Vec3& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Cell index along one axis, kept within a range that converts safely.
std::int64_t cellIndex(double coordinate, double origin, double size) {
  const double k = std::floor((coordinate - origin) / size);
  return static_cast<std::int64_t>(std::clamp(k, -1.0e12, 1.0e12));
}

std::vector<std::vector<Partner>> bondedPartners(std::span<const crystal::Vec3> cat,
                                                 std::span<const float> r,
                                                 const SlabBondRule& rule) {
  const std::size_t n = cat.size();
  std::vector<std::vector<Partner>> partners(n);
  // Atoms without a finite position or radius bond to nothing (the distance
  // test fails on them) and stay out of the grid.
  std::vector<bool> inGrid(n);
  float maxRadius = 0.0f;
  crystal::Vec3 origin{0.0f, 0.0f, 0.0f};
  bool first = true;
  for (std::size_t i = 0; i < n; ++i) {
    inGrid[i] = finitePoint(cat[i]) && std::isfinite(r[i]);
    if (!inGrid[i]) continue;
    maxRadius = std::max(maxRadius, r[i]);
    for (int k = 0; k < 3; ++k) origin[k] = first ? cat[i][k] : std::min(origin[k], cat[i][k]);
    first = false;
  }
  const float tolerance = std::max(rule.firstPassTolerance, rule.secondPassTolerance);
  // Every bond limit is at most (maxRadius + maxRadius) + tolerance; the cell
  // edge leaves a margin over it so that rounding cannot put a bonded pair
  // two cells apart.
  const double limit = static_cast<double>(maxRadius + maxRadius + tolerance);
  const double size = std::max(limit * 1.01 + 1.0e-3, 1.0e-3);

  std::unordered_map<CellKey, std::vector<std::uint32_t>, CellKeyHash> cells;
  std::vector<CellKey> keyOf(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!inGrid[i]) continue;
    for (int k = 0; k < 3; ++k) keyOf[i][k] = cellIndex(cat[i][k], origin[k], size);
    cells[keyOf[i]].push_back(static_cast<std::uint32_t>(i));
  }
  std::vector<std::uint32_t> candidates;
  for (std::size_t i = 0; i < n; ++i) {
    if (!inGrid[i]) continue;
    candidates.clear();
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          auto found = cells.find({keyOf[i][0] + dx, keyOf[i][1] + dy, keyOf[i][2] + dz});
          if (found == cells.end()) continue;
          candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        }
    std::sort(candidates.begin(), candidates.end());
    for (std::uint32_t j : candidates) {
      if (j == i) continue;
      const bool b1 = bonded(cat, r, i, j, rule.firstPassTolerance);
      const bool b2 = bonded(cat, r, i, j, rule.secondPassTolerance);
      if (b1 || b2) partners[i].push_back({j, b1, b2});
    }
  }
  return partners;
}

}  // namespace

SlabNumbering numberSlabMolecules(std::span<const crystal::Vec3> cat,
                                  std::span<const float> bondRadius,
                                  const SlabBondRule& rule) {
  SlabNumbering s;
  s.INMOL.assign(cat.size(), 0);
  const auto partners = bondedPartners(cat, bondRadius, rule);

  bool passedOn = true;
  while (passedOn) {
    passedOn = false;
    for (std::size_t i = 0; i < cat.size(); ++i)
      for (const Partner& p : partners[i]) {
        if (!p.first) continue;
        const FirstPassStep step = firstPassPair(s, i, p.row);
        if (step == FirstPassStep::Overflow) return s;
        if (step == FirstPassStep::PassedOn) passedOn = true;
      }
    if (!rule.repeatFirstPass) break;
  }

  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < cat.size(); ++i)
      for (const Partner& p : partners[i])
        if (p.second && secondPassPair(s, i, p.row)) changed = true;
  }
  finish(s);
  return s;
}

SlabNumbering numberSlabMoleculesAllPairs(std::span<const crystal::Vec3> cat,
                                          std::span<const float> bondRadius,
                                          const SlabBondRule& rule) {
  SlabNumbering s;
  const std::size_t n = cat.size();
  s.INMOL.assign(n, 0);

  bool passedOn = true;
  while (passedOn) {
    passedOn = false;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i || !bonded(cat, bondRadius, i, j, rule.firstPassTolerance)) continue;
        const FirstPassStep step = firstPassPair(s, i, j);
        if (step == FirstPassStep::Overflow) return s;
        if (step == FirstPassStep::PassedOn) passedOn = true;
      }
    if (!rule.repeatFirstPass) break;
  }

  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        if (j != i && bonded(cat, bondRadius, i, j, rule.secondPassTolerance) &&
            secondPassPair(s, i, j))
          changed = true;
  }
  finish(s);
  return s;
}

}  // namespace faces
