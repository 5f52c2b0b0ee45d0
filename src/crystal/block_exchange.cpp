#include "crystal/block_exchange.h"

#include <algorithm>
#include <cmath>

namespace crystal {

bool withinBounds(const Vec3& x, const Cell& cell, const Cell* also) {
  for (int a = 0; a < 3; ++a) {
    const float size = std::fabs(x[a]);
    // Written so that a coordinate that is not a number fails.
    if (!(size <= kMaxCells)) return false;
    const float edge = also != nullptr ? std::max(std::fabs(cell[a]), std::fabs((*also)[a]))
                                       : std::fabs(cell[a]);
    if (!(size * edge <= kMaxReach)) return false;
  }
  return true;
}

}  // namespace crystal
