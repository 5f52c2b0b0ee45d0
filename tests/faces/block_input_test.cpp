// Block input: the block file reader, the charges of ru_aty.lst, and the
// block step of the run with its sort, its status text and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "face_fixture.h"
#include "faces/analyse.h"
#include "faces/block_input.h"

namespace faces {
namespace {

using Status = BlockRead::Status;

// Reads block text into the fixture run's atom table with the shared element table; compare, when
// given, is the structure cell the block cell is checked against.
struct ReaderTest : FaceFixture {
  BlockRead read(const std::string& text, const crystal::Cell* compare = nullptr) {
    std::istringstream in(text);
    return readBlockAtoms(in, run->atoms, vx.elements, compare);
  }
};

// Only a CELL before FVAR counts and the last one wins, with a comma allowed after the wavelength.
// REM, blank and bare-name lines such as "O1 " give no atom, and the C7 line after HKLF is never
// read.
TEST_F(ReaderTest, TakesTheLastCellAndTheAtomsUpToHklf) {
  const std::string text =
      "TITL test block\r\n"
      "CELL 0.71069 1 2 3 90 90 90\n"
      "AFIX 13\n"
      "CELL 0.71069, 10.0 12.0 8.0 90.0 95.0 90.0\r\n"
      "REM anything\n"
      "FVAR\r\n"
      "C1      1 0.10000 0.20000 0.30000 11. .05 7\r\n"
      "REM C9 1 9 9 9\n"
      "\n"
      "O1 \n"
      "Xx1     1 1.50000 -0.20000 2.00000\n"
      "cl1  2 0.5,0.6,0.7\n"
      "HKLF 4\r\n"
      "C7      1 0.9 0.9 0.9\n";
  // Set beforehand so the last check shows the reader puts INDAT[0] back to 0.
  run->atoms.INDAT[0] = 1;
  const BlockRead r = read(text);
  ASSERT_EQ(r.status, Status::Ok);
  const BlockAtoms& a = run->atoms;
  EXPECT_EQ(a.BCELL, (crystal::Cell{10, 12, 8, 90, 95, 90}));
  ASSERT_EQ(a.LATM, 3);
  EXPECT_EQ(name(0), "C1  ");
  EXPECT_EQ(name(1), "Xx1 ");
  EXPECT_EQ(name(2), "cl1 ");  // kept as written
  EXPECT_EQ(at(0)[0], 0.1f);
  EXPECT_EQ(at(0)[1], 0.2f);
  EXPECT_EQ(at(0)[2], 0.3f);
  crystal::AtomName c = crystal::toAtomName("C"), cl = crystal::toAtomName("Cl");
  // Column 4 holds the van der Waals radius of the name's element; Xx1 names no element and takes
  // the fallback 1.54.
  EXPECT_EQ(at(0)[3], crystal::ARAD(c, crystal::kVanDerWaals, vx.elements));
  EXPECT_EQ(at(1)[3], 1.54f);
  EXPECT_EQ(at(2)[3], crystal::ARAD(cl, crystal::kVanDerWaals, vx.elements));
  // Extremes are taken per coordinate over all atoms: x runs 0.1 to 1.5 (C1, Xx1), y -0.2 to 0.6
  // (Xx1, cl1), and z 0.3 to 2.0.
  EXPECT_EQ(a.XMIN, (crystal::Vec3{0.1f, -0.2f, 0.3f}));
  EXPECT_EQ(a.XMAX, (crystal::Vec3{1.5f, 0.6f, 2.0f}));
  EXPECT_EQ(a.INDAT[0], 0);
}

TEST_F(ReaderTest, Failures) {
  const crystal::Cell structure{10, 12, 8, 90, 95, 90};
  struct Case {
    const char* what;
    std::string text;
    const crystal::Cell* compare;
    Status status;
    long line;
  };
  const std::string fvarOnly = "TITL x\nFVAR\nC1   1 0.1 0.2 0.3\nHKLF 4\n";
  // Each case names its status and the line it stopped on, with 0 for success and for empty text.
  // A block cell within 0.1 of the structure cell passes (95.05 against 95), but 95.2 does not.
  // For far atoms, -34 cells of 30 A is 1020 A, beyond 1000 A though inside 40 cells. 3.4e38 still
  // fits a float and is measured as far, while 1e39, NaN and Inf cannot be read at all.
  const Case cases[] = {
      {"no CELL before FVAR", fvarOnly, nullptr, Status::NoCell, 2},
      {"CELL after FVAR does not count", "FVAR\nCELL 0.7 1 1 1 90 90 90\nHKLF\n", nullptr,
       Status::NoCell, 1},
      {"CELL line short of numbers", "CELL 0.71 10 12 8 90 95\nFVAR\nHKLF\n", nullptr,
       Status::BadLine, 1},
      {"atom line short of numbers", blockText({"C1   1 0.1 0.2 0.3", "AFIX 13"}), nullptr,
       Status::BadLine, 6},
      {"atom line with a word", blockText({"C1   1 0.1 x 0.3"}), nullptr, Status::BadLine, 5},
      {"no FVAR", "CELL 0.7 10 12 8 90 95 90\nC1   1 0.1 0.2 0.3\n", nullptr,
       Status::EndBeforeFvar, 2},
      {"one readable character", "  \n\x01x\n", nullptr, Status::EndBeforeFvar, 2},
      {"empty", "", nullptr, Status::NothingToRead, 0},
      {"NULs", std::string(300, '\0') + "\n" + std::string(300, '\0'), nullptr,
       Status::NothingToRead, 2},
      {"blanks, tabs and control characters", " \t\n\x1b\x07\x7f\n", nullptr,
       Status::NothingToRead, 2},
      {"no HKLF", "CELL 0.7 10 12 8 90 95 90\nFVAR\nC1   1 0.1 0.2 0.3\n", nullptr,
       Status::EndBeforeHklf, 3},
      {"cell within 0.1 of the structure",
       blockText({"C1   1 0.1 0.2 0.3"}, "CELL 0.7 10 12 8 90 95.05 90"), &structure, Status::Ok,
       0},
      {"cell 0.2 off the structure", blockText({"C1   1 0.1 0.2 0.3"}, "CELL 0.7 10 12 8 90 95.2 90"),
       &structure, Status::CellDiffers, 4},
      // Far atoms: 40 cells and 1000 A along each edge of the block cell.
      {"z = -40 cells (320 A)", blockText({"C1   1 0.1 0.2 -40"}), nullptr, Status::Ok, 0},
      {"x = 40 cells of 25 A", blockText({"C1   1 40 0.2 0.3"}, "CELL 0.7 25 12 8 90 95 90"),
       nullptr, Status::Ok, 0},
      {"z = 40.01 cells", blockText({"C1   1 0.1 0.2 0.3", "C2   1 0.1 0.2 40.01"}), nullptr,
       Status::FarAtom, 6},
      {"y = -34 cells of 30 A", blockText({"C1   1 0.1 -34 0.3"}, "CELL 0.7 10 30 8 90 95 90"),
       nullptr, Status::FarAtom, 5},
      {"x = 1e30", blockText({"C1   1 1e30 0.2 0.3"}), nullptr, Status::FarAtom, 5},
      {"3.4e38", blockText({"C1   1 0.1 3.4e38 0.3"}), nullptr, Status::FarAtom, 5},
      {"1e39", blockText({"C1   1 0.1 1e39 0.3"}), nullptr, Status::BadLine, 5},
      {"not a number", blockText({"C1   1 0.1 NaN 0.3"}), nullptr, Status::BadLine, 5},
      {"infinite", blockText({"C1   1 -Inf 0.2 0.3"}), nullptr, Status::BadLine, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BlockRead r = read(c.text, c.compare);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
  }
}

// Names match regardless of case (Cl1 to CL1, O2 to o2, h1 to H1), and a later line for the same
// name overrides an earlier one, so C1 ends at 0.15. A comma may separate type and charge. An atom
// the list does not name is set to 0 rather than keeping the 9.9 left in its slot.
TEST(ChargeList, MatchesNamesUnderTheCaseRuleAndTheLastLineWins) {
  auto table = crystal::AtomTable::create();
  const char* names[] = {"C1", "CL1", "o2", "N1", "H1"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    table->ATNM[i] = crystal::toAtomName(names[i]);
    table->AT[i][4] = 9.9f;  // left from an earlier block
  }
  std::istringstream list(
      "C1       1    0.1000\n"
      "Cl1      2   -0.2000\r\n"
      "O2       6   -0.3000\n"
      "C1       1    0.1500\n"
      "h1   5,0.05\n");
  // Five is the number of rows the test filled.
  const ChargeRead r = assignCharges(list, *table, 5);
  EXPECT_TRUE(r.ok);
  const float expected[] = {0.15f, -0.2f, -0.3f, 0.0f, 0.05f};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(table->AT[i][4], expected[i]) << names[i];
  }
  EXPECT_EQ(crystal::nameText(table->ATNM[1]), "CL1 ");  // the table keeps its names
}

TEST(ChargeList, ALineWithoutTypeAndChargeIsNamed) {
  auto table = crystal::AtomTable::create();
  // Each text fails on its second line: a missing charge, a blank line, and a type that is not a
  // number.
  for (const char* text : {"C1   1 0.1\nO1   2\nN1   3 0.3\n", "C1   1 0.1\n\nN1   3 0.3\n",
                           "C1   1 0.1\nO1   x 0.2\n"}) {
    std::istringstream list(text);
    // With no rows to fill, the list is still read line by line and refused.
    const ChargeRead r = assignCharges(list, *table, 0);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_EQ(r.line, 2) << text;
  }
  // A list without a line at all gives no charge: refused, as line 0.
  table->AT[0][4] = 9.9f;
  std::istringstream empty("");
  const ChargeRead r = assignCharges(empty, *table, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 0);
  EXPECT_EQ(table->AT[0][4], 9.9f);
}
// Blocks b and c are converted with the structure cell's matrix: an atom
// near in a small block cell can lie far out in the structure cell.
TEST_F(ReaderTest, FarAtomsAreMeasuredInTheStructureCellToo) {
  // The block cell's b edge is 1 A, so y = 34 is 34 A and passes alone; converted with the
  // structure cell's 30 A edge it is 1020 A, past the 1000 A bound.
  const crystal::Cell structure{10, 30, 8, 90, 95, 90};
  const std::string text = blockText({"C1   1 0.5 34 0.5"}, "CELL 0.7 10 1 8 90 95 90");
  std::istringstream alone(text), both(text);
  EXPECT_EQ(readBlockAtoms(alone, run->atoms, vx.elements).status, Status::Ok);
  // The fourth argument (no comparison cell) and the fifth (the cell used for conversion) act
  // separately.
  const BlockRead r = readBlockAtoms(both, run->atoms, vx.elements, nullptr, &structure);
  EXPECT_EQ(r.status, Status::FarAtom);
  EXPECT_EQ(r.line, 5);
}

// ------------------------------------------------- the step of the run

struct BlockStep : FaceFixture {
  // Before each test, writes a charge list naming C1 and O1 and three identical blocks holding C1,
  // O1 and N1; the probe radius 1.5 shows up in the status text.
  void SetUp() override {
    t.write("ru_aty.lst", "C1   1 0.1\nO1   2 -0.2\n");
    t.write("block_a.ins", blockText({"C1   1 0.2 0.5 0.5", "O1   1 0.9 0.1 0.4", "N1   1 0.5 0.2 0.7"}));
    t.write("block_b.ins", blockText({"C1   1 0.2 0.5 0.5", "O1   1 0.9 0.1 0.4", "N1   1 0.5 0.2 0.7"}));
    t.write("block_c.ins", blockText({"C1   1 0.2 0.5 0.5", "O1   1 0.9 0.1 0.4", "N1   1 0.5 0.2 0.7"}));
    run->PROBER = 1.5f;
  }
  std::vector<std::string> names() {
    std::vector<std::string> n;
    for (int i = 0; i < run->atoms.LATM; ++i) n.push_back(name(i));
    return n;
  }
};

// The x values C1 0.2, O1 0.9 and N1 0.5 come out largest first, so XMAX[0] is the first row and
// XMIN[0] the last. N1 is absent from ru_aty.lst and gets charge 0. GS is 0.2 over each block-cell
// edge, and entry (3,3) of vx.ort.ORT equals the c edge of 8.
TEST_F(BlockStep, BlockASortedOnXWithItsMatricesAndStatus) {
  ASSERT_EQ(readBlock(*run, Block::A), Step::Next);
  EXPECT_EQ(names(), (std::vector<std::string>{"O1  ", "N1  ", "C1  "}));
  EXPECT_EQ(at(0)[4], -0.2f);
  EXPECT_EQ(at(1)[4], 0.0f);
  EXPECT_EQ(at(2)[4], 0.1f);
  EXPECT_EQ(run->atoms.XMAX[0], at(0)[0]);
  EXPECT_EQ(run->atoms.XMIN[0], at(2)[0]);
  EXPECT_EQ(run->atoms.GS, (crystal::Vec3{0.2f / 10.0f, 0.2f / 12.0f, 0.2f / 8.0f}));
  EXPECT_NEAR(crystal::at(vx.ort.ORT, 3, 3), 8.0f, 1e-5f);
  EXPECT_EQ(kit.statusText(3), "Probe   1.50");
  EXPECT_EQ(log(), "");  // not verbose
}

TEST_F(BlockStep, BlocksBAndCSortedOnYAndZWithVerboseLines) {
  // Block B orders on y (C1 0.5, N1 0.2, O1 0.1) and block C on z (N1 0.7, C1 0.5, O1 0.4),
  // largest first; verbose mode adds two log lines per block.
  vx.set.RSET(shell::rss::VerboseRan) = 1.0f;
  ASSERT_EQ(readBlock(*run, Block::B), Step::Next);
  EXPECT_EQ(names(), (std::vector<std::string>{"C1  ", "N1  ", "O1  "}));
  ASSERT_EQ(readBlock(*run, Block::C), Step::Next);
  EXPECT_EQ(names(), (std::vector<std::string>{"N1  ", "C1  ", "O1  "}));
  EXPECT_EQ(kit.statusText(3), "");
  EXPECT_EQ(logLines(), (std::vector<std::string>{" block_b", " 3  Atoms read in and sorted block_b",
                                                  " block_c", " 3  Atoms read in and sorted block_c"}));
}

TEST_F(BlockStep, EveryBlockReadsTheWholeChargeList) {
  std::string list;
  for (int i = 0; i < 1200; ++i) list += "Xx1  1 0.5\n";
  list += "N1   3 0.7\n";
  t.write("ru_aty.lst", list);
  for (Block b : {Block::A, Block::B, Block::C}) {
    ASSERT_EQ(readBlock(*run, b), Step::Next);
    const std::vector<std::string> n = names();
    const auto row = std::find(n.begin(), n.end(), "N1  ") - n.begin();
    EXPECT_EQ(at(static_cast<int>(row))[4], 0.7f);
  }
}

// Reading block B with Use block_s copies block_s.ins over block_b.ins only; block_c.ins keeps its
// own text at this step.
TEST_F(BlockStep, UseBlockSCopiesItOverBlocksBAndC) {
  vx.set.RSET(shell::rss::UseBlockS) = 1.0f;
  t.write("block_s.ins", blockText({"C1   1 0.2 0.5 0.5"}));
  ASSERT_EQ(readBlock(*run, Block::B), Step::Next);
  EXPECT_EQ(run->atoms.LATM, 1);
  EXPECT_EQ(t.read("block_b.ins"), t.read("block_s.ins"));
  EXPECT_NE(t.read("block_c.ins"), t.read("block_s.ins"));
}

// Each failure ends the command: the code, the box (or none), the dialog gone.
TEST_F(BlockStep, Failures) {
  std::string many = "CELL 0.7 10 12 8 90 95 90\nFVAR\n";
  // 20001 atom lines, one past the 20000 the step accepts.
  for (int i = 0; i < 20001; ++i) many += "C1   1 0.1 0.2 0.3\n";
  many += "HKLF 4\n";
  struct Case {
    const char* what;
    std::string file, text;
    int code;
    std::string message;
    bool useBlockS = false;
  };
  // Only a missing block file leaves code 2, for which the shell shows its
  // own box; every other stop names the problem and its cure in one box.
  const std::string remake =
      "\rMake the blocks again: slabcomposer VORFAX, run in the job folder, builds them from "
      "p1p.ins";
  const std::string mendBlockS =
      "\rMend block_s.ins (Use block_s copies it over the three blocks), or untick Use block_s "
      "in Setup";
  const int own = kStoppedWithMessage;
  // Only kMissingBlock and kCellDiffers stop without a box; every other case gives one box whose
  // text ends with its cure. A named file is written after a readable block_a.ins, so it can
  // replace block_a.ins or ru_aty.lst, while an empty name leaves block_a.ins removed.
  const std::vector<Case> cases = {
      {"missing block", "", "", kMissingBlock, ""},
      {"cell differs", "block_a.ins",
       blockText({"C1   1 0.1 0.2 0.3"}, "CELL 0.7 10 12 8 90 95.2 90"), kCellDiffers, ""},
      {"no CELL", "block_a.ins", "FVAR\nC1   1 0.1 0.2 0.3\nHKLF\n", own,
       "No CELL line before FVAR in block_a.ins" + remake},
      {"too many atoms", "block_a.ins", many, own,
       "block_a.ins holds 20001 atoms, more than 20000" + remake},
      {"no atoms", "block_a.ins", blockText({}), own, "No atoms in block_a.ins" + remake},
      {"unreadable atom line", "block_a.ins", blockText({"C1   1 0.1 0.2 0.3", "C2   1 0.1"}),
       own, "Cannot read line 6 of block_a.ins" + remake},
      {"unreadable charge line", "ru_aty.lst", "C1   1 0.1\nO1\n", own,
       "Cannot read line 2 of ru_aty.lst\rEach line holds an atom name in columns 1-4, a type "
       "and a charge: mend the line, or click RID2adozu to write the list again"},
      {"empty charge list", "ru_aty.lst", "", own,
       "No line in ru_aty.lst\rEach line holds an atom name in columns 1-4, a type and a "
       "charge: click RID2adozu to write the list again"},
      {"block_s.ins missing", "", "", own,
       "Cannot copy block_s.ins to block_b.ins\rPut a readable block_s.ins into the job folder, "
       "or untick Use block_s in Setup",
       true},
      {"block_s.ins without atoms", "block_s.ins", blockText({}), own,
       "No atoms in block_b.ins" + mendBlockS, true},
      // Nothing to read: a box as for any other unusable block, not the
      // fatal end of file of a block cut short.
      {"empty block", "block_a.ins", "", own, "block_a.ins holds no readable line" + remake},
      {"block of NULs", "block_a.ins", std::string(3000, '\0'), own,
       "block_a.ins holds no readable line" + remake},
      {"blanks, tabs and control characters", "block_a.ins", "  \n\t\n\x01\x7f\r\n\n", own,
       "block_a.ins holds no readable line" + remake},
      {"empty block_s.ins", "block_s.ins", "", own,
       "block_b.ins (copied from block_s.ins) holds no readable line" + mendBlockS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp is called again, so each case begins from the three readable blocks and the charge
    // list.
    SetUp();
    std::filesystem::remove(t.path() / "block_a.ins");
    if (!c.file.empty()) {
      t.write("block_a.ins", blockText({"C1   1 0.1 0.2 0.3"}));
      t.write(c.file, c.text);
    }
    vx.set.RSET(shell::rss::UseBlockS) = c.useBlockS ? 1.0f : 0.0f;
    newRun();
    const std::size_t boxes = kit.messages().size();
    // Dialog 101 is opened and marked as shown, so the check below proves the failure closes it.
    kit.WDialogLoad(101);
    run->progressShown = true;
    // Use block_s cases read block B, the step at which block_s.ins is copied.
    EXPECT_EQ(readBlock(*run, c.useBlockS ? Block::B : Block::A), Step::Stop);
    EXPECT_EQ(run->code, c.code);
    EXPECT_EQ(kit.dialog(101), nullptr);
    if (c.message.empty()) {
      EXPECT_EQ(kit.messages().size(), boxes);
    } else {
      ASSERT_EQ(kit.messages().size(), boxes + 1);
      EXPECT_EQ(kit.messages().back().text, c.message);
    }
  }
}

// A block file that is there but does not open is named with the reason,
// in one box with the cure, where a missing one leaves code 2 to the shell.
TEST_F(BlockStep, ABlockThatDoesNotOpenIsNamedWithItsReason) {
  struct Case {
    const char* folder;  // made in place of the file
    bool useBlockS;
    Block block;
    std::string message;
  };
  const Case cases[] = {
      {"block_a.ins", false, Block::A,
       "block_a.ins cannot be read: is a folder\rMake the blocks again: slabcomposer VORFAX, "
       "run in the job folder, builds them from p1p.ins"},
      {"block_c.ins", false, Block::C,
       "block_c.ins cannot be read: is a folder\rMake the blocks again: slabcomposer VORFAX, "
       "run in the job folder, builds them from p1p.ins"},
      {"block_s.ins", true, Block::A,
       "block_s.ins cannot be read: is a folder\rMend block_s.ins (Use block_s copies it over "
       "the three blocks), or untick Use block_s in Setup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    SetUp();
    std::filesystem::remove_all(t.path() / c.folder);
    // A folder with content takes the place of the block file, so the name exists but cannot be
    // read as a file.
    std::filesystem::create_directories(t.path() / c.folder / "inside");
    vx.set.RSET(shell::rss::UseBlockS) = c.useBlockS ? 1.0f : 0.0f;
    newRun();
    const std::size_t boxes = kit.messages().size();
    // With Use block_s, the block_s.ins folder is reported by checkBlocks.
    EXPECT_EQ(c.useBlockS ? checkBlocks(*run) : readBlock(*run, c.block), Step::Stop);
    EXPECT_EQ(run->code, kStoppedWithMessage);
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text, c.message);
    std::filesystem::remove_all(t.path() / c.folder);
  }
}

// A block cut short after its atoms throws textio::FileError instead of stopping with a box.
TEST_F(BlockStep, ABlockEndingBeforeHklfIsAFatalFileError) {
  t.write("block_a.ins", "CELL 0.7 10 12 8 90 95 90\nFVAR\nC1   1 0.1 0.2 0.3\n");
  EXPECT_THROW(readBlock(*run, Block::A), textio::FileError);
}

}  // namespace
}  // namespace faces
