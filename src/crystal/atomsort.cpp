/*
 * In-place sorts of the atom table, largest key first. SH_SORT and SH_2SORT only choose a key
 * function. The shared shellSort checks the row count and hands shellSortExchange a compare on two
 * row indices and a swap that moves a whole row.
 */
#include "crystal/atomsort.h"

#include <stdexcept>
#include <utility>

#include "crystal/shell_sort.h"

namespace crystal {

namespace {

// The row one gap further down is exchanged with row j while its key is
// strictly larger (the key difference, in single precision, above zero).
template <typename Key> void shellSort(AtomTable& table, int n, Key key) {
  // The count is checked before any row is read, so an out-of-range n changes nothing in the
  // table.
  if (n < 0 || n > AtomTable::kCapacity) throw std::out_of_range("atom count out of range");
  shellSortExchange(
      n, [&](int i, int j) { return key(table, j) - key(table, i) > 0.0f; },
      [&](int i, int j) {
        // Values and name are swapped together so each name stays with its own atom.
        std::swap(table.AT[i], table.AT[j]);
        std::swap(table.ATNM[i], table.ATNM[j]);
      });
}

}  // namespace

void SH_SORT(AtomTable& table, int n, AtomValue key) {
  const int code = static_cast<int>(key);
  if (code < 1 || code > 6) throw std::out_of_range("SH_SORT: key code out of range");
  // The key code is 1-based: code 4 (Radius) reads column 3 of the row.
  const int value = code - 1;
  shellSort(table, n, [value](const AtomTable& t, int row) { return t.AT[row][value]; });
}

void SH_2SORT(AtomTable& table, int n, CoordinateSum key) {
  switch (key) {
    case CoordinateSum::XPlusY:
      shellSort(table, n, [](const AtomTable& t, int r) { return t.AT[r][0] + t.AT[r][1]; });
      return;
    case CoordinateSum::XPlusZ:
      shellSort(table, n, [](const AtomTable& t, int r) { return t.AT[r][0] + t.AT[r][2]; });
      return;
    case CoordinateSum::YPlusZ:
      shellSort(table, n, [](const AtomTable& t, int r) { return t.AT[r][1] + t.AT[r][2]; });
      return;
    case CoordinateSum::XPlusYPlusZ:
      shellSort(table, n,
                [](const AtomTable& t, int r) { return (t.AT[r][0] + t.AT[r][1]) + t.AT[r][2]; });
      return;
    case CoordinateSum::XMinusZ:
      shellSort(table, n, [](const AtomTable& t, int r) { return t.AT[r][0] - t.AT[r][2]; });
      return;
  }
  // Reached only by a key value that is none of the five cases, such as 9 cast to CoordinateSum.
  throw std::out_of_range("SH_2SORT: key code out of range");
}

}  // namespace crystal
