// The face tests' fixture with a block made up by a test: atoms put straight
// into the table (names, fractional positions, radii, charges, molecule
// numbers), the block cell and its matrix, CAT = ORT x (x, y, z). The scans
// write their files into the fixture's job folder.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "face_fixture.h"

namespace faces::test {

struct TestAtom {
  std::string name;
  crystal::Vec3 frac;
  float radius;
  float charge;
  int molecule;
};

struct ScanFixture : FaceFixture {
  // A fresh command for the structure cell: probe radius 1.5, the probe
  // start offset and field reach the run sets, plain window.
  void start(const crystal::Cell& structureCell) {
    newRun(structureCell);
    run->PROBER = 1.5f;
    vx.set.RSET(shell::rss::ProbeOffset) = 6.0f;
    vx.set.RSET(shell::rss::ShortestEdge) =
        std::min({structureCell[0], structureCell[1], structureCell[2]});
  }

  // Puts `atoms` into the table in the order given.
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

  // A cubic matrix ORT = edge x identity in place of the block cell's, with
  // CAT to match: Cartesian positions then are exact multiples of the
  // fractional ones.
  void exactMatrix(float edge) {
    vx.ort.ORT = {edge, 0, 0, 0, edge, 0, 0, 0, edge};
    BlockAtoms& b = run->atoms;
    for (int i = 0; i < b.LATM; ++i) {
      crystal::F32C(b.CAT[i], {b.tab().AT[i][0], b.tab().AT[i][1], b.tab().AT[i][2]}, vx.ort.ORT);
    }
  }

  void setBlockS(bool on) {
    vx.set.RSET(shell::rss::UseBlockS) = on ? 1.0f : 0.0f;
    run->YLO = on ? 0.0f : 1.0f;
    run->YHI = on ? 1.0f : 2.0f;
  }

  // The file `name` as the scans left it: what they wrote is put in place
  // first.
  std::string read(const std::string& name) {
    run->outputs.commit();
    return t.read(name);
  }
};

}  // namespace faces::test
