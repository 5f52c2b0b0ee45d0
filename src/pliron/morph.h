// pliron: the morphological importance menu and the aid to determining
// morphology, run by choices 2 and 3 of the main menu.
#pragma once

#include "session.h"

namespace pliron {

// `morph2`: the MORPHOLOGICAL IMPORTANCE MENU. Returns with the list file
// closed.
void morph2(Session& s);

// `maid`: the aid to determining morphology. Returns with the list file
// closed.
void maid(Session& s);

}  // namespace pliron
