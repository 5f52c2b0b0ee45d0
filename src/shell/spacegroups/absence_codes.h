// The absence codes that PLIRON.INP hands to the morphology program, and how
// that program applies them to a reflection: the 25 codes of the slot table
// that vorfax fills, the per-zone condition table they are stored in, the
// divisibility test of one code and the zones consulted for each triple.
#pragma once

#include <array>
#include <span>
#include <string>

namespace spacegroups {

// A Miller-index triple.
struct Hkl {
  int h = 0;
  int k = 0;
  int l = 0;
};

// Zone identifiers of the morphology program (1 hkl ... 11 00l).
enum Zone : int {
  ZoneHkl = 1,
  ZoneHhl = 2,
  ZoneHkh = 3,
  ZoneHll = 4,
  ZoneHh0 = 5,
  Zone0kl = 6,
  ZoneH0l = 7,
  ZoneHk0 = 8,
  ZoneH00 = 9,
  Zone0k0 = 10,
  Zone00l = 11,
};
constexpr int kZoneCount = 11;

// One absence code: in zone `zone`, reflections are present only where the
// sum named by `condition` (1 h+k and h+l, 2 h+k, 3 h+l, 4 k+l, 5 h+k+l,
// 6 -h+k+l, 7 h, 8 k, 9 l, 10 2h+l, 11 2h+k, 12 h+2l) is a multiple of
// `modulus`.
struct AbsenceCode {
  int slot = 0;
  int zone = 0;
  int condition = 0;
  int modulus = 0;
};

// The 25 codes of the slot table, in slot order (slots 17 and 27-30 hold
// no code and are not listed).
std::span<const AbsenceCode> absenceCodes();

// The code in `slot`, or nullptr for an empty slot or one outside 1-30.
const AbsenceCode* codeInSlot(int slot);

// "zone condition modulus", e.g. "10 8 2" (as written into PLIRON.INP,
// before padding).
std::string codeText(const AbsenceCode& code);

// The three coefficients (of h, k, l) of the sum that a single-sum condition
// tests: condition 2 (h+k) gives {1, 1, 0}. Condition 1 tests two sums and
// has none; it gives {0, 0, 0}.
std::array<int, 3> conditionSum(int condition);

// True when the triple breaks the condition (the program's `ext` test).
// A condition outside 2-12 is tested as condition 1 (h+k and h+l even).
bool breaksCondition(const Hkl& t, int condition, int modulus);

// The zones the program consults for `t`, in its order; empty for (0,0,0),
// which is absent whatever is stored.
std::span<const int> zonesConsulted(const Hkl& t);

// The per-zone condition table of the morphology program: one condition per
// zone, a later code for a zone replacing the earlier one.
class ConditionTable {
 public:
  void store(const AbsenceCode& code);
  // Absent when (0,0,0), or when a consulted zone holds a condition that
  // the triple breaks.
  bool absent(const Hkl& t) const;

 private:
  std::array<int, kZoneCount + 1> condition_{};
  std::array<int, kZoneCount + 1> modulus_{};
};

}  // namespace spacegroups
