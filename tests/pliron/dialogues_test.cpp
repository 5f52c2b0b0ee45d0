// The dialogues run in-process: cell input, spacing calculation, angle menu
// and angle dialogues, main menu, on their edge cases.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "angles.h"
#include "session.h"
#include "support.h"

namespace pliron {
namespace {

using test::angleMenu;
using test::banner;
using test::crlf;
using test::line;
using test::mainMenu;
using test::morphMenu;
using test::RunResult;
using test::TempDir;

// A cell file with a title line and a cell line with wavelength 0.71069, edges 4 6 8 and right
// angles, in CRLF lines. The results header of the tests that use it therefore shows 4, 6 and 8
// and three angles of 90.
constexpr const char* kCell468 = "TITL test\r\nCELL 0.71069 4 6 8 90 90 90\r\nEND\r\n";

// Each test gets a fresh temporary directory. PLIRON.INP is written into it and PLIRON.LST is read
// back from it. run drives the whole program in-process over that directory with one scripted
// answer string and returns the exit status, the console text and the error text.
class DialogueTest : public ::testing::Test {
 protected:
  RunResult run(std::string_view answers) { return test::runInProcess(dir.path(), answers); }
  // The console text between the first angle menu and the return question
  // of one pass of an angle dialogue run with the list file declined.
  std::string anglePass(const std::string& choice, const std::string& answers) {
    // The answers are: 1 for the angle dialogue, an empty line keeping the cell, n declining the
    // list file, then the menu choice and its answers. After them, y returns to the angle menu, 6
    // leaves it and 4 exits the main menu.
    RunResult r = run("1\n\nn\n" + choice + "\n" + answers + "y\n6\n4\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The fixed text that comes before the pass is the banner, the main menu, the cell and file
    // questions, and the first angle menu.
    const std::string head = banner() + mainMenu() +
                             line("Change current cell dimensions (y/n)?  default=n") +
                             line("Write results to file  (y/n)?  default=y") + angleMenu();
    const std::string tail = line("Return to angle menu (y/n)?    default=n") + angleMenu() + mainMenu();
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    // A console that is too short is reported as a failure of its own, before the tail is
    // compared.
    EXPECT_GE(r.out.size(), head.size() + tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    // What is left between head and tail is the prompts and result lines of every pass, together
    // with the return questions between passes.
    return r.out.substr(head.size(), r.out.size() - head.size() - tail.size());
  }
  // The list file of an angle calculation left at once: the results header.
  std::string headerAfterInput() {
    // The empty answer to the file question takes the default y, so a list file is opened. Choice
    // 6 then leaves at once, so the file holds only the header written for the current cell.
    RunResult r = run("1\n\n\n6\n4\n");
    EXPECT_EQ(r.status, 0) << r.err;
    return dir.read("PLIRON.LST");
  }

  // The directory that run, write and read all use. It is declared after the helpers and is a
  // fresh directory for each test.
  TempDir dir;
};

// ------------------------------------------------------------ cell input

TEST_F(DialogueTest, CellLineIsTheFirstUpperCaseCellInColumnsOneToFour) {
  // Only the fourth line qualifies. The first is lower case, the second has CELL in columns 2 to
  // 5, and the third is mixed case. The fourth needs no blank after CELL, takes commas as
  // separators and ends in CRLF. The fifth is ignored because the first match is used.
  dir.write("PLIRON.INP",
            "cell 0 1 1 1 90 90 90\n"
            " CELL 0 2 2 2 90 90 90\n"
            "Cell 0 3 3 3 90 90 90\n"
            "CELL0.71069,5.5,6,7,90,100.25,90\r\n"
            "CELL 0 9 9 9 90 90 90\n");
  // The header shows the six cell values, each in ten columns with five decimals. The wavelength
  // is not shown.
  EXPECT_EQ(headerAfterInput(), test::resultsHeader("   5.50000", "   6.00000", "   7.00000",
                                                    "  90.00000", " 100.25000", "  90.00000"));
}

TEST_F(DialogueTest, CellLineReadsSevenNumbersWithinEightyColumns) {
  // The eighth number is ignored; a number cut at column 80 is read as cut.
  std::string cellLine = "CELL 1 2 3 4 70 80 91 77";
  dir.write("PLIRON.INP", cellLine + "\n");
  EXPECT_EQ(headerAfterInput(), test::resultsHeader("   2.00000", "   3.00000", "   4.00000",
                                                    "  70.00000", "  80.00000", "  91.00000"));
  // The prefix is 18 characters and the padding is 60 spaces, so 91234 starts at column 79. Only
  // 91 falls within column 80, and gamma reads 91.
  std::string padded = "CELL 1 2 3 4 70 80" + std::string(80 - 18 - 2, ' ') + "91234";
  dir.write("PLIRON.INP", padded + "\n");
  EXPECT_EQ(headerAfterInput(), test::resultsHeader("   2.00000", "   3.00000", "   4.00000",
                                                    "  70.00000", "  80.00000", "  91.00000"));
}

TEST_F(DialogueTest, SlashOnCellLineKeepsEarlierValuesAndZeroAtFirst) {
  // The slash stops reading after the wavelength and the three edges, so 1 2 3 never reach the
  // angles. On a fresh run those angles stay 0.
  dir.write("PLIRON.INP", "CELL 0.7 4 5 6 / 1 2 3\n");
  EXPECT_EQ(headerAfterInput(), test::resultsHeader("   4.00000", "   5.00000", "   6.00000",
                                                    "   0.00000", "   0.00000", "   0.00000"));
  // Building a Session over the directory lets input be called twice. The second read can then be
  // compared with the values left by the first.
  std::istringstream in;
  std::ostringstream console;
  Session s(in, console, dir.path());
  dir.write("PLIRON.INP", "CELL 0.7 10 11 12 80 85 95\n");
  input(s);
  // Here 4 replaces a and the empty field between the commas keeps b at 11. Then 6 replaces c, and
  // the slash keeps the angles 80 85 95 from the earlier read.
  dir.write("PLIRON.INP", "CELL 0.7 4,,6/\n");
  input(s);
  EXPECT_EQ((std::array{s.cell.a, s.cell.b, s.cell.c, s.cell.alpha, s.cell.beta, s.cell.gamma}),
            (std::array{4.0f, 11.0f, 6.0f, 80.0f, 85.0f, 95.0f}));
  // With no TITL line in either file, the title stays at this value: PLIRON RUN followed by 40
  // spaces.
  EXPECT_EQ(s.TITLE, "PLIRON RUN" + std::string(40, ' '));
}

TEST_F(DialogueTest, CellQuestionReadsTheEditedFileAgain) {
  // Answers for two angle calls. The first is no cell change, the default list file, then 6. The
  // second is y to reread the cell, the default list file, then 6.
  std::istringstream in("\n\n6\ny\n\n6\n");
  std::ostringstream console;
  Session s(in, console, dir.path());
  dir.write("PLIRON.INP", "CELL 0.7 10 11 12 80 85 95\n");
  input(s);
  dir.write("PLIRON.INP", "CELL 0.7 4 6 8 90 90 90\n");
  angle(s);  // cell question declined: the cell read at start stays
  EXPECT_EQ(dir.read("PLIRON.LST"), test::resultsHeader("  10.00000", "  11.00000", "  12.00000",
                                                        "  80.00000", "  85.00000", "  95.00000"));
  angle(s);  // cell question answered yes: the edited file is read
  EXPECT_EQ(dir.read("PLIRON.LST"), test::resultsHeader("   4.00000", "   6.00000", "   8.00000",
                                                        "  90.00000", "  90.00000", "  90.00000"));
  // The rereading also refreshes the session's tend values. Their first entry is 16 for the 4 6 8
  // cell.
  EXPECT_NEAR(s.tend[0], 16.0f, 1e-5f);
}

TEST_F(DialogueTest, CellLineAtLineThousandIsUsedLaterIsAnInputError) {
  std::string lines;
  for (int i = 1; i < 1000; ++i) lines += "REM filler\r\n";
  dir.write("PLIRON.INP", lines + "CELL 1 2 3 4 90 90 90\r\n");
  EXPECT_EQ(headerAfterInput(), test::resultsHeader("   2.00000", "   3.00000", "   4.00000",
                                                    "  90.00000", "  90.00000", "  90.00000"));
  dir.write("PLIRON.INP", lines + "REM filler\r\nCELL 1 2 3 4 90 90 90\r\n");
  // The cell file is read before the first menu, so the exit answer is never reached. Only the
  // banner is printed and the status is 2.
  RunResult r = run("4\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, banner());
  EXPECT_NE(r.err.find("no CELL line in PLIRON.INP"), std::string::npos) << r.err;
}

TEST_F(DialogueTest, BadCellFilesEndTheProgramAfterTheBanner) {
  // Each of these ends the program with status 2 after the banner alone, and the error text names
  // PLIRON.INP.
  const char* files[] = {
      "",                                  // empty file
      "TITL no cell\n",                    // no cell line
      "CELL 4 6 8 90 90 90\n",             // no wavelength: too few numbers
      "CELL 0.7 4 6 8 ninety 90 90\n",     // not a number
  };
  for (const char* text : files) {
    dir.write("PLIRON.INP", text);
    RunResult r = run("4\n");
    EXPECT_EQ(r.status, 2) << text;
    EXPECT_EQ(r.out, banner()) << text;
    EXPECT_NE(r.err.find("PLIRON.INP"), std::string::npos) << r.err;
  }
}

TEST_F(DialogueTest, CellFileRemovedBeforeARereadingEndsTheProgram) {
  // Read at start, removed, then asked for again at the cell question.
  dir.write("PLIRON.INP", kCell468);
  // The single answer y makes angle reread the cell file, which no longer exists by then.
  std::istringstream in("y\n");
  std::ostringstream console;
  Session s(in, console, dir.path());
  input(s);
  std::filesystem::remove(dir.path() / "PLIRON.INP");
  // angle must throw textio::FileError. If it returns normally, ADD_FAILURE records the missing
  // error.
  try {
    angle(s);
    ADD_FAILURE() << "no file error";
  } catch (const textio::FileError& e) {
    EXPECT_NE(e.file().find("PLIRON.INP"), std::string::npos) << e.file();
  }
  // The cell question comes before the file question, so the failed rereading ends the call before
  // any list file is created.
  EXPECT_FALSE(dir.exists("PLIRON.LST"));
}

// ------------------------------------------------------------ spacings

class SpacingTest : public DialogueTest {
 protected:
  // Console lines of one plane in a calculation without list file.
  std::string planeResult(const std::string& cellFile, const std::string& indices) {
    // Answers: 2 opens the menu that morphMenu prints and 1 starts the spacing calculation. Then
    // come an empty cell answer, n for no list file, the indices, and n for no more indices. An
    // empty line declines a new calculation, 3 leaves the menu and 4 exits.
    dir.write("PLIRON.INP", cellFile);
    RunResult r = run("2\n1\n\nn\n" + indices + "\nn\n\n3\n4\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string prompt = line("Give the Miller indices of a plane");
    // The slice runs from after the indices prompt to the Another set question and holds exactly
    // the result group. The "(not found)" value turns a missing prompt into a readable mismatch
    // instead of a bad substr.
    auto start = r.out.find(prompt);
    auto end = r.out.find(line("Another set of indices  (y/n)?   default=y"));
    if (start == std::string::npos || end == std::string::npos) return "(not found)";
    start += prompt.size();
    return r.out.substr(start, end - start);
  }
};

TEST_F(SpacingTest, ResultGroupLayoutOnItsEdgeCases) {
  struct Case {
    const char* cell;
    const char* indices;
    const char* line;
  };
  // Worked cases. For the zero triple, 1/0 prints as Infinity. For 1000 -100 1 the spacing is
  // 5/sqrt(1000000+10000+1) = 5/1004.99 = 0.00498, while two indices overflow the field as
  // asterisks. An edge of 20000 gives d = 20000, too wide for ten columns. A zero edge, or angles
  // 100 100 170, give NaN.
  const Case cases[] = {
      {"CELL 0 5 5 5 90 90 90", "1 0 0", "     FACE  1  0  0     INTERPLANAR SPACING =   5.00000(ANGSTROMS)"},
      {"CELL 0 5 5 5 90 90 90", "-1 0 0", "     FACE -1  0  0     INTERPLANAR SPACING =   5.00000(ANGSTROMS)"},
      {"CELL 0 5 5 5 90 90 90", "0 0 0", "     FACE  0  0  0     INTERPLANAR SPACING =  Infinity(ANGSTROMS)"},
      {"CELL 0 5 5 5 90 90 90", "1000 -100 1", "     FACE******  1     INTERPLANAR SPACING =   0.00498(ANGSTROMS)"},
      {"CELL 0 20000 5 5 90 90 90", "1 0 0", "     FACE  1  0  0     INTERPLANAR SPACING =**********(ANGSTROMS)"},
      {"CELL 0 0.000001 5 5 90 90 90", "1 0 0", "     FACE  1  0  0     INTERPLANAR SPACING =   0.00000(ANGSTROMS)"},
      {"CELL 0 0 5 5 90 90 90", "0 1 0", "     FACE  0  1  0     INTERPLANAR SPACING =       NaN(ANGSTROMS)"},
      {"CELL 0 5 5 5 100 100 170", "1 0 0", "     FACE  1  0  0     INTERPLANAR SPACING =       NaN(ANGSTROMS)"},
  };
  for (const Case& c : cases) {
    // A group is a blank line, the result line and another blank line, all in CRLF.
    EXPECT_EQ(planeResult(std::string(c.cell) + "\n", c.indices), crlf("\n" + std::string(c.line) + "\n\n"))
        << c.cell << " / " << c.indices;
  }
}

TEST_F(SpacingTest, IndicesSpreadOverLinesAndExtraValuesDropped) {
  // For the 4 6 8 cell, d(110) = 1/sqrt(1/16+1/36) = 1/sqrt(0.090278) = 3.32820.
  const std::string expected = crlf("\n     FACE  1  1  0     INTERPLANAR SPACING =   3.32820(ANGSTROMS)\n\n");
  EXPECT_EQ(planeResult(kCell468, "1 1 0 7 7"), expected);
  // Indices may be split by commas and line breaks, and empty lines between them are skipped until
  // three values are read.
  EXPECT_EQ(planeResult(kCell468, "\n1,\n\n1\n0"), expected);
  EXPECT_EQ(planeResult(kCell468, "-1 -1 0"),
            crlf("\n     FACE -1 -1  0     INTERPLANAR SPACING =   3.32820(ANGSTROMS)\n\n"));
}

TEST_F(SpacingTest, DeclinedListFileLeavesAnOldOneAndNewCalculationAsksAgain) {
  dir.write("PLIRON.INP", kCell468);
  dir.write("PLIRON.LST", "older results\r\n");
  // First calculation without list file, second with it; two planes there.
  RunResult r = run("2\n1\n\nno\n1 0 0\nn\nyes\n\n\n0 1 0\n\n0 0 1\nN\n\n3\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string cellQ = line("Change current cell dimensions (y/n)  default=n");
  const std::string fileQ = line("Write results to file (y/n)?   default=y");
  const std::string plane = line("Give the Miller indices of a plane");
  const std::string another = line("Another set of indices  (y/n)?   default=y");
  const std::string newCalc = line("A new calculation (y/n)? default=n");
  auto group = [](const char* hkl, const char* d) {
    return crlf(std::string("\n     FACE") + hkl + "     INTERPLANAR SPACING =" + d + "(ANGSTROMS)\n\n");
  };
  const std::string g100 = group("  1  0  0", "   4.00000");
  const std::string g010 = group("  0  1  0", "   6.00000");
  const std::string g001 = group("  0  0  1", "   8.00000");
  EXPECT_EQ(r.out, banner() + mainMenu() + morphMenu() + cellQ + fileQ + plane + g100 + another +
                       newCalc + cellQ + fileQ + plane + g010 + another + plane + g001 + another +
                       newCalc + morphMenu() + mainMenu());
  // The earlier file content and the first calculation's plane are gone. The file holds the header
  // and the two planes of the second calculation.
  EXPECT_EQ(dir.read("PLIRON.LST"),
            test::resultsHeader("   4.00000", "   6.00000", "   8.00000", "  90.00000", "  90.00000",
                                "  90.00000") +
                g010 + g001);
}

TEST_F(SpacingTest, NonIntegerIndexOrEndOfInputIsAnInputError) {
  dir.write("PLIRON.INP", kCell468);
  // A decimal index, a letter, too few indices before the input ends, and an input that ends
  // before the Another set answer. Each gives status 2 with input error.
  for (const char* answers : {"2\n1\n\nn\n1.0 0 0\n", "2\n1\n\nn\n1 x 0\n", "2\n1\n\nn\n1 0\n",
                              "2\n1\n\nn\n1 0 0\n"}) {
    RunResult r = run(answers);
    EXPECT_EQ(r.status, 2) << answers;
    EXPECT_NE(r.err.find("input error"), std::string::npos) << r.err;
  }
}

// ------------------------------------------------------------ angles

TEST_F(DialogueTest, AngleResultLinesOnTheirEdgeCases) {
  dir.write("PLIRON.INP", kCell468);
  const std::string p1 = line("Give the Miller indices of the first plane");
  const std::string p2 = line("Give the Miller indices of the second plane");
  // Zero triple: NaN in the angle field.
  EXPECT_EQ(anglePass("1", "0 0 0\n1 1 0\n"),
            p1 + p2 + crlf("     (  0  0  0  )     (  1  1  0  )       ANGLE=    NaN(DEGREES)\n\n"));
  EXPECT_EQ(anglePass("2", "1 1 0\n0 0 0\n"),
            line("Give the Miller indices of the first direction") +
                line("Give the Miller indices of the second direction") +
                crlf("     [  1  1  0  ]     [  0  0  0  ]       ANGLE=    NaN(DEGREES)\n\n"));
  // Wide indices print as asterisks; the angle uses the full values.
  EXPECT_EQ(anglePass("1", "1000 1000 0\n0 1 1\n"),
            p1 + p2 + crlf("     (******  0  )     (  0  1  1  )       ANGLE=  63.66(DEGREES)\n\n"));
  // Printed with its sign, -100 needs four columns, so it shows as ***. It is parallel to (-1 0
  // 0), so the angle is 0.
  EXPECT_EQ(anglePass("1", "-100 0 0\n-1 0 0\n"),
            p1 + p2 + crlf("     (***  0  0  )     ( -1  0  0  )       ANGLE=   0.00(DEGREES)\n\n"));
  // Opposite planes: 180 degrees.
  EXPECT_EQ(anglePass("1", "1 1 0\n-1 -1 0\n"),
            p1 + p2 + crlf("     (  1  1  0  )     ( -1 -1  0  )       ANGLE= 180.00(DEGREES)\n\n"));
  // Six values on the first line fill the first triple only; one index per
  // line with empty lines between is one triple; 100 is one index.
  EXPECT_EQ(anglePass("3", "0 1 1 7 7 7\n\n1\n\n1\n\n0\n"),
            line("Give the Miller indices of the pole") + line("Give the Miller indices of the direction") +
                crlf("        0  1  1        [  1  1  0  ]       ANGLE=  48.27(DEGREES)\n\n"));
  // 100 fits the three-column field, so it prints in full. The remaining two indices of the first
  // triple come from the next line.
  EXPECT_EQ(anglePass("1", "100\n0 0\n0 1 0\n"),
            p1 + p2 + crlf("     (100  0  0  )     (  0  1  0  )       ANGLE=  90.00(DEGREES)\n\n"));
}

TEST_F(DialogueTest, ReturnQuestionOnlyYesLeavesTheDialogue) {
  dir.write("PLIRON.INP", kCell468);
  // One pass compares (1 0 0) with itself, so the result line shows 0.00 degrees.
  const std::string pass = line("Give the Miller indices of the first plane") +
                           line("Give the Miller indices of the second plane") +
                           crlf("     (  1  0  0  )     (  1  0  0  )       ANGLE=   0.00(DEGREES)\n\n");
  const std::string ret = line("Return to angle menu (y/n)?    default=n");
  // n, no, N, empty, blank-y go on; Yes returns.
  std::string answers = "1 0 0\n1 0 0\nn\n1 0 0\n1 0 0\nno\n1 0 0\n1 0 0\nN\n1 0 0\n1 0 0\n\n"
                        "1 0 0\n1 0 0\n y\n1 0 0\n1 0 0\n";
  std::string out = anglePass("1", answers);
  std::string expected;
  // Six passes in all. The return question after the sixth is part of the tail that anglePass
  // strips, so only five appear here.
  for (int i = 0; i < 6; ++i) expected += pass + (i < 5 ? ret : "");
  EXPECT_EQ(out, expected);
}

TEST_F(DialogueTest, CombinedAnglesBlock) {
  dir.write("PLIRON.INP", kCell468);
  const std::string prompts = line("Give first set of Miller indices") + line("Give second set of Miller indices");
  // Choice 4 prints the two index triples, then the angle between the planes, the angle between
  // the directions, and the angle between pole and direction. The last matches choice 3's 48.27
  // for the same triples.
  EXPECT_EQ(anglePass("4", "0 1 1\n1 1 0\n"),
            prompts + crlf("     INDICES  0  1  1  and    1  1  0\n"
                           "     (  0  1  1  )   (  1  1  0  )   ANGLE =  63.66(DEGREES)\n"
                           "     [  0  1  1  ]   [  1  1  0  ]   ANGLE =  60.05(DEGREES)\n"
                           "        0  1  1      [  1  1  0  ]   ANGLE =  48.27(DEGREES)\n\n"));
  // Only the first three values of the first line form the first set and the rest of that line is
  // dropped. The second set comes from the next line.
  EXPECT_EQ(anglePass("4", "1000 1000 0 0 1 1\n0 1 1\n"),
            prompts + crlf("     INDICES******  0  and    0  1  1\n"
                           "     (******  0  )   (  0  1  1  )   ANGLE =  63.66(DEGREES)\n"
                           "     [******  0  ]   [  0  1  1  ]   ANGLE =  60.05(DEGREES)\n"
                           "      ******  0      [  0  1  1  ]   ANGLE =  70.56(DEGREES)\n\n"));
  // A zero second triple makes all three angles NaN.
  EXPECT_EQ(anglePass("4", "1 0 0\n0 0 0\n"),
            prompts + crlf("     INDICES  1  0  0  and    0  0  0\n"
                           "     (  1  0  0  )   (  0  0  0  )   ANGLE =    NaN(DEGREES)\n"
                           "     [  1  0  0  ]   [  0  0  0  ]   ANGLE =    NaN(DEGREES)\n"
                           "        1  0  0      [  0  0  0  ]   ANGLE =    NaN(DEGREES)\n\n"));
}

TEST_F(DialogueTest, AngleMenuReadsTheFirstFreeFormValue) {
  dir.write("PLIRON.INP", kCell468);
  // "3 9" runs choice 3; an empty line waits for the next one.
  std::string out = anglePass("\n3 9", "0 1 1\n1 1 0\n");
  EXPECT_EQ(out, line("Give the Miller indices of the pole") + line("Give the Miller indices of the direction") +
                     crlf("        0  1  1        [  1  1  0  ]       ANGLE=  48.27(DEGREES)\n\n"));
  // The word six is not a number, so reading the angle choice fails with status 2.
  RunResult r = run("1\n\nn\nsix\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("input error"), std::string::npos);
}

// Choices outside 1 to 6 are refused. The dialogue then asks the cell and file questions again,
// and here the list file is declined.
TEST_F(DialogueTest, IncorrectSelectionClosesTheListFileAndAsksTheCellAgain) {
  dir.write("PLIRON.INP", kCell468);
  const std::string header = test::resultsHeader("   4.00000", "   6.00000", "   8.00000", "  90.00000",
                                                 "  90.00000", "  90.00000");
  const std::string cellQ = line("Change current cell dimensions (y/n)?  default=n");
  const std::string fileQ = line("Write results to file  (y/n)?  default=y");
  const std::string wrong = line("Incorrect selection - try again");
  for (const char* choice : {"0", "-1", "7"}) {
    // After the incorrect choice the list file is declined: the first
    // calculation's file must be complete (header and one result).
    RunResult r = run(std::string("1\n\n\n1\n1 0 0\n0 1 0\ny\n") + choice + "\n\nn\n6\n4\n");
    ASSERT_EQ(r.status, 0) << choice << r.err;
    const std::string result = crlf("     (  1  0  0  )     (  0  1  0  )       ANGLE=  90.00(DEGREES)\n\n");
    // The file holds the header and the one result from before the refused choice, so it was
    // complete when the dialogue restarted.
    EXPECT_EQ(dir.read("PLIRON.LST"), header + result) << choice;
    EXPECT_EQ(r.out, banner() + mainMenu() + cellQ + fileQ + angleMenu() +
                         line("Give the Miller indices of the first plane") +
                         line("Give the Miller indices of the second plane") + result +
                         line("Return to angle menu (y/n)?    default=n") + angleMenu() + wrong + cellQ +
                         fileQ + angleMenu() + mainMenu())
        << choice;
  }
}

TEST_F(DialogueTest, MenuAnswerWithoutValueRepeatsThePreviousChoice) {
  dir.write("PLIRON.INP", kCell468);
  // The first answer of a call holds no value: choice 0, an incorrect
  // selection. Later, a lone comma runs the previous choice again.
  RunResult r = run("1\n\nn\n,\n\nn\n2\n1 0 0\n1 0 0\ny\n/\n1 0 0\n0 1 0\ny\n6\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string cellQ = line("Change current cell dimensions (y/n)?  default=n");
  const std::string fileQ = line("Write results to file  (y/n)?  default=y");
  const std::string prompts = line("Give the Miller indices of the first direction") +
                              line("Give the Miller indices of the second direction");
  const std::string ret = line("Return to angle menu (y/n)?    default=n");
  EXPECT_EQ(r.out, banner() + mainMenu() + cellQ + fileQ + angleMenu() +
                       line("Incorrect selection - try again") + cellQ + fileQ + angleMenu() + prompts +
                       crlf("     [  1  0  0  ]     [  1  0  0  ]       ANGLE=   0.00(DEGREES)\n\n") + ret +
                       angleMenu() + prompts +
                       crlf("     [  1  0  0  ]     [  0  1  0  ]       ANGLE=  90.00(DEGREES)\n\n") + ret +
                       angleMenu() + mainMenu());
}

TEST_F(DialogueTest, NewAngleCalculationReplacesTheListFile) {
  dir.write("PLIRON.INP", kCell468);
  const std::string header = test::resultsHeader("   4.00000", "   6.00000", "   8.00000", "  90.00000",
                                                 "  90.00000", "  90.00000");
  // First calculation: sub1 and sub4 share one header; choice 5 and a new
  // list file with nothing but its header; then choice 6.
  RunResult r = run("1\n\n\n1\n1 1 0\n0 1 1\ny\n4\n1 1 0\n0 1 1\nY\n5\n\n\n6\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("PLIRON.LST"), header);
  // The same run without choice 5 keeps both results. The plane line from choice 1 and the block
  // from choice 4 follow one shared header.
  r = run("1\n\n\n1\n1 1 0\n0 1 1\ny\n4\n1 1 0\n0 1 1\nY\n6\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("PLIRON.LST"),
            header + crlf("     (  1  1  0  )     (  0  1  1  )       ANGLE=  63.66(DEGREES)\n\n"
                          "     INDICES  1  1  0  and    0  1  1\n"
                          "     (  1  1  0  )   (  0  1  1  )   ANGLE =  63.66(DEGREES)\n"
                          "     [  1  1  0  ]   [  0  1  1  ]   ANGLE =  60.05(DEGREES)\n"
                          "        1  1  0      [  0  1  1  ]   ANGLE =  70.56(DEGREES)\n\n"));
  // Declining the list file leaves the file of the earlier run untouched.
  const std::string before = dir.read("PLIRON.LST");
  // N declines the list file, so the file written by the previous run must stay byte for byte the
  // same.
  r = run("1\n\nN\n2\n1 0 0\n0 1 0\ny\n6\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("PLIRON.LST"), before);
}

// ------------------------------------------------------------ main menu

TEST_F(DialogueTest, MainMenuChoicesAndDefaults) {
  dir.write("PLIRON.INP", kCell468);
  const std::string wrong = line("Incorrect option - try again");
  struct Case {
    const char* answer;
    std::string after;  // console after the first main menu, up to the next one
  };
  // Empty, blank and every zero form open the same menu as option 2 in the spacing tests. So do
  // the five-character answers 00001 and four blanks followed by 1, while 12345, 1 2, 5 and
  // negative values are refused.
  const Case cases[] = {
      {"", morphMenu()},       {"    ", morphMenu()}, {"0", morphMenu()},  {"-0", morphMenu()},
      {"+0", morphMenu()},     {"0000", morphMenu()}, {"00001", morphMenu()}, {"    1", morphMenu()},
      {"5", wrong},            {"9999", wrong},       {"-1", wrong},       {"-999", wrong},
      {"1 2", wrong},          {"12345", wrong},
  };
  for (const Case& c : cases) {
    // Leave the importance menu with 3 when it was reached.
    std::string answers = std::string(c.answer) + "\n" + (c.after == wrong ? "" : "3\n") + "4\n";
    RunResult r = run(answers);
    EXPECT_EQ(r.status, 0) << '"' << c.answer << '"' << r.err;
    EXPECT_EQ(r.out, banner() + mainMenu() + c.after + mainMenu()) << '"' << c.answer << '"';
  }
  // Each form selects option 1, which the test checks through the cell question coming directly
  // after the first main menu.
  for (const char* answer : {"1", "01", "+1", "   1", "1   ", "1,2"}) {
    RunResult r = run(std::string(answer) + "\n\n\n6\n4\n");
    EXPECT_EQ(r.status, 0) << answer;
    EXPECT_EQ(r.out.substr((banner() + mainMenu()).size(), line("Change current cell dimensions (y/n)?  default=n").size()),
              line("Change current cell dimensions (y/n)?  default=n"))
        << answer;
  }
}

TEST_F(DialogueTest, ExitChoiceWritesNothingMore) {
  dir.write("PLIRON.INP", kCell468);
  // Text after the 4 and its blanks is not read. The run ends normally after the main menu with no
  // error text.
  RunResult r = run("4   x\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner() + mainMenu());
  EXPECT_EQ(r.err, "");
}

TEST_F(DialogueTest, BadOrMissingMainMenuAnswerIsAnInputError) {
  dir.write("PLIRON.INP", kCell468);
  // A letter, a digit with a letter attached, a decimal and an empty input each end the run with
  // status 2 after the main menu.
  for (const char* answers : {"a\n", "4x\n", "2.0\n", ""}) {
    RunResult r = run(answers);
    EXPECT_EQ(r.status, 2) << answers;
    EXPECT_EQ(r.out, banner() + mainMenu()) << answers;
    EXPECT_NE(r.err.find("input error"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace pliron
