// The general reflection conditions of the space groups, as written in the
// source table reflection_conditions.txt, and the systematic absences they
// give once every zone is taken together with the zones that the group's
// Laue symmetry makes equivalent to it.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "absence_codes.h"

namespace spacegroups {

// One index of a zone: a letter (0 h, 1 k, 2 l) with a sign, or a fixed 0
// (letter -1). "h-hl" is {h,+1}, {h,-1}, {l,+1}.
struct ZoneIndex {
  int letter = -1;
  int sign = 1;
};
using ZonePattern = std::array<ZoneIndex, 3>;

// ZONE:SUMS=Nn. Each sum holds the coefficients of h, k and l; a reflection
// of the zone is present only when every sum is a multiple of `modulus`.
struct ReflectionCondition {
  ZonePattern zone{};
  std::vector<std::array<int, 3>> sums;
  int modulus = 0;
  std::string text;  // as written in the table
};

struct SpaceGroupConditions {
  int number = 0;
  std::string symbol;
  std::vector<ReflectionCondition> conditions;
};

// Parses a zone such as "h0l" or "h-hl"; throws std::invalid_argument.
ZonePattern parseZone(std::string_view text);

// Parses one condition; throws std::invalid_argument naming what is wrong.
ReflectionCondition parseCondition(std::string_view text);

// Reads the source table: '#' lines and blank lines are comments. Throws
// std::runtime_error with the line number on a malformed line, a number
// outside 1-230, or a group given twice.
std::vector<SpaceGroupConditions> readConditionTable(std::istream& in);

// True when `t` lies in the zone and breaks the condition.
bool breaksReflectionCondition(const ReflectionCondition& c, const Hkl& t);

// A symmetry operation on Miller indices: new index i is the sum over j of
// rows[i][j] times old index j.
using IndexOperation = std::array<std::array<int, 3>, 3>;

// The operations of the Laue group of space group `number` (1-230, standard
// setting, hexagonal axes for trigonal groups) acting on Miller indices.
std::vector<IndexOperation> laueOperations(int number);

// The systematic absences of one group: a reflection is absent when it, or
// a reflection equivalent to it by the Laue group, breaks a condition.
class GroupAbsences {
 public:
  explicit GroupAbsences(const SpaceGroupConditions& group);
  bool absent(const Hkl& t) const;

 private:
  std::vector<ReflectionCondition> conditions_;
  std::vector<IndexOperation> operations_;
};

}  // namespace spacegroups
