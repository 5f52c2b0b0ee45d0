// Whole runs of slabcomposer in a temporary folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "crystal/block_exchange.h"
#include "file_size_limit.h"
#include "structure_reader.h"
#include "test_support.h"
#include "textio.h"

namespace slabcomposer {
namespace {

using test::atomLine;
using test::generatedAtoms;
using test::packedCell;
using test::readLines;
using test::readText;
using test::RunResult;
using test::runIn;
using test::TempDir;
using test::writeText;
namespace fs = std::filesystem;

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// An atom line as the tests read it back: name, x, y, z and, for block
// files, the molecule number.
struct AtomLine {
  std::string name;
  std::array<float, 3> x;
  int molecule;
};

std::vector<AtomLine> atomLines(const fs::path& file) {
  const auto lines = readLines(file);
  std::vector<AtomLine> atoms;
  bool inAtoms = false;
  for (const auto& l : lines) {
    if (l.rfind("HKLF", 0) == 0) break;
    if (inAtoms) {
      AtomLine a{l.substr(0, 4), {}, -1};
      float sfac = 0;
      if (l.size() > 47)
        textio::readFree(l.substr(4, 35) + l.substr(47),
                         {&sfac, &a.x[0], &a.x[1], &a.x[2], &a.molecule});
      else
        textio::readFree(l.substr(4), {&sfac, &a.x[0], &a.x[1], &a.x[2]});
      atoms.push_back(a);
    }
    if (l == "FVAR") inAtoms = true;
  }
  return atoms;
}

std::vector<std::string> head(const fs::path& file, std::size_t n) {
  auto lines = readLines(file);
  lines.resize(std::min(n, lines.size()));
  return lines;
}

const std::string kCellLine =
    "CELL 0.71069     8.0000    9.0000   10.0000    90.000   100.500    90.000";

// ---------------------------------------------------------------------------
// The fixture p1p.ins: two molecules of three atoms in an 8 x 9 x 10 cell.
//   molecule 1: O1 (0.12345 0.10 0.55), C1 (0.20 0.15 0.25), H1 (0.27655 0.20 -0.05)
//               centroid (0.20, 0.15, 0.25), sum 0.60
//   molecule 2: N2 (0.40 0.50 0.30), C2 (0.68 0.55 0.35), O2 (1.02 0.60 0.40)
//               centroid (0.70, 0.55, 0.35), sum 1.60
// Six atoms: every sized count reaches the cap of 6, so ncube_block.ins is
// 6 x 6 x 6 cells and every face block 2 x 6 x 6 (in its own axis order).
class FixtureRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(test::fixture("p1p.ins"), dir / "p1p.ins");
  }
  TempDir dir;
};

// Translation of the cell of a molecule number in a block of `n` cells (c fastest).
std::array<int, 3> cellOf(int molecule, int nfrag, const std::array<int, 3>& n) {
  const int cell = (molecule - 1) / nfrag;
  return {cell / (n[1] * n[2]), (cell / n[2]) % n[1], cell % n[2]};
}

TEST_F(FixtureRun, FullModeWritesBlocksAndLayers) {
  const auto r = runIn(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, " Please Wait\n Slabcomposer Exit\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"p1p.ins", "ncube_block.ins", "block_a.ins", "block_b.ins",
                                   "block_c.ins", "bl_110.ins", "bl_101.ins", "bl_011.ins",
                                   "bl_111.ins"}));

  EXPECT_EQ(head(dir / "ncube_block.ins", 7),
            (std::vector<std::string>{"TITL  ncube BLOCK", kCellLine, "LATT -1",
                                      "REM IA IB IC LATM TOT    6    6    6    6   1296", "FVAR",
                                      "O1      1   0.12345   0.10000   0.55000 11. .05     1",
                                      "C1      1   0.20000   0.15000   0.25000 11. .05     1"}));
  EXPECT_EQ(atomLines(dir / "ncube_block.ins").size(), 1296u);

  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> faces = {
      {"block_a.ins", "TITL   6x 6_bc BLOCK", "REM double layer of a face",
       "REM IA IB IC LATM TOT    2    6    6    6    432"},
      {"block_b.ins", "TITL   6x 6_ac BLOCK", "REM double layer of b face",
       "REM IA IB IC LATM TOT    6    2    6    6    432"},
      {"block_c.ins", "TITL   6x 6_ab BLOCK", "REM double layer of c face",
       "REM IA IB IC LATM TOT    6    6    2    6    432"},
  };
  for (const auto& [file, title, remark, counts] : faces) {
    const auto lines = readLines(dir / file);
    ASSERT_EQ(lines.size(), 6u + 432u + 1u) << file;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{title, remark, counts, kCellLine, "LATT -1", "FVAR"}));
    EXPECT_EQ(lines[8], "H1      1   0.27655   0.20000  -0.05000 11. .05     1") << file;
    EXPECT_EQ(lines.back(), "HKLF 4");
  }
  // Last atom of each block: O2 of the far cell, molecule 72 x 2 = 144.
  EXPECT_EQ(readLines(dir / "block_a.ins")[437],
            "O2      1   2.02000   5.60000   5.40000 11. .05   144");
  EXPECT_EQ(readLines(dir / "block_b.ins")[437],
            "O2      1   6.02000   1.60000   5.40000 11. .05   144");
  EXPECT_EQ(readLines(dir / "block_c.ins")[437],
            "O2      1   6.02000   5.60000   1.40000 11. .05   144");
  // Cell (0, 0, 1) of block a: molecules 3 and 4, z one higher.
  EXPECT_EQ(readLines(dir / "block_a.ins")[14],
            "H1      1   0.27655   0.20000   0.95000 11. .05     3");
}

// Shifts by hand (centroid coordinates below 1 in the cell at the origin):
//   (110) from block a: s = t2 + 1 when cx + cy > 1: molecule 1 (0.35) t2,
//         molecule 2 (1.25) t2 + 1; x moves.
//   (101) from block a: s = t3 + 1 when cx + cz > 1: molecule 1 (0.45) t3,
//         molecule 2 (1.05) t3 + 1; x moves.
//   (011) from block b: s = t3 + 1 when cy + cz > 1: both (0.40, 0.90) t3;
//         y moves.
TEST_F(FixtureRun, LayerFilesMoveEachMoleculeByTheShiftRule) {
  ASSERT_EQ(runIn(dir.path()).status, 0);
  struct Layer {
    std::string file, block, title, remark;
    int shifted;
    std::array<int, 3> n;
    int (*shift)(const std::array<int, 3>& t, int fragment);
  };
  const std::vector<Layer> layers = {
      {"bl_110.ins", "block_a.ins", "TITL 110 BLOCK", "REM 110 layer", 0, {2, 6, 6},
       [](const std::array<int, 3>& t, int f) { return t[1] + (f == 2 ? 1 : 0); }},
      {"bl_101.ins", "block_a.ins", "TITL 101 BLOCK", "REM 101 layer", 0, {2, 6, 6},
       [](const std::array<int, 3>& t, int f) { return t[2] + (f == 2 ? 1 : 0); }},
      {"bl_011.ins", "block_b.ins", "TITL 011 BLOCK", "REM 011 layer", 1, {6, 2, 6},
       [](const std::array<int, 3>& t, int) { return t[2]; }},
  };
  for (const auto& layer : layers) {
    EXPECT_EQ(head(dir / layer.file, 5),
              (std::vector<std::string>{layer.title, layer.remark, kCellLine, "LATT -1", "FVAR"}));
    EXPECT_EQ(readLines(dir / layer.file).back(), "HKLF 4");
    const auto block = atomLines(dir / layer.block);
    const auto moved = atomLines(dir / layer.file);
    ASSERT_EQ(moved.size(), block.size()) << layer.file;
    for (std::size_t i = 0; i < block.size(); ++i) {
      const int fragment = (block[i].molecule - 1) % 2 + 1;
      const auto t = cellOf(block[i].molecule, 2, layer.n);
      std::array<float, 3> expected = block[i].x;
      expected[layer.shifted] -= static_cast<float>(layer.shift(t, fragment));
      EXPECT_EQ(moved[i].name, block[i].name);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(moved[i].x[k], expected[k], 1e-5) << layer.file << " atom " << i;
    }
  }
  // Worked by hand: O2 of cell (1, 5, 5) in block a, s = 6 for both layers;
  // H1 of cell (1, 2, 3) in (101): x 1.27655 - 3.
  const auto b110 = readLines(dir / "bl_110.ins");
  const auto b101 = readLines(dir / "bl_101.ins");
  EXPECT_EQ(b110[5 + 431], "O2      1  -3.98000   5.60000   5.40000 11. .05");
  EXPECT_EQ(b101[5 + 431], "O2      1  -3.98000   5.60000   5.40000 11. .05");
  const int h1 = ((1 * 6 + 2) * 6 + 3) * 6 + 2;  // cell (1,2,3), third atom
  EXPECT_EQ(b101[5 + h1], "H1      1  -1.72345   2.20000   2.95000 11. .05");
  const auto b011 = readLines(dir / "bl_011.ins");
  const int n2 = ((5 * 2 + 1) * 6 + 4) * 6 + 3;  // block b cell (5,1,4), fourth atom
  EXPECT_EQ(b011[5 + n2], "N2      1   5.40000  -2.50000   4.30000 11. .05");
}

// (111): IMAX = 6 - 1 = 5 in every block. A copy in cell t has the centroid
// sum 0.6 + t1 + t2 + t3 (molecule 1) or 1.6 + ... (molecule 2), so molecule
// 1 is taken with t1 + t2 + t3 <= 4 and molecule 2 with <= 3. Per block
// (t along the normal 0 or 1, the others 0-5) that is 15 + 10 = 25 copies of
// molecule 1 and 10 + 6 = 16 of molecule 2: 41 molecules, 123 atoms, 369 in
// all three. Every cell with t1 + t2 + t3 <= 4 has a coordinate below 2, so
// the distinct copies are all cells with that sum: C(7,3) = 35 of molecule 1
// and C(6,3) = 20 of molecule 2, 55 molecules or 165 atoms, each kept where
// it came first: block a, then b, then c, by molecule number within a block.
TEST_F(FixtureRun, Layer111KeepsTheFirstCopyOfEveryMoleculeBelowThePlane) {
  ASSERT_EQ(runIn(dir.path()).status, 0);
  const auto lines = readLines(dir / "bl_111.ins");
  ASSERT_EQ(lines.size(), 5u + 165u + 1u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{"TITL 111 BLOCK", "REM 111 layer", kCellLine, "LATT -1",
                                      "FVAR",
                                      "O1      1   0.12345   0.10000   0.55000 11. .05",
                                      "C1      1   0.20000   0.15000   0.25000 11. .05",
                                      "H1      1   0.27655   0.20000  -0.05000 11. .05"}));
  // The first copy from block b: molecule 1 of cell (2, 0, 0).
  EXPECT_EQ(lines[5 + 123], "O1      1   2.12345   0.10000   0.55000 11. .05");
  EXPECT_EQ(lines.back(), "HKLF 4");

  // Expected order of the copies: (fragment, t1, t2, t3).
  using Copy = std::array<int, 4>;
  std::vector<Copy> expected;
  std::set<Copy> seen;
  const std::array<std::array<int, 3>, 3> blocks = {{{2, 6, 6}, {6, 2, 6}, {6, 6, 2}}};
  for (const auto& n : blocks)
    for (int i = 0; i < n[0]; ++i)
      for (int j = 0; j < n[1]; ++j)
        for (int k = 0; k < n[2]; ++k)
          for (int f = 1; f <= 2; ++f)
            if (i + j + k <= (f == 1 ? 4 : 3) && seen.insert({f, i, j, k}).second)
              expected.push_back({f, i, j, k});
  ASSERT_EQ(expected.size(), 55u);

  const auto atoms = atomLines(dir / "bl_111.ins");
  ASSERT_EQ(atoms.size(), 165u);
  const std::map<std::string, std::pair<int, std::array<float, 3>>> base = {
      {"O1  ", {1, {0.12345f, 0.1f, 0.55f}}}, {"N2  ", {2, {0.4f, 0.5f, 0.3f}}}};
  for (std::size_t m = 0; m < 55; ++m) {
    const auto& first = atoms[3 * m];
    ASSERT_TRUE(base.count(first.name)) << first.name;
    const auto& [fragment, x0] = base.at(first.name);
    Copy got{fragment, 0, 0, 0};
    for (int k = 0; k < 3; ++k) got[k + 1] = static_cast<int>(std::lround(first.x[k] - x0[k]));
    EXPECT_EQ(got, expected[m]) << "copy " << m;
  }
}

TEST_F(FixtureRun, ReducedModeWritesFixedFaceBlocksAndNoLayers) {
  TempDir full;
  fs::copy_file(test::fixture("p1p.ins"), full / "p1p.ins");
  ASSERT_EQ(runIn(full.path()).status, 0);

  const auto r = runIn(dir.path(), {"job", "Vorfax"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, " Slabcomposer Exit\n");
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"p1p.ins", "ncube_block.ins", "block_a.ins", "block_b.ins",
                                   "block_c.ins"}));
  EXPECT_EQ(readText(dir / "ncube_block.ins"), readText(full / "ncube_block.ins"));
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> faces = {
      {"block_a.ins", "TITL   3x 3_bc BLOCK", "REM IA IB IC LATM TOT    1    3    3    6     54",
       "O2      1   1.02000   2.60000   2.40000 11. .05    18"},
      {"block_b.ins", "TITL   3x 3_ac BLOCK", "REM IA IB IC LATM TOT    3    1    3    6     54",
       "O2      1   3.02000   0.60000   2.40000 11. .05    18"},
      {"block_c.ins", "TITL   3x 3_ab BLOCK", "REM IA IB IC LATM TOT    3    3    1    6     54",
       "O2      1   3.02000   2.60000   0.40000 11. .05    18"},
  };
  for (const auto& [file, title, counts, last] : faces) {
    const auto lines = readLines(dir / file);
    ASSERT_EQ(lines.size(), 5u + 54u + 1u) << file;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{title, counts, kCellLine, "LATT -1", "FVAR"}));
    EXPECT_EQ(lines[5 + 53], last);
    EXPECT_EQ(lines.back(), "HKLF 4");
  }
}

TEST_F(FixtureRun, WindowsLineEndsInTheInputChangeNothing) {
  ASSERT_EQ(runIn(dir.path()).status, 0);
  TempDir crlf;
  std::string text = readText(test::fixture("p1p.ins")), converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  writeText(crlf / "p1p.ins", converted);
  const auto r = runIn(crlf.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, " Please Wait\n Slabcomposer Exit\n");
  for (const auto& name : filesIn(dir.path()))
    if (name != "p1p.ins") {
      EXPECT_EQ(readText(crlf / name), readText(dir / name)) << name;
    }
}

// ---------------------------------------------------------------------------
// Generated cells.

// Centroids of the molecules of a block file, before and after the move
// into a layer file (same atom order).
std::map<int, std::pair<std::array<float, 3>, std::array<float, 3>>> movedCentroids(
    const fs::path& block, const fs::path& layer) {
  const auto before = atomLines(block);
  const auto after = atomLines(layer);
  std::map<int, std::pair<std::array<float, 3>, std::array<float, 3>>> sums;
  std::map<int, int> counts;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    auto& s = sums[before[i].molecule];
    for (int k = 0; k < 3; ++k) {
      s.first[k] += before[i].x[k];
      s.second[k] += after[i].x[k];
    }
    ++counts[before[i].molecule];
  }
  for (auto& [m, s] : sums)
    for (int k = 0; k < 3; ++k) {
      s.first[k] /= counts[m];
      s.second[k] /= counts[m];
    }
  return sums;
}

// The worked example of the sizing: 120 atoms in a 7.5 x 9.8 x 20.1 cell.
TEST(GeneratedRun, WorkedExampleWritesASingleLayerBBlock) {
  TempDir dir;
  writeText(dir / "p1p.ins", packedCell("CELL 0.71073 7.5 9.8 20.1 90 90 90", generatedAtoms(40, 3)));
  const auto r = runIn(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, " Single layer b block written\n Please Wait\n Slabcomposer Exit\n");
  EXPECT_FALSE(fs::exists(dir / "block_a2.ins"));
  EXPECT_FALSE(fs::exists(dir / "block_c2.ins"));
  const std::string cell =
      "CELL 0.71069     7.5000    9.8000   20.1000    90.000    90.000    90.000";
  EXPECT_EQ(head(dir / "ncube_block.ins", 4)[3], "REM IA IB IC LATM TOT    5    4    2  120   4800");
  EXPECT_EQ(head(dir / "block_a.ins", 3),
            (std::vector<std::string>{"TITL   6x 3_bc BLOCK", "REM double layer of a face",
                                      "REM IA IB IC LATM TOT    2    6    3  120   4320"}));
  EXPECT_EQ(head(dir / "block_b2.ins", 4),
            (std::vector<std::string>{"TITL   6x 2_ac BLOCK", "REM double layer of b face",
                                      "REM IA IB IC LATM TOT    6    2    2  120   2880", cell}));
  EXPECT_EQ(head(dir / "block_b.ins", 4),
            (std::vector<std::string>{"TITL   6x 4_ac BLOCK", "REM single layer of b face",
                                      "REM IA IB IC LATM TOT    6    1    4  120   2880", cell}));
  EXPECT_EQ(head(dir / "block_c.ins", 3),
            (std::vector<std::string>{"TITL   5x 4_ab BLOCK", "REM double layer of c face",
                                      "REM IA IB IC LATM TOT    5    4    2  120   4800"}));
  EXPECT_EQ(atomLines(dir / "block_b.ins").size(), 2880u);

  // The single-layer b block gives one (011) layer: y + z of every moved
  // centroid between 0 and 1.
  for (const auto& [m, c] : movedCentroids(dir / "block_b.ins", dir / "bl_011.ins")) {
    const float sum = c.second[1] + c.second[2];
    EXPECT_TRUE(sum > 0.0f && sum < 1.0f) << "molecule " << m << " y + z " << sum;
  }
  // The double-layer a block gives two (110) layers: x + y between 0 and 1
  // for molecules of the first cell along a, between 1 and 2 for the second.
  for (const auto& [m, c] : movedCentroids(dir / "block_a.ins", dir / "bl_110.ins")) {
    const float sum = c.second[0] + c.second[1];
    const float low = c.first[0] < 1.0f ? 0.0f : 1.0f;
    EXPECT_TRUE(sum > low && sum < low + 1.0f) << "molecule " << m << " x + y " << sum;
  }
}

TEST(GeneratedRun, PartialFragmentNumbersWriteMoleculeZeroAndNoLayers) {
  TempDir dir;
  auto atoms = generatedAtoms(4, 3);
  atoms[5] = atomLine("C3", 0.5f, 0.5f, 0.5f);  // one atom without a fragment number
  writeText(dir / "p1p.ins", packedCell("CELL 0.71073 8 9 10 90 90 90", atoms));
  const auto r = runIn(dir.path());
  EXPECT_EQ(r.status, 0);
  // The first atom line without its number is named: a cut file shows itself.
  EXPECT_EQ(r.out,
            " There is no fragment information in p1p.ins\n"
            " Line 10 of p1p.ins, atom C3, has no fragment number\n Slabcomposer Exit\n");
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"p1p.ins", "ncube_block.ins", "block_a.ins", "block_b.ins",
                                   "block_c.ins"}));
  for (const char* file : {"ncube_block.ins", "block_a.ins", "block_b.ins", "block_c.ins"})
    for (const auto& a : atomLines(dir / file)) ASSERT_EQ(a.molecule, 0) << file;
}

TEST(GeneratedRun, CellOfOver2500AtomsGetsOneCellDoubleLayers) {
  TempDir dir;
  std::vector<std::string> atoms;
  for (int i = 0; i < 3000; ++i)
    atoms.push_back(atomLine("C1", 0.01f * (i % 100) + 0.003f, 0.01f * (i / 100) + 0.003f,
                             0.5f, i + 1));
  writeText(dir / "p1p.ins", packedCell("CELL 0.71073 10 10 10 90 90 90", atoms));
  const auto r = runIn(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            " Single layer a block written\n Single layer b block written\n"
            " Single layer c block written\n Please Wait\n Slabcomposer Exit\n");
  EXPECT_EQ(head(dir / "block_a2.ins", 3),
            (std::vector<std::string>{"TITL   1x 1_bc BLOCK", "REM double layer of a face",
                                      "REM IA IB IC LATM TOT    2    1    1 3000   6000"}));
  const auto a2 = atomLines(dir / "block_a2.ins");
  ASSERT_EQ(a2.size(), 6000u);
  EXPECT_EQ(a2.back().molecule, 6000);
  EXPECT_EQ(head(dir / "block_c.ins", 3)[2], "REM IA IB IC LATM TOT    1    1    1 3000   3000");
  // 3000 molecules of block a moved into (110) layers: none is lost.
  EXPECT_EQ(atomLines(dir / "bl_110.ins").size(), 3000u);
  // IMAX 0: no centroid has a negative sum.
  EXPECT_TRUE(atomLines(dir / "bl_111.ins").empty());
}

struct Refused {
  const char* what;
  std::string text;
  std::string message;
};

TEST(GeneratedRun, RefusedCellsEndWithAMessageAndNoFiles) {
  std::vector<std::string> tooMany;
  for (int i = 0; i < 5001; ++i) tooMany.push_back(atomLine("C1", 0.0001f * i, 0.5f, 0.5f, 1));
  // 4000 atoms behind 2001 remarks: the lines past 6000 would be dropped.
  std::vector<std::string> tooLong(2001, "REM a remark");
  for (int i = 0; i < 4000; ++i) tooLong.push_back(atomLine("C1", 0.0001f * i, 0.5f, 0.5f, 1));
  const std::string kNoCell =
      " The cell in p1p.ins is not a valid unit cell: its angles close no cell\n";
  const std::vector<Refused> cases = {
      {"no atoms", packedCell("CELL 0.71 8 9 10 90 90 90", {}), " There are no atoms in p1p.ins\n"},
      {"zero edge", packedCell("CELL 0.71 8 0 10 90 90 90", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}),
       " The cell in p1p.ins has an edge that is not positive\n"},
      {"negative edge",
       packedCell("CELL 0.71 -8 9 10 90 90 90", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}),
       " The cell in p1p.ins has an edge that is not positive\n"},
      // Angles that close no cell, as vorfax refuses them at its start.
      {"angles 0 0 0", packedCell("CELL 0.71 8 9 10 0 0 0", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}),
       kNoCell},
      {"an angle of 180", packedCell("CELL 0.71 8 9 10 90 180 90", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}),
       kNoCell},
      {"one angle wider than the other two together",
       packedCell("CELL 0.71 8 9 10 60 60 150", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}), kNoCell},
      {"a negative angle",
       packedCell("CELL 0.71 8 9 10 90 -95 90", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}), kNoCell},
      {"an angle next to 0",
       packedCell("CELL 0.71 8 9 10 90 90 0.0004", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}),
       kNoCell},
      {"too many atoms", packedCell("CELL 0.71 8 9 10 90 90 90", tooMany),
       " More than 5000 atoms in p1p.ins\n"},
      {"edge too long to size",
       packedCell("CELL 0.71 1e8 1e8 1e8 90 90 90", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}),
       " Cell edge a in p1p.ins is too long for the block files: at most 9999.9999 angstrom\n"},
      {"edge too long for the cell line",
       packedCell("CELL 0.71 8 9 10000 90 90 90", {atomLine("C1", 0.1f, 0.1f, 0.1f, 1)}),
       " Cell edge c in p1p.ins is too long for the block files: at most 9999.9999 angstrom\n"},
      {"more lines than are read", packedCell("CELL 0.71 8 9 10 90 90 90", tooLong),
       " p1p.ins has more than 6000 lines after FVAR (REM and BX lines count): at most 6000 "
       "are read\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeText(dir / "p1p.ins", c.text);
    const auto r = runIn(dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.message) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"p1p.ins"}) << c.what;
  }
}

// A value that a block file cannot carry is refused before any file is
// written, naming p1p.ins and, for an atom, its line; the earlier files stay
// as they were. An atom counts where the face analysis meets it: moved by
// each cell of block_a.ins, block_b.ins and block_c.ins, within the bound by
// which that analysis refuses a block.
TEST(GeneratedRun, ValuesTheBlocksCannotCarryAreRefusedAndTheEarlierFilesStay) {
  const std::string good = "C1    1 0.1 0.2 0.3 11.0 0.05 0.0 1";
  const auto far = [](const std::string& line, const std::string& block) {
    return " Atom too far out in line " + line + " of p1p.ins: in " + block +
           " its x, y and z must lie within 40 cells and 1000 A of the origin, or the face "
           "analysis refuses the block\n";
  };
  const std::vector<std::string> earlierFiles = {"ncube_block.ins", "block_a.ins",
                                                 "block_b.ins", "block_c.ins", "bl_111.ins"};
  struct Case {
    const char* what;
    std::string cell;
    std::vector<std::string> atoms;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string cubic = "CELL 0.71 10 10 10 90 90 90";
  const std::vector<Case> cases = {
      // Written as asterisks before, with status 0.
      {"x = 1e30", cubic, {good, "C2    1 1e30 0.5 0.5 11.0 0.05 0.0 1"}, {}, far("6", "block_a.ins")},
      {"z = -1e30 in the reduced mode", cubic, {good, "C2    1 0.5 0.5 -1e30 11.0 0.05 0.0 1"},
       {"VORFAX"}, far("6", "block_a.ins")},
      // Blocks that the face analysis refused, telling the user to run
      // slabcomposer again.
      {"x = 100.036", "CELL 0.71073 11.7207 6.3276 11.3916 90.000 94.273 90.000",
       {good, "C2    1 100.036 0.5 0.5 11.0 0.05 0.0 1"}, {}, far("6", "block_a.ins")},
      // y + 2 in the third cell along b: 1040 A out.
      {"1040 A out along an edge of 400 A", "CELL 0.71 10 400 10 90 90 90",
       {good, "C2    1 0.5 0.6 0.5 11.0 0.05 0.0 1"}, {"VORFAX"}, far("6", "block_a.ins")},
      // The longest edge the cell line holds: y = 0.2 lies 2000 A out (and
      // the second cell along b of block_b.ins would, whatever the atom).
      {"the longest edge of the cell line", "CELL 0.71 8 9999.99 9 90 90 90", {good}, {},
       far("5", "block_a.ins")},
      // Within 40 cells in p1p.ins and in block_a.ins (one cell along a in
      // the reduced mode), beyond them in the second and third cell along a
      // of block_b.ins.
      {"x = 39.5, two cells further in block b", cubic,
       {good, "REM a remark", "C2    1 39.5 0.5 0.5 11.0 0.05 0.0 1"}, {"VORFAX"},
       far("7", "block_b.ins")},
      // The molecule numbers of 216 cells of 500 fragments need 6 digits.
      {"fragment number too large", cubic, {good, "C2    1 0.5 0.5 0.5 11.0 0.05 0.0 500"}, {},
       " Fragment number 500 in line 6 of p1p.ins is too large: the 216 cells of "
       "ncube_block.ins would number their molecules beyond 99999\n"},
      {"angle too wide for the cell line", "CELL 0.71 10 10 10 90 1e6 90", {good}, {},
       " Cell angle beta in p1p.ins does not fit the block files: -9999.999 to 99999.999 "
       "degrees\n"},
      {"edge written as 0.0000", "CELL 0.71 10 0.00004 10 90 90 90", {good}, {},
       " Cell edge b in p1p.ins is too short for the block files: at least 0.0001 angstrom\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeText(dir / "p1p.ins", packedCell(c.cell, c.atoms));
    for (const std::string& name : earlierFiles) writeText(dir / name, "earlier " + name + "\n");
    const auto r = runIn(dir.path(), c.args);
    EXPECT_EQ(r.status, kExitRefused);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    std::set<std::string> expected(earlierFiles.begin(), earlierFiles.end());
    expected.insert("p1p.ins");
    EXPECT_EQ(filesIn(dir.path()), expected);
    for (const std::string& name : earlierFiles)
      EXPECT_EQ(readText(dir / name), "earlier " + name + "\n") << name;
  }
}

// The outermost atoms that the bound lets through: 40 cells, and 1000 A
// along an edge of 25 A, where block_b.ins and block_c.ins (three cells
// along a in the reduced mode) carry x + 2. Every atom of the three blocks
// then passes the face analysis's own test; a hundred-thousandth further
// out is refused; the bound applies to the value as the block file gives
// it. Molecule numbers up to 99999 fit their field.
TEST(GeneratedRun, AtomsAndNumbersAtTheBoundAreTaken) {
  struct Case {
    const char* x;
    int fragment;
    bool taken;
  };
  const Case cases[] = {
      {"38.0", 1, true},      {"38.00001", 1, false}, {"-40.0", 1, true},
      {"-40.00001", 1, false}, {"0.5", 462, true},    {"0.5", 463, false},
      // x + 2 = 40.0000038 is written 40.00000, and the analysis reads that.
      {"38.000004", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + ", fragment " + std::to_string(c.fragment));
    TempDir dir;
    const std::string fragment = std::to_string(c.fragment);
    writeText(dir / "p1p.ins",
              packedCell("CELL 0.71 25 10 10 90 90 90",
                         {"C1    1 0.1 0.2 0.3 11.0 0.05 0.0 " + fragment,
                          std::string("C2    1 ") + c.x + " 0.5 0.5 11.0 0.05 0.0 " + fragment}));
    const auto r = runIn(dir.path(), {"VORFAX"});
    EXPECT_EQ(r.status, c.taken ? kExitOk : kExitRefused) << r.err;
    if (!c.taken) continue;
    for (const char* file : {"block_a.ins", "block_b.ins", "block_c.ins"}) {
      const StructureFile block = readStructure(file, dir.path(), kRereadRules);
      ASSERT_EQ(block.atoms.LATM(), 18u) << file;  // 9 cells of 2 atoms, every one read back
      for (const auto& x : block.atoms.ATS)
        EXPECT_TRUE(crystal::withinBounds(x, {block.A[0], block.A[1], block.A[2], 90, 90, 90}))
            << file << ": " << x[0] << " " << x[1] << " " << x[2];
    }
    // The 216 cells of ncube_block.ins number up to 216 x 462 = 99792, read
    // back from its field (99999 at the most).
    const StructureFile ncube = readStructure("ncube_block.ins", dir.path(), kRereadRules);
    EXPECT_EQ(ncube.NFRAG, 216 * c.fragment);
  }
}

// The longest edge that the face analysis takes is written so that the
// blocks read back with it; so is a file of exactly 6000 lines after FVAR.
// (The reduced mode's blocks reach two cells out along b: 2 x 499.99 A. The
// longest edge of the cell line, 9999.99 A, is refused: see above.)
TEST(GeneratedRun, LongestEdgeAndLongestFileAreTaken) {
  TempDir dir;
  std::vector<std::string> lines(5999, "REM a remark");
  lines.push_back(atomLine("C1", 0.5f, 0.0f, 0.5f, 1));
  writeText(dir / "p1p.ins", packedCell("CELL 0.71 8 499.99 9 90 90 90", lines));
  const auto r = runIn(dir.path(), {"VORFAX"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* file : {"block_a.ins", "block_b.ins", "block_c.ins"}) {
    const StructureFile block = readStructure(file, dir.path(), kRereadRules);
    EXPECT_NEAR(block.A[1], 499.99f, 0.001f) << file;
    EXPECT_FALSE(block.atoms.NCHEM.empty()) << file;
  }
}

TEST(GeneratedRun, MissingInputIsAFileError) {
  TempDir dir;
  const auto r = runIn(dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("p1p.ins"), std::string::npos) << r.err;
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST_F(FixtureRun, AFailedWriteIsAFileErrorNeverASuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A block file on a full device: the file error names it, status 2.
  fs::create_symlink("/dev/full", dir / "ncube_block.ins");
  auto r = runIn(dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("ncube_block.ins"), std::string::npos) << r.err;

  // The console report lost: status 2 and a message on standard error.
  fs::remove(dir / "ncube_block.ins");
  std::ostringstream err;
  std::ofstream full("/dev/full");
  EXPECT_EQ(run({}, dir.path(), full, err), 2);
  EXPECT_EQ(err.str(), " write error: standard output\n");
}

// On a full disk the file error names the file that did not fit; every
// earlier block and layer file stays as it was and no temporary is left.
TEST_F(FixtureRun, AFullDiskLeavesTheEarlierFilesAndNoTemporary) {
  const std::set<std::string> outputs = {"ncube_block.ins", "block_a.ins", "block_b.ins",
                                         "block_c.ins",     "bl_110.ins",  "bl_101.ins",
                                         "bl_011.ins",      "bl_111.ins"};
  for (const std::string& name : outputs) writeText(dir / name, "earlier " + name + "\n");
  const int code = testing_support::runWithFileSizeLimit(16384, [this] {
    const auto r = runIn(dir.path());
    return r.status == 2 && r.err.find("ncube_block.ins") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  for (const std::string& name : outputs) EXPECT_EQ(readText(dir / name), "earlier " + name + "\n");
  std::set<std::string> expected = outputs;
  expected.insert("p1p.ins");
  EXPECT_EQ(filesIn(dir.path()), expected);
}

// The time of such a run is measured by slabcomposer_bench.
TEST(GeneratedRun, AFewHundredAtomsInAMonoclinicCellGiveEveryFile) {
  TempDir dir;
  writeText(dir / "p1p.ins", packedCell(test::kMonoclinicCell, generatedAtoms(50, 6)));
  const auto r = runIn(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.ends_with(" Please Wait\n Slabcomposer Exit\n")) << r.out;
  EXPECT_GT(atomLines(dir / "bl_111.ins").size(), 0u);
}

// The program itself: arguments reach the mode test, statuses reach the shell.
TEST(Program, RunsInTheCurrentFolder) {
  TempDir dir;
  fs::copy_file(test::fixture("p1p.ins"), dir / "p1p.ins");
  const std::string cd = "cd '" + dir.path().string() + "' && '" + SLABCOMPOSER_EXE + "'";
  int status = std::system((cd + " one VORFAX </dev/null >out.txt 2>err.txt").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readText(dir / "out.txt"), " Slabcomposer Exit\n");
  EXPECT_FALSE(fs::exists(dir / "bl_111.ins"));

  fs::remove(dir / "p1p.ins");
  status = std::system((cd + " </dev/null >out.txt 2>err.txt").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(readText(dir / "err.txt").find("p1p.ins"), std::string::npos);
}

// An input that cannot be read is slabcomposer's file error naming it; a
// file beyond the file-size limit is its write error naming the file, with
// no temporary left (SIGXFSZ does not end slabcomposer).
TEST(Program, ReadAndWriteErrorsNameTheFile) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  {
    TempDir dir;
    fs::create_symlink("/proc/self/mem", dir / "p1p.ins");
    const testing_support::LimitedRun r =
        testing_support::runProgramWithFileSizeLimit(SLABCOMPOSER_EXE, dir.path(), RLIM_INFINITY);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("Input/output error"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("p1p.ins"), std::string::npos) << r.output;
  }
  TempDir dir;
  fs::copy_file(test::fixture("p1p.ins"), dir / "p1p.ins");
  const testing_support::LimitedRun r =
      testing_support::runProgramWithFileSizeLimit(SLABCOMPOSER_EXE, dir.path(), 1024);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("write error (File too large)"), std::string::npos) << r.output;
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
}

// The command line: a help option shows the usage, an argument that selects
// no mode is refused with it; neither writes a file. The word VORFAX still
// selects the reduced mode wherever it stands within columns 1-70.
TEST(Program, HelpAndUnknownArgumentsWriteNothing) {
  const std::string usage = std::string(kUsage.text);
  ASSERT_TRUE(usage.starts_with("usage: slabcomposer [VORFAX]\n"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"VORFAX", "--help"}, 0, usage, ""},
      {{"--bogus"}, 1, "", "slabcomposer: unknown argument: --bogus\n" + usage},
      {{"layers", "please"}, 1, "", "slabcomposer: unknown argument: layers\n" + usage},
      {{"-H"}, 1, "", "slabcomposer: unknown argument: -H\n" + usage},
      {{""}, 1, "", "slabcomposer: unknown argument: \n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string() : c.args.front());
    TempDir dir;
    fs::copy_file(test::fixture("p1p.ins"), dir / "p1p.ins");
    const RunResult r = runIn(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
  TempDir dir;
  fs::copy_file(test::fixture("p1p.ins"), dir / "p1p.ins");
  const RunResult reduced = runIn(dir.path(), {"blocks", "for", "vorfax"});
  EXPECT_EQ(reduced.status, 0) << reduced.err;
  EXPECT_TRUE(fs::exists(dir / "block_a.ins"));
  EXPECT_FALSE(fs::exists(dir / "bl_111.ins"));
}

}  // namespace
}  // namespace slabcomposer
