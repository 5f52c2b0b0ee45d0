// The aid to determining morphology: plane count, plane list, angle table,
// list file and the zone and observed-angle searches.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "aid.h"
#include "metric.h"
#include "support.h"

namespace pliron {
namespace {

using test::crlf;
using test::line;
using test::RunResult;
using test::TempDir;

std::string maidMenu() {
  return crlf(
      "\n\n     ------------ MAID MENU ------------\n\n"
      "       Choose an option \n"
      "          1...... Angles for planes lying in a zone\n"
      "          2...... Input observed angles\n"
      "          3...... A new calculation\n"
      "          4...... Return to main menu\n\n\n");
}

class AidTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("PLIRON.INP", "CELL  1.5418 10 10 10 90 90 90\r\n"); }
  RunResult run(const std::string& answers) { return test::runInProcess(dir.path(), answers); }
  // Lines of `text` between `from` and `to` (both excluded).
  static int linesBetween(const std::string& text, const std::string& from, const std::string& to) {
    const auto a = text.find(from);
    const auto b = text.find(to, a);
    if (a == std::string::npos || b == std::string::npos) return -1;
    int n = 0;
    for (auto i = a + from.size(); i < b; ++i) n += text[i] == '\n';
    return n;
  }
  TempDir dir;
};

// The cubic cell with h and k from -1 to 1 and l = 0 gives 8 planes:
// (-1 0 0), (0 -1 0), (0 1 0), (1 0 0) of d = 10, then (-1 -1 0), (1 1 0)
// and (-1 1 0), (1 -1 0) (the cross elements give those with h k > 0 the
// larger d). 30 planes were asked for: the table takes the 8 found.
TEST_F(AidTest, FewerPlanesThanAskedAndTheSearchesInTheListFile) {
  const RunResult r = run("3\n\nn\nn\n-1 1 -1 1 0 0\n99 0 0\n\n\n1\n1 -1 0\nn\n"
                          "2\n180\n\nn\n2\n120\n0.5\nn\n4\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(line("Completed morphological importance calculations") +
                       line("Only 8 planes found - the angle table holds these planes") +
                       line("Calculating angles") + line("Completed angle calculations") +
                       line("Write results to file  (y/n)?   default=y") + maidMenu() +
                       line("Give the zone to be considered")),
            std::string::npos);
  const std::string searches = crlf(
      "\n     ZONE =  1 -1  0\n"
      "\n          -- PLANES --        CALCULATED ANGLE (DEGREES)\n"
      "     -1 -1  0     1  1  0         180.00\n"
      "      1  1  0    -1 -1  0         180.00\n"
      "\n\n\n          -- PLANES --                ANGLES  (DEGREES)\n"
      "                             OBSERVED       ERROR      CALCULATED\n"
      "     -1  0  0     1  0  0    180.00         0.10        180.00\n"
      "      0 -1  0     0  1  0    180.00         0.10        180.00\n"
      "      0  1  0     0 -1  0    180.00         0.10        180.00\n"
      "      1  0  0    -1  0  0    180.00         0.10        180.00\n"
      "     -1 -1  0     1  1  0    180.00         0.10        180.00\n"
      "      1  1  0    -1 -1  0    180.00         0.10        180.00\n"
      "     -1  1  0     1 -1  0    180.00         0.10        180.00\n"
      "      1 -1  0    -1  1  0    180.00         0.10        180.00\n"
      "\n\n\n          -- PLANES --                ANGLES  (DEGREES)\n"
      "                             OBSERVED       ERROR      CALCULATED\n"
      "\n NO FACES FOR THE OBSERVED ANGLE OF  120.00   WITH THE ERROR OF  0.50\n\n\n");
  const std::string lst = dir.read("PLIRON.LST");
  EXPECT_EQ(lst, test::resultsHeader("  10.00000", "  10.00000", "  10.00000", "  90.00000",
                                     "  90.00000", "  90.00000") +
                     searches);
  // The console shows the same result lines, each after its question.
  const auto angles = searches.find(crlf("\n\n\n          -- PLANES --"));
  const auto noMatch = searches.rfind(crlf("\n\n\n          -- PLANES --"));
  EXPECT_NE(r.out.find(line("Give the zone to be considered") + searches.substr(0, angles)),
            std::string::npos);
  EXPECT_NE(r.out.find(line("Input estimated error       default= 0.1") +
                       searches.substr(angles, noMatch - angles) +
                       line("Another observed angle  (y/n)?   default=y")),
            std::string::npos);
}

// An answer that supplies no value (a slash, empty fields) keeps the zone
// or the observed angle of the previous search of that kind, also after
// the menu came between; only the first search starts from 0.
TEST_F(AidTest, AnswersWithoutAValueKeepThePreviousZoneAndAngle) {
  const RunResult r = run("3\n\nn\nn\n-1 1 -1 1 0 0\n99 0 0\n\nn\n"
                          "1\n1 -1 0\nn\n1\n/\nn\n1\n,,2\nn\n"
                          "2\n180\n\nn\n2\n/\n\nn\n4\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto count = [&r](const std::string& part) {
    int n = 0;
    for (auto at = r.out.find(part); at != std::string::npos; at = r.out.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(crlf("ZONE =  1 -1  0\n")), 2);
  EXPECT_EQ(count(crlf("ZONE =  1 -1  2\n")), 1);
  EXPECT_EQ(count("ZONE =  0"), 0);
  EXPECT_EQ(count(crlf("    180.00         0.10        180.00\n")), 16);
  EXPECT_EQ(count("NO FACES"), 0);
}

TEST_F(AidTest, ANewCalculationWithFewerPlanesShowsNoStaleRows) {
  // First 30 planes of the default ranges, then 8 planes: the zone 0 0 0
  // holds every plane, so it lists the 8 x 7 ordered pairs and no more.
  const RunResult r = run("3\n\nn\n\n99 0 0\n\nn\n3\n\nn\nn\n-1 1 -1 1 0 0\n99 0 0\n\nn\n"
                          "1\n0 0 0\nn\n4\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(linesBetween(r.out, crlf("CALCULATED ANGLE (DEGREES)\n"),
                         line("Another zone  (y/n)?    default=y")),
            56);
  EXPECT_EQ(r.out.find("NaN"), std::string::npos);
  EXPECT_EQ(r.out.find("  0  0  0     "), std::string::npos);
  EXPECT_FALSE(dir.exists("PLIRON.LST"));
}

TEST_F(AidTest, CountAboveTheTableIsAskedAgainAndOtherChoicesShowTheMenu) {
  const std::string ask = line("Give number of planes to be taken into ANGLE routine") +
                          line("Default is 30 planes          Maximum 100 planes");
  const RunResult r = run("3\n101\n2\nn\n\n99 0 0\n\nn\n0\n5\n\n-1\n4\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(ask + line("At most 100 planes - try again") + ask +
                       line("Determining morphologically important forms")),
            std::string::npos);
  EXPECT_NE(r.out.find(maidMenu() + maidMenu() + maidMenu() + maidMenu() + test::mainMenu()),
            std::string::npos);
  EXPECT_EQ(r.out.find("Only "), std::string::npos);
}

TEST_F(AidTest, CellWithoutVolumeLeavesTheAid) {
  dir.write("PLIRON.INP", "CELL 1.5 10 10 0 90 90 90\r\n");
  const RunResult r = run("3\n\nn\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(line("Change current cell dimensions (y/n)?  default=n") +
                       line("The cell dimensions give no cell volume - check the cell in "
                            "PLIRON.INP") +
                       test::mainMenu()),
            std::string::npos);
}

TEST(AngleTableTest, EveryOrderedPairWithObtuseAnglesAsTheirOwn) {
  std::istringstream in;
  std::ostringstream out;
  Session s(in, out);
  s.cell = {5, 6, 7, 90, 100, 90};
  setup(s);
  s.inter.NANG = 3;
  s.inter.IH = {1, -1, 0};
  s.inter.IK = {0, 0, 0};
  s.inter.IL = {0, 0, 1};
  s.inter.ANG[0][2] = s.inter.ANG[2][0] = -1.0f;
  s.inter.ANG[3][3] = 77.0f;  // outside the table: left alone
  drang(s);
  EXPECT_EQ(s.inter.ANG[0][0], 0.0f);
  EXPECT_EQ(s.inter.ANG[1][1], 0.0f);
  EXPECT_EQ(s.inter.ANG[0][1], 180.0f);
  // The normals of (1 0 0) and (0 0 1) make the reciprocal angle beta* = 80
  // degrees; those of (-1 0 0) and (0 0 1) its supplement.
  EXPECT_NEAR(s.inter.ANG[0][2], 80.0f, 0.001f);
  EXPECT_NEAR(s.inter.ANG[2][0], 80.0f, 0.001f);
  EXPECT_NEAR(s.inter.ANG[1][2], 100.0f, 0.001f);
  EXPECT_EQ(s.inter.ANG[3][3], 77.0f);
}

}  // namespace
}  // namespace pliron
