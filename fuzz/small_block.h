// The size of a face block for the targets that run "Analyse Faces": the
// scans' work grows with the square of the cell and with the block's depth,
// legitimately, and one input must take a few tens of milliseconds under the
// sanitizers. A block that reads but is large (a cell edge over 5 A, an atom
// over 15 A from the origin along an edge, more than 300 atoms) is passed
// over; one that the reader refuses still runs the command.
#pragma once

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "element_table.h"
#include "faces/block_input.h"

namespace fuzz {

inline constexpr float kLargestBlockEdge = 5.0f;

// False when `text` reads as a block too large for one quick input. Blocks
// b and c are converted with the structure cell, whose edges are at most
// `structureEdge`.
inline bool smallBlock(const std::string& text, float structureEdge) {
  constexpr float kFarthest = 15.0f;
  constexpr int kMostAtoms = 300;
  static faces::BlockAtoms atoms;  // the table is large: made once
  std::istringstream in(text);
  if (faces::readBlockAtoms(in, atoms, elements()).status != faces::BlockRead::Status::Ok) {
    return true;
  }
  if (atoms.LATM == 0) return true;
  if (atoms.LATM > kMostAtoms) return false;
  for (int a = 0; a < 3; ++a) {
    const float edge = std::fabs(atoms.BCELL[a]);
    if (!(edge <= kLargestBlockEdge)) return false;
    const float far = std::max(std::fabs(atoms.XMIN[a]), std::fabs(atoms.XMAX[a]));
    if (!(far * std::max(edge, structureEdge) <= kFarthest)) return false;
  }
  return true;
}

}  // namespace fuzz
