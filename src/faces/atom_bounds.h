// How far out an atom of a block or slice file may lie: the bound that
// slabcomposer keeps when it writes the blocks (crystal/block_exchange.h).
// A file with an atom beyond it is refused when it is read, naming its line.
#pragma once

#include <string>
#include <string_view>

#include "crystal/block_exchange.h"

namespace faces {

using crystal::kMaxCells;
using crystal::kMaxReach;
using crystal::withinBounds;

// The message that refuses a file for the atom on line `line`.
std::string farAtomText(std::string_view file, long line);

}  // namespace faces
