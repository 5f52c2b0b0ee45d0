#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// Around the kept width the CR rule stays: a CR is dropped only at the very
// end of a line that fits; a longer line keeps its first `width` characters.
TEST(LineReader, CarriageReturnAndCutAroundTheWidth) {
  EXPECT_EQ(allLines("abcd\r\nabc\r\nab\rcd\nabcde\r\nabcd\r\r\n", 4),
            (Lines{"abcd", "abc", "ab\rc", "abcd", "abcd"}));
  EXPECT_EQ(allLines("abc\r", 4), Lines{"abc"});
  EXPECT_EQ(allLines("abcdefgh", 4), Lines{"abcd"});
  // A reader without a width keeps kFreeLineCap characters of a line.
  const std::size_t cap = textio::LineReader::kFreeLineCap;
  EXPECT_EQ(allLines(std::string(cap, 'x') + "\r\nnext"), (Lines{std::string(cap, 'x'), "next"}));
  EXPECT_EQ(allLines(std::string(cap + 5, 'y') + "\nnext\n"),
            (Lines{std::string(cap, 'y'), "next"}));
}

// A byte-order mark is dropped at the start of the first line only. A tab
// is kept, or separates: in columns 1-4 it stands for the blanks up to
// column 4, after them for one blank (the width counting those blanks, the
// CR rule unchanged).
TEST(LineReader, ByteOrderMarkAndTabs) {
  using Tabs = textio::LineReader::Tabs;
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    std::size_t width;
    Tabs tabs;
    Lines expected;
  } cases[] = {
      {bom + "CELL 1\n" + bom + "x\n", 0, Tabs::Kept, {"CELL 1", bom + "x"}},
      {bom, 0, Tabs::Kept, {}},
      {bom + "\r\n", 0, Tabs::Kept, {""}},
      {bom.substr(0, 2) + "x\n", 0, Tabs::Kept, {bom.substr(0, 2) + "x"}},
      {"\xEF" + std::string("\n"), 0, Tabs::Kept, {"\xEF"}},
      {"H1\t2\t0.5\n", 0, Tabs::Kept, {"H1\t2\t0.5"}},
      {"H1\t2\t0.5\n\tC\nH1A\t-1\n", 0, Tabs::Separating, {"H1  2 0.5", "    C", "H1A -1"}},
      {bom + "C10A\t1\r\nabcdefgh\tx\t\r\n", 0, Tabs::Separating, {"C10A 1", "abcdefgh x "}},
      {"REM\tSG 14\nCELL\t\t1\n", 0, Tabs::Separating, {"REM SG 14", "CELL  1"}},
      {"ab\tcd\n\t\tx\n", 5, Tabs::Separating, {"ab  c", "     "}},
      {"ab\tcd\n", 4, Tabs::Kept, {"ab\tc"}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    textio::LineReader reader(in, c.width, c.tabs);
    Lines lines;
    for (std::string line; reader.next(line);) lines.push_back(line);
    EXPECT_EQ(lines, c.expected) << c.text;
  }
  // A free-form read sees the line without its mark.
  int n = 0;
  EXPECT_EQ(textio::readFree(bom + " 4", {&n}), textio::ReadStatus::Ok);
  EXPECT_EQ(n, 4);
}

// Runs `body` in a child process whose address space may grow by no more
// than `headroom` bytes (AddressSanitizer builds reserve vast shadow memory
// and run without the limit), for at most 60 seconds. The child's exit
// status, or -1 when it did not end by itself (out of memory, time out).
int runWithLittleMemory(std::size_t headroom, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -2;
  if (pid == 0) {
#ifndef __SANITIZE_ADDRESS__
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit space{limit, limit};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &space) != 0) ::_exit(125);
#endif
    ::alarm(60);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A line far longer than any reader keeps, with no line end for tens of
// megabytes (a sparse file), or none at all (/dev/zero): the reader keeps
// only what the line can use, so it ends within a few megabytes of memory.
TEST(LineReader, EndlessLinesCostNoMemory) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("textio_long_line_" + std::to_string(::getpid()));
  {
    std::ofstream out(file, std::ios::binary);
    out.seekp(60 << 20);  // 60 MiB of NULs, written as a hole
    out << "\r\nnext\r\n";
  }
  const auto readAll = [](const std::string& path, std::size_t width, const Lines& expected) {
    std::ifstream in(path, std::ios::binary);
    textio::LineReader reader(in, width);
    Lines lines;
    for (std::string line; reader.next(line);) lines.push_back(line);
    return lines == expected ? 0 : 1;
  };
  const std::size_t headroom = 16 << 20;
  // The rest of the long line is read past; the next line reads as usual.
  EXPECT_EQ(runWithLittleMemory(headroom,
                                [&] {
                                  return readAll(file.string(), 80,
                                                 Lines{std::string(80, '\0'), "next"});
                                }),
            0);
  EXPECT_EQ(runWithLittleMemory(headroom,
                                [&] {
                                  return readAll(file.string(), 0,
                                                 Lines{std::string(textio::LineReader::kFreeLineCap, '\0'),
                                                       "next"});
                                }),
            0);
  std::filesystem::remove(file);
  // A line with no end: after kLineScanLimit characters the input ends.
  EXPECT_EQ(runWithLittleMemory(headroom,
                                [&] {
                                  return readAll("/dev/zero", 256, Lines{std::string(256, '\0')});
                                }),
            0);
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
