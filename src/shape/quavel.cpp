#include "shape/quavel.h"

namespace shape {

// The crystal shape is not built yet: nothing is done and the code says
// that no face file was read.
void QUAVEL(shell::Vorfax& /*vx*/, const shell::Cell& /*CELL*/, const int& /*NJ*/, int& IERR,
            const std::string& /*JNAME*/, const std::filesystem::path& /*DRIVE*/) {
  IERR = kNoFaceFile;
}

}  // namespace shape
