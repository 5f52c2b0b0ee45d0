// The atom table and its in-place sorts, largest key first.
#pragma once

#include <array>
#include <memory>

#include "crystal/lines.h"

namespace crystal {

// The shared atom table: rows 0..n-1 are the atoms in use. AT[row] holds the
// six values of an atom (see AtomValue), ATNM[row] its name. About 560 KB:
// allocate it with AtomTable::create() (or in static storage), never on the
// stack.
struct AtomTable {
  static constexpr int kCapacity = 20000;
  std::array<std::array<float, 6>, kCapacity> AT{};
  std::array<AtomName, kCapacity> ATNM{};

  static std::unique_ptr<AtomTable> create() { return std::make_unique<AtomTable>(); }
};

// The six values of an atom, by the key codes of SH_SORT.
enum class AtomValue : int {
  X = 1,       // fractional x
  Y = 2,       // fractional y
  Z = 3,       // fractional z
  Radius = 4,  // van der Waals radius
  Charge = 5,
  HitFlag = 6,  // hit flag of the slice analysis
};

// Keys of SH_2SORT, formed from the fractional coordinates in single
// precision. Code 4 here is x + y, not the radius.
enum class CoordinateSum : int {
  XPlusY = 4,
  XPlusZ = 5,
  YPlusZ = 6,
  XPlusYPlusZ = 7,  // (x + y) + z
  XMinusZ = 8,
};

// Sorts rows 0..n-1 by one value, largest first, moving whole rows (six values
// and the name). A Shell sort with the gap halved each pass, exchange form:
// the order it leaves among equal keys is part of the results of the face
// analysis, so it is kept exactly. Throws std::out_of_range when n is not
// within 0..kCapacity or the key code is unknown.
void SH_SORT(AtomTable& table, int n, AtomValue key);

// The same sort keyed on a sum or difference of the fractional coordinates.
void SH_2SORT(AtomTable& table, int n, CoordinateSum key);

}  // namespace crystal
