#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "textio.h"

namespace {

using textio::Item;
using textio::fmt::format;
using textio::fmt::item;
using textio::fmt::line;
using textio::fmt::records;
using Records = std::vector<std::string>;

struct RealCase {
  const char* layout;
  double value;
  const char* expected;
};

// Rounding, the optional leading zero, the sign of values that round to
// zero, and overflow of Fw.d.
TEST(FixedPointField, RoundsTheExactValueAndLaysItOut) {
  const RealCase cases[] = {
      {"(F5.2)", 0.125, " 0.13"},        // exact half: away from zero
      {"(F5.2)", -0.125, "-0.13"},
      {"(F4.1)", 0.25, " 0.3"},
      {"(F5.2)", 0.375, " 0.38"},
      {"(F8.3)", 1.0005f, "   1.000"},   // the float lies below the half
      {"(F5.2)", 2.675f, " 2.67"},
      {"(F6.2)", 99.995f, "100.00"},     // the float lies above the half
      {"(F5.2)", 99.995f, "*****"},
      {"(F5.1)", -9.96, "-10.0"},        // carry into a new digit
      {"(F4.3)", 0.5, ".500"},           // no spare column for the 0
      {"(F5.3)", 0.5, "0.500"},
      {"(F4.2)", -0.001, "-.00"},        // sign kept, 0 dropped
      {"(F5.2)", -0.001, "-0.00"},
      {"(F6.2)", -0.004, " -0.00"},
      {"(F6.2)", -0.005, " -0.01"},
      {"(F6.2)", 0.004, "  0.00"},
      {"(F3.1)", 12.3, "***"},
      {"(F4.1)", 12.3, "12.3"},
      {"(F9.2)", 1e10, "*********"},
      {"(F10.5)", 1.5e-7, "   0.00000"},
      {"(F5.2)", 1e-45, " 0.00"},
      {"(F4.0)", 2.5, "  3."},
      {"(F4.0)", -2.5, " -3."},
      {"(F3.0)", 0.3, " 0."},            // with no decimals the 0 stays
      {"(F2.0)", 0.3, "0."},
      {"(F8.3)", 0.0, "   0.000"},
      {"(F8.3)", -123.4564, "-123.456"},
      {"(F8.3)", -1234.5, "********"},
      {"(F14.10)", 0.1f, "  0.1000000015"},
      {"(F10.2)", std::numeric_limits<double>::max(), "**********"},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(format(c.layout, {Item(c.value)}), c.expected) << c.layout << " of " << c.value;
  }
}

// Negative zero is written with its sign, as for any negative value that
// rounds to zero.
TEST(FixedPointField, NegativeZeroKeepsItsSign) {
  EXPECT_EQ(line("(F6.2)", -0.0f), " -0.00");
}

TEST(FixedPointField, NotANumberAndInfinitiesTakeTheWordThatFits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const RealCase cases[] = {
      {"(F3.0)", nan, "NaN"},         {"(F8.3)", nan, "     NaN"},    {"(F2.0)", nan, "**"},
      {"(F8.2)", inf, "Infinity"},    {"(F10.2)", inf, "  Infinity"}, {"(F7.2)", inf, "    Inf"},
      {"(F3.0)", inf, "Inf"},         {"(F2.0)", inf, "**"},          {"(F9.2)", -inf, "-Infinity"},
      {"(F8.2)", -inf, "    -Inf"},   {"(F4.1)", -inf, "-Inf"},       {"(F3.0)", -inf, "***"},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(format(c.layout, {Item(c.value)}), c.expected) << c.layout << " of " << c.value;
  }
}

TEST(IntegerField, RightJustifiedWithAsterisksOnOverflow) {
  EXPECT_EQ(line("(I4)", 5), "   5");
  EXPECT_EQ(line("(I4)", -123), "-123");
  EXPECT_EQ(line("(I4)", -1234), "****");
  EXPECT_EQ(line("(I4)", 12345), "****");
  EXPECT_EQ(line("(I1)", 0), "0");
  EXPECT_EQ(line("(3I3)", 1000, -10, 7), "***-10  7");
}

TEST(TextField, ShortTextRightJustifiedLongTextCut) {
  EXPECT_EQ(line("(A9)", "10 8 2"), "   10 8 2");
  EXPECT_EQ(line("(A3)", "abcdef"), "abc");
  EXPECT_EQ(line("(A)", "  x  "), "  x  ");
  EXPECT_EQ(line("(A8)", 'C'), "       C");
  EXPECT_EQ(line("(A50)", std::string(50, ' ')), std::string(50, ' '));
  EXPECT_EQ(line("(A 7 )", "abc"), "    abc");  // blanks inside a layout are ignored
  EXPECT_EQ(line("(A 0 )", ""), "");
  EXPECT_EQ(line("(A 0 )", "   "), "");  // the trimmed-length layout of a blank line
}

TEST(Layout, RecordsOfTheSystemsLayouts) {
  EXPECT_EQ(line("(A12,3F8.3,3F9.2)", "C1", 0.1234f, -1.5f, 10.0f, 90.0f, 120.5f, 60.0f),
            "          C1   0.123  -1.500  10.000    90.00   120.50    60.00");
  EXPECT_EQ(line("(A4,I5,3F10.5,A8,I6)", "O1", 12, 0.25f, -0.5f, 1.0f, "x", 3),
            "  O1   12   0.25000  -0.50000   1.00000       x     3");
  EXPECT_EQ(line("(3I4,F10.3)", 1, -1, 0, 2.0f), "   1  -1   0     2.000");
  EXPECT_EQ(line("(1H ,5X,A4,A8,'=',I1,'n')", "k", "h", 2), "         k       h=2n");
  EXPECT_EQ(line("(5X,'INDICES',3I3,'  and  ' 3I3)", 1, 0, 0, 0, 1, 0),
            "     INDICES  1  0  0  and    0  1  0");
  EXPECT_EQ(line("( 3 I 4 , F 10 . 3 )", 1, 2, 3, 4.5f), "   1   2   3     4.500");
  EXPECT_EQ(line("(A11,4(F8.3,A3))", "x", 1.0f, " a", 2.0f, " b", 3.0f, " c", 4.0f, " d"),
            "          x   1.000  a   2.000  b   3.000  c   4.000  d");
  EXPECT_EQ(line("(F8.3)", 42), "  42.000");  // a whole number under F
  EXPECT_EQ(line("(a2,i3,f5.1,2x,'e')", "h", 7, 0.5f), " h  7  0.5  e");
}

TEST(Layout, QuotedTextsAndHollerith) {
  EXPECT_EQ(format("('it''s',\"a \"\"b\"\"\")", {}), "it's" "a \"b\"");
  EXPECT_EQ(format("('a, (b)/ c')", {}), "a, (b)/ c");
  EXPECT_EQ(format("(3Hx,y,1H )", {}), "x,y ");
}

TEST(Layout, SkippedColumnsBecomeBlanksOnlyBeforeText) {
  EXPECT_EQ(line("(I4,5X)", 3), "   3");
  EXPECT_EQ(line("(5X,'a')"), "     a");
  EXPECT_EQ(line("(I2,3X,I2)", 1, 2), " 1    2");
  EXPECT_EQ(records("(5X,/,'a')", {}), (Records{"", "a"}));
  EXPECT_EQ(line("(I2,3X,I2)", 1), " 1");  // output stops before the second I2
}

TEST(Layout, SlashesEndRecords) {
  EXPECT_EQ(records("(/)", {}), (Records{"", ""}));
  EXPECT_EQ(records("(///)", {}), (Records{"", "", "", ""}));
  EXPECT_EQ(records("('a'/'b')", {}), (Records{"a", "b"}));
  EXPECT_EQ(records("('a'//'b')", {}), (Records{"a", "", "b"}));
  EXPECT_EQ(records("('a',/)", {}), (Records{"a", ""}));
  EXPECT_EQ(records("(/////5X,A50,// )", {item("T")}),
            (Records{"", "", "", "", "", "     " + std::string(49, ' ') + "T", "", ""}));
  EXPECT_EQ(records("(/,5X,'ZONE =',3I3)", {item(1), item(1), item(0)}),
            (Records{"", "     ZONE =  1  1  0"}));
}

TEST(Layout, OutputStopsAtTheFirstDataDescriptorWithoutAnItem) {
  EXPECT_EQ(line("(I3,' and ',I3,' end')", 1), "  1 and ");
  EXPECT_EQ(line("('x=',I3,'y')"), "x=");
  EXPECT_EQ(records("(I4)", {}), (Records{""}));
  EXPECT_EQ(records("(I3,/,'next',I3)", {item(1)}), (Records{"  1", "next"}));
  EXPECT_EQ(line("(I3,' end')", 1), "  1 end");  // texts up to the end are written
  EXPECT_EQ(line("(2(I2,'x'))", 1), " 1x");      // also inside a repeated group
  EXPECT_EQ(format("(I2/I2/I2)", {item(1), item(2)}), " 1\n 2\n");
}

TEST(Layout, ItemsPastTheEndRestartAtTheLastTopLevelGroup) {
  EXPECT_EQ(records("(2I3)", {item(1), item(2), item(3), item(4), item(5)}),
            (Records{"  1  2", "  3  4", "  5"}));
  EXPECT_EQ(records("(A3,2(I2))", {item("ab"), item(1), item(2), item(3), item(4), item(5)}),
            (Records{" ab 1 2", " 3 4", " 5"}));
  EXPECT_EQ(records("(I2,(I3),I4)", {item(1), item(2), item(3), item(4), item(5)}),
            (Records{" 1  2   3", "  4   5"}));
  EXPECT_EQ(records("('h',2(I2,(I1)))", {item(1), item(2), item(3), item(4), item(5)}),
            (Records{"h 12 34", " 5"}));
}

TEST(Layout, MalformedLayoutsAndUnsuitableItemsThrow) {
  for (const char* bad : {"A4", "(A4", "(F8)", "(F8.)", "(I)", "(Q4)", "(A4))", "('abc)", "(5H12)",
                          "(0I4)", "(2'x')", "(A**)"}) {
    EXPECT_THROW(format(bad, {}), std::invalid_argument) << bad;
  }
  EXPECT_THROW(line("(A4)", 1.5f), std::invalid_argument);
  EXPECT_THROW(line("(I4)", 1.5f), std::invalid_argument);
  EXPECT_THROW(line("(F8.2)", "x"), std::invalid_argument);
  EXPECT_THROW(line("('no data')", 1), std::invalid_argument);  // would never consume the item
}

TEST(Layout, WriteEndsEveryRecordWithTheLineEnd) {
  std::ostringstream crlf;
  textio::fmt::put(crlf, "\r\n", "(I2/I2)", 1, 2);
  EXPECT_EQ(crlf.str(), " 1\r\n 2\r\n");
  std::ostringstream lf;
  textio::fmt::write(lf, "(/)", {});
  EXPECT_EQ(lf.str(), "\n\n");
}

// The check a writer makes before it writes: the first number that its
// field cannot hold (asterisks, or a word for NaN or an infinity), found in
// the record and at the position where the layout writes it.
TEST(FieldCheck, FindsTheFirstNumberThatItsFieldCannotHold) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::size_t none = textio::fmt::kAllFit;
  struct Case {
    const char* layout;
    std::vector<Item> items;
    std::size_t misfit;
  };
  const Case cases[] = {
      // A P4P face distance times 100 in the face file's record.
      {"(3I4,F10.3)", {item(1), item(0), item(0), item(99999.0f * 100.0f)}, 3},
      {"(3I4,F10.3)", {item(1), item(0), item(0), item(9999.0f * 100.0f)}, none},
      {"(3I4,F10.3)", {item(1), item(0), item(0), item(1e38f * 100.0f)}, 3},
      {"(3I4,F10.3)", {item(1), item(0), item(0), item(nan)}, 3},
      {"(3I4,F10.3)", {item(1), item(-1000), item(10000), item(1.0f)}, 1},
      {"(3I4,F10.3)", {item(9999), item(-999), item(0), item(-99999.999)}, none},
      // A cell edge in F8.3: rounding may carry it out of its field.
      {"(A4,3F8.3)", {item("CELL"), item(9999.9994), item(5.0f), item(5.0f)}, none},
      {"(A4,3F8.3)", {item("CELL"), item(9999.9996), item(5.0f), item(5.0f)}, 1},
      {"(A4,3F8.3)", {item("CELL"), item(5.0f), item(5.0f), item(-inf)}, 3},
      // The leading 0 is optional, and a negative that rounds to zero keeps
      // its sign: both still fit.
      {"(F4.3,F4.2)", {item(0.5), item(-0.001)}, none},
      {"(F3.0)", {item(-0.4)}, none},
      {"(F2.0)", {item(-0.4)}, 0},
      // A text under A is cut by design, never a misfit; a whole number
      // under F counts as a number.
      {"(A2,F4.1)", {item("much too long"), item(123)}, 1},
      // Items past the end of the layout go on in a new record.
      {"(I2)", {item(1), item(100)}, 1},
      // Output stops at the first field without an item.
      {"(I2,I2)", {item(5)}, none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textio::fmt::firstMisfit(c.layout, c.items), c.misfit) << c.layout;
    // The answer agrees with what the writer writes.
    const std::string text = format(c.layout, c.items);
    const bool marked = text.find('*') != std::string::npos ||
                        text.find("Inf") != std::string::npos ||
                        text.find("NaN") != std::string::npos;
    EXPECT_EQ(marked, c.misfit != none) << c.layout << ": " << text;
  }
  EXPECT_TRUE(textio::fmt::fits("(A4,3F8.3,3F8.2)", "CELL", 10.0f, 11.0f, 12.0f, 90.0f, 100.5f,
                                90.0f));
  EXPECT_FALSE(textio::fmt::fits("(A4,3F8.3,3F8.2)", "CELL", 10000.0f, 11.0f, 12.0f, 90.0f,
                                 100.5f, 90.0f));
  EXPECT_THROW(textio::fmt::firstMisfit("(I4", {item(1)}), std::invalid_argument);
}

// The numbers of a record as a reader that drops its first `readFrom`
// columns and splits the rest at blanks takes them: every piece must be a
// number of its own.
std::vector<double> readAtBlanks(const std::string& record, std::size_t readFrom) {
  std::istringstream rest(record.size() > readFrom ? record.substr(readFrom) : std::string());
  std::vector<double> numbers;
  for (std::string piece; rest >> piece;) {
    char* end = nullptr;
    const double value = std::strtod(piece.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return {};
    numbers.push_back(value);
  }
  return numbers;
}

// The check of the writers whose readers split lines at blanks: a number
// must fit its field and leave a blank before it, unless it stands where the
// reader starts (the record's start, or the column after a keyword that the
// reader drops). The answer agrees with what such a reader gets back.
TEST(FieldCheck, FindsTheFirstNumberThatDoesNotReadBack) {
  const std::size_t none = textio::fmt::kAllFit;
  const std::size_t within = textio::fmt::kWithinRecord;
  struct Case {
    const char* layout;
    std::vector<Item> items;
    std::size_t readFrom;
    std::size_t unreadable;
  };
  const Case cases[] = {
      // The CELL line of PLIRON.INP: its readers drop columns 1-4.
      {"(A4,3F8.3,3F8.2)",
       {item("CELL"), item(10.0f), item(11.0f), item(12.0f), item(90.0f), item(100.5f),
        item(90.0f)},
       4, none},
      {"(A4,3F8.3,3F8.2)",
       {item("CELL"), item(10.0f), item(1000.0f), item(12.0f), item(90.0f), item(90.0f),
        item(90.0f)},
       4, 2},
      {"(A4,3F8.3,3F8.2)",
       {item("CELL"), item(9999.999f), item(999.999f), item(999.999f), item(-999.99f),
        item(9999.99f), item(0.0f)},
       4, none},
      {"(A4,3F8.3,3F8.2)",
       {item("CELL"), item(10.0f), item(11.0f), item(999.9996), item(90.0f), item(90.0f),
        item(90.0f)},
       4, 3},
      {"(A4,3F8.3,3F8.2)",
       {item("CELL"), item(10.0f), item(11.0f), item(12.0f), item(-1000.0f), item(90.0f),
        item(90.0f)},
       4, 4},
      {"(A4,3F8.3,3F8.2)",
       {item("CELL"), item(10.0f), item(11.0f), item(12.0f), item(90.0f), item(90.0f),
        item(10000.0f)},
       4, 6},
      // Too wide stays a fault where the reader starts.
      {"(A4,3F8.3)", {item("CELL"), item(10000.0f), item(5.0f), item(5.0f)}, 4, 1},
      // Without a keyword to drop, only the first field may fill.
      {"(3F8.3)", {item(1000.0f), item(5.0f), item(5.0f)}, 0, none},
      {"(3F8.3)", {item(5.0f), item(1000.0f), item(5.0f)}, 0, 1},
      // The face record of haten.dat: the first index may fill its field.
      {"(3I4,F10.3)", {item(9999), item(-99), item(999), item(99999.999)}, 0, none},
      {"(3I4,F10.3)", {item(-999), item(0), item(0), item(-9999.999)}, 0, none},
      {"(3I4,F10.3)", {item(1), item(-100), item(0), item(1.0f)}, 0, 1},
      {"(3I4,F10.3)", {item(1), item(0), item(1000), item(1.0f)}, 0, 2},
      {"(3I4,F10.3)", {item(1), item(0), item(0), item(100000.0)}, 0, 3},
      {"(3I4,F10.3)", {item(-1000), item(0), item(0), item(1.0f)}, 0, 0},
      // Every record starts afresh.
      {"(I4/I4)", {item(1000), item(-999)}, 0, none},
      {"(I2)", {item(10), item(99), item(-10)}, 0, 2},
      // Fields that stand after others on their record.
      {"(I6)", {item(99999)}, within, none},
      {"(I6)", {item(100000)}, within, 0},
      {"(F10.4)", {item(9999.9999)}, within, none},
      {"(F10.4)", {item(10000.0)}, within, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textio::fmt::firstUnreadable(c.layout, c.items, c.readFrom), c.unreadable)
        << c.layout;
    // What the reader gets: one number per number written, or less.
    std::size_t numbers = 0, readBack = 0;
    for (const Item& i : c.items) numbers += std::holds_alternative<std::string>(i) ? 0 : 1;
    for (const std::string& record : records(c.layout, c.items)) {
      readBack += readAtBlanks(record, c.readFrom == within ? 0 : c.readFrom).size();
    }
    if (c.readFrom != within) {
      EXPECT_EQ(readBack == numbers, c.unreadable == none) << c.layout;
    }
  }
  // A full field that only fits passes the plain check.
  EXPECT_EQ(textio::fmt::firstMisfit("(3I4)", {item(1), item(-100), item(0)}), none);
  EXPECT_TRUE(textio::fmt::readsBack("(3I4)", 1, -99, 999));
  EXPECT_FALSE(textio::fmt::readsBack("(3I4)", 1, 1000, 0));
  EXPECT_THROW(textio::fmt::firstUnreadable("(I4", {item(1)}), std::invalid_argument);
}

TEST(FreeLine, OneBlankThenTheItems) {
  EXPECT_EQ(textio::fmt::free("Cell", 1.5f, 3, 0.1f, -2.0f), " Cell 1.5 3 0.1 -2");
  EXPECT_EQ(textio::fmt::free("Quavel finished"), " Quavel finished");
  EXPECT_EQ(textio::fmt::freeLine({}), " ");
  EXPECT_EQ(textio::fmt::free(60.00005f), " 60.00005");
}

TEST(TrimmedLine, WrittenWholeWithoutTrailingBlanks) {
  EXPECT_EQ(textio::fmt::trimmed("abc   "), "abc");
  EXPECT_EQ(textio::fmt::trimmed("  a b"), "  a b");
  EXPECT_EQ(textio::fmt::trimmed(std::string(256, ' ')), "");
  const std::string longLine = std::string(150, 'x') + "   ";
  EXPECT_EQ(textio::fmt::trimmed(longLine), std::string(150, 'x'));
}

}  // namespace

namespace {

// What the run log and the terminal show of a quoted input line: C0, DEL
// and C1 controls as '?', in whatever form C1 comes (a byte that is no part
// of a UTF-8 sequence, or U+0080..U+009F encoded); valid UTF-8 of other
// code points, and other bytes, unchanged.
TEST(ShownText, ControlCharactersOfEveryFormAreQuestionMarks) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain text\t1", "plain text\t1"},
      {"a\x1b[2J\x7f\n\r", "a?[2J???"},
      {"\x9b" "2J", "?2J"},                        // CSI as one byte
      {"\xc2\x9b" "2J", "?2J"},                    // CSI as U+009B
      {"\xc2\x80\xc2\x9f\xc2\xa0", "??\xc2\xa0"},  // U+0080, U+009F, no-break space
      {"H\xe2\x82\x81 \xc3\xa9 \xf0\x9f\x98\x80", "H\xe2\x82\x81 \xc3\xa9 \xf0\x9f\x98\x80"},
      {"\xe9t\xe9", "\xe9t\xe9"},                  // Latin-1 bytes above C1
      {"\xe2\x82" "A", "\xe2?A"},                  // a sequence broken off
      {"\xe2\x82", "\xe2?"},                       // ... or cut at the end
      {"\xc0\x9b\xe0\x80\x80", "\xc0?\xe0??"},     // overlong forms are no UTF-8
      {"\xed\xa0\x80\xf4\x90\x80\x80", "\xed\xa0?\xf4???"},  // surrogate, beyond U+10FFFF
      {"\x85\x80\xbf", "??\xbf"},                  // stray continuation bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textio::fmt::printable(c.text), c.shown) << c.text;
  }
}

}  // namespace
