// SPG_A.LST, the space-group table of the installation folder: for each of
// the 230 groups a group line "number count" and, for a count N other than
// 0 and 999, N index lines " slot" naming codes of the absence-code table.
// 999 marks a group whose absences the codes cannot express.
#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "reflection_conditions.h"

namespace spacegroups {

constexpr int kNotHandled = 999;

struct SpgTableEntry {
  int number = 0;
  // The slots in the order of the index lines; std::nullopt for 999.
  std::optional<std::vector<int>> slots;
};

// Slots whose code states one of the group's conditions as written in the
// source table (same zone, same sum, same modulus).
std::set<int> slotsNamedBy(const SpaceGroupConditions& group);

// The entry of one group: the chosen slots, or 999.
SpgTableEntry spgTableEntry(const SpaceGroupConditions& group);

// Writes the table: group lines "14 2" (no leading blank), index lines
// " 2" (one leading blank), LF line ends.
void writeSpgTable(std::ostream& out, const std::vector<SpgTableEntry>& entries);

}  // namespace spacegroups
