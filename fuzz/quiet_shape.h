// The crystal-shape command run on the files of the current folder with the
// fake kit, for the targets that must know how many planes a face list
// gives before they let the verbose listings run: those write one line per
// plane for every corner candidate (n^4/6 lines for n planes: about 7
// million and a minute for 80 planes), so their run time grows with the
// planes by design.
#pragma once

#include <memory>
#include <string_view>

#include "context/vorfax_state.h"
#include "fake_kit.h"
#include "resources.h"
#include "shape/quavel.h"
#include "shape/shape_state.h"
#include "textio.h"

namespace fuzz {

// The most planes, after the symmetry step, that a verbose run may list.
inline constexpr int kVerbosePlanes = 16;

// Runs the command for the job `job` under the settings `set` in the current
// folder (its files may change); the planes it built. The command ends with
// one of its result codes or the fatal file error of a face file that does
// not read.
inline int shapePlanes(const shell::Settings& set, const shell::Cell& cell, std::string_view job) {
  kit::FakeKit kit(&resources::all());
  shell::Vorfax vx(kit);
  vx.job.JNAME = std::string(job);
  vx.job.NJ = static_cast<int>(job.size());
  vx.log.create(".");
  vx.set = set;
  const std::unique_ptr<shape::ShapeState> state = shape::ShapeState::create();
  int IERR = -1;
  try {
    shape::runQuavel(vx, cell, vx.job.JNAME, IERR, *state);
    if (IERR != shape::kShapeMade && IERR != shape::kSliceEnergyOrSymmetry &&
        IERR != shape::kTooManyCorners && IERR != shape::kNoFaceFile &&
        IERR != shape::kNoCrystal && IERR != shape::kViewerFieldMisfit) {
      __builtin_trap();
    }
  } catch (const textio::FileError&) {
  }
  return state->planes.NPLANE;
}

}  // namespace fuzz
