// The mode keyword on the command line and the field counting of input lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_builder.h"
#include "structure_reader.h"

namespace slabcomposer {
namespace {

struct ModeCase {
  std::vector<std::string> args;
  bool reduced;
};

TEST(CommandLine, KeywordSelectsTheReducedModeInAnyCaseWithinColumns1To70) {
  const std::string pad69(69, 'x');  // "VORFAX" then starts at column 70
  const std::string pad70(70, 'x');  // ... at column 71
  const std::vector<ModeCase> cases = {
      {{}, false},
      {{"vorfax"}, true},
      {{"VORFAX"}, true},
      {{"one", "VorFax", "three"}, true},
      {{"xvorfaxy"}, true},
      {{"vor", "fax"}, false},  // joined with a blank: "VOR FAX"
      {{"VORFA"}, false},
      {{pad69 + "vorfax"}, true},
      {{pad70 + "vorfax"}, false},
      {{pad69.substr(1), "vorfax"}, true},  // 68 + blank: starts at column 70
      {{pad69, "vorfax"}, false},           // 69 + blank: starts at column 71
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(isReducedMode(c.args), c.reduced) << joined;
  }
}

struct FieldCase {
  std::string line;
  int fields;
};

TEST(Fields, CountsBlankSeparatedFieldsAfterControlCharactersBecomeBlanks) {
  const std::string col80 = std::string(79, ' ') + "9";
  const std::vector<FieldCase> cases = {
      {"", 0},
      {"    1 0.1 0.2 0.3", 4},
      {"        1    0.10000    0.20000    0.30000    11.00000    0.05000    0.0    1", 8},
      {"    1\t0.1\t0.2", 3},      // tabs separate like blanks
      {"    1,0.1,0.2", 1},        // commas do not
      {"    1   \r", 1},           // a stray control character is no field
      {col80, 1},                  // a field in column 80 counts
      {"1 2 3", 2},                // a field in column 1 has no blank before it
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(CFIELDS(line), c.fields) << '"' << c.line << '"';
    EXPECT_EQ(line.size(), kLineWidth);
    EXPECT_EQ(line.find('\t'), std::string::npos);
  }
}

TEST(Fields, UpperCaseLeavesColumn80) {
  std::string line = std::string(78, 'a') + "bc";
  UCASE(line);
  EXPECT_EQ(line, std::string(78, 'A') + "Bc");
}

}  // namespace
}  // namespace slabcomposer
