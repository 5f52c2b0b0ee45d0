/*
 * Holds a fixed table of absence codes, each a slot, zone, condition and modulus. It also decides
 * whether a reflection hkl is systematically absent. zonesConsulted picks the zones a reflection
 * belongs to from which of its indices are zero or equal. ConditionTable keeps one condition and
 * modulus per zone, filled by store. absent tests each consulted zone with breaksCondition, and
 * the reflection 0 0 0 always counts as absent.
 */
#include "absence_codes.h"

namespace spacegroups {

namespace {

// Slots 17 and 27-30 have no entry. For slot 18, condition 7 with modulus 4 means that along that
// zone h must be a multiple of 4.
constexpr AbsenceCode kCodes[] = {
    {1, ZoneH00, 7, 2},  {2, Zone0k0, 8, 2},  {3, Zone00l, 9, 2},  {4, Zone0kl, 8, 2},
    {5, Zone0kl, 9, 2},  {6, Zone0kl, 4, 2},  {7, ZoneH0l, 7, 2},  {8, ZoneH0l, 9, 2},
    {9, ZoneH0l, 3, 2},  {10, ZoneHk0, 7, 2}, {11, ZoneHk0, 8, 2}, {12, ZoneHk0, 2, 2},
    {13, ZoneHkl, 4, 2}, {14, ZoneHkl, 3, 2}, {15, ZoneHkl, 2, 2}, {16, ZoneHkl, 5, 2},
    {18, ZoneH00, 7, 4}, {19, Zone0k0, 8, 4}, {20, Zone00l, 9, 4}, {21, Zone0kl, 4, 4},
    {22, ZoneH0l, 3, 4}, {23, ZoneHk0, 2, 4}, {24, ZoneHhl, 9, 2}, {25, ZoneHh0, 7, 2},
    {26, ZoneHhl, 10, 4},
};

// S is a multiple of n. The program compares the single-precision quotient
// with the truncated integer quotient, which for the sums met here (far
// below 2^24) is exactly a zero remainder. A modulus of 0 never occurs in
// the slot table; it is taken as "no restriction".
bool isMultiple(int s, int n) { return n == 0 || s % n == 0; }

}  // namespace

std::span<const AbsenceCode> absenceCodes() { return kCodes; }

// A linear search that returns nullptr for any slot not in the table, such as 17, 0 or 31.
const AbsenceCode* codeInSlot(int slot) {
  for (const AbsenceCode& c : kCodes) {
    if (c.slot == slot) return &c;
  }
  return nullptr;
}

std::string codeText(const AbsenceCode& code) {
  return std::to_string(code.zone) + " " + std::to_string(code.condition) + " " +
         std::to_string(code.modulus);
}

// Gives the coefficients of h, k and l summed by a condition; for example, condition 6 gives
// -h+k+l. An unknown condition gives 0 0 0, and its sum of 0 passes any modulus.
std::array<int, 3> conditionSum(int condition) {
  switch (condition) {
    case 2: return {1, 1, 0};
    case 3: return {1, 0, 1};
    case 4: return {0, 1, 1};
    case 5: return {1, 1, 1};
    case 6: return {-1, 1, 1};
    case 7: return {1, 0, 0};
    case 8: return {0, 1, 0};
    case 9: return {0, 0, 1};
    case 10: return {2, 0, 1};
    case 11: return {2, 1, 0};
    case 12: return {1, 0, 2};
    default: return {0, 0, 0};
  }
}

// A condition outside 2..12 ignores the modulus and requires h+k and h+l both even. For t = 1 2 0
// with condition 3 and modulus 2, the sum h+l = 1 is odd, so the reflection breaks the condition.
bool breaksCondition(const Hkl& t, int condition, int modulus) {
  if (condition < 2 || condition > 12) {
    return !isMultiple(t.h + t.k, 2) || !isMultiple(t.h + t.l, 2);
  }
  const std::array<int, 3> c = conditionSum(condition);
  return !isMultiple(c[0] * t.h + c[1] * t.k + c[2] * t.l, modulus);
}

// The order of the tests matters: 2 2 2 matches h == k first and gets only the hhl zone, not hkh
// or hll. The reflection 0 0 4 gets the 00l list.
std::span<const int> zonesConsulted(const Hkl& t) {
  static constexpr int kNone[] = {0};
  static constexpr int k00l[] = {Zone00l, ZoneH0l, Zone0kl, ZoneHhl, ZoneHkl};
  static constexpr int k0k0[] = {Zone0k0, Zone0kl, ZoneHk0, ZoneHkh, ZoneHkl};
  static constexpr int kH00[] = {ZoneH00, ZoneHk0, ZoneH0l, ZoneHll, ZoneHkl};
  static constexpr int k0kk[] = {Zone0kl, ZoneHll, ZoneHkl};
  static constexpr int k0kl[] = {Zone0kl, ZoneHkl};
  static constexpr int kH0l[] = {ZoneH0l, ZoneHkl};
  static constexpr int kHh0[] = {ZoneHh0, ZoneHk0, ZoneHhl, ZoneHkl};
  static constexpr int kHk0[] = {ZoneHk0, ZoneHkl};
  static constexpr int kHhl[] = {ZoneHhl, ZoneHkl};
  static constexpr int kHkh[] = {ZoneHkh, ZoneHkl};
  static constexpr int kHll[] = {ZoneHll, ZoneHkl};
  static constexpr int kHkl[] = {ZoneHkl};

  const bool h0 = t.h == 0, k0 = t.k == 0, l0 = t.l == 0;
  if (h0 && k0 && l0) return std::span<const int>(kNone, 0);
  if (h0 && k0) return k00l;
  if (h0 && l0) return k0k0;
  if (k0 && l0) return kH00;
  if (h0) return t.k == t.l ? std::span<const int>(k0kk) : std::span<const int>(k0kl);
  if (k0) return kH0l;
  if (l0) return t.h == t.k ? std::span<const int>(kHh0) : std::span<const int>(kHk0);
  if (t.h == t.k) return kHhl;
  if (t.h == t.l) return kHkh;
  if (t.k == t.l) return kHll;
  return kHkl;
}

// A zone outside 1..kZoneCount is ignored, and a later code for the same zone replaces the earlier
// one.
void ConditionTable::store(const AbsenceCode& code) {
  if (code.zone < 1 || code.zone > kZoneCount) return;
  condition_[code.zone] = code.condition;
  modulus_[code.zone] = code.modulus;
}

// A zone whose condition is still 0 has no restriction and is skipped.
bool ConditionTable::absent(const Hkl& t) const {
  if (t.h == 0 && t.k == 0 && t.l == 0) return true;
  for (int zone : zonesConsulted(t)) {
    if (condition_[zone] != 0 && breaksCondition(t, condition_[zone], modulus_[zone])) return true;
  }
  return false;
}

}  // namespace spacegroups
