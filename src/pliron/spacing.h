// pliron: the interplanar spacing dialogue.
#pragma once

#include "session.h"

namespace pliron {

// `calc`: asks for planes one at a time and shows d(hkl) of each, on the
// console and, on request, in the list file behind the results header.
void calc(Session& s);

}  // namespace pliron
