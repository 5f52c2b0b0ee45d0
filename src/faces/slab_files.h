// Slab files: molecule layers cut from the doubled blocks a and b.
#pragma once

#include "faces/face_state.h"

namespace faces {

// bl_110.ins, bl_101.ins, bl_b101.ins from block a in hand (after the -100
// plane scan).
Step writeSlabsOfBlockA(FaceRun& run);

// bl_011.ins, bl_111.ins from block_b.ins (after the -101 slab scan).
Step writeSlabsOfBlockB(FaceRun& run);

}  // namespace faces
