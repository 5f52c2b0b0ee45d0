// pliron: default and typed scan ranges of the Miller indices.
#include "scanrange.h"

#include <algorithm>
#include <cmath>

namespace pliron {

int defaultBound(float shortest, float edge) {
  const float r = shortest / edge;
  return static_cast<int>(std::trunc(6.0 * static_cast<double>(r))) + 1;
}

ScanRanges defaultRanges(const Cell& cell) {
  const float s = std::min(std::min(cell.a, cell.b), cell.c);
  const int mh = defaultBound(s, cell.a);
  const int mk = defaultBound(s, cell.b);
  const int ml = defaultBound(s, cell.c);
  return {-mh, mh, -mk, mk, -ml, ml};
}

bool inOrder(const ScanRanges& r) {
  return r.IHMIN <= r.IHMAX && r.IKMIN <= r.IKMAX && r.ILMIN <= r.ILMAX;
}

ScanRanges scal(Session& s) {
  message(s, "Scan values for the Miller indices required");
  message(s, "Select default values based on the unit cell");
  message(s, "parameters  (y/n)      default=y");
  const ScanRanges defaults = defaultRanges(s.cell);
  if (!isNo(readChar(s))) return defaults;

  message(s, "Default values not selected");
  for (;;) {
    message(s, "Input min and max scan values for h,k and l");
    message(s, "e.g -5 +5  -4 4  -3 3");
    ScanRanges r = defaults;
    readFree(s, {&r.IHMIN, &r.IHMAX, &r.IKMIN, &r.IKMAX, &r.ILMIN, &r.ILMAX});
    if (inOrder(r)) return r;
    message(s, "A minimum is above its maximum - try again");
  }
}

}  // namespace pliron
