// The shell's command fixture (a job folder with the recording kit and the
// run's context) with a fresh working record of the crystal shape.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "shape/face_list.h"
#include "shape/shape_state.h"

namespace shape {

struct ShapeFixture : shell::CommandFixture {
  std::unique_ptr<ShapeState> state = ShapeState::create();

  // The planes in use as "h k l weight [label]" lines.
  std::vector<std::string> planes() const {
    std::vector<std::string> out;
    const PlaneList& p = state->planes;
    for (int i = 0; i < p.NPLANE; ++i) {
      std::ostringstream s;
      s << p.IPLANE[i][0] << ' ' << p.IPLANE[i][1] << ' ' << p.IPLANE[i][2] << ' ' << p.PLANEE[i]
        << " [" << p.FNAME[i] << ']';
      out.push_back(s.str());
    }
    return out;
  }

  // Sets the plane list to `hkl` with the weights `w` and labels "(3I2)".
  void setPlanes(const std::vector<Miller>& hkl, const std::vector<float>& w) {
    PlaneList& p = state->planes;
    p.NPLANE = static_cast<int>(hkl.size());
    for (std::size_t i = 0; i < hkl.size(); ++i) {
      p.IPLANE[i] = hkl[i];
      p.PLANEE[i] = w[i];
      p.FNAME[i] = planeLabel(hkl[i]);
    }
  }
};

}  // namespace shape
