// pliron: default and typed scan ranges of the Miller indices.
#include "scanrange.h"

#include <algorithm>
#include <cmath>

namespace pliron {

std::string scanBudgetText() {
  return std::to_string(static_cast<long long>(kScanBudget)) + " index triples";
}

// Worked: shortest 5 and edge 12 give floor(84 / 5) = floor(16.8) = 16, and the shortest edge
// itself gives floor(7) = 7.
double defaultBound(float shortest, float edge) {
  return std::floor(7.0 * static_cast<double>(edge) / static_cast<double>(shortest));
}

double symmetricTriples(double mh, double mk, double ml) {
  // Each index takes 2m + 1 values, so half-widths 7, 7, 7 give 15 x 15 x 15 = 3375 triples.
  return (2.0 * mh + 1.0) * (2.0 * mk + 1.0) * (2.0 * ml + 1.0);
}

ScanRanges symmetricRanges(double mh, double mk, double ml) {
  const auto triples = [&](double cap) {
    return symmetricTriples(std::min(mh, cap), std::min(mk, cap), std::min(ml, cap));
  };
  // Starting at the largest half-width, the cap cuts nothing unless the full ranges exceed the
  // budget.
  double cap = std::max({mh, mk, ml});
  if (triples(cap) > kScanBudget) {
    // triples(0) is 1: bisect for the largest whole cap within the budget.
    double low = 0.0, high = cap;
    // triples(low) stays within the budget and triples(high) above it, and the loop ends when they
    // are one apart. Worked: half-widths 200, 200, 200 give 401³ triples, far above 5e6; the
    // search settles on 84, since 169³ = 4826809 fits and 171³ = 5000211 does not.
    while (high - low > 1.0) {
      const double mid = std::floor((low + high) / 2.0);
      (triples(mid) <= kScanBudget ? low : high) = mid;
    }
    cap = low;
  }
  const int h = static_cast<int>(std::min(mh, cap));
  const int k = static_cast<int>(std::min(mk, cap));
  const int l = static_cast<int>(std::min(ml, cap));
  return {-h, h, -k, k, -l, l};
}

ScanRanges defaultRanges(const Cell& cell) {
  // The shortest edge sets the scale: each default half-width is its edge measured in units of
  // shortest / 7.
  const float s = std::min(std::min(cell.a, cell.b), cell.c);
  return symmetricRanges(defaultBound(s, cell.a), defaultBound(s, cell.b),
                         defaultBound(s, cell.c));
}

bool inOrder(const ScanRanges& r) {
  return r.IHMIN <= r.IHMAX && r.IKMIN <= r.IKMAX && r.ILMIN <= r.ILMAX;
}

bool withinTypedValues(const ScanRanges& r) {
  for (const int v : {r.IHMIN, r.IHMAX, r.IKMIN, r.IKMAX, r.ILMIN, r.ILMAX}) {
    if (v < kLowestTypedValue || v > kHighestTypedValue) return false;
  }
  return true;
}

double rangeTriples(const ScanRanges& r) {
  const auto values = [](int low, int high) {
    return static_cast<double>(high) - static_cast<double>(low) + 1.0;
  };
  return values(r.IHMIN, r.IHMAX) * values(r.IKMIN, r.IKMAX) * values(r.ILMIN, r.ILMAX);
}

ScanChoice scal(Session& s) {
  message(s, "Scan values for the Miller indices required");
  message(s, "Select default values based on the unit cell");
  message(s, "parameters  (y/n)      default=y");
  const ScanRanges defaults = defaultRanges(s.cell);
  // Any answer but N or n, a blank line too, takes the defaults, which are marked as not typed.
  if (!isNo(readChar(s))) return {defaults, false};

  message(s, "Default values not selected");
  for (;;) {
    message(s, "Input min and max scan values for h,k and l");
    message(s, "e.g -5 +5  -4 4  -3 3");
    // Starting from the defaults lets a slash or an empty field keep that bound's default.
    ScanRanges r = defaults;
    readFree(s, {&r.IHMIN, &r.IHMAX, &r.IKMIN, &r.IKMAX, &r.ILMIN, &r.ILMAX});
    if (!inOrder(r)) {
      message(s, "A minimum is above its maximum - try again");
    } else if (!withinTypedValues(r)) {
      message(s, "Scan values run from " + std::to_string(kLowestTypedValue) + " to " +
                     std::to_string(kHighestTypedValue) + " - try again");
    } else if (!(rangeTriples(r) <= kScanBudget)) {
      message(s, "At most " + scanBudgetText() + " can be scanned - try again");
    } else {
      return {r, true};
    }
  }
}

}  // namespace pliron
