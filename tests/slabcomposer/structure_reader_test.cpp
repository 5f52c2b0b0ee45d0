// Reading the packed cell and the files slabcomposer reads back.
#include <gtest/gtest.h>

#include <sstream>

#include "block_builder.h"
#include "structure_reader.h"
#include "test_support.h"
#include "textio.h"

namespace slabcomposer {
namespace {

using test::atomLine;
using test::packedCell;
using test::TempDir;
using test::writeText;

// Tests how packed cells and written blocks are read back. readStructure takes a file name with a
// directory or an open stream, plus kPackedCellRules or kRereadRules. It returns the cell, the
// atom names, coordinates and fragment numbers, the largest fragment number and, under the reread
// rules, the block counts. Under the packed-cell rules, at most 6000 lines after FVAR are examined
// and only an eight-field atom line gives a fragment number. readPackedCell then drops all
// fragment numbers unless each atom has one above zero. Broken input throws textio::FileError.
const char* kCell = "CELL 0.71073 8.0 9.0 10.0 90 100.5 90";

// The fixture holds six atoms in two molecules. Coordinates outside 0..1, such as -0.05 and 1.02,
// are kept as read and not wrapped into the cell.
TEST(PackedCellReader, TakesCellAndAtomsSkippingRemarksAndBxLines) {
  TempDir dir;
  std::filesystem::copy_file(test::fixture("p1p.ins"), dir / "p1p.ins");
  const StructureFile f = readStructure("p1p.ins", dir.path(), kPackedCellRules);
  EXPECT_EQ(f.A, (Cell{8.0f, 9.0f, 10.0f, 90.0f, 100.5f, 90.0f}));
  ASSERT_EQ(f.atoms.LATM(), 6u);
  EXPECT_EQ(f.atoms.NCHEM, (std::vector<std::string>{"O1  ", "C1  ", "H1  ", "N2  ", "C2  ", "O2  "}));
  EXPECT_EQ(f.atoms.IFRAG, (std::vector<int>{1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(f.NFRAG, 2);
  EXPECT_FLOAT_EQ(f.atoms.ATS[2][2], -0.05f);
  EXPECT_FLOAT_EQ(f.atoms.ATS[5][0], 1.02f);
}

// Nine fields and seven fields both give 0, not the last number on the line. NFRAG is the largest
// fragment number (5 from 3, 0, 0, 5), not a count of distinct molecules.
TEST(PackedCellReader, OnlyEightFieldsCarryAFragmentNumber) {
  TempDir dir;
  writeText(dir / "p1p.ins",
            packedCell(kCell, {"C1    1 0.1 0.2 0.3 11.0 0.05 0.0 3",        // 8 fields
                               "C2    1 0.1 0.2 0.3 11.0 0.05 0.0 3 7",      // 9 fields
                               "C3    1 0.1 0.2 0.3 11.0 0.05 4",            // 7 fields
                               "C4  \t1\t0.1\t0.2\t0.3\t11.0\t0.05\t0.0\t5"}));  // tabs
  const StructureFile f = readStructure("p1p.ins", dir.path(), kPackedCellRules);
  EXPECT_EQ(f.atoms.IFRAG, (std::vector<int>{3, 0, 0, 5}));
  EXPECT_EQ(f.NFRAG, 5);
}

// The packed cell and a block read back, typed with blanks or with tabs
// between the fields, each with and without a UTF-8 byte-order mark before
// the first line: the same cell, names, coordinates and fragment numbers.
TEST(PackedCellReader, TabsSeparateFieldsAndAByteOrderMarkIsTakenAtTheStart) {
  // The UTF-8 byte-order mark; the reader must drop it so that the first line still starts with
  // CELL or REM.
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* file;
    // A reference to one of the static rule sets, so each case reads with the same object the
    // program uses.
    const ReadRules& rules;
    std::string blanks;
    std::string tabs;
  } cases[] = {
      {"p1p.ins", kPackedCellRules,
       "CELL 0.71073 8.0 9.0 10.0 90 100.5 90\nFVAR 1.0\n"
       "H1      2   0.03602   0.47239   1.15001  11.00000   0.05000   0   1\n"
       "C10A    1  -0.10151   0.35261   0.17139  11.00000   0.05000   0   2\nHKLF 4\n",
       "CELL\t0.71073\t8.0\t9.0\t10.0\t90\t100.5\t90\nFVAR\t1.0\n"
       "H1\t2\t0.03602\t0.47239\t1.15001\t11.00000\t0.05000\t0\t1\n"
       "C10A\t1\t-0.10151\t0.35261\t0.17139\t11.00000\t0.05000\t0\t2\nHKLF\t4\n"},
      {"block_a.ins", kRereadRules,
       "REM IA IB IC LATM TOT    2    6    5    2     120\n"
       "CELL 0.71069     8.0000    9.0000   10.0000    90.000   100.500    90.000\nFVAR\n"
       "H1      1   0.03602   0.47239   1.15001 11. .05     1\n"
       "C10A    1  -0.10151   0.35261   0.17139 11. .05     2\nHKLF 4\n",
       "REM IA IB IC LATM TOT\t2\t6\t5\t2\t120\n"
       "CELL\t0.71069\t8.0000\t9.0000\t10.0000\t90.000\t100.500\t90.000\nFVAR\n"
       "H1\t1\t0.03602\t0.47239\t1.15001\t11.\t.05\t1\n"
       "C10A\t1\t-0.10151\t0.35261\t0.17139\t11.\t.05\t2\nHKLF\t4\n"},
  };
  for (const Case& c : cases) {
    // Each case is read four ways: blanks or tabs, each with and without the mark. The stream
    // overload is used, so no file is written.
    for (const std::string* text : {&c.blanks, &c.tabs}) {
      for (const std::string& before : {std::string(), mark}) {
        const std::string what = std::string(c.file) + (text == &c.tabs ? ", tabs" : ", blanks") +
                                 (before.empty() ? "" : ", marked");
        std::istringstream in(before + *text);
        const StructureFile f = readStructure(c.file, in, c.rules);
        EXPECT_EQ(f.A, (Cell{8.0f, 9.0f, 10.0f, 90.0f, 100.5f, 90.0f})) << what;
        EXPECT_EQ(f.atoms.NCHEM, (std::vector<std::string>{"H1  ", "C10A"})) << what;
        ASSERT_EQ(f.atoms.LATM(), 2u) << what;
        EXPECT_EQ(f.atoms.ATS[0], (std::array<float, 3>{0.03602f, 0.47239f, 1.15001f})) << what;
        EXPECT_EQ(f.atoms.ATS[1], (std::array<float, 3>{-0.10151f, 0.35261f, 0.17139f})) << what;
        EXPECT_EQ(f.atoms.IFRAG, (std::vector<int>{1, 2})) << what;
        // Only the reread rules parse the REM IA IB IC line. Its first three numbers become the
        // counts, 2, 6, 5.
        if (c.rules.readCounts) {
          EXPECT_EQ(f.counts, (std::array<int, 3>{2, 6, 5})) << what;
        }
      }
    }
  }
}

TEST(PackedCellReader, ExaminesAtMost6000LinesAfterFvarRemarksIncluded) {
  TempDir dir;
  // With the header through FVAR taking four lines, the five atoms stand at positions 5997 to 6001
  // after FVAR. The BX line is counted toward the limit but yields no atom.
  std::vector<std::string> lines(5996, "REM filler");
  lines[10] = "BX filler";
  for (int i = 0; i < 5; ++i)  // lines 5997-6000 are read, line 6001 is not
    lines.push_back(atomLine("C" + std::to_string(i), 0.1f * i, 0.2f, 0.3f, 1));
  writeText(dir / "p1p.ins", packedCell(kCell, lines));
  const StructureFile f = readStructure("p1p.ins", dir.path(), kPackedCellRules);
  EXPECT_EQ(f.atoms.LATM(), 4u);
  EXPECT_TRUE(f.cutAtLimit);
  EXPECT_EQ(f.atomLine, (std::vector<long>{4 + 5997, 4 + 5998, 4 + 5999, 4 + 6000}));

  // The same file without its last atom ends at the limit: nothing is cut.
  lines.pop_back();
  writeText(dir / "p1p.ins", packedCell(kCell, lines));
  EXPECT_FALSE(readStructure("p1p.ins", dir.path(), kPackedCellRules).cutAtLimit);
}

TEST(PackedCellReader, EndOfFileEndsTheAtomListLikeHklfAndNameCaseDoesNotMatter) {
  TempDir dir;
  // The file is written as P1P.INS but opened as p1p.ins, and it has no HKLF line.
  writeText(dir / "P1P.INS", std::string(kCell) + "\nFVAR\n" + atomLine("C1", 0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(readStructure("p1p.ins", dir.path(), kPackedCellRules).atoms.LATM(), 1u);
}

TEST(PackedCellReader, LinesAreCutAt80Columns) {
  TempDir dir;
  // The fragment number stands in columns 81-82 and is cut off: 7 fields.
  std::string atom = "C1    1    0.10000    0.20000    0.30000    11.00000    0.05000    0.0  ";
  // The line is padded to exactly 80 columns, so after the cut the fragment number is gone. The
  // line is read as a seven-field atom with fragment 0, not as an error.
  atom += std::string(80 - atom.size(), ' ') + "12";
  writeText(dir / "p1p.ins", packedCell(kCell, {atom}));
  EXPECT_EQ(readStructure("p1p.ins", dir.path(), kPackedCellRules).atoms.IFRAG[0], 0);
}

struct BrokenInput {
  std::string name;
  std::string text;  // empty: no p1p.ins at all
};

// Each case gets a fresh directory. The failures are: a missing file or CELL, a CELL line with
// five parameters after the wavelength, no FVAR, a non-numeric x, only two coordinates, and a
// non-numeric eighth field.
TEST(PackedCellReader, MissingFileCellFvarOrNumbersAreFileErrors) {
  const std::vector<BrokenInput> cases = {
      {"no file", ""},
      {"no CELL", "TITL x\nFVAR\nC1 1 0.1 0.2 0.3\nHKLF 4\n"},
      {"short CELL", "CELL 0.71 8 9 10 90 90\nFVAR\nC1 1 0.1 0.2 0.3\nHKLF 4\n"},
      {"no FVAR", "CELL 0.71 8 9 10 90 90 90\nC1 1 0.1 0.2 0.3\nHKLF 4\n"},
      {"bad x", "CELL 0.71 8 9 10 90 90 90\nFVAR\nC1    1 0.1x 0.2 0.3\nHKLF 4\n"},
      {"short atom", "CELL 0.71 8 9 10 90 90 90\nFVAR\nC1    1 0.1 0.2\nHKLF 4\n"},
      {"bad fragment", "CELL 0.71 8 9 10 90 90 90\nFVAR\nC1    1 0.1 0.2 0.3 1 2 3 x\nHKLF 4\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (!c.text.empty()) writeText(dir / "p1p.ins", c.text);
    EXPECT_THROW(readStructure("p1p.ins", dir.path(), kPackedCellRules), textio::FileError)
        << c.name;
  }
}

// Block files have no 6000-line limit: all 6501 atom lines are kept. The molecule number comes
// from the seventh field.
TEST(BlockReader, TakesCountsLineAndSevenFieldMoleculeNumbersWithoutLineLimit) {
  TempDir dir;
  std::string text =
      "TITL   6x 6_bc BLOCK\nREM double layer of a face\n"
      "REM IA IB IC LATM TOT    2    6    5    3    180\n"
      "CELL 0.71069     8.0000    9.0000   10.0000    90.000   100.500    90.000\n"
      "LATT -1\nFVAR\n";
  // In this format, A8 writes " 11. .05", which splits into two fields, so the I6 molecule number
  // is field seven. The numbers cycle through 1 to 1000; for example, i = 6500 gives 501, and
  // NFRAG is 1000.
  for (int i = 1; i <= 6500; ++i)
    text += textio::fmt::line("(A4,I5,3F10.5,A8,I6)", "C1", 1, 0.1f, 0.2f, 0.3f, " 11. .05",
                              i % 1000 + 1) + "\n";
  text += "O9      1   0.10000   0.20000   0.30000 11. .05\nHKLF 4\n";
  writeText(dir / "block_a.ins", text);
  const StructureFile f = readStructure("block_a.ins", dir.path(), kRereadRules);
  EXPECT_EQ(f.counts, (std::array<int, 3>{2, 6, 5}));
  ASSERT_EQ(f.atoms.LATM(), 6501u);
  EXPECT_EQ(f.atoms.IFRAG[6499], 6500 % 1000 + 1);
  EXPECT_EQ(f.atoms.IFRAG[6500], 0);  // six fields: no molecule number
  EXPECT_EQ(f.NFRAG, 1000);
}

TEST(PackedCell, PartialFragmentNumbersCountAsNone) {
  // A negative number counts as none too: with fragments 1 and -1 the -1
  // atom of the third cell would join molecule 1 of the first cell.
  const std::string minusOne = "C2    1 0.2 0.2 0.3 11.0 0.05 0.0 -1";
  // The message names the first atom line without a number (the atoms
  // stand in lines 5 and 6).
  const struct {
    std::vector<std::string> atoms;
    std::string named;
  } cases[] = {
      {{atomLine("C1", 0.1f, 0.2f, 0.3f), atomLine("C2", 0.2f, 0.2f, 0.3f, 1)},
       "Line 5 of p1p.ins, atom C1"},
      {{atomLine("C1", 0.1f, 0.2f, 0.3f, 1), atomLine("C2", 0.2f, 0.2f, 0.3f)},
       "Line 6 of p1p.ins, atom C2"},
      {{atomLine("C1", 0.1f, 0.2f, 0.3f), atomLine("C2", 0.2f, 0.2f, 0.3f)},
       "Line 5 of p1p.ins, atom C1"},
      {{atomLine("C1", 0.1f, 0.2f, 0.3f, 1), minusOne}, "Line 6 of p1p.ins, atom C2"},
      {{"C1    1 0.1 0.2 0.3 11.0 0.05 0.0 -2", minusOne}, "Line 5 of p1p.ins, atom C1"},
  };
  // For each case, the console must show the no-fragment notice followed by the first atom lacking
  // a valid number. After that, INFRAG is set and every fragment number is reset to 0.
  for (const auto& c : cases) {
    TempDir dir;
    writeText(dir / "p1p.ins", packedCell(kCell, c.atoms));
    std::ostringstream console;
    // readPackedCell reports to the given stream, so the message can be compared exactly.
    const PackedCell cell = readPackedCell(dir.path(), console);
    EXPECT_TRUE(cell.INFRAG);
    EXPECT_EQ(cell.NFRAG, 0);
    EXPECT_EQ(cell.atoms.IFRAG, (std::vector<int>{0, 0}));
    EXPECT_EQ(console.str(), " There is no fragment information in p1p.ins\n " + c.named +
                                 ", has no fragment number\n");
  }
}

}  // namespace
}  // namespace slabcomposer
