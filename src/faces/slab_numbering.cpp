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

// Pass 2 on one bonded pair: both take the smaller number. True on a change.
bool secondPassPair(SlabNumbering& s, int i, int j) {
  int& ni = s.INMOL[static_cast<std::size_t>(i)];
  int& nj = s.INMOL[static_cast<std::size_t>(j)];
  bool changed = false;
  if (ni < nj) {
    nj = ni;
    changed = true;
  }
  if (nj < ni) {
    ni = nj;
    changed = true;
  }
  return changed;
}

void finish(SlabNumbering& s) {
  s.NMOL = 0;
  for (int m : s.INMOL) s.NMOL = std::max(s.NMOL, m);
}

}  // namespace

SlabNumbering numberSlabMolecules(std::span<const crystal::Vec3> cat,
                                  std::span<const float> bondRadius,
                                  const SlabBondRule& rule) {
  SlabNumbering s;
  s.INMOL.assign(cat.size(), 0);
  // Partners within the wider of the two tolerances, each pass keeping
  // those within its own.
  const BondPartners partners(cat, bondRadius,
                              std::max(rule.firstPassTolerance, rule.secondPassTolerance));
  const int n = static_cast<int>(cat.size());

  bool passedOn = true;
  while (passedOn) {
    passedOn = false;
    for (int i = 0; i < n; ++i)
      for (int j : partners.of(i)) {
        if (!bonded(cat, bondRadius, i, j, rule.firstPassTolerance)) continue;
        const FirstPassStep step = firstPassPair(s, i, j);
        if (step == FirstPassStep::Overflow) return s;
        if (step == FirstPassStep::PassedOn) passedOn = true;
      }
    if (!rule.repeatFirstPass) break;
  }

  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < n; ++i)
      for (int j : partners.of(i))
        if (bonded(cat, bondRadius, i, j, rule.secondPassTolerance) && secondPassPair(s, i, j))
          changed = true;
  }
  finish(s);
  return s;
}

SlabNumbering numberSlabMoleculesAllPairs(std::span<const crystal::Vec3> cat,
                                          std::span<const float> bondRadius,
                                          const SlabBondRule& rule) {
  SlabNumbering s;
  const int n = static_cast<int>(cat.size());
  s.INMOL.assign(cat.size(), 0);

  bool passedOn = true;
  while (passedOn) {
    passedOn = false;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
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
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (j != i && bonded(cat, bondRadius, i, j, rule.secondPassTolerance) &&
            secondPassPair(s, i, j))
          changed = true;
  }
  finish(s);
  return s;
}

}  // namespace faces
