// pliron: the ranges of the Miller indices that the importance calculation
// scans.
#pragma once

#include <string>

#include "session.h"

namespace pliron {

// Lowest and highest value of each index, both included.
struct ScanRanges {
  int IHMIN = 0, IHMAX = 0;
  int IKMIN = 0, IKMAX = 0;
  int ILMIN = 0, ILMAX = 0;
};

// The most index triples that one scan visits. Default ranges are kept
// within it (only cells of extreme edge ratios, beyond about 1 : 40 : 40,
// or of nearly no volume reach it); typed ranges beyond it are refused.
inline constexpr double kScanBudget = 5.0e6;

// The budget as the messages state it: "5000000 index triples".
std::string scanBudgetText();

// The default half-width m of the range of the index along `edge`:
// floor(7 x edge / shortest), formed in double precision from the
// single-precision edges. The index of a plane of spacing d along an edge e
// is at most e / d in any cell, so the ranges hold every plane of spacing
// shortest / 7 or more; the shortest edge gets 7. Expects positive edges.
double defaultBound(float shortest, float edge);

// The number of triples in the ranges -mh..mh, -mk..mk, -ml..ml.
double symmetricTriples(double mh, double mk, double ml);

// The ranges -mh..mh, -mk..mk, -ml..ml. Where their scan would exceed
// kScanBudget triples, every half-width above one common cap is cut to it,
// the largest cap that keeps the scan within the budget.
ScanRanges symmetricRanges(double mh, double mk, double ml);

// The default ranges of a cell: -m..m for each index, from its edges.
ScanRanges defaultRanges(const Cell& cell);

// Whether every lowest value is at most its highest value.
bool inOrder(const ScanRanges& r);

// The typed scan values that the report's ranges line (I3) and the
// morphology aid's plane table (I3) show in full.
inline constexpr int kLowestTypedValue = -99;
inline constexpr int kHighestTypedValue = 999;
bool withinTypedValues(const ScanRanges& r);

// The number of triples in ranges that are in order.
double rangeTriples(const ScanRanges& r);

// What `scal` settled: the ranges, and whether the user typed them.
struct ScanChoice {
  ScanRanges ranges;
  bool typed = false;
};

// `scal`: the default ranges of `s.cell`, or six bounds that the user types
// (starting from the defaults, so a value the answer leaves unset keeps its
// default). Typed ranges with a lowest value above its highest, a value
// beyond kLowestTypedValue .. kHighestTypedValue, or of more triples than
// kScanBudget, are asked for again. Writes to the console only. Expects
// positive edges.
ScanChoice scal(Session& s);

}  // namespace pliron
