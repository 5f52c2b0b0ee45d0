// pliron: the ranges of the Miller indices that the importance calculation
// scans.
#pragma once

#include "session.h"

namespace pliron {

// Lowest and highest value of each index, both included.
struct ScanRanges {
  int IHMIN = 0, IHMAX = 0;
  int IKMIN = 0, IKMAX = 0;
  int ILMIN = 0, ILMAX = 0;
};

// The default half-width m of the range of the index along `edge`:
// trunc(6.0 x r) + 1 with r = shortest / edge held in single precision and
// the product formed in double precision. Expects positive edges.
int defaultBound(float shortest, float edge);

// The default ranges of a cell: -m..m for each index, from its edges.
ScanRanges defaultRanges(const Cell& cell);

// Whether every lowest value is at most its highest value.
bool inOrder(const ScanRanges& r);

// `scal`: the default ranges of `s.cell`, or six bounds that the user types
// (starting from the defaults, so a value the answer leaves unset keeps its
// default). Typed ranges with a lowest value above its highest are asked
// for again. Writes to the console only. Expects positive edges.
ScanRanges scal(Session& s);

}  // namespace pliron
