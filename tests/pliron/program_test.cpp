// Scripted runs of the real pliron binary: answers piped to standard input
// in a temporary folder; exact console text, list file and exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "pliron.h"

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

const std::string kCellQ = line("Change current cell dimensions (y/n)?  default=n");
const std::string kFileQ = line("Write results to file  (y/n)?  default=y");
const std::string kReturnQ = line("Return to angle menu (y/n)?    default=n");

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("PLIRON.INP", "TITL example\r\nCELL 0.71069   4.0 6.0 8.0  90 90 90\r\nEND\r\n");
  }
  RunResult run(std::string_view answers) { return test::runBinary(dir.path(), answers); }
  std::string header() const {
    return test::resultsHeader("   4.00000", "   6.00000", "   8.00000", "  90.00000", "  90.00000",
                               "  90.00000");
  }
  TempDir dir;
};

TEST_F(ProgramTest, SpacingCalculation) {
  RunResult r = run("2\r\n1\r\n\r\n\r\n1 1 0\r\nn\r\n\r\n3\r\n4\r\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string group =
      crlf("\n     FACE  1  1  0     INTERPLANAR SPACING =   3.32820(ANGSTROMS)\n\n");
  EXPECT_EQ(r.out, banner() + mainMenu() + morphMenu() +
                       line("Change current cell dimensions (y/n)  default=n") +
                       line("Write results to file (y/n)?   default=y") +
                       line("Give the Miller indices of a plane") + group +
                       line("Another set of indices  (y/n)?   default=y") +
                       line("A new calculation (y/n)? default=n") + morphMenu() + mainMenu());
  EXPECT_EQ(dir.read("PLIRON.LST"), header() + group);
  EXPECT_EQ(r.err, "");
}

struct AngleDialogue {
  const char* name;
  const char* choice;
  const char* firstPrompt;
  const char* secondPrompt;
  const char* result;  // the result line(s), LF line ends
};

void PrintTo(const AngleDialogue& d, std::ostream* os) { *os << d.name; }

class AngleDialogueTest : public ProgramTest, public ::testing::WithParamInterface<AngleDialogue> {};

TEST_P(AngleDialogueTest, OnePassWithListFile) {
  const AngleDialogue& d = GetParam();
  RunResult r = run(std::string("1\n\n\n") + d.choice + "\n1 1 0\n0 1 1\ny\n6\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = crlf(d.result);
  EXPECT_EQ(r.out, banner() + mainMenu() + kCellQ + kFileQ + angleMenu() + line(d.firstPrompt) +
                       line(d.secondPrompt) + result + kReturnQ + angleMenu() + mainMenu());
  EXPECT_EQ(dir.read("PLIRON.LST"), header() + result);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    AllFour, AngleDialogueTest,
    ::testing::Values(
        AngleDialogue{"planes", "1", "Give the Miller indices of the first plane",
                      "Give the Miller indices of the second plane",
                      "     (  1  1  0  )     (  0  1  1  )       ANGLE=  63.66(DEGREES)\n\n"},
        AngleDialogue{"directions", "2", "Give the Miller indices of the first direction",
                      "Give the Miller indices of the second direction",
                      "     [  1  1  0  ]     [  0  1  1  ]       ANGLE=  60.05(DEGREES)\n\n"},
        AngleDialogue{"pole", "3", "Give the Miller indices of the pole",
                      "Give the Miller indices of the direction",
                      "        1  1  0        [  0  1  1  ]       ANGLE=  70.56(DEGREES)\n\n"},
        AngleDialogue{"combined", "4", "Give first set of Miller indices",
                      "Give second set of Miller indices",
                      "     INDICES  1  1  0  and    0  1  1\n"
                      "     (  1  1  0  )   (  0  1  1  )   ANGLE =  63.66(DEGREES)\n"
                      "     [  1  1  0  ]   [  0  1  1  ]   ANGLE =  60.05(DEGREES)\n"
                      "        1  1  0      [  0  1  1  ]   ANGLE =  70.56(DEGREES)\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, InvalidChoicesAndDefaults) {
  // Main menu: 7 is refused; an empty answer opens the importance menu,
  // which returns with 3; 1 opens the angle menu, where 9 is refused and
  // the cell question comes again; 6 returns; 4 ends.
  RunResult r = run("7\n\n3\n1\nx\nno\n9\n\n\n6\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, banner() + mainMenu() + line("Incorrect option - try again") + mainMenu() +
                       morphMenu() + mainMenu() + kCellQ + kFileQ + angleMenu() +
                       line("Incorrect selection - try again") + kCellQ + kFileQ + angleMenu() +
                       mainMenu());
  // The second angle calculation took the default and wrote the header.
  EXPECT_EQ(dir.read("PLIRON.LST"), header());
}

TEST_F(ProgramTest, MissingCellFile) {
  std::filesystem::remove(dir.path() / "PLIRON.INP");
  RunResult r = run("4\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, banner());
  EXPECT_NE(r.err.find("PLIRON.INP"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("PLIRON.LST"));
}

TEST_F(ProgramTest, UnreadableCellFile) {
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  std::filesystem::remove(dir.path() / "PLIRON.INP");
  std::filesystem::create_symlink("/proc/self/mem", dir.path() / "PLIRON.INP");
  RunResult r = run("4\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, banner());
  EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("PLIRON.INP"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("PLIRON.LST"));
}

TEST_F(ProgramTest, EndOfInputAtAMenu) {
  RunResult r = run("1\n\n\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, banner() + mainMenu() + kCellQ + kFileQ + angleMenu());
  EXPECT_NE(r.err.find("input error"), std::string::npos) << r.err;
  // The list file opened before the error was not completed: none is left.
  EXPECT_FALSE(dir.exists("PLIRON.LST"));

  r = run("");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, banner() + mainMenu());
}

// Results that cannot be written are not lost silently: a list file on a
// full device names PLIRON.LST, a console that takes nothing is reported;
// both end with status 2.
TEST_F(ProgramTest, ListFileOrConsoleThatCannotBeWrittenIsAnError) {
  std::filesystem::create_symlink("/dev/full", dir.path() / "PLIRON.LST");
  RunResult r = run("2\n1\n\n\n1 1 0\nn\n\n3\n4\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, crlf("pliron: file error: write error (No space left on device): PLIRON.LST\n"));
  EXPECT_TRUE(r.out.ends_with(line("Another set of indices  (y/n)?   default=y"))) << r.out;

  // Left open by the angle menu's incorrect selection, the list file is
  // closed at the exit choice: checked there too.
  r = run("1\n\n\n9\n\nn\n6\n4\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, crlf("pliron: file error: write error (No space left on device): PLIRON.LST\n"));

  std::istringstream in("4\n");
  std::ofstream full("/dev/full");
  std::ostringstream err;
  EXPECT_EQ(runPliron(in, full, err, dir.path()), 2);
  EXPECT_EQ(err.str(), crlf("pliron: write error: standard output\n"));
}

TEST_F(ProgramTest, ExitChoice) {
  RunResult r = run("4\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner() + mainMenu());
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(dir.exists("PLIRON.LST"));
}

}  // namespace
}  // namespace pliron
