// The structure file header, the dummy structure file, HABSYM.LST and the
// morphology input PLIRON.INP.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>

#include "shell/morphology_input.h"
#include "shell/p4p_crystal.h"
#include "shell/structure_file.h"
#include "temp_dir.h"
#include "textio.h"

namespace shell {
namespace {

StructureHeader header(const std::string& text) {
  std::istringstream in(text);
  return readStructureHeader(in, "job.INS");
}

TEST(StructureHeader, CellAndSpaceGroup) {
  const StructureHeader h = header(
      "TITL x\nREM SG 4\nCELL 0.71069 11.7207 6.3276 11.3916 90.00 94.27 90.00\r\n"
      "REM SG  ASUN 3\nREM SG  ORGN 2\nREM SG 14 P21/c\nREM SG 5\nFVAR\n");
  EXPECT_TRUE(h.cellFound);
  EXPECT_FLOAT_EQ(h.cell[0], 11.7207f);
  EXPECT_FLOAT_EQ(h.cell[4], 94.27f);
  EXPECT_TRUE(h.spaceGroupFound);
  EXPECT_EQ(h.ISPGR, 14);
}

// SHELX files come with keywords in either case and tabs between fields.
TEST(StructureHeader, KeywordsInEitherCaseAndWithTabs) {
  const struct {
    const char* text;
    int ISPGR;  // 0: no space group found
  } cases[] = {
      {"cell 0.7 1 2 3 90 90 90\nrem sg 14\n", 14},
      {"Cell\t0.7\t1\t2\t3\t90\t90\t90\nRem Sg 14\n", 14},
      {"CELL 0.7 1 2 3 90 90 90\nREM\tSG\t14\n", 14},
      {"CELL 0.7 1 2 3 90 90 90\nREM SG\t14\n", 14},
      {"CELL 0.7 1 2 3 90 90 90\nREM SG14\n", 14},
      // The asymmetric unit and the origin are no space group, however
      // they are spaced or written.
      {"CELL 0.7 1 2 3 90 90 90\nrem sg  asun 3\nREM\tSG\tORGN 2\nREM SG ASUN 4\nREM SG 5\n", 5},
      {"CELL 0.7 1 2 3 90 90 90\nREM SG\tasun 3\n", 0},
      // Columns 1-6 hold the keyword: one separator between REM and SG.
      {"CELL 0.7 1 2 3 90 90 90\nREM  SG 3\n", 0},
  };
  for (const auto& c : cases) {
    const StructureHeader h = header(c.text);
    EXPECT_TRUE(h.cellFound) << c.text;
    EXPECT_FLOAT_EQ(h.cell[2], 3.0f) << c.text;
    EXPECT_EQ(h.spaceGroupFound, c.ISPGR != 0) << c.text;
    EXPECT_EQ(h.ISPGR, c.ISPGR) << c.text;
  }
}

TEST(StructureHeader, MissingLines) {
  // Keywords stand in columns 1-4 and 1-6.
  EXPECT_FALSE(header(" CELL 0.7 1 2 3 90 90 90\n").cellFound);
  EXPECT_FALSE(header("CEL 0.7 1 2 3 90 90 90\nREM SG 1\n").cellFound);
  const StructureHeader h = header("REM SG 2\nCELL 0.7 1 2 3 90 90 90\nREM SG  ASUN 1\n");
  EXPECT_TRUE(h.cellFound);
  EXPECT_FALSE(h.spaceGroupFound);
  EXPECT_EQ(h.ISPGR, 0);
}

TEST(StructureHeader, UnreadableNumbersAreFatal) {
  EXPECT_THROW(header("CELL 0.7 1 2 3 90 90\n"), textio::FileError);
  EXPECT_THROW(header("CELL 0.7 1 2 3 90 90 90\nREM SG P21/c\n"), textio::FileError);
}

// The start-up and "Calc. P4p Xtal" read the P4P cell alike: the first line
// whose keyword is "CELL" in either case, followed by a blank or a tab
// ("CELLSD" lines of the standard deviations are passed over), and the first
// six numbers on it.
TEST(P4pCell, FirstCellLineInEitherCase) {
  const struct {
    const char* text;
    float a;  // 0: no cell line
    long line;
  } cases[] = {
      {"FACE 1 0 0 .1\nCELL 5 6 7 90 100 90 0.5 1\nCELL 1 1 1 90 90 90\n", 5.0f, 2},
      {"CELLSD 0.001 0.001 0.001 0.01 0.01 0.01\nCELL 5 6 7 90 100 90\n", 5.0f, 2},
      {"FACE 1 0 0 .1\ncell 4 6 7 90 100 90\n", 4.0f, 2},
      {"CELL\t3\t6\t7\t90\t100\t90\n", 3.0f, 1},
      {"FILEID x\nCELLSD 1 2 3 4 5 6\n CELL 5 6 7 90 100 90\nFACE 1 0 0 1\n", 0.0f, 4},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    long line = 0;
    const auto cell = readP4pCell(in, "j.p4p", 15, &line);
    EXPECT_EQ(line, c.line) << c.text;
    if (c.a == 0.0f) {
      EXPECT_FALSE(cell) << c.text;
      continue;
    }
    ASSERT_TRUE(cell) << c.text;
    EXPECT_FLOAT_EQ((*cell)[0], c.a) << c.text;
    EXPECT_FLOAT_EQ((*cell)[4], 100.0f) << c.text;
  }
}

TEST(P4pCell, ACellLineWithoutSixNumbersIsFatalNamingTheLineAndUnit) {
  std::istringstream in("CELLSD 0.001 0.001 0.001 0.01 0.01 0.01\nCELL 5 6 7 90 100\n");
  try {
    readP4pCell(in, "j.p4p", 15);
    ADD_FAILURE() << "no error";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.error(), "cell line without six numbers 'CELL 5 6 7 90 100'");
    EXPECT_EQ(e.file(), "j.p4p");
    EXPECT_EQ(e.unit(), 15);
  }
}

// A quoted line's control characters read as '?' in the error itself, so
// that its whole text, the file's name included, holds no NUL or escape.
TEST(P4pCell, TheFatalErrorQuotesTheLineWithoutControlCharacters) {
  using namespace std::string_literals;
  const std::string cellLine = "CELL 5 6\0\x1b 7 90 100"s;
  const std::string faceLine = "FACE \0 1 0"s;
  struct Case {
    std::string text;
    bool face;  // the error comes from the face lines
    std::string error;
  };
  const Case cases[] = {
      {cellLine + "\n", false, "cell line without six numbers 'CELL 5 6?? 7 90 100'"},
      {"CELL 5 6 7 90 90 90\n" + faceLine + "\n", true,
       "face line without four numbers 'FACE ? 1 0'"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    try {
      if (readP4pCell(in, "j.p4p", 15) && c.face) {
        std::ostringstream out;
        (void)writeFaceFile(in, "j.p4p", out);
      }
      ADD_FAILURE() << "no error";
    } catch (const textio::FileError& e) {
      EXPECT_EQ(e.error(), c.error);
      EXPECT_EQ(e.file(), "j.p4p");
      EXPECT_NE(std::string_view(e.what()).find("j.p4p"), std::string_view::npos) << e.what();
    }
  }
}

TEST(DummyStructure, FiveLines) {
  std::ostringstream out;
  writeDummyStructure(out, {5.0f, 6.25f, 7.125f, 90.0f, 100.5f, 90.0f});
  EXPECT_EQ(out.str(),
            "TITL Dummy INS file\n"
            "CELL 0.71069   5.000   6.250   7.125    90.00   100.50    90.00\n"
            "ZERR 4 0.001 0.001 0.001 0. 0. 0.\n"
            "FVAR\n"
            "HKLF 4\n");
  // Read back, it has a cell and no space group.
  const StructureHeader h = header(out.str());
  EXPECT_TRUE(h.cellFound);
  EXPECT_FALSE(h.spaceGroupFound);
}

// The dummy structure file holds a P4P cell only where the start-up reads
// it back: each value in full with a blank before it, so that no edge runs
// into the wavelength or the edge before it.
TEST(DummyStructure, HoldsTheCellsThatReadBack) {
  const struct {
    Cell cell;
    bool holds;
  } cases[] = {
      {{5.0f, 6.25f, 7.125f, 90.0f, 100.5f, 90.0f}, true},
      {{999.999f, 999.999f, 999.999f, 99999.99f, -9999.99f, 0.0f}, true},
      {{1000.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f}, false},
      {{5.0f, 6.0f, 999.9996f, 90.0f, 90.0f, 90.0f}, false},
      {{5.0f, 6.0f, 7.0f, 90.0f, 100000.0f, 90.0f}, false},
      {{5.0f, 6.0f, 7.0f, -10000.0f, 90.0f, 90.0f}, false},
      {{5.0f, 6.0f, 7.0f, 90.0f, 90.0f, std::numeric_limits<float>::infinity()}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dummyStructureHolds(c.cell), c.holds) << c.cell[0] << " " << c.cell[3];
    if (!c.holds) continue;
    std::ostringstream out;
    writeDummyStructure(out, c.cell);
    const StructureHeader h = header(out.str());
    ASSERT_TRUE(h.cellFound) << out.str();
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(h.cell[i], c.cell[i], i < 3 ? 0.0005f : 0.005f) << out.str();
    }
  }
}

TEST(IdentitySymmetry, OneOperation) {
  std::ostringstream out;
  writeIdentitySymmetry(out);
  EXPECT_EQ(out.str(), " 1\n \n   1   0   0\n   0   1   0\n   0   0   1\n");
}

// ------------------------------------------------------------ PLIRON.INP

struct MorphologyRun {
  GroupListing listing;
  std::string inp;
  std::string log;
};

MorphologyRun morphology(const std::string& table, int ISPGR,
                         const Cell& cell = {10.f, 11.f, 12.f, 90.f, 100.5f, 90.f}) {
  TempDir t;
  RunLog log;
  log.create(t.path());
  std::istringstream in(table);
  std::ostringstream out;
  MorphologyRun r;
  r.listing = writeMorphologyInput(in, "SPG_A.LST", cell, ISPGR, out, log);
  log.close();
  r.inp = out.str();
  r.log = t.read("VORFAX.LOG");
  return r;
}

const std::string kCellLine =
    "CELL  10.000  11.000  12.000   90.00  100.50   90.00\n";

TEST(MorphologyInput, CodeTable) {
  // Every slot as PLIRON.INP must carry it: the code left-justified and
  // blank-filled to 9 characters; no code in slots 17 and 27-30.
  const std::string expected[31] = {
      "",          "9 7 2    ", "10 8 2   ", "11 9 2   ", "6 8 2    ", "6 9 2    ",
      "6 4 2    ", "7 7 2    ", "7 9 2    ", "7 3 2    ", "8 7 2    ", "8 8 2    ",
      "8 2 2    ", "1 4 2    ", "1 3 2    ", "1 2 2    ", "1 5 2    ", "",
      "9 7 4    ", "10 8 4   ", "11 9 4   ", "6 4 4    ", "7 3 4    ", "8 2 4    ",
      "2 9 2    ", "5 7 2    ", "2 10 4   ", "",          "",          "",
      ""};
  const auto& m = MORESYM();
  for (int k = 1; k <= 30; ++k) EXPECT_EQ(m[k], expected[k]) << "slot " << k;
}

TEST(MorphologyInput, CellLineLayout) {
  EXPECT_EQ(kCellLine.size(), 53u);  // 52 characters and the line end
  EXPECT_EQ(morphology("1 0\n", 1).inp.substr(0, 53), kCellLine);
}

// The cell is checked against the CELL line before PLIRON.INP is written:
// a value its field cannot hold, or an edge written as 0 or doubled, is
// named; values at the edge of their fields pass.
TEST(MorphologyInput, CellsTheCellLineCannotCarryAreNamed) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    Cell cell;
    std::optional<std::string> why;
  } cases[] = {
      {{10.f, 11.f, 12.f, 90.f, 100.5f, 90.f}, std::nullopt},
      {{9999.999f, 0.0006f, 12.f, -999.99f, 9999.99f, 0.01f}, std::nullopt},
      {{10000.f, 11.f, 12.f, 90.f, 90.f, 90.f},
       "a 10000 does not fit the CELL line of PLIRON.INP"},
      {{10.f, 11.f, 99999.f, 90.f, 90.f, 90.f},
       "c 99999 does not fit the CELL line of PLIRON.INP"},
      {{10.f, 11.f, 12.f, 90.f, 100000.f, 90.f},
       "beta 100000 does not fit the CELL line of PLIRON.INP"},
      {{10.f, 11.f, 12.f, 90.f, 90.f, nan}, "gamma NaN does not fit the CELL line of PLIRON.INP"},
      {{10.f, -inf, 12.f, 90.f, 90.f, 90.f},
       "b -Infinity does not fit the CELL line of PLIRON.INP"},
      {{10.f, 0.0005f, 12.f, 90.f, 90.f, 90.f},
       "b 0.0005 is too small for the CELL line of PLIRON.INP"},
      {{0.f, 11.f, 12.f, 90.f, 90.f, 90.f}, "a 0 is too small for the CELL line of PLIRON.INP"},
      {{10.f, 11.f, -12.f, 90.f, 90.f, 90.f},
       "c -12 is too small for the CELL line of PLIRON.INP"},
      // A full field runs into the value before it; a right after the
      // keyword may fill its field, as the readers drop columns 1-4.
      {{10.f, 1000.f, 12.f, 90.f, 90.f, 90.f},
       "b 1000 does not fit the CELL line of PLIRON.INP"},
      {{10.f, 11.f, 999.9996f, 90.f, 90.f, 90.f},
       "c 999.9996 does not fit the CELL line of PLIRON.INP"},
      {{10.f, 11.f, 12.f, -1000.f, 90.f, 90.f},
       "alpha -1000 does not fit the CELL line of PLIRON.INP"},
      {{10.f, 11.f, 12.f, 90.f, 90.f, 10000.f},
       "gamma 10000 does not fit the CELL line of PLIRON.INP"},
      {{1000.f, 999.999f, 999.999f, 9999.99f, -999.99f, 9999.99f}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(morphologyCellMisfit(c.cell), c.why) << c.cell[0] << " " << c.cell[1];
    if (!c.why) {
      // What passes is written in full and reads back, as kest and pliron
      // read it: the keyword columns dropped, the rest split at blanks.
      const std::string line = morphology("1 0\n", 1, c.cell).inp.substr(0, 53);
      EXPECT_EQ(line.find('*'), std::string::npos) << line;
      Cell back{};
      ASSERT_EQ(textio::readFree(line.substr(4), {&back[0], &back[1], &back[2], &back[3],
                                                  &back[4], &back[5]}),
                textio::ReadStatus::Ok)
          << line;
      for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(back[i], c.cell[i], i < 3 ? 0.0005f : 0.005f) << line;
      }
    }
  }
}

TEST(MorphologyInput, GroupsAndTheirCodes) {
  const std::string table =
      "1 0\n"
      "4 1\n 2\n"
      "14 2\n 7 extra\n\n 1\n"
      "14 1\n 3\n"
      "227 999\n"
      "-5 0\n";
  struct Case {
    int group;
    GroupListing listing;
    std::string rest;
  } cases[] = {
      {1, GroupListing::Codes, "SYMMOK\n99 0 0\n"},
      {4, GroupListing::Codes, "SYMMOK\n10 8 2   \n99 0 0\n"},
      // the first line of 14 counts
      {14, GroupListing::Codes, "SYMMOK\n7 7 2    \n9 7 2    \n99 0 0\n"},
      {227, GroupListing::NotHandled, "SYMM00\n"},
      {2, GroupListing::NotListed, "SYMM00\n"},
  };
  for (const Case& c : cases) {
    const MorphologyRun r = morphology(table, c.group);
    EXPECT_EQ(r.listing, c.listing) << c.group;
    EXPECT_EQ(r.inp, kCellLine + c.rest) << c.group;
  }
}

TEST(MorphologyInput, IndexLinesAreReadAsIndicesWhateverTheirFirstColumn) {
  // While a group's codes are read, "8" is an index; during the search a
  // line without a leading blank is a group line.
  const std::string table = "3 1\n8 0\n";
  EXPECT_EQ(morphology(table, 3).inp, kCellLine + "SYMMOK\n7 9 2    \n99 0 0\n");
  EXPECT_EQ(morphology(table, 8).inp, kCellLine + "SYMMOK\n99 0 0\n");
}

TEST(MorphologyInput, TableEndingInsideAGroup) {
  const MorphologyRun r = morphology("19 3\n 1\n 2\n", 19);
  EXPECT_EQ(r.listing, GroupListing::Cut);
  EXPECT_EQ(r.inp, kCellLine + "SYMMOK\n9 7 2    \n10 8 2   \nSYMM00\n");
}

TEST(MorphologyInput, NegativeCountHasNoCodes) {
  const MorphologyRun r = morphology("5 -1\n", 5);
  EXPECT_EQ(r.listing, GroupListing::Codes);
  EXPECT_EQ(r.inp, kCellLine + "SYMMOK\n99 0 0\n");
}

TEST(MorphologyInput, SlotsWithoutACodeAreSkippedAndLogged) {
  const MorphologyRun r = morphology("61 4\n 17\n 31\n 0\n 24\n", 61);
  EXPECT_EQ(r.listing, GroupListing::Codes);
  EXPECT_EQ(r.inp, kCellLine + "SYMMOK\n2 9 2    \n99 0 0\n");
  EXPECT_EQ(r.log,
            " SPG_A.LST: space group 61 names absence slot 17 which holds no code; skipped\n"
            " SPG_A.LST: space group 61 names absence slot 31 which holds no code; skipped\n"
            " SPG_A.LST: space group 61 names absence slot 0 which holds no code; skipped\n");
}

TEST(MorphologyInput, UnreadableTableLinesAreFatal) {
  EXPECT_THROW(morphology("P21/c 2\n", 14), textio::FileError);
  EXPECT_THROW(morphology("14 2\n x\n", 14), textio::FileError);
}

}  // namespace
}  // namespace shell
