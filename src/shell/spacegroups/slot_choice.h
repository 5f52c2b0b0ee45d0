// Choosing the absence codes for a space group: the slots whose codes,
// applied as the morphology program applies them, make exactly the group's
// systematically absent reflections absent.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "absence_codes.h"

namespace spacegroups {

// Triples with every index in -kSearchRange..kSearchRange (all residues
// of the moduli 2, 3, 4 and 6, with both signs) are compared.
constexpr int kSearchRange = 12;

// The slots, in increasing order, of the smallest set of codes (at most one
// per zone, since a later code of a zone replaces the earlier) that makes a
// triple absent exactly when `trulyAbsent` says so, (0,0,0) aside. Among
// sets of equal size, the one with most slots from `preferred` wins, then
// the one whose sorted slot list is smallest. std::nullopt when no set of
// codes does it.
std::optional<std::vector<int>> chooseSlots(const std::function<bool(const Hkl&)>& trulyAbsent,
                                            const std::set<int>& preferred = {});

}  // namespace spacegroups
