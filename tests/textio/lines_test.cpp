#include <gtest/gtest.h>

#include <sstream>

#include "textio.h"

namespace {

std::vector<std::string> allLines(const std::string& text, std::size_t width = 0) {
  std::istringstream in(text);
  textio::LineReader reader(in, width);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  EXPECT_EQ(reader.lineNumber(), static_cast<long>(lines.size()));
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, DropsOneTrailingCarriageReturn) {
  EXPECT_EQ(allLines("O6\r\nb\r\r\n\r\nc"), (Lines{"O6", "b\r", "", "c"}));
  EXPECT_EQ(allLines(""), Lines{});
  EXPECT_EQ(allLines("\n"), Lines{""});
  EXPECT_EQ(allLines("a\n\n"), (Lines{"a", ""}));
}

TEST(LineReader, CutsLinesAtTheWidth) {
  EXPECT_EQ(allLines("abcdef\nab\r\nabcd\r\n", 4), (Lines{"abcd", "ab", "abcd"}));
  EXPECT_EQ(allLines(std::string(300, 'x'), 0), Lines{std::string(300, 'x')});
}

TEST(FixedField, ShortLinesReadAsBlankPadded) {
  EXPECT_EQ(textio::fixed::field("abcdef", 2, 3), "bcd");
  EXPECT_EQ(textio::fixed::field("ab", 2, 3), "b  ");
  EXPECT_EQ(textio::fixed::field("ab", 5, 2), "  ");
  EXPECT_TRUE(textio::fixed::startsWith("CELL 1 2 3", "CELL"));
  EXPECT_FALSE(textio::fixed::startsWith("cell 1 2 3", "CELL"));
  EXPECT_FALSE(textio::fixed::startsWith("CEL", "CELL"));
}

struct IntCase {
  const char* line;
  bool ok;
  int value;
};

// The four-column answer of the console menus.
TEST(FixedField, FourColumnWholeNumber) {
  const IntCase cases[] = {
      {"", true, 0},        {"    ", true, 0},    {"   1", true, 1},   {"    1", true, 0},
      {"1 2", true, 12},    {"12345", true, 1234}, {"-5", true, -5},    {"+ 7", true, 7},
      {" - 3", true, -3},   {"1,5", true, 1},      {",5", true, 0},     {"12,x", true, 12},
      {"7   x", true, 7},   {"7abc", false, 0},     {"-", false, 0},       {"  +", false, 0},   {"1-", false, 0},
      {"1.0", false, 0},    {"a", false, 0},       {"\t1", false, 0},   {"+-1", false, 0},
  };
  for (const IntCase& c : cases) {
    int value = -7;
    EXPECT_EQ(textio::fixed::readInt(c.line, 1, 4, value), c.ok) << '"' << c.line << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.line << '"';
    }
  }
  int value = 0;
  EXPECT_TRUE(textio::fixed::readInt("abc  42", 4, 4, value));
  EXPECT_EQ(value, 42);
}

struct RealCase {
  const char* line;
  bool ok;
  float value;
};

// The seven-column answer with four implied decimals.
TEST(FixedField, SevenColumnRealWithImpliedDecimals) {
  const RealCase cases[] = {
      {"2", true, 0.0002f},     {"25", true, 0.0025f},       {"0.2", true, 0.2f},
      {"", true, 0.0f},         {"12345678", true, 123.4567f}, {"1.5E2", true, 150.0f},
      {"1 5", true, 0.0015f},   {"-.5", true, -0.5f},        {"25E2", true, 0.25f},
      {"1.5+2", true, 150.0f},  {"x", false, 0.0f},          {"1.2.3", false, 0.0f},
      {"-", false, 0.0f},
  };
  for (const RealCase& c : cases) {
    float value = -7.0f;
    EXPECT_EQ(textio::fixed::readReal(c.line, 1, 7, 4, value), c.ok) << '"' << c.line << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.line << '"';
    }
  }
  float value = 0.0f;
  EXPECT_TRUE(textio::fixed::readReal("  25", 1, 7, value));
  EXPECT_EQ(value, 25.0f);
}

}  // namespace
