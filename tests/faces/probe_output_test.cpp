/*
 * Tests the text writers for hit files and field maps, and the point-field sum. Hit files are
 * written as a header, one line per atom and an end line, and the whole text is compared. Map
 * records are checked for 14-character values with at most 500 per line. The field sum is checked
 * against a hand-worked total of charge over squared distance.
 */
#include "faces/probe_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace faces {
namespace {

TEST(HitFile, ExactLines) {
  std::ostringstream out;
  writeHitHeader(out, "TITL  block_a_hits", {11.43f, 6.591f, 11.395f, 90.0f, 95.68f, 90.0f});
  // 1.2345f is a little above 1.2345 and rounds up.
  writeHitAtom(out, crystal::toAtomName("Cl1"), 1.2345f, -0.5f, 12.0f);
  // 0.0004 prints as 0.000 and -0.0006 as -0.001, while 1000.0 still fits its column.
  writeHitAtom(out, crystal::toAtomName("O12"), 1000.0f, 0.0004f, -0.0006f);
  writeHitEnd(out);
  EXPECT_EQ(out.str(),
            "TITL  block_a_hits\n"
            "CELL 0.71069    11.430    6.591   11.395    90.00    95.68    90.00\n"
            "LATT -1\n"
            "FVAR\n"
            "Cl1   1      1.235   -0.500   12.000 11.0 .05\n"
            "O12   1   1000.000    0.000   -0.001 11.0 .05\n"
            "HKLF 4\n");
}

TEST(HitFile, NamesTakeTheElementCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"CL1 ", "Cl1 "}, {"c12 ", "C12 "}, {"N1A ", "N1A "}, {"h   ", "H   "}};
  for (const auto& c : cases) {
    EXPECT_EQ(crystal::nameText(hitName(crystal::toAtomName(c.in))), c.out) << c.in;
  }
}

TEST(FieldMap, RecordsOfAnyLengthGoOnOverLinesOf500) {
  for (std::size_t n : {std::size_t{1}, std::size_t{500}, std::size_t{501}, std::size_t{1203}}) {
    std::vector<float> values(n, 0.25f);
    values.back() = -1.5f;
    std::ostringstream out;
    writeMapRecord(out, values);
    std::istringstream lines(out.str());
    std::string line;
    std::size_t count = 0, lineCount = 0;
    while (std::getline(lines, line)) {
      ++lineCount;
      // Every value takes exactly 14 characters, so any other line length would mean a value was
      // split across lines.
      ASSERT_EQ(line.size() % 14, 0u);
      count += line.size() / 14;
      EXPECT_LE(line.size(), 500u * 14u);
    }
    EXPECT_EQ(count, n);
    // For example, n = 1203 gives (1203 + 499) / 500 = 3 lines of 500, 500 and 203 values.
    EXPECT_EQ(lineCount, (n + 499) / 500);
    // With n = 1 the only value is the -1.5 one, so there is no 0.25 value to check at the start.
    if (n > 1) {
      EXPECT_EQ(out.str().substr(0, 14), "  0.2500000000");
    }
    EXPECT_EQ(out.str().substr(out.str().size() - 15), " -1.5000000000\n");
  }
}

TEST(FieldValue, ChargeOverSquaredDistanceWithinReach) {
  const std::vector<crystal::Vec3> pos{{0, 0, 2}, {0, 0, 4}, {3, 4, 0}, {0, 0, 0}, {0, 6, 0}};
  const std::vector<float> q{1.0f, -2.0f, 5.0f, 7.0f, 9.0f};
  // 1/4 - 2/16 + 5/25 (at exactly the reach 5), the atom on the point is
  // skipped and counted, the one at 6 is beyond reach.
  const FieldValue f = fieldAt({0, 0, 0}, pos, q, 5.0f);
  EXPECT_FLOAT_EQ(f.value, 0.25f - 0.125f + 0.2f);
  EXPECT_EQ(f.zeroDistance, 1);
  // A reach just under 5 drops the 5/25 term, which shows that an atom exactly at the reach is
  // included.
  EXPECT_EQ(fieldAt({0, 0, 0}, pos, q, 4.999f).value, 0.25f - 0.125f);
}

}  // namespace
}  // namespace faces
