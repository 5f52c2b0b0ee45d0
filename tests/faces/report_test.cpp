// The face results in the run log: the exact lines of the pass report and
// of the field-map summary for a hand-filled record, and the probe-radius
// series in single precision.
#include <gtest/gtest.h>

#include <cmath>

#include "face_fixture.h"
#include "faces/report.h"

namespace faces {
namespace {

// Concatenates n copies of s, giving an empty string for n of zero or less. Builds the runs of
// identical fixed-width columns in the H-bond table lines.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Hand-fills a record for the report: probe radius 1.5, three H-bond entries, rows 1, 2, 7 and 8,
// and the six hit counters. Every other row keeps its zero values, which the expected lines print
// as zeros.
struct ReportTest : FaceFixture {
  ReportTest() {
    run->PROBER = 1.5f;
    crystal::HBondList& hb = run->hb;
    hb.count = 3;
    // Entry kinds 1, -1 and 0. The expected lines list H7 under Don., O4 under Acc., and N1 under
    // neither.
    hb.IHB = {1, -1, 0};
    hb.HBNM[0] = crystal::toAtomName("H7");
    hb.HBNM[1] = crystal::toAtomName("O4");
    hb.HBNM[2] = crystal::toAtomName("N1");
    FaceResults& res = run->results;
    ResultRow& r1 = res.row(1);
    // Printed with two decimals, so 1.7341 becomes 1.73 and -0.6937 becomes -0.69.
    r1.RVE = {1.25f, -0.5f, 0.75f, 1.7341f, -0.6937f, 1.0404f};
    r1.RDIST = {123.4f, 100.0f, 1.2345f};
    r1.IDON = {3, 12};
    // 4.16 prints as 4.2 in the one-decimal nHBd column. RDIST's 1.2345 prints as 1.23 in the
    // ratio column.
    r1.RDON = {4.16f, 16.7f};
    r1.BVA = {12.0f, 8.0f, 90.0f};
    r1.IADH[0] = 2;
    ResultRow& r2 = res.row(2);
    r2.RVE = {1000.0f, -1000.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // too wide for their fields
    r2.RAREA = 55.0f;  // replaced by the structure-cell area
    res.row(7).RAREA = 95.5f;
    res.row(7).BVA = {10.0f, 12.0f, 95.0f};
    res.row(7).IADH[0] = 1;
    res.row(8).RAREA = 0.5f;
    res.row(8).IADH[0] = 1;  // 200 hits per 100 square angstrom
    res.row(8).IADH[2] = 4;  // an entry in neither table
    // Two counters per axis, plain then n. They fill the six closing lines, with 5 for 100_hits
    // and 12 for 001n_hits.
    res.NHIT = {5, 0, 0, 0, 0, 12};
  }
};

TEST_F(ReportTest, FirstPassLines) {
  writePassReport(*run);
  const std::vector<std::string> l = logLines();
  // The 51 lines are: 15 of the face-area table, a blank, the radius, the heading, rows 1 to 6, a
  // blank, rows 7 to 17, a blank, the donor heading with H7's count and density lines, the
  // acceptor heading with O4's two lines, two blanks and six hit lines.
  ASSERT_EQ(l.size(), 51u) << log();
  const std::string zeroArea = "       0.000       0.000       0.000       0.000";
  // The first three areas equal 12 × 8 = 96, 10 × 8 × sin 95° = 79.696 and 10 × 12 = 120. Then
  // come rows 7 to 17, with row 7's hand-set 95.5 and angle 95 and row 8's 0.5 as given.
  const std::vector<std::string> areaTable = {
      "          Face Area     Edge 1      Edge 2      Angle",
      " 1 0 0      96.000      12.000       8.000      90.000",
      " 0 1 0      79.696       0.000       0.000       0.000",
      " 0 0 1     120.000       0.000       0.000       0.000",
      " 1 0 0      95.500      10.000      12.000      95.000",
      "-1 0 0       0.500       0.000       0.000       0.000",
      " 0 1 0" + zeroArea, " 0-1 0" + zeroArea, " 0 0 1" + zeroArea, " 0 0-1" + zeroArea,
      " 1 1 0" + zeroArea, " 1 0 1" + zeroArea, " 0 1 1" + zeroArea, " 1 1 1" + zeroArea,
      "-1 0 1" + zeroArea};
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 15), areaTable);
  const std::string zeroRow = "  0.00   0.00   0.00  0.00   0.00   0.00     0.0     0.0 0.00   0   0   0.0   0.0";
  EXPECT_EQ(l[15], "  ");
  EXPECT_EQ(l[16], " Probe Radius  1.50");
  EXPECT_EQ(l[17],
            " Face   +ve    -ve     net  n+ve   n-ve  n_net  s_dist   dist ratio HBd Hba  nHBd  nHBa");
  EXPECT_EQ(l[18],
            " 1 0 0  1.25  -0.50   0.75  1.73  -0.69   1.04   123.4   100.0 1.23   3  12   4.2  16.7");
  // 1000.0 and -1000.0 overflow the 6- and 7-character +ve and -ve fields, so 13 stars run
  // together with no space.
  EXPECT_EQ(l[19],
            "-1 0 0*************   0.00  0.00   0.00   0.00     0.0     0.0 0.00   0   0   0.0   0.0");
  EXPECT_EQ(l[23], " 0 0-1" + zeroRow);
  EXPECT_EQ(l[24], "  ");
  EXPECT_EQ(l[25], " 1 0 0" + zeroRow);
  EXPECT_EQ(l[33], " 0 1 1" + zeroRow);
  EXPECT_EQ(l[34], " 1 1 1" + zeroRow);
  EXPECT_EQ(l[35], "-1 0 1" + zeroRow);
  EXPECT_EQ(l[36], "  ");
  EXPECT_EQ(l[37], " Don.  +-100   0+-10   00+-1   +-100   0+-10   00+-1  110 101 011 111 -101");
  EXPECT_EQ(l[38], "H7     2" + repeat("   0", 5) + "   1   1" + repeat("   0", 9));
  // Hits per 100 square angstrom: row 1 gives 2 / 96 × 100 = 2.08, printed 2.1. Row 7 gives 1 /
  // 95.5 × 100 = 1.05, printed 1.0. Row 8's 200 overflows its 4-character field as ****.
  EXPECT_EQ(l[39], "     2.1" + repeat(" 0.0", 5) + " 1.0****" + repeat(" 0.0", 9));
  EXPECT_EQ(l[40], "Acc.");
  // O4 is entry 1 and has no hits. Row 8's 4 hits belong to N1, which gets no line.
  EXPECT_EQ(l[41], "O4  " + repeat("   0", 17));
  EXPECT_EQ(l[42], "    " + repeat(" 0.0", 17));
  EXPECT_EQ(std::vector<std::string>(l.begin() + 43, l.end()),
            (std::vector<std::string>{"  ", "  ", " 100_hits   5", " 100n_hits  0", " 010_hits   0",
                                      " 010n_hits  0", " 001_hits   0", " 001n_hits  12"}));
  // The first report sets IRUN to 1, and a report with IRUN at 1 leaves the area table out.
  EXPECT_EQ(run->IRUN, 1);
  // Row 2's hand-set 55 is not kept; after the report it equals row 1's area.
  EXPECT_EQ(run->results.row(2).RAREA, run->results.row(1).RAREA);
  EXPECT_EQ(kit.statusText(4), " ");
}

TEST_F(ReportTest, LaterPassesHaveNoFaceAreaTable) {
  writePassReport(*run);
  run->PROBER = 1.7f;
  const std::size_t first = logLines().size();
  writePassReport(*run);
  const std::vector<std::string> l = logLines();
  // 36 is 51 minus the 15 area-table lines. The blank and the new radius 1.70 come first.
  EXPECT_EQ(l.size() - first, 36u);
  EXPECT_EQ(l[first], "  ");
  EXPECT_EQ(l[first + 1], " Probe Radius  1.70");
}

TEST_F(ReportTest, EmptyHBondListStillHasBothHeadings) {
  run->hb.count = 0;
  // With IRUN at 1 there is no area table. The 32 lines are the 36 of a later pass without H7's
  // two lines and O4's two lines.
  run->IRUN = 1;
  writePassReport(*run);
  const std::vector<std::string> l = logLines();
  ASSERT_EQ(l.size(), 32u);
  EXPECT_EQ(l[21], "  ");
  EXPECT_EQ(l[22], " Don.  +-100   0+-10   00+-1   +-100   0+-10   00+-1  110 101 011 111 -101");
  EXPECT_EQ(l[23], "Acc.");
  EXPECT_EQ(l[24], "  ");
}

TEST_F(ReportTest, FieldMapSummary) {
  FaceResults& res = run->results;
  res.row(1).FMM = {0.5f, -0.25f};
  res.row(1).FRVE = {1.5f, -2.0f, 0, 0, 0, 0};
  res.row(2).FMM = {0.1f, -0.1f};
  res.row(2).FRVE = {99.0f, 99.0f, 0, 3.0f, -4.0f, 0};
  res.row(12).FMM = {-100.0f, 100.0f};  // a face without contact
  writeFieldMapSummary(*run);
  const std::vector<std::string> l = logLines();
  // One line per row, 1 to 6 then 7 to 17, each group followed by a blank.
  ASSERT_EQ(l.size(), 19u);
  const std::string zeros = "   0.0000   0.0000 Field sum +ve -ve      0.0000      0.0000";
  EXPECT_EQ(l[0], " a_map    max min   0.5000  -0.2500 Field sum +ve -ve      1.5000     -2.0000");
  // Row 2's sums come from FRVE[3] and FRVE[4]; its 99s in FRVE[0] and FRVE[1] are not printed.
  EXPECT_EQ(l[1], " a_n_map  max min   0.1000  -0.1000 Field sum +ve -ve      3.0000     -4.0000");
  EXPECT_EQ(l[5], " c_n_map  max min" + zeros);
  EXPECT_EQ(l[6], "  ");
  // -100.0000 fills its 9-character field exactly, leaving no space after the label.
  EXPECT_EQ(l[12], "00-1_map  max min-100.0000 100.0000 Field sum +ve -ve      0.0000      0.0000");
  EXPECT_EQ(l[15], " 011_map  max min" + zeros);
  EXPECT_EQ(l[17], "-101_map  max min" + zeros);
  EXPECT_EQ(l[18], "  ");
}

// Passes of a series: the first, then one more for every true answer.
int passes(float start, float YHI, bool series, float* last = nullptr) {
  // nextProbeRadius updates PROBER in place. Afterwards last holds PROBER as it stood after the
  // false answer, which in the cases below is the radius of the final pass.
  float PROBER = start;
  int n = 1;
  while (nextProbeRadius(PROBER, start, YHI, series)) ++n;
  if (last != nullptr) *last = PROBER;
  return n;
}

TEST(ProbeRadiusSeries, PassesInSinglePrecision) {
  struct Case {
    float start, YHI;
    bool series;
    int passes;
    float last;
  };
  // Steps of 0.2 accumulate in float. From 1.5 with YHI 2.0, ten steps give 11 passes ending at
  // 3.5000005, which is above start + YHI yet still run. YHI 1.0 gives five steps ending at
  // 2.5000002. With the series off there is one pass at the start radius.
  const Case cases[] = {
      {1.5f, 2.0f, true, 11, 3.5000005f}, {1.2f, 2.0f, true, 11, 3.2000005f},
      {1.8f, 2.0f, true, 11, 3.8000004f}, {1.5f, 1.0f, true, 6, 2.5000002f},
      {1.5f, 2.0f, false, 1, 1.5f},
  };
  for (const Case& c : cases) {
    float last = 0.0f;
    EXPECT_EQ(passes(c.start, c.YHI, c.series, &last), c.passes) << c.start << " " << c.YHI;
    EXPECT_EQ(last, c.last) << c.start << " " << c.YHI;
  }
  float nan = std::nanf("");
  // A NaN radius ends the series at once.
  EXPECT_FALSE(nextProbeRadius(nan, 1.5f, 2.0f, true));
}

}  // namespace
}  // namespace faces
