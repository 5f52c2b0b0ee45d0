// The BFDH importance calculation through the importance menu: scripted
// runs of the real program with hand-checked lists, and the dialogue's own
// cases in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bfdh.h"
#include "support.h"

namespace pliron {
namespace {

using test::crlf;
using test::line;
using test::RunResult;
using test::TempDir;

// The report of one calculation up to the table header, as written to the
// console and to the list file (LF line ends; `crlf` makes them CR LF).
std::string reportHead(const std::string& cellLines, const std::string& ranges,
                       const std::string& conditions) {
  return "\n\n\n\n\n      PLIRON RUN" + std::string(40, ' ') + "\n\n\n" +
         " \n\n     CELL PARAMETERS\n" + cellLines + "\n\n\n" +
         "     MILLER INDICIES ARE:-\n          " + ranges + "\n" +
         "\n     EXTINCTION CONDITIONS\n\n" + conditions +
         "\n   FACE         MORPHOLOGICAL    MULTIPLICITY     SLICE THICKNESS\n"
         "   H   K   L      IMPORTANCE                       (ANGSTROMS)\n";
}

std::string cellLines(const char* a, const char* b, const char* c, const char* beta) {
  return std::string("     a =    ") + a + "(ANGSTROMS)\n     b =    " + b +
         "(ANGSTROMS)\n     c =    " + c + "(ANGSTROMS)\n     alpha =  90.00000(DEGREES)\n" +
         "     beta  =" + beta + "(DEGREES)\n     gamma =  90.00000(DEGREES)\n";
}

class ImportanceRun : public ::testing::Test {
 protected:
  // Main menu 2, importance menu default, cell kept, list file chosen,
  // `count`, default ranges, `conditions`, accepted, no new calculation,
  // back to the main menu and exit: through the real program.
  RunResult runReport(const std::string& cellLine, const std::string& count,
                      const std::string& conditions) {
    dir.write("PLIRON.INP", "TITL test\r\n" + cellLine + "\r\n");
    RunResult r = test::runBinary(dir.path(), "2\n\nn\n\n" + count + "\n\n" + conditions +
                                                  "99 0 0\n\n\n3\n4\n");
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  void expectReport(const RunResult& r, const std::string& report) {
    const std::string expected = crlf(report);
    EXPECT_NE(r.out.find(expected + crlf("\n\n\n\n") + line("A new calculation (Y/N) ?  default=n")),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.read("PLIRON.LST"), expected);
  }
  TempDir dir;
};

// Orthorhombic 5 x 6 x 7 without conditions. d(100) = 5, d(010) = 6,
// d(001) = 7, d(011) = 1/sqrt(1/36 + 1/49) = 4.55554, d(101) = 4.06867,
// d(110) = 3.84110, d(111) = 3.36744, d(012) = 3.02322, d(102) = 2.86731,
// d(021) = 2.75743. Each form shows its last plane: the tiny negative cross
// elements of the reciprocal metric (right angles times 0.01745328) make
// the planes whose index products are negative the ones of smallest d, and
// of those the scan reaches (0 1 -1), (1 0 -1), (1 -1 0), (1 -1 -1) last.
// The 49 places end inside {112}, whose eighth plane found no place: that
// form is incomplete and not reported.
TEST_F(ImportanceRun, OrthorhombicCellWithoutConditions) {
  const RunResult r = runReport("CELL  1.5418 5 6 7 90 90 90", "", "");
  expectReport(r, reportHead(cellLines("   5.00000", "   6.00000", "   7.00000", "  90.00000"),
                             "H= -7 TO  7, K= -8 TO  8, L= -9 TO  9", "") +
                      "   0   0   1          1             2               7.00000\n"
                      "   0   1   0          2             2               6.00000\n"
                      "   1   0   0          3             2               5.00000\n"
                      "   0   1  -1          4             4               4.55554\n"
                      "   1   0  -1          5             4               4.06867\n"
                      "   1  -1   0          6             4               3.84110\n"
                      "   0   0   2          7             2               3.50000\n"
                      "   1  -1  -1          8             8               3.36744\n"
                      "   0   1  -2          9             4               3.02322\n"
                      "   0   2   0         10             2               3.00000\n"
                      "   1   0  -2         11             4               2.86731\n"
                      "   0   2  -1         12             4               2.75743\n");
}

// Monoclinic P21/c, 5 x 6 x 7, beta 100, with h0l: l = 2n and 0k0: k = 2n.
// (001) and (010) are absent; d(100) = a sin(beta) = 4.92404,
// d(002) = c sin(beta) / 2 = 3.44683. With 1/d^2 = h^2/(a s)^2 + k^2/b^2 +
// l^2/(c s)^2 - 2hl cos(beta)/(a c s^2), s = sin(beta): (1 1 -1) 3.53923 and
// (1 1 1) 3.15762 are different forms, (1 0 -2) 3.08677 and (1 0 2) 2.61823
// too, each of two planes.
TEST_F(ImportanceRun, MonoclinicCellWithItsTwoConditions) {
  const RunResult r = runReport("CELL  1.5418 5 6 7 90 100 90", "", "7 9 2\n10 8 2\n");
  expectReport(r, reportHead(cellLines("   5.00000", "   6.00000", "   7.00000", " 100.00000"),
                             "H= -7 TO  7, K= -8 TO  8, L= -9 TO  9",
                             "      h0l:      l =2n\n      0k0:      k =2n\n") +
                      "   1   0   0          1             2               4.92404\n"
                      "   0   1  -1          2             4               4.52584\n"
                      "   1  -1   0          3             4               3.80634\n"
                      "   1  -1  -1          4             4               3.53923\n"
                      "   0   0   2          5             2               3.44683\n"
                      "   1  -1   1          6             4               3.15762\n"
                      "   1   0  -2          7             2               3.08677\n"
                      "   0   2   0          8             2               3.00000\n"
                      "   0   1  -2          9             4               2.98876\n"
                      "   0   2  -1         10             4               2.75081\n"
                      "   1   1  -2         11             4               2.74483\n"
                      "   1   0   2         12             2               2.61823\n"
                      "   1  -2   0         13             4               2.56196\n"
                      "   1  -2  -1         14             4               2.47562\n"
                      "   2   0   0         15             2               2.46202\n");
}

// Cubic 10 A: {100} 6, {110} 12, {111} 8, {200} 6 fill 32 of the 49
// places; the other 17 hold planes of {210} (24 planes, d = 4.47213), which
// is incomplete and not reported. With 57 places all 24 fit and {210}
// closes the list.
TEST_F(ImportanceRun, CubicCellFillsTheList) {
  const std::string head =
      reportHead(cellLines("  10.00000", "  10.00000", "  10.00000", "  90.00000"),
                 "H= -7 TO  7, K= -7 TO  7, L= -7 TO  7", "");
  const std::string forms =
      "   1   0   0          1             6              10.00000\n"
      "   1   0  -1          2            12               7.07106\n"
      "   1   1  -1          3             8               5.77350\n"
      "   2   0   0          4             6               5.00000\n";
  expectReport(runReport("CELL  1.5418 10 10 10 90 90 90", "", ""), head + forms);
  expectReport(runReport("CELL  1.5418 10 10 10 90 90 90", "57", ""),
               head + forms + "   2   0  -1          5            24               4.47213\n");
}

// ------------------------------------------------------------ in-process

class ImportanceDialogue : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("PLIRON.INP", "CELL  1.5418 5 6 7 90 90 90\r\n"); }
  RunResult run(const std::string& answers) { return test::runInProcess(dir.path(), answers); }
  TempDir dir;
};

TEST_F(ImportanceDialogue, CellWithoutVolumeReturnsToTheMenuBeforeAnyScan) {
  for (const char* cell : {"CELL 1.5 0 6 7 90 90 90", "CELL 1.5 5 6 7 60 60 120",
                           "CELL 1.5 -5 -6 7 90 90 90"}) {
    dir.write("PLIRON.INP", std::string(cell) + "\r\n");
    const RunResult r = run("2\n2\nn\n3\n4\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(line("Change current cell dimensions (y/n)?  default=n") +
                         line(kUnusableCell) + test::morphMenu()),
              std::string::npos)
        << cell;
    EXPECT_EQ(r.out.find("Write results to file"), std::string::npos);
    EXPECT_EQ(r.out.find("Scan values"), std::string::npos);
    EXPECT_FALSE(dir.exists("PLIRON.LST"));
  }
}

// Answers given one line at a time; before a line is given, its step
// (mending a file, say) runs, as a user would between two answers.
class StepwiseAnswers : public std::streambuf {
 public:
  explicit StepwiseAnswers(std::vector<std::pair<std::function<void()>, std::string>> lines)
      : lines_(std::move(lines)) {}

 protected:
  int_type underflow() override {
    if (next_ == lines_.size()) return traits_type::eof();
    auto& [step, text] = lines_[next_++];
    if (step) step();
    current_ = text + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_[0]);
  }

 private:
  std::vector<std::pair<std::function<void()>, std::string>> lines_;
  std::size_t next_ = 0;
  std::string current_;
};

// A cell value that the report's cell block (F10.5) cannot show is refused
// at the cell question, naming the value and the limits, and the question
// is asked again, so that PLIRON.INP can be mended and read again; values
// at the limits are shown as they are.
TEST_F(ImportanceDialogue, CellBeyondTheReportIsRefusedAtTheCellQuestion) {
  const std::string ask = line("Change current cell dimensions (y/n)?  default=n");
  struct CellCase {
    const char* cell;
    const char* value;  // the value named; nullptr: the cell is taken
  };
  const CellCase cases[] = {
      {"CELL 1.5 99999 6 7 90 90 90", "a = 99999"},
      {"CELL 1.5 5 6 10000 90 90 90", "c = 10000"},
      {"CELL 1.5 5 6 9999.99999 90 90 90", "c = 10000"},  // the nearest float is 10000
      {"CELL 1.5 5 6 7 90 10000 90", "beta = 10000"},
      {"CELL 1.5 5 6 7 -270 90 90", nullptr},
      {"CELL 1.5 5 6 7 90 90 9999.999", nullptr},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.cell);
    dir.write("PLIRON.INP", std::string(c.cell) + "\r\n");
    const auto mend = [this] { dir.write("PLIRON.INP", "CELL 1.5 5 6 7 90 90 90\r\n"); };
    StepwiseAnswers answers(
        c.value ? std::vector<std::pair<std::function<void()>, std::string>>{
                      {{}, "n"}, {mend, "n"}, {{}, "y"}, {{}, "n"}, {{}, ""}, {{}, ""},
                      {{}, "99 0 0"}, {{}, ""}, {{}, ""}}
                : std::vector<std::pair<std::function<void()>, std::string>>{
                      {{}, "n"}, {{}, "n"}, {{}, ""}, {{}, ""}, {{}, "99 0 0"}, {{}, ""},
                      {{}, ""}});
    std::istream in(&answers);
    std::ostringstream console;
    Session s(in, console, dir.path());
    input(s);
    const Morph1Outcome outcome = morph1(s, 1);
    EXPECT_TRUE(outcome.calculated);
    const std::string out = console.str();
    if (c.value) {
      const std::string refusal =
          line("The report shows cell values from -999.99999 to 9999.99999, not " +
               std::string(c.value) + " - check the cell in PLIRON.INP");
      // Refused as long as the cell stays, taken once it is read again mended.
      EXPECT_NE(out.find(ask + refusal + ask + refusal + ask +
                         line("Write results to file   (y/n)?   default=y")),
                std::string::npos)
          << out;
      EXPECT_NE(out.find(crlf("     a =       5.00000(ANGSTROMS)\n")), std::string::npos);
    } else {
      EXPECT_NE(out.find(ask + line("Write results to file   (y/n)?   default=y")),
                std::string::npos)
          << out;
      EXPECT_EQ(out.find("The report shows"), std::string::npos);
    }
    EXPECT_EQ(out.find('*'), std::string::npos) << out;
  }
}

// Default ranges, which the program computes, are shown whole: a field of
// the ranges line is widened only where its I3 would overflow.
TEST_F(ImportanceDialogue, DefaultRangesBeyondTheirFieldsAreShownWhole) {
  struct WideCase {
    const char* cell;
    const char* header;
  };
  const WideCase cases[] = {
      {"CELL 1.5 4 7 60 90 90 90", "H= -7 TO  7, K=-12 TO 12, L=-105 TO105"},
      {"CELL 1.5 4 4 57 90 90 90", "H= -7 TO  7, K= -7 TO  7, L=-99 TO 99"},
  };
  for (const WideCase& c : cases) {
    SCOPED_TRACE(c.cell);
    dir.write("PLIRON.INP", std::string(c.cell) + "\r\n");
    const RunResult r = run("2\n2\nn\n\n\n\n99 0 0\n\n\n3\n4\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ranges =
        crlf("     MILLER INDICIES ARE:-\n          " + std::string(c.header) + "\n");
    EXPECT_NE(r.out.find(ranges), std::string::npos) << r.out;
    EXPECT_NE(dir.read("PLIRON.LST").find(ranges), std::string::npos);
    EXPECT_EQ(r.out.find('*'), std::string::npos);
  }
}

TEST_F(ImportanceDialogue, TypedRangesStartAtTheDefaultsAndAreAskedAgainOutOfOrder) {
  const RunResult r = run("2\n2\nn\nn\n\nn\n1 0 -1 1 -1 1\n-1 1 /\n99 0 0\n\n\n3\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string ask = line("Input min and max scan values for h,k and l") +
                          line("e.g -5 +5  -4 4  -3 3");
  EXPECT_NE(r.out.find(line("Default values not selected") + ask +
                       line("A minimum is above its maximum - try again") + ask + crlf("\n\n") +
                       line("Extinction conditions have to be entered")),
            std::string::npos);
  EXPECT_NE(r.out.find(crlf("          H= -1 TO  1, K= -8 TO  8, L= -9 TO  9\n")),
            std::string::npos);
  EXPECT_NE(r.out.find(crlf("   1   0   0          3             2               5.00000\n")),
            std::string::npos);
}

// Typed ranges are scanned as typed up to the scan budget of 5000000 index
// triples, the bounds included, with values that the report's ranges line
// and the aid's plane table show (-99 to 999); beyond either they are asked
// for again, the limit named.
TEST_F(ImportanceDialogue, TypedRangesBeyondTheScanBudgetOrTheReportAreAskedAgain) {
  const std::string ask = line("Input min and max scan values for h,k and l") +
                          line("e.g -5 +5  -4 4  -3 3");
  const std::string budget = line("At most 5000000 index triples can be scanned - try again");
  const std::string shown = line("Scan values run from -99 to 999 - try again");
  struct BudgetCase {
    const char* typed;
    const std::string* refusal;  // then -1 1 -1 1 -1 1 is typed
    const char* header;
  };
  const BudgetCase cases[] = {
      {"-99 99 -99 99 -99 99", &budget, "H= -1 TO  1, K= -1 TO  1, L= -1 TO  1"},
      {"-999 999 -999 999 -999 999", &shown, "H= -1 TO  1, K= -1 TO  1, L= -1 TO  1"},
      {"-2147483648 2147483647 0 0 0 0", &shown, "H= -1 TO  1, K= -1 TO  1, L= -1 TO  1"},
      {"-1250 1250 -999 1000 0 0", &shown, "H= -1 TO  1, K= -1 TO  1, L= -1 TO  1"},
      {"0 0 -1249 1250 -999 1000", &shown, "H= -1 TO  1, K= -1 TO  1, L= -1 TO  1"},
      {"-100 0 0 0 0 0", &shown, "H= -1 TO  1, K= -1 TO  1, L= -1 TO  1"},
      {"0 0 0 0 0 1000", &shown, "H= -1 TO  1, K= -1 TO  1, L= -1 TO  1"},
      {"0 0 -99 999 -99 999", nullptr, "H=  0 TO  0, K=-99 TO999, L=-99 TO999"},
      {"-3 3 -2 2 -1 1", nullptr, "H= -3 TO  3, K= -2 TO  2, L= -1 TO  1"},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const bool refused = c.refusal != nullptr;
    const RunResult r = run(std::string("2\n2\nn\nn\n\nn\n") + c.typed + "\n" +
                            (refused ? "-1 1 -1 1 -1 1\n" : "") + "99 0 0\n\n\n3\n4\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string* refusal : {&budget, &shown}) {
      EXPECT_EQ(r.out.find(ask + *refusal + ask) != std::string::npos, refusal == c.refusal);
      EXPECT_EQ(r.out.find(*refusal) != std::string::npos, refusal == c.refusal);
    }
    EXPECT_NE(r.out.find(crlf("     MILLER INDICIES ARE:-\n          " + std::string(c.header) +
                              "\n")),
              std::string::npos);
    EXPECT_EQ(r.out.find('*'), std::string::npos);
  }
}

// Where the default ranges would have to grow beyond the scan budget to
// hold every plane of the list, the report ends with a note saying so, on
// the console and in the list file; the aid shows it on the console. A
// list within the budget, widened or not, has no note.
TEST_F(ImportanceDialogue, ADefaultScanStoppedAtTheBudgetIsSaid) {
  const std::string note = line(
      "The scan stops at 5000000 index triples - planes outside these ranges may be missing");
  const std::string report = "2\n2\nn\n\n1000\n\n99 0 0\n\n\n3\n4\n";
  const std::string aid = "3\n\nn\n\n99 0 0\n\nn\n4\n4\n";
  struct StopCase {
    const char* what;
    const char* cell;
    std::string answers;
    bool stopped;
  };
  const StopCase cases[] = {
      // A cell of nearly no volume (gamma 1 degree): 999 planes reach far
      // beyond the defaults -7..7.
      {"report, flat cell", "CELL 1 10 10 10 90 90 1", report, true},
      {"report, cell widened to -57..57", "CELL 1 10 10 10 90 90 2", report, false},
      {"report, cube", "CELL 1 10 10 10 90 90 90", report, false},
      // Spacings below the form tolerance: no range is wide enough.
      {"aid, tiny cell", "CELL 1 0.00001 0.00001 0.00001 90 90 90", aid, true},
      {"aid, cube", "CELL 1 10 10 10 90 90 90", aid, false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("PLIRON.INP", std::string(c.cell) + "\r\n");
    std::filesystem::remove(dir.path() / "PLIRON.LST");
    const RunResult r = run(c.answers);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(note) != std::string::npos, c.stopped);
    if (c.answers == report) {
      const std::string end = note + crlf("\n\n\n\n") + line("A new calculation (Y/N) ?  default=n");
      EXPECT_EQ(r.out.find(end) != std::string::npos, c.stopped);
      EXPECT_EQ(dir.read("PLIRON.LST").ends_with(note), c.stopped);
    } else {
      EXPECT_EQ(r.out.find(note + line("Completed morphological importance calculations")) !=
                    std::string::npos,
                c.stopped);
    }
  }
}

// A face-centred cube of 10 A with room for 999 planes: the default ranges
// -7..7 hold 843 allowed planes, down to d(7 7 7) = 0.82 A, while {800}
// (d = 1.25 A) lies outside them. The default ranges are widened until every
// plane of larger spacing than the last listed one is inside, and the
// header shows the ranges scanned; typed ranges are scanned as typed.
TEST_F(ImportanceDialogue, DefaultRangesWidenForALongListTypedRangesStay) {
  dir.write("PLIRON.INP", "CELL  1.5418 10 10 10 90 90 90\r\n");
  struct RangeCase {
    const char* answer;
    const char* header;
    bool lists800;
  };
  const RangeCase cases[] = {
      {"\n", "H=-12 TO 12, K=-12 TO 12, L=-12 TO 12", true},
      {"n\n-7 7 -7 7 -7 7\n", "H= -7 TO  7, K= -7 TO  7, L= -7 TO  7", false},
  };
  const std::string form800 = "   8   0   0         22             6               1.25000\n";
  for (const RangeCase& c : cases) {
    const RunResult r = run(std::string("2\n2\nn\nn\n1000\n") + c.answer + "1 1 2\n99 0 0\n\n\n3\n4\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(crlf("     MILLER INDICIES ARE:-\n          " + std::string(c.header) + "\n")),
              std::string::npos)
        << c.header;
    EXPECT_EQ(r.out.find(crlf(form800)) != std::string::npos, c.lists800) << c.header;
  }
}

TEST_F(ImportanceDialogue, PlaneCountAboveTheListIsAskedAgain) {
  const std::string ask = line("Give the number of planes to be generated") +
                          line("Default is 50 planes   Maximum 100 planes");
  const RunResult r = run("2\n2\nn\nn\n1001\n1000\n\n99 0 0\n\n\n3\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(ask + line("At most 1000 planes - try again") + ask +
                       line("Scan values for the Miller indices required")),
            std::string::npos);
  // A count of 1000 is taken: the calculation runs and reports.
  EXPECT_NE(r.out.find(crlf("   0   0   1          1             2               7.00000\n")),
            std::string::npos);
}

TEST_F(ImportanceDialogue, ACountOfOneKeepsNoPlane) {
  const RunResult r = run("2\n2\nn\nn\n1\n\n99 0 0\n\n\n3\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(crlf("   H   K   L      IMPORTANCE                       (ANGSTROMS)\n"
                            "\n\n\n\n")),
            std::string::npos);
}

// Both plane counts, of the importance report and of the aid's angle table:
// a count below 1 or above the maximum is asked again, also when its digits
// run on past the four columns of the answer; a count within the limits
// typed with more digits is the count typed.
TEST_F(ImportanceDialogue, PlaneCountsOutsideTheLimitsAreAskedAgain) {
  struct Question {
    std::string ask;
    std::string before, after;  // the answers around the count
  };
  const Question report{line("Give the number of planes to be generated") +
                            line("Default is 50 planes   Maximum 100 planes"),
                        "2\n2\nn\nn\n", "\n99 0 0\n\n\n3\n4\n"};
  const Question aid{line("Give number of planes to be taken into ANGLE routine") +
                         line("Default is 30 planes          Maximum 100 planes"),
                     "3\n", "n\n\n99 0 0\n\nn\n1\n0 0 1\nn\n4\n4\n"};  // a zone search
  struct CountCase {
    const Question* question;
    const char* typed;
    const char* refusal;  // empty: taken, as `same` is
    const char* same;
  };
  const CountCase cases[] = {
      {&report, "-3", "At least 1 plane - try again", ""},
      {&report, "-99999999999", "At least 1 plane - try again", ""},
      {&report, "10000", "At most 1000 planes - try again", ""},
      {&report, "1 2345", "At most 1000 planes - try again", ""},
      {&report, "99999999999", "At most 1000 planes - try again", ""},
      {&report, "00057", "", "57"},
      {&report, "0057 1", "", "57"},  // a number that ends in column 4 stays
      {&report, "    5", "", ""},     // one that starts in column 5 is not seen
      {&aid, "-1", "At least 1 plane - try again", ""},
      {&aid, "01000", "At most 100 planes - try again", ""},
      {&aid, "00012", "", "12"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const Question& q = *c.question;
    const bool refused = *c.refusal != '\0';
    // A count refused is asked again, and the next answer is taken.
    const RunResult r =
        run(q.before + c.typed + "\n" + (refused ? c.same + std::string("\n") : "") + q.after);
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0) continue;
    if (refused) {
      EXPECT_NE(r.out.find(q.ask + line(c.refusal) + q.ask), std::string::npos) << r.out;
    } else {
      // Taken at once, as the count `same`: the session is that of `same`.
      const RunResult same = run(q.before + c.same + "\n" + q.after);
      ASSERT_EQ(same.status, 0) << same.err;
      EXPECT_EQ(r.out, same.out);
    }
  }
}

TEST_F(ImportanceDialogue, ConditionEntryDropsRejectsAndListsInZoneOrder) {
  // Identifiers 0, -3, 12 and 100 are dropped; 99 ends whatever follows
  // it; the rejected list is cleared before the help is shown again. What
  // follows the third number on a line is not read; a later entry replaces
  // an earlier one of its zone, and code 0 removes it.
  RunResult r = run("2\n2\nn\nn\n\n\n0 5 2\n-3 5 2\n12 5 2 100 5 2\n99 7 7\nn\n"
                    "10 8 2\n1 13 2, 10 8 12\n10 8 12\n11 9 2\n7 9 2\n7 0 2\n99 0 0\n\n\n3\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string help = crlf("\n\n") + line("Extinction conditions have to be entered");
  const std::string confirm = line("Is this correct (y/n) ?     default=y");
  EXPECT_NE(r.out.find(line("Extinction conditions choosen are") +
                       line("No extinction conditions choosen") + confirm + help),
            std::string::npos);
  const std::string chosen = crlf(
      "      hkl:h+k,h+l,=2n\n"
      "      0k0:      k =*n\n"
      "      00l:      l =2n\n");
  EXPECT_NE(r.out.find(line("Extinction conditions choosen are") + chosen + confirm),
            std::string::npos);
  EXPECT_NE(r.out.find(crlf("\n     EXTINCTION CONDITIONS\n\n") + chosen + crlf("\n   FACE")),
            std::string::npos);
  // hkl with code 13 acts as h+k, h+l even, and 0k0 needs k = 12n: {002}
  // and {111} lead, {020} is absent.
  EXPECT_NE(r.out.find(crlf("   0   0   2          1             2               3.50000\n"
                            "   1  -1  -1          2             8               3.36744\n"
                            "   2   0   0          3             2               2.50000\n")),
            std::string::npos);
}

TEST_F(ImportanceDialogue, NewCalculationClearsTheConditionsAndReplacesTheListFile) {
  const RunResult r = run("2\n2\nn\n\n\n\n10 8 2\n99 0 0\n\ny\nn\n\n\n\n99 0 0\n\n\n3\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string lst = dir.read("PLIRON.LST");
  EXPECT_EQ(lst.find("0k0:"), std::string::npos);
  EXPECT_NE(lst.find(crlf("   0   1   0          2             2               6.00000\n")),
            std::string::npos);
  EXPECT_EQ(lst.find("PLIRON RUN"), lst.rfind("PLIRON RUN"));
}

}  // namespace
}  // namespace pliron
