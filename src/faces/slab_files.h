// Slab files: molecule layers cut from the doubled blocks a and b.
#pragma once

#include "faces/face_state.h"

namespace faces {

// bl_110.ins, bl_101.ins, bl_b101.ins from block a in hand (after the -100
// plane scan): the table is doubled along a (LATM = 2n), its molecules
// numbered (INMOL, NMOL), and the charges of its rows kept in
// run.slabCharges for the slab scans. Stops the command with its own box
// (code 3) when the block holds more than 10000 atoms, and with its code
// unchanged and the molecule-limit box when a 10000th molecule number would
// be needed; no file is written then.
Step writeSlabsOfBlockA(FaceRun& run);

// bl_011.ins, bl_111.ins from block_b.ins (after the -101 slab scan), read
// and charged as block b is but not sorted, doubled along b. Stops the
// command with code 2 when block_b.ins is missing, and as the a-block stage
// on its limits.
Step writeSlabsOfBlockB(FaceRun& run);

}  // namespace faces
