#include "faces/analyse.h"

namespace faces {

// The face analysis is not built yet: nothing is done and the code comes
// back unchanged.
void SUB_ANALYSE_F(shell::Vorfax& /*vx*/, const shell::Cell& /*cell*/, int& /*code*/) {}

}  // namespace faces
