/*
 * Builds the text that refuses a block or slice file for an atom beyond the bounds, naming its
 * line and file.
 */
#include "faces/atom_bounds.h"

namespace faces {

std::string farAtomText(std::string_view file, long line) {
  // Both bounds print as whole numbers; the int cast drops any fraction.
  return "Atom too far out in line " + std::to_string(line) + " of " + std::string(file) +
         ": x, y and z must lie within " +
         std::to_string(static_cast<int>(kMaxCells)) + " cells and " +
         std::to_string(static_cast<int>(kMaxReach)) + " A of the origin";
}

}  // namespace faces
