// "&Setup": the settings dialog (RNSETUP) and the file operations that some
// settings ask for afterwards. Settings are kept in the settings record only;
// nothing is saved.
#pragma once

#include <ostream>

#include "context/vorfax_state.h"

namespace shell {

// Shows the settings dialog, modal, and stores its fields in IRSET/RSET.
// "Use Dummy", "Purge face analysis files", "Probe Radius Auto",
// "Use HABSYM2.LST", "Use block_s" and the verbose field open unticked or
// empty every time; the method, "Calculate Field", "YM", the probe radius and
// SCHG show their current values. A lower-case "v" typed first in the
// unlabelled field turns on the verbose listings; "Probe Radius Auto" clears
// "Calculate Field". With "Use Dummy" ticked, dummy.dat is written anew and
// copied to haten.dat.
void RNSETUP(Vorfax& vx);

// The seven lines of the dummy face file: the faces +-100, +-010, +-001 at
// weight 10.
void writeDummyFaces(std::ostream& out);

}  // namespace shell
