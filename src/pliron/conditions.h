// pliron: entering the extinction conditions of a calculation and listing
// them in the importance report.
#pragma once

#include "session.h"

namespace pliron {

// The entry dialogue: help texts, entries of three integers (identifier,
// code, modulus) until identifier 99, the chosen conditions shown, and the
// confirmation. A rejected list is cleared and entered anew. Fills
// `s.con`; writes to the console only.
void enterConditions(Session& s);

// The conditions listing of the importance report: the heading and one
// condition line per zone that has a condition, in zone order; on the
// console and, when `iout` is 1, in the list file.
void listConditions(Session& s, int iout);

}  // namespace pliron
