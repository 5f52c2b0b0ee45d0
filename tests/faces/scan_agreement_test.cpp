// The contact search by the cell grid, spread over threads, must leave every
// file and result of the probe scans exactly as the search in table order
// does, on blocks that are hard for it: equal positions, atoms on the window
// bounds and outside the window, and atoms at exactly the contact distance
// from a probe position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "faces/block_input.h"
#include "faces/contact_search.h"
#include "faces/molecules.h"
#include "faces/plane_probe.h"
#include "faces/probe_grid.h"
#include "scan_fixture.h"

namespace faces {
namespace {

using crystal::Vec3;
using test::ScanFixture;
using test::TestAtom;

constexpr float kEdge = 8.0f;  // cell edge; with ORT = 8 x identity positions are exact

// Everything a scan leaves behind.
struct ScanOutput {
  std::map<std::string, std::string> files;
  std::string log;
  std::vector<unsigned char> INDAT;
  std::vector<ResultRow> rows;
  std::array<int, 6> NHIT{};
};

bool sameRow(const ResultRow& a, const ResultRow& b) {
  return a.RVE == b.RVE && a.RAREA == b.RAREA && a.RDIST == b.RDIST && a.IDON == b.IDON &&
         a.RDON == b.RDON && a.IADH == b.IADH && a.FRVE == b.FRVE && a.BVA == b.BVA &&
         a.FMM == b.FMM;
}

// A block of `n` atoms for the faces normal to `axis`: fractional positions
// on a lattice of 1/32 (so that positions coincide), some exactly on the
// window bounds 1.0 and 2.0, about a third outside the window; a few names
// of the H-bond list; charges with zeros; molecule numbers with zeros.
// `lift` (in 32nds of the cell) moves the block up along the axis, away
// from the plane of the - face.
std::vector<TestAtom> randomBlock(std::mt19937& rng, int axis, int n, int lift = 0) {
  std::uniform_int_distribution<int> along(0, 24), across(16, 80), pick(0, 99), molecule(0, 6);
  const char* names[] = {"O1", "O2", "N1", "C1", "C2", "H1", "CL1"};
  const float radii[] = {1.52f, 1.55f, 1.7f, 1.2f, 1.75f};
  const float charges[] = {-0.5f, 0.0f, 0.25f, 0.125f, -0.375f};
  std::vector<TestAtom> atoms;
  for (int i = 0; i < n; ++i) {
    TestAtom t;
    for (int a = 0; a < 3; ++a) t.frac[a] = (a == axis ? along(rng) + lift : across(rng)) / 32.0f;
    if (pick(rng) < 10) t.frac[(axis + 1) % 3] = pick(rng) < 50 ? 1.0f : 2.0f;
    if (i > 0 && pick(rng) < 8) t.frac = atoms[pick(rng) % i].frac;
    t.name = names[pick(rng) % 7];
    t.radius = radii[pick(rng) % 5];
    t.charge = charges[pick(rng) % 5];
    t.molecule = molecule(rng);
    atoms.push_back(t);
  }
  return atoms;
}

// Adds atoms at exactly the contact distance PROBER + radius (in the single-
// precision test) from probe positions in `probes`; returns how many.
int plantAtContact(std::vector<TestAtom>& atoms, const std::vector<Vec3>& probes, float prober,
                   int axis) {
  int planted = 0;
  for (const Vec3& probe : probes) {
    const float radius = 1.5f;
    Vec3 at = probe;
    at[(axis + 1) % 3] += prober + radius;
    if (touches(at, radius, probe, prober)) continue;
    const float dx = at[0] - probe[0], dy = at[1] - probe[1], dz = at[2] - probe[2];
    if (std::sqrt((dx * dx + dy * dy) + dz * dz) != prober + radius) continue;
    atoms.push_back({"O1", {at[0] / kEdge, at[1] / kEdge, at[2] / kEdge}, radius, -0.5f, 1});
    ++planted;
  }
  return planted;
}

// Probe positions that the scans of `axis` pass through: the grid scan's
// columns (start one step inside the column start, accumulated steps) and
// the plane scans' depth steps, for a few columns.
std::vector<Vec3> someProbePositions(const ScanFixture& fx, int axis, float top, float bottom) {
  std::vector<Vec3> probes;
  const float GS = STEP / kEdge;
  const int c = axis == 0 ? 1 : 0, r = axis == 2 ? 1 : 2;
  // Grid scan, + face: columns of the first rows.
  float gr = 1.0f - GS;
  for (int row = 0; row < 6; ++row, gr += GS) {
    float gc = 1.0f - GS;
    for (int col = 0; col < 40; ++col, gc += GS) {
      if (col % 7 != row) continue;
      Vec3 GP{};
      GP[c] = gc;
      GP[r] = gr;
      GP[axis] = top + 6.0f / kEdge;
      for (int s = 0; GP[axis] > bottom; ++s) {
        GP[axis] -= GS;
        if (s % 9 == 4) probes.push_back({GP[0] * kEdge, GP[1] * kEdge, GP[2] * kEdge});
      }
    }
  }
  // Plane scans, + and - face: a few depth steps of a few columns.
  for (Face face : {Face::Plus100, Face::Minus100, Face::Plus010, Face::Minus010, Face::Plus001,
                    Face::Minus001}) {
    const PlaneProbe plane = planeFace(face, false);
    if (plane.windowAxes[0] == axis || plane.windowAxes[1] == axis) continue;
    const PlaneGeometry g = planeGeometry(plane.points, fx.vx.ort.ORT);
    for (int I = 3; I < g.IS1; I += 11) {
      for (int J = 5; J < g.IS2; J += 13) {
        Vec3 PN4;
        for (int a = 0; a < 3; ++a) PN4[a] = g.P2[a] + I * g.PN2[a] + J * g.PN3[a];
        for (int depth = -80; depth <= 80; depth += 7) {
          Vec3 PN5;
          for (int a = 0; a < 3; ++a) PN5[a] = PN4[a] + static_cast<float>(depth) * g.V4[a];
          probes.push_back(PN5);
        }
      }
    }
  }
  return probes;
}

ScanOutput runScans(ScanFixture& fx, int axis, const ScanOptions& options) {
  // Each run starts from an empty job folder, log and result record.
  static const Face kPlus[3] = {Face::Plus100, Face::Plus010, Face::Plus001};
  static const Face kMinus[3] = {Face::Minus100, Face::Minus010, Face::Minus001};
  fx.run->results = FaceResults{};
  std::fill(fx.run->atoms.INDAT.begin(), fx.run->atoms.INDAT.end(), 0);
  const auto scanFiles = [] {
    std::vector<std::string> names;
    for (const char* pattern : {"*_hit.ins", "*_mhit.ins", "*_map.lst"}) {
      for (const auto& name : textio::files::list(pattern)) names.push_back(name);
    }
    return names;
  };
  for (const auto& name : scanFiles()) std::filesystem::remove(name);
  fx.vx.log.create(".");
  probeGridScan(*fx.run, kPlus[axis], options);
  probeGridScan(*fx.run, kMinus[axis], options);
  planeProbeScan(*fx.run, kPlus[axis], options);
  planeProbeScan(*fx.run, kMinus[axis], options);
  fx.run->outputs.commit();

  ScanOutput out;
  out.log = fx.log();
  for (const auto& name : scanFiles()) out.files[name] = fx.read(name);
  out.INDAT.assign(fx.run->atoms.INDAT.begin(), fx.run->atoms.INDAT.begin() + fx.run->atoms.LATM);
  out.rows.assign(fx.run->results.rows.begin(), fx.run->results.rows.end());
  out.NHIT = fx.run->results.NHIT;
  return out;
}

using ScanAgreement = ScanFixture;

TEST_F(ScanAgreement, GridSearchGivesTheFilesAndResultsOfTheSearchInTableOrder) {
  std::mt19937 rng(1512);
  int planted = 0, hitFiles = 0;
  // Trials 6 to 8: blocks whose lowest atom lies 4 to 6 A above the plane
  // of the - face, which its probe reaches only by the depth steps that go
  // on past its mirrored range.
  int liftedMinusHits = 0;
  for (int trial = 0; trial < 9; ++trial) {
    const int axis = trial % 3;
    const int lift = trial < 6 ? 0 : 16 + 4 * (trial - 6);
    const crystal::Cell cell{kEdge, kEdge, kEdge, 90.0f, 90.0f, 90.0f};
    ScanFixture& fx = *this;
    fx.start(cell);
    fx.vx.set.IRSET(shell::irs::CalcField) = 1;
    fx.vx.set.RSET(shell::rss::VerboseRan) = 1.0f;
    fx.run->PROBER = trial < 3 ? 1.5f : 2.5f;
    fx.setBlockS(trial == 5);
    fx.run->hb.count = 3;
    fx.run->hb.IHB = {crystal::kDonor, crystal::kAcceptor, crystal::kAcceptor};
    fx.run->hb.HBNM[0] = crystal::toAtomName("N1");
    fx.run->hb.HBNM[1] = crystal::toAtomName("O1");
    fx.run->hb.HBNM[2] = crystal::toAtomName("Cl1");

    std::vector<TestAtom> atoms = randomBlock(rng, axis, 120 + 20 * trial, lift);
    fx.load(cell, atoms);
    fx.exactMatrix(kEdge);
    float top = -1e9f, bottom = 1e9f;
    for (const TestAtom& t : atoms) {
      top = std::max(top, t.frac[axis]);
      bottom = std::min(bottom, t.frac[axis]);
    }
    planted += plantAtContact(atoms, someProbePositions(fx, axis, top, bottom), fx.run->PROBER, axis);
    // A lifted block keeps its lowest atom where the lift put it.
    const float floor = static_cast<float>(lift) / 32.0f;
    std::erase_if(atoms, [&](const TestAtom& t) { return t.frac[axis] < floor; });
    // The table runs from the highest atom along the axis to the lowest.
    std::stable_sort(atoms.begin(), atoms.end(), [axis](const TestAtom& a, const TestAtom& b) {
      return a.frac[axis] > b.frac[axis];
    });
    fx.load(cell, atoms);
    fx.exactMatrix(kEdge);

    const ScanOutput reference = runScans(fx, axis, {ContactMethod::InOrder, 1});
    const ScanOutput fast = runScans(fx, axis, {ContactMethod::Grid, 3});
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_EQ(fast.files.size(), reference.files.size());
    for (const auto& [name, text] : reference.files) {
      EXPECT_EQ(fast.files.at(name), text) << name;
      if (name.find("_hit.ins") != std::string::npos && text.size() > 60) ++hitFiles;
    }
    EXPECT_EQ(fast.log, reference.log);
    EXPECT_EQ(fast.INDAT, reference.INDAT);
    EXPECT_EQ(fast.NHIT, reference.NHIT);
    for (std::size_t r = 0; r < reference.rows.size(); ++r) {
      EXPECT_TRUE(sameRow(fast.rows[r], reference.rows[r])) << "row " << r + 1;
    }
    if (lift > 0 && reference.NHIT[axis * 2 + 1] > 0) ++liftedMinusHits;
  }
  // The blocks did give hits, and atoms at exactly the contact distance.
  EXPECT_GT(hitFiles, 12);
  EXPECT_GT(planted, 50);
  EXPECT_EQ(liftedMinusHits, 3);
}

}  // namespace
}  // namespace faces

namespace faces {
namespace {

using ExampleBlocks = test::ScanFixture;

// The three face blocks of the example job as the run reads them (charges,
// sort, molecules): both searches give the same files and results, and every
// face of rows 1..12 has hits.
TEST_F(ExampleBlocks, BothSearchesAgreeAndEveryFaceHasHits) {
  for (const auto& e : std::filesystem::directory_iterator(EXAMPLE_DIR)) {
    std::filesystem::copy_file(e.path(), t.path() / e.path().filename());
  }
  const crystal::Cell cell{11.7207f, 6.3276f, 11.3916f, 90.0f, 94.273f, 90.0f};
  start(cell);
  vx.set.IRSET(shell::irs::CalcField) = 1;
  run->hb.count = 2;
  run->hb.IHB = {crystal::kDonor, crystal::kAcceptor};
  run->hb.HBNM[0] = crystal::toAtomName("H7");
  run->hb.HBNM[1] = crystal::toAtomName("O4");
  for (Block block : {Block::A, Block::B, Block::C}) {
    const int axis = static_cast<int>(block);
    SCOPED_TRACE(axis);
    ASSERT_EQ(readBlock(*run, block), Step::Next);
    ASSERT_EQ(buildMolecules(*run), Step::Next);
    // The scans leave the table as they found it, so both runs see one block.
    const ScanOutput reference = runScans(*this, axis, {ContactMethod::InOrder, 1});
    const ScanOutput fast = runScans(*this, axis, {ContactMethod::Grid, 0});
    EXPECT_EQ(fast.files, reference.files);
    EXPECT_EQ(fast.log, reference.log);
    for (int r : {axis * 2 + 1, axis * 2 + 2, axis * 2 + 7, axis * 2 + 8}) {
      EXPECT_TRUE(sameRow(fast.rows[r - 1], reference.rows[r - 1])) << "row " << r;
      EXPECT_GT(fast.rows[r - 1].RVE[0], 0.0f) << "row " << r;
      EXPECT_LT(fast.rows[r - 1].RVE[1], 0.0f) << "row " << r;
      EXPECT_GT(fast.rows[r - 1].RDIST[0], 0.0f) << "row " << r;
    }
    EXPECT_GT(fast.NHIT[axis * 2], 0);
    EXPECT_GT(fast.NHIT[axis * 2 + 1], 0);
  }
}

}  // namespace
}  // namespace faces
