/*
 * Turns one group's source conditions into its SPG_A.LST entry. slotsNamedBy matches every code
 * against the group's written conditions to give the preferred slots. spgTableEntry passes the
 * group's Laue-complete absences and those slots to chooseSlots. writeSpgTable then writes each
 * entry as a group line plus index lines.
 */
#include "spg_table.h"

#include "slot_choice.h"

namespace spacegroups {

namespace {

// The zone of identifier `zone` as a pattern of the source notation.
ZonePattern zonePattern(int zone) {
  // Indexed by zone identifier, so index 0 is empty and "hkl" sits at 1, as ZoneHkl = 1.
  static const char* const names[] = {"",    "hkl", "hhl", "hkh", "hll", "hh0",
                                      "0kl", "h0l", "hk0", "h00", "0k0", "00l"};
  return parseZone(names[zone]);
}

bool sameZone(const ZonePattern& a, const ZonePattern& b) {
  for (std::size_t i = 0; i < 3; ++i) {
    // Signs are compared only for letter indices; a fixed 0 has letter -1, and its sign plays no
    // part.
    if (a[i].letter != b[i].letter || (a[i].letter >= 0 && a[i].sign != b[i].sign)) return false;
  }
  return true;
}

}  // namespace

std::set<int> slotsNamedBy(const SpaceGroupConditions& group) {
  std::set<int> slots;
  for (const AbsenceCode& code : absenceCodes()) {
    const ZonePattern zone = zonePattern(code.zone);
    const std::array<int, 3> sum = conditionSum(code.condition);
    for (const ReflectionCondition& c : group.conditions) {
      if (c.modulus != code.modulus || !sameZone(c.zone, zone)) continue;
      for (const std::array<int, 3>& s : c.sums) {
        if (s == sum) slots.insert(code.slot);
      }
    }
  }
  return slots;
}

SpgTableEntry spgTableEntry(const SpaceGroupConditions& group) {
  const GroupAbsences absences(group);
  return SpgTableEntry{
      group.number,
      chooseSlots([&](const Hkl& t) { return absences.absent(t); }, slotsNamedBy(group))};
}

void writeSpgTable(std::ostream& out, const std::vector<SpgTableEntry>& entries) {
  for (const SpgTableEntry& e : entries) {
    // No set of codes expresses the group: the group line carries 999 and no index lines follow.
    if (!e.slots) {
      out << e.number << ' ' << kNotHandled << '\n';
      continue;
    }
    out << e.number << ' ' << e.slots->size() << '\n';
    for (int slot : *e.slots) out << ' ' << slot << '\n';
  }
}

}  // namespace spacegroups
