/*
 * Checks the fixed-column line helpers. TRAILER measures a line up to its last non-blank and
 * builds an A layout of that width, the case routines change letters only within their own column
 * ranges, CCOUNT measures the first word, and LEADER shifts text to column one. Lines are
 * blank-padded to kLineColumns, and the tests index up to column 256.
 */
#include "crystal/lines.h"

#include <gtest/gtest.h>

#include <string>

#include "textio.h"

namespace crystal {
namespace {

// Blank-pads or cuts text to the given width, so each helper sees a full fixed-width line.
std::string padded(std::string text, std::size_t width = kLineColumns) {
  text.resize(width, ' ');
  return text;
}

TEST(Trailer, MeasuresTheLineAndBuildsItsLayout) {
  struct Case {
    std::string line;
    int count;
    const char* layout;
  };
  // Leading blanks count toward the length, as "  lead  " gives 6. In the layout, counts under 100
  // take two columns and a trailing blank, while 100 and over take three.
  const Case cases[] = {
      {padded(""), 0, "(A 0 )"},
      {padded("Vorfax"), 6, "(A 6 )"},
      {padded("abc def"), 7, "(A 7 )"},
      {padded(std::string(42, 'x')), 42, "(A42 )"},
      {padded(std::string(99, 'x')), 99, "(A99 )"},
      {padded(std::string(100, 'x')), 100, "(A100)"},
      {std::string(256, 'x'), 256, "(A256)"},
      {"  lead  ", 6, "(A 6 )"},
  };
  for (const Case& c : cases) {
    const TrailerLayout t = TRAILER(c.line);
    EXPECT_EQ(t.count, c.count) << c.layout;
    EXPECT_EQ(t.CFORM, c.layout);
  }
}

// The layout cuts the whole 256-column buffer to the measured line; a blank
// buffer gives an empty line, not 256 blanks.
TEST(Trailer, LayoutWritesTheLineWholeOrEmpty) {
  for (const std::string& text : {std::string("  Vorfax run for ASPIRIN"), std::string(150, 'y'),
                                   std::string()}) {
    const std::string line = padded(text);
    const TrailerLayout t = TRAILER(line);
    // Formatting the whole buffer or just its first count columns gives the same text, so the
    // layout itself does the cutting.
    EXPECT_EQ(textio::fmt::format(t.CFORM, {textio::fmt::item(line)}), text) << t.CFORM;
    EXPECT_EQ(textio::fmt::format(t.CFORM, {textio::fmt::item(line.substr(0, t.count))}), text);
  }
}

// LUCASE raises letters only in columns 1-80, LCASE lowers columns 1-255, and SUC4 raises only the
// first 30; non-letters such as '[' stay.
TEST(CaseRules, ChangeOnlyLettersInTheirColumns) {
  std::string line = padded("h-bond_donors abc 1;");
  line[85] = 'k';
  line[255] = 'q';
  LUCASE(line);
  EXPECT_EQ(line.substr(0, 20), "H-BOND_DONORS ABC 1;");
  EXPECT_EQ(line[85], 'k');  // beyond column 80

  std::string low(256, 'Q');
  low[0] = '[';
  LCASE(low);
  EXPECT_EQ(low[0], '[');
  EXPECT_EQ(low.substr(1, 254), std::string(254, 'q'));
  EXPECT_EQ(low[255], 'Q');  // column 256 unchanged

  std::string suc(40, 'a');
  SUC4(suc);
  EXPECT_EQ(suc, std::string(30, 'A') + std::string(10, 'a'));
}

TEST(CaseRules, NamesChangeTheirFirstTwoCharacters) {
  struct Case {
    const char* in;
    const char* ulcase;
    const char* ucase;
  };
  // ULCASE makes the first character upper and the second lower, while UCASE raises both; columns
  // 3 and 4 are left alone, as "h3ab" shows.
  const Case cases[] = {
      {"CL1 ", "Cl1 ", "CL1 "}, {"cl1 ", "Cl1 ", "CL1 "}, {"cA  ", "Ca  ", "CA  "},
      {"N1  ", "N1  ", "N1  "}, {"h3ab", "H3ab", "H3ab"}, {"-x  ", "-x  ", "-X  "},
  };
  for (const Case& c : cases) {
    AtomName u = toAtomName(c.in);
    ULCASE(u);
    EXPECT_EQ(nameText(u), c.ulcase);
    AtomName v = toAtomName(c.in);
    UCASE(v);
    EXPECT_EQ(nameText(v), c.ucase);
  }
}

TEST(Ccount, LengthOfTheFirstWord) {
  EXPECT_EQ(CCOUNT(padded("CELL 0.71")), 4);
  EXPECT_EQ(CCOUNT(padded(" CELL")), 0);
  EXPECT_EQ(CCOUNT(padded(std::string(19, 'w'))), 19);
  // Twenty or more characters with no blank give -1, and a leading blank gives 0.
  EXPECT_EQ(CCOUNT(padded(std::string(20, 'w'))), -1);
  EXPECT_EQ(CCOUNT("ab"), 2);  // a short line reads as blank-padded
}

TEST(Leader, MovesTheTextToColumnOne) {
  std::string line = padded("   TITL x");
  EXPECT_EQ(LEADER(line), 4);
  EXPECT_EQ(line, padded("TITL x"));

  std::string blank = padded("");
  EXPECT_EQ(LEADER(blank), 256);
  EXPECT_EQ(blank, padded(""));

  // Column 256 is never moved and the columns after the block keep what they
  // held.
  std::string full(256, ' ');
  full[2] = 'a';
  full[254] = 'b';
  full[255] = 'c';
  EXPECT_EQ(LEADER(full), 3);
  EXPECT_EQ(full[0], 'a');
  EXPECT_EQ(full[252], 'b');  // column 255 moved to 253
  EXPECT_EQ(full[253], ' ');  // column 254 kept
  EXPECT_EQ(full[254], 'b');  // column 255 kept
  EXPECT_EQ(full[255], 'c');

  std::string shortLine = "  ab";
  // A four-column line is shifted within its own length and padded with blanks at the end.
  EXPECT_EQ(LEADER(shortLine), 3);
  EXPECT_EQ(shortLine, "ab  ");
}

}  // namespace
}  // namespace crystal
