// Sizing the blocks: how many cells along each axis make a block of about
// 5000 atoms, in single precision.
#pragma once

#include "block_files.h"

namespace slabcomposer {

// Blocks are sized towards this many atoms.
constexpr std::int64_t kTargetAtoms = 5000;
// No sized block has more cells than this along any axis.
constexpr int kMaxCellsPerAxis = 6;

// The nearest whole number of cells that an edge of length `edge` spans
// along a cell edge of length `cellEdge` (halves away from zero).
int nearestCount(float edge, float cellEdge);

// The near-cubic block: a trial edge grows from the longest cell edge by
// 1 angstrom until the block holds at least 5000 atoms, goes back one step,
// and each count is capped at 6.
BlockCounts sizeNearCubic(const Cell& A, int LATM);

// A face block, one or two cells thick along the face normal: the trial edge
// grows from the longer in-plane cell edge until the block holds at least
// 5000 atoms, then shrinks until it holds at most 5000; each in-plane count
// is capped at 6 and raised to 1 when it came out 0.
BlockCounts sizeFaceBlock(const Cell& A, int LATM, Face face, Layer layer);

}  // namespace slabcomposer
