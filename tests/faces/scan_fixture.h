// A face run on a block made up by a test: the run context with the
// recording kit and a run log, in a temporary folder that is current while
// the test runs; the scans write their files there.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "faces/face_state.h"
#include "kit/fake_kit.h"
#include "kit/temp_folder.h"

namespace faces::test {

struct TestAtom {
  std::string name;
  crystal::Vec3 frac;
  float radius;
  float charge;
  int molecule;
};

class ScanFixture {
 public:
  explicit ScanFixture(const crystal::Cell& structureCell) {
    vx.log.create(".");
    run = std::make_unique<FaceRun>(vx, structureCell);
    run->PROBER = 1.5f;
    vx.set.RSET(shell::rss::ProbeOffset) = 6.0f;
    vx.set.RSET(shell::rss::ShortestEdge) =
        std::min({structureCell[0], structureCell[1], structureCell[2]});
  }

  // Puts `atoms` into the table in the order given, with the block cell and
  // its matrix; CAT = ORT x (x, y, z).
  void load(const crystal::Cell& blockCell, const std::vector<TestAtom>& atoms) {
    BlockAtoms& b = run->atoms;
    b.BCELL = blockCell;
    for (int a = 0; a < 3; ++a) b.GS[a] = STEP / blockCell[a];
    EXPECT_TRUE(crystal::MATL(blockCell, vx.ort.ORT, vx.ort.RECMAT));
    b.LATM = static_cast<int>(atoms.size());
    for (int i = 0; i < b.LATM; ++i) {
      const TestAtom& t = atoms[i];
      b.tab().AT[i] = {t.frac[0], t.frac[1], t.frac[2], t.radius, t.charge, 0.0f};
      b.tab().ATNM[i] = crystal::toAtomName(t.name);
      crystal::F32C(b.CAT[i], t.frac, vx.ort.ORT);
      b.INMOL[i] = t.molecule;
      b.INDAT[i] = 0;
    }
  }

  void setBlockS(bool on) {
    vx.set.RSET(shell::rss::UseBlockS) = on ? 1.0f : 0.0f;
    run->YLO = on ? 0.0f : 1.0f;
    run->YHI = on ? 1.0f : 2.0f;
  }

  static std::string read(const std::string& name) {
    std::ifstream in(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string logText() {
    vx.log.flush();
    return read("VORFAX.LOG");
  }

  TempFolder folder;
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  std::unique_ptr<FaceRun> run;
};

}  // namespace faces::test
