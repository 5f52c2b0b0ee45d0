// pliron: systematic absences.
//
// The user describes the absences of the crystal's space group by
// extinction conditions, one per zone of reflections: zone identifier,
// condition code and modulus n ("0k0: k = 2n" is 10 8 2). The condition
// table `icon`/`ncon` (Conditions in session.h) holds one condition per
// zone; `ext` tests one condition against a triple, and the zone test
// decides, for a whole triple, whether it is systematically absent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "session.h"

namespace pliron {

// Zone identifiers that have a meaning (1 to 11), and the identifier that
// ends the list of conditions.
inline constexpr int kNamedZones = 11;
inline constexpr int kEndOfConditions = 99;

// `ipr`: the names of zones 1 to 11 (index 0 is zone 1), 4 characters each.
// Zone 5 is written with the letter o, "hho:".
extern const std::array<std::string_view, kNamedZones> ipr;

// `xprc`: the names of condition codes 1 to 12 (index 0 is code 1),
// 8 characters each, blanks included.
extern const std::array<std::string_view, 12> xprc;

// The name of a condition code; a code outside 1 to 12 is tested as code 1
// and so carries code 1's name.
std::string_view conditionName(int code);

// Whether the sum s is a multiple of n. A modulus of 0 has only the
// multiple 0; negative moduli act as their magnitude.
bool isMultiple(std::int64_t s, std::int64_t n);

// `ext`: 1 when (h k l) breaks the condition of code `code` with modulus
// `n`, else 0. Code 1 asks h+k and h+l to be even whatever n is; codes 2 to
// 12 test their sum against n; any other code is tested as code 1.
int ext(int h, int k, int l, int code, int n);

// The zone test: true when (h k l) is systematically absent under the
// table. (0 0 0) is absent at once; any other triple is tested against the
// zones of its class, in a fixed order, and is absent as soon as one of
// them rejects it.
bool isAbsent(int h, int k, int l, const Conditions& table);

// Sets every entry of the table to 0.
void clearConditions(Conditions& table);

// What one entry (identifier, code, modulus) does to the table.
enum class Entry {
  Stored,   // identifier 1 to 11: its condition replaces the zone's old one
  Dropped,  // any other identifier but 99
  End,      // identifier 99: the list of conditions is complete
};
Entry storeCondition(Conditions& table, int id, int code, int modulus);

// The condition line of zone `id` (1 to 11), "(1H ,5X,A4,A8,'=',I1,'n')":
// zone name, condition name and the modulus as one digit (one asterisk
// when it does not fit).
std::string conditionLine(const Conditions& table, int id);

}  // namespace pliron
