#include "faces/slab_numbering.h"

#include <algorithm>

#include "faces/molecules.h"

namespace faces {

namespace {

enum class FirstPassStep { Nothing, NewNumber, PassedOn, Overflow };

// Pass 1 on one bonded pair, on the numbers as they stand.
FirstPassStep firstPassPair(SlabNumbering& s, int i, int j) {
  int& ni = s.INMOL[static_cast<std::size_t>(i)];
  int& nj = s.INMOL[static_cast<std::size_t>(j)];
  if (ni == 0 && nj == 0) {
    ++s.NMOL;
    if (s.NMOL > kMaxMolecules) {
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

void finish(SlabNumbering& s) {
  s.NMOL = 0;
  for (int m : s.INMOL) s.NMOL = std::max(s.NMOL, m);
}

// Both passes over the ordered pairs (i, j) that `candidates(i, visit)`
// hands to visit(j), j in ascending order; only pairs that pass the bond
// test of the pass count. visit returns false to end the sweeps at once.
template <typename Candidates>
SlabNumbering numberByPasses(std::span<const crystal::Vec3> cat,
                             std::span<const float> bondRadius, const SlabBondRule& rule,
                             const Candidates& candidates) {
  SlabNumbering s;
  s.INMOL.assign(cat.size(), 0);
  const int n = static_cast<int>(cat.size());

  bool passedOn = true;
  while (passedOn) {
    passedOn = false;
    for (int i = 0; i < n && !s.overflow; ++i)
      candidates(i, [&](int j) {
        if (!bonded(cat, bondRadius, i, j, rule.firstPassTolerance)) return true;
        const FirstPassStep step = firstPassPair(s, i, j);
        if (step == FirstPassStep::PassedOn) passedOn = true;
        return step != FirstPassStep::Overflow;
      });
    if (s.overflow) return s;
    if (!rule.repeatFirstPass) break;
  }

  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < n; ++i)
      candidates(i, [&](int j) {
        if (!bonded(cat, bondRadius, i, j, rule.secondPassTolerance)) return true;
        int& ni = s.INMOL[static_cast<std::size_t>(i)];
        int& nj = s.INMOL[static_cast<std::size_t>(j)];
        if (takeSmallerNumber(ni, nj)) changed = true;
        return true;
      });
  }
  finish(s);
  return s;
}

}  // namespace

SlabNumbering numberSlabMolecules(std::span<const crystal::Vec3> cat,
                                  std::span<const float> bondRadius,
                                  const SlabBondRule& rule) {
  // Partners within the wider of the two tolerances; each pass keeps those
  // within its own.
  const BondPartners partners(cat, bondRadius,
                              std::max(rule.firstPassTolerance, rule.secondPassTolerance));
  return numberByPasses(cat, bondRadius, rule, [&](int i, const auto& visit) {
    for (int j : partners.of(i))
      if (!visit(j)) return;
  });
}

SlabNumbering numberSlabMoleculesAllPairs(std::span<const crystal::Vec3> cat,
                                          std::span<const float> bondRadius,
                                          const SlabBondRule& rule) {
  const int n = static_cast<int>(cat.size());
  return numberByPasses(cat, bondRadius, rule, [&](int i, const auto& visit) {
    for (int j = 0; j < n; ++j)
      if (j != i && !visit(j)) return;
  });
}

}  // namespace faces
