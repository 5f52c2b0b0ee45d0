// One crystal-shape command on a test crystal: a job folder holding its face
// file or BFDH list and symmetry file, the recording kit, and QUAVEL run
// with the crystal's method and "Use Dummy" setting.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "context/vorfax_state.h"
#include "crystals.h"
#include "fake_kit.h"
#include "shape/quavel.h"
#include "temp_dir.h"

namespace shape::test {

struct QuavelRun {
  TempDir t;
  CurrentFolder here{t.path()};
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  int IERR = -1;

  // With `state`, the command runs on that working record, which tells
  // afterwards what each step left.
  explicit QuavelRun(const CrystalCase& c, ShapeState* state = nullptr) {
    if (!c.faceFile.empty()) t.write("haten.dat", c.faceFile);
    if (!c.bfdhList.empty()) t.write("pli_face.lst", c.bfdhList);
    if (!c.habsym.empty()) t.write("HABSYM.LST", c.habsym);
    vx.job.JNAME = c.job;
    vx.job.NJ = static_cast<int>(c.job.size());
    vx.job.DRIVE = t.path() / "exe";
    vx.set.IRSET(shell::irs::Method) = c.method;
    vx.set.IRSET(shell::irs::UseDummy) = c.useDummy;
    vx.log.create();
    if (state != nullptr) {
      runQuavel(vx, c.cell, c.job, IERR, *state);
    } else {
      QUAVEL(vx, c.cell, vx.job.NJ, IERR, vx.job.JNAME, vx.job.DRIVE);
    }
    vx.log.flush();
  }

  std::string log() const { return t.read("VORFAX.LOG"); }
};

}  // namespace shape::test
