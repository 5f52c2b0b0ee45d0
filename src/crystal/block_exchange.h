// What slabcomposer and the face analysis agree on about the block files
// (block_a.ins, block_b.ins, block_c.ins) that the one writes and the other
// reads: how far out an atom of a block may lie. (How both replace their
// files, and the journal of a replacement that did not finish, is
// kit/file_set.h.)
#pragma once

#include "crystal/types.h"

namespace crystal {

// Largest size of a fractional coordinate. The face analysis writes every
// atom back in fixed columns (slab files F8.3, hit files F9.3) and walks its
// probes from the outermost atom to the innermost, so one atom far out would
// fill those columns with asterisks or make the probe paths endless. The
// slab files write x, y and z as F8.3 and read them back free-form, so a
// value needs a blank before it: -99.999 .. 999.999. Cut from a block within
// +-M cells, a slab atom lies one cell further out (the doubling) and is
// moved by whole cells by the centroid of its molecule: down by at most
// M + 2 (to -2M - 2), up by at most 2M + 1 (to 3M + 2). With M = 40 that is
// -82 .. 122.
inline constexpr float kMaxCells = 40.0f;

// Largest distance, in angstrom, of an atom from the file's origin along
// each cell edge (its fractional coordinate times the edge). It bounds every
// probe path: a probe-grid column at most (2 x 1000 + 6) / 0.2 = 10030
// steps; a plane-probe or slice column at most the 6000 angstrom across the
// box of the atoms plus twice the probe, about 30000 steps (the slab scans,
// whose atoms the slab files move by up to three times their distance, about
// three times that).
inline constexpr float kMaxReach = 1000.0f;

// True when x, y and z are finite, within kMaxCells, and within kMaxReach
// angstrom along the edges of `cell` and, when given, of `also` (the
// structure cell, whose matrix converts the coordinates of every block).
bool withinBounds(const Vec3& x, const Cell& cell, const Cell* also = nullptr);

}  // namespace crystal
