// The answer readers, the message line and the list file switch.
#include <gtest/gtest.h>

#include <sstream>

#include "session.h"
#include "support.h"

namespace pliron {
namespace {

using test::TempDir;

// An answer for parseI4, whether it is accepted, and the value expected when it is.
struct I4Case {
  const char* answer;
  bool ok;
  int value;
};

// parseI4 reads only columns 1 to 4, and blanks inside them are skipped. So "1 2" gives 12 and
// "12345" gives 1234, while "    1" gives 0 because its digit sits in column 5. A comma ends the
// field. A letter, a point, a tab, a doubled sign, a sign after the digits or a sign with no
// digits fails.
TEST(AnswersTest, FourColumnFieldReadsTheFirstFourColumns) {
  const I4Case cases[] = {
      {"", true, 0},         {"    ", true, 0},    {"0", true, 0},       {"-0", true, 0},
      {"+0", true, 0},       {"0000", true, 0},    {"1", true, 1},       {"01", true, 1},
      {"+1", true, 1},       {"   1", true, 1},    {"1   ", true, 1},    {"1 2", true, 12},
      {"12345", true, 1234}, {"00001", true, 0},   {"    1", true, 0},   {"4   x", true, 4},
      {"1,2", true, 1},      {",5", true, 0},      {"-999", true, -999}, {"9999", true, 9999},
      {"- 1", true, -1},     {"a", false, 0},      {"4x", false, 0},     {"2.0", false, 0},
      {"1-", false, 0},      {"-", false, 0},      {"+  ", false, 0},    {"1\t", false, 0},
      {"--1", false, 0},
  };
  for (const auto& c : cases) {
    // -12345 is no expected value, so a success that leaves value untouched fails the check.
    int value = -12345;
    EXPECT_EQ(parseI4(c.answer, value), c.ok) << '"' << c.answer << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.answer << '"';
    }
  }
}

struct F74Case {
  const char* answer;
  bool ok;
  float value;
};

// parseF74 reads the first seven columns and, without a decimal point, places four digits after an
// implied point: "25" becomes 0.0025, and "12345678" keeps 1234567, giving 123.4567. An explicit
// point overrides the scaling. An exponent may follow with or without E, applied after the
// scaling: "15E2" is 0.0015 times 100, giving 0.15.
TEST(AnswersTest, SevenColumnRealHasFourImpliedDecimals) {
  const F74Case cases[] = {
      {"", true, 0.0f},          {"2", true, 0.0002f},        {"25", true, 0.0025f},
      {"1", true, 0.0001f},      {"0.2", true, 0.2f},         {"0.25", true, 0.25f},
      {"12345678", true, 123.4567f}, {" 2 5", true, 0.0025f}, {"-3.5", true, -3.5f},
      {"1.5E2", true, 150.0f},   {"1.5+2", true, 150.0f},     {"15E2", true, 0.15f},
      {"x", false, 0.0f},        {"1.2.3", false, 0.0f},      {"-", false, 0.0f},
      {"9E99", false, 0.0f},  // beyond the float range: no silent infinity
  };
  for (const auto& c : cases) {
    float value = -1.0f;
    EXPECT_EQ(parseF74(c.answer, value), c.ok) << '"' << c.answer << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.answer << '"';
    }
  }
}

// readChar returns column 1 of the next line, so " n" and an empty line both give a blank, and CR
// LF lines read like LF lines. Past the last line it throws InputError.
TEST(AnswersTest, OneCharacterAnswerTakesTheFirstColumnAndEmptyIsBlank) {
  std::istringstream in("yes\n\n n\r\nN\r\n");
  std::ostringstream console;
  Session s(in, console);
  EXPECT_EQ(readChar(s), 'y');
  EXPECT_EQ(readChar(s), ' ');
  EXPECT_EQ(readChar(s), ' ');
  EXPECT_EQ(readChar(s), 'N');
  EXPECT_THROW(readChar(s), InputError);
}

// Only Y or y count as yes and only N or n as no; a blank or any other letter is neither.
TEST(AnswersTest, YesAndNoLettersAreTheOnlyOnesThatDifferFromTheDefault) {
  for (char ch : {'Y', 'y'}) EXPECT_TRUE(isYes(ch));
  for (char ch : {'N', 'n', ' ', 'x', 'q'}) EXPECT_FALSE(isYes(ch));
  for (char ch : {'N', 'n'}) EXPECT_TRUE(isNo(ch));
  for (char ch : {'Y', 'y', ' ', 'x'}) EXPECT_FALSE(isNo(ch));
}

// Each read takes one whole line and drops what follows the field: "   1 trailing" gives 1, and
// the next read starts on "25". Once the lines run out, both readers throw.
TEST(AnswersTest, FixedColumnReadersConsumeOneLineEachAndFailAtTheEnd) {
  std::istringstream in("2\r\n   1 trailing\n25\n");
  std::ostringstream console;
  Session s(in, console);
  EXPECT_EQ(readI4(s), 2);
  EXPECT_EQ(readI4(s), 1);
  EXPECT_FLOAT_EQ(readF74(s), 0.0025f);
  EXPECT_THROW(readI4(s), InputError);
  EXPECT_THROW(readF74(s), InputError);
}

// readFree takes values across as many lines as it needs, skipping empty ones, and drops the rest
// of the line that holds the last value. A slash ends the answer, empty fields between commas
// leave their targets as they were, and "2*0" gives 0 twice.
TEST(AnswersTest, FreeFormTriplesComeFromOneOrSeveralLines) {
  std::istringstream in(
      "1,2,3\n"
      "1 2 3 4\n"
      "\n1\n\n2\n3\n"
      "7 / 9\n"
      ",,5\n"
      "4;5\t6\n"
      "2*0 9\n");
  std::ostringstream console;
  Session s(in, console);
  int h = 0, k = 0, l = 0;
  readFree(s, {&h, &k, &l});
  EXPECT_EQ((std::array{h, k, l}), (std::array{1, 2, 3}));
  h = k = l = 0;
  readFree(s, {&h, &k, &l});  // the fourth value is dropped with its line
  EXPECT_EQ((std::array{h, k, l}), (std::array{1, 2, 3}));
  h = k = l = 0;
  readFree(s, {&h, &k, &l});
  EXPECT_EQ((std::array{h, k, l}), (std::array{1, 2, 3}));
  readFree(s, {&h, &k, &l});  // a slash leaves k and l
  EXPECT_EQ((std::array{h, k, l}), (std::array{7, 2, 3}));
  readFree(s, {&h, &k, &l});  // null values leave h and k
  EXPECT_EQ((std::array{h, k, l}), (std::array{7, 2, 5}));
  readFree(s, {&h, &k, &l});  // semicolons and tabs separate too
  EXPECT_EQ((std::array{h, k, l}), (std::array{4, 5, 6}));
  readFree(s, {&h, &k, &l});  // a repeat count
  EXPECT_EQ((std::array{h, k, l}), (std::array{0, 0, 9}));
  // The input is used up before even one value, so InputError is thrown.
  EXPECT_THROW(readFree(s, {&h}), InputError);
}

TEST(AnswersTest, FreeFormRejectsWhatIsNoWholeNumber) {
  // A real, a word, an exponent, a value beyond int, and too few values before the input ends each
  // throw InputError.
  for (const char* answer : {"1.0 2 3\n", "a b c\n", "1 2 3e1\n", "99999999999 1 1\n", "1 2\n"}) {
    std::istringstream in(answer);
    std::ostringstream console;
    Session s(in, console);
    int h = 0, k = 0, l = 0;
    EXPECT_THROW(readFree(s, {&h, &k, &l}), InputError) << answer;
  }
}

TEST(AnswersTest, MessageLineIsOneBlankTheTextAndCrLf) {
  std::istringstream in;
  std::ostringstream console;
  Session s(in, console);
  message(s, "Another zone  (y/n)?    default=y");
  EXPECT_EQ(console.str(), " Another zone  (y/n)?    default=y\r\n");
}

// output(s, 1) opens PLIRON.LST empty, replacing its old contents; output 0 and 2 close it and do
// nothing when no file is open. resultf with 1 writes the line to both the list file and the
// console, resultf with 0 only to the console, and showf also only to the console.
TEST(ListFileTest, OpensEmptyClosesAndClosingTwiceDoesNothing) {
  TempDir dir;
  std::istringstream in;
  std::ostringstream console;
  Session s(in, console, dir.path());
  output(s, 0);
  output(s, 2);
  EXPECT_FALSE(dir.exists("PLIRON.LST"));

  dir.write("PLIRON.LST", "old contents\r\n");
  output(s, 1);
  resultf(s, 1, "(5X,'X',I3)", 7);
  resultf(s, 0, "(5X,'Y',I3)", 8);
  showf(s, "('prompt')");
  output(s, 0);
  output(s, 0);
  EXPECT_EQ(dir.read("PLIRON.LST"), "     X  7\r\n");
  EXPECT_EQ(console.str(), "     X  7\r\n     Y  8\r\nprompt\r\n");

  // Opening again after a close starts the file over instead of appending.
  output(s, 1);  // a second activity replaces the file
  resultf(s, 1, "(5X,'Z')");
  output(s, 2);
  EXPECT_EQ(dir.read("PLIRON.LST"), "     Z\r\n");
}

// writeResultsHeader writes the title and cell to the list file only, so the console stays empty.
TEST(ListFileTest, ResultsHeaderGoesToTheListFileOnly) {
  TempDir dir;
  std::istringstream in;
  std::ostringstream console;
  Session s(in, console, dir.path());
  s.TITLE = "PLIRON RUN" + std::string(40, ' ');
  s.cell = {4.0f, 6.0f, 8.0f, 90.0f, 90.0f, 90.0f};
  output(s, 1);
  writeResultsHeader(s);
  output(s, 0);
  EXPECT_EQ(console.str(), "");
  EXPECT_EQ(dir.read("PLIRON.LST"),
            test::resultsHeader("   4.00000", "   6.00000", "   8.00000", "  90.00000", "  90.00000",
                                "  90.00000"));
}

// A folder named PLIRON.LST blocks creating the file, and output reports this as
// textio::FileError.
TEST(ListFileTest, AListFileThatCannotBeCreatedIsAFileError) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "PLIRON.LST");
  std::istringstream in;
  std::ostringstream console;
  Session s(in, console, dir.path());
  EXPECT_THROW(output(s, 1), textio::FileError);
}

}  // namespace
}  // namespace pliron
