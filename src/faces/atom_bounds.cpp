#include "faces/atom_bounds.h"

#include <algorithm>
#include <cmath>

namespace faces {

bool withinBounds(const crystal::Vec3& x, const crystal::Cell& cell, const crystal::Cell* also) {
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

std::string farAtomText(std::string_view file, long line) {
  return "Atom too far out in line " + std::to_string(line) + " of " + std::string(file) +
         ": x, y and z must lie within " +
         std::to_string(static_cast<int>(kMaxCells)) + " cells and " +
         std::to_string(static_cast<int>(kMaxReach)) + " A of the origin";
}

}  // namespace faces
