/*
 * Tests textio's list-directed reading: readFree parses one string into int and float targets, and
 * FreeReader reads the same way from the lines of a LineReader. The tables fix the separators
 * (blanks, commas, semicolons, tabs, line ends), null values that leave a target unchanged, repeat
 * counts n*v, the slash that ends a read, and the three outcomes Ok, End and Bad with their error
 * text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "textio.h"

namespace {

using textio::ReadStatus;
using textio::readFree;

struct WholeCase {
  const char* input;
  ReadStatus status;
  int a, b, c;  // -7 marks a value left unchanged
};

// Three whole numbers, each starting at -7.
TEST(FreeReader, ThreeWholeNumbers) {
  const WholeCase cases[] = {
      {"1 2 3", ReadStatus::Ok, 1, 2, 3},
      {"1,2,3", ReadStatus::Ok, 1, 2, 3},
      {"1\t2;3", ReadStatus::Ok, 1, 2, 3},
      {" 1 , 2 ,3", ReadStatus::Ok, 1, 2, 3},
      {"1\n2\n3", ReadStatus::Ok, 1, 2, 3},
      {"\n\n   \n1 2\n\n3\n", ReadStatus::Ok, 1, 2, 3},  // empty lines are skipped
      {"1 2 3 4", ReadStatus::Ok, 1, 2, 3},                // the rest of the line is dropped
      {"1 2 3 x", ReadStatus::Ok, 1, 2, 3},
      {"1 2 3\r\n", ReadStatus::Ok, 1, 2, 3},
      {"1,,3", ReadStatus::Ok, 1, -7, 3},                  // null values
      {",2,3", ReadStatus::Ok, -7, 2, 3},
      {"1;;3", ReadStatus::Ok, 1, -7, 3},
      {"1, ,3", ReadStatus::Ok, 1, -7, 3},
      {"1,\n,3", ReadStatus::Ok, 1, -7, 3},
      {"1,\n3,4", ReadStatus::Ok, 1, 3, 4},
      {"1,2,,", ReadStatus::Ok, 1, 2, -7},
      {"1 2/", ReadStatus::Ok, 1, 2, -7},                  // slash ends the read
      {"1/2 3", ReadStatus::Ok, 1, -7, -7},
      {"/", ReadStatus::Ok, -7, -7, -7},
      {"3*0", ReadStatus::Ok, 0, 0, 0},                    // repeat counts
      {"1 2*5", ReadStatus::Ok, 1, 5, 5},
      {"5*1", ReadStatus::Ok, 1, 1, 1},
      {"2*,9", ReadStatus::Ok, -7, -7, 9},
      {"2* 9", ReadStatus::Ok, -7, -7, 9},
      {"+5 -0 2147483647", ReadStatus::Ok, 5, 0, 2147483647},
      {"-2147483648 0 0", ReadStatus::Ok, -2147483648, 0, 0},
      {"1 2", ReadStatus::End, 1, 2, -7},                  // short read
      {"", ReadStatus::End, -7, -7, -7},
      {"\n  \n\t\n", ReadStatus::End, -7, -7, -7},
      {"1 x 3", ReadStatus::Bad, 1, -7, -7},
      {"1.5 2 3", ReadStatus::Bad, -7, -7, -7},            // a decimal point in a whole number
      {"1 2 3.", ReadStatus::Bad, 1, 2, -7},
      {"1e2 2 3", ReadStatus::Bad, -7, -7, -7},
      {"2147483648 0 0", ReadStatus::Bad, -7, -7, -7},    // beyond 32 bits
      {"-2147483649 0 0", ReadStatus::Bad, -7, -7, -7},
      {"- 1 2", ReadStatus::Bad, -7, -7, -7},
      {"0*1", ReadStatus::Bad, -7, -7, -7},
      {"x*1", ReadStatus::Bad, -7, -7, -7},
      {"'1' 2 3", ReadStatus::Bad, -7, -7, -7},
  };
  // Each target is reset to -7 so that the checks see which ones a read assigned; on Bad the
  // values read before the fault stay set, as "1 x 3" leaves a at 1.
  for (const WholeCase& c : cases) {
    int a = -7, b = -7, c3 = -7;
    EXPECT_EQ(readFree(c.input, {&a, &b, &c3}), c.status) << '"' << c.input << '"';
    EXPECT_EQ(a, c.a) << '"' << c.input << '"';
    EXPECT_EQ(b, c.b) << '"' << c.input << '"';
    EXPECT_EQ(c3, c.c) << '"' << c.input << '"';
  }
}

struct RealCase {
  const char* input;
  ReadStatus status;
  float value;
};

// Exponents may start with E, D or Q in either case, or with a bare sign after the mantissa; the
// result is rounded once to float, so 16777217, halfway between 16777216 and 16777218, ties to the
// even 16777216.
TEST(FreeReader, OneReal) {
  const RealCase cases[] = {
      {"3", ReadStatus::Ok, 3.0f},
      {"-3", ReadStatus::Ok, -3.0f},
      {"0.1", ReadStatus::Ok, 0.1f},
      {".5", ReadStatus::Ok, 0.5f},
      {"5.", ReadStatus::Ok, 5.0f},
      {"+.25", ReadStatus::Ok, 0.25f},
      {"1.5E2", ReadStatus::Ok, 150.0f},
      {"1.5e2", ReadStatus::Ok, 150.0f},
      {"1.5D2", ReadStatus::Ok, 150.0f},
      {"1.5d+2", ReadStatus::Ok, 150.0f},
      {"1.5Q2", ReadStatus::Ok, 150.0f},
      {"1.5q2", ReadStatus::Ok, 150.0f},
      {"1.5+2", ReadStatus::Ok, 150.0f},                 // the sign alone starts the exponent
      {"15-1", ReadStatus::Ok, 1.5f},
      {"1.5E-2", ReadStatus::Ok, 0.015f},
      {"2.3509886E-38", ReadStatus::Ok, 2.3509886e-38f},
      {"1e-50", ReadStatus::Ok, 0.0f},                   // underflow reads 0
      {"16777217", ReadStatus::Ok, 16777216.0f},         // ties to even, rounded once
      {"0.10000000149011612", ReadStatus::Ok, 0.1f},
      {"1e39", ReadStatus::Bad, -7.0f},                  // too large for a float
      {"1e", ReadStatus::Bad, -7.0f},
      {"1e+", ReadStatus::Bad, -7.0f},
      {"1+", ReadStatus::Bad, -7.0f},
      {".", ReadStatus::Bad, -7.0f},
      {"1.2.3", ReadStatus::Bad, -7.0f},
      {"1.5E2.0", ReadStatus::Bad, -7.0f},
      {"abc", ReadStatus::Bad, -7.0f},
      {"Infinity", ReadStatus::Bad, -7.0f},
      {"E5", ReadStatus::Bad, -7.0f},
  };
  for (const RealCase& c : cases) {
    float x = -7.0f;
    EXPECT_EQ(readFree(c.input, {&x}), c.status) << '"' << c.input << '"';
    EXPECT_EQ(x, c.value) << '"' << c.input << '"';
  }
}

// A repeat count gives the same text to each target in its own type: "2*4" sets n to 4 and x to
// 4.0.
TEST(FreeReader, MixedTargetsTakeTheirOwnTypes) {
  int n = 0;
  float x = 0.0f;
  EXPECT_EQ(readFree("2 1.5", {&n, &x}), ReadStatus::Ok);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(readFree("2*4", {&n, &x}), ReadStatus::Ok);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(x, 4.0f);
}

TEST(FreeReader, EachReadStartsOnAFreshLine) {
  std::istringstream in("1 2 3\n4 5\n\n6 / 9\n7\n");
  textio::LineReader lines(in);
  textio::FreeReader reader(lines);
  int a = 0, b = 0;
  EXPECT_EQ(reader.read({&a}), ReadStatus::Ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(reader.read({&a}), ReadStatus::Ok);
  EXPECT_EQ(a, 4);
  b = -7;
  EXPECT_EQ(reader.read({&a, &b}), ReadStatus::Ok);  // skips the empty line, stops at '/'
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(reader.read({&a}), ReadStatus::Ok);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(lines.lineNumber(), 5);
  EXPECT_EQ(reader.read({&a}), ReadStatus::End);  // and again: never waits
  EXPECT_EQ(reader.read({&a}), ReadStatus::End);
  EXPECT_EQ(reader.error(), "end of input");
}

// A read with no targets still takes one line, here the empty first one; at the end of input it
// reports End.
TEST(FreeReader, AReadOfNothingTakesOneLine) {
  std::istringstream in("\n5\n");
  textio::LineReader lines(in);
  textio::FreeReader reader(lines);
  int a = 0;
  EXPECT_EQ(reader.read(std::vector<textio::Target>{}), ReadStatus::Ok);
  EXPECT_EQ(reader.read({&a}), ReadStatus::Ok);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(reader.read(std::vector<textio::Target>{}), ReadStatus::End);
}

// The message names the fault and quotes the text; the failed line is used up, so each read goes
// on with the next line and the fourth finds the end.
TEST(FreeReader, ErrorsNameTheFaultAndTheText) {
  std::istringstream in("1.5\n99999999999\nx\n");
  textio::LineReader lines(in);
  textio::FreeReader reader(lines);
  int n = 0;
  float x = 0.0f;
  EXPECT_EQ(reader.read({&n}), ReadStatus::Bad);
  EXPECT_EQ(reader.error(), "bad integer '1.5'");
  EXPECT_EQ(reader.read({&n}), ReadStatus::Bad);
  EXPECT_EQ(reader.error(), "integer out of range '99999999999'");
  EXPECT_EQ(reader.read({&x}), ReadStatus::Bad);
  EXPECT_EQ(reader.error(), "bad real 'x'");
  EXPECT_EQ(reader.read({&x}), ReadStatus::End);
}

}  // namespace
