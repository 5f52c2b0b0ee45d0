// The generated SPG_A.LST, read the way vorfax looks a group up in it: lines
// of at most 80 characters, a group line (first character not a blank) with
// two free-form integers, then `count` index lines each read free-form for
// one integer starting on the next line.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "absence_codes.h"
#include "textio.h"

namespace {

using spacegroups::AbsenceCode;
using spacegroups::codeInSlot;
using spacegroups::codeText;

std::string tableText() {
  std::ifstream in(SPG_TABLE_PATH, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Listed {
  int count = 0;
  std::vector<int> slots;  // the index lines read for a count other than 999
  bool complete = true;    // the table did not end inside the index lines
};

std::optional<Listed> lookUp(const std::string& table, int group) {
  std::istringstream in(table);
  textio::LineReader lines(in, 80);
  std::string line;
  Listed found;
  bool hit = false;
  while (lines.next(line)) {
    if (line.empty() || line[0] == ' ') continue;
    int number = 0;
    EXPECT_EQ(textio::readFree(line, {&number, &found.count}), textio::ReadStatus::Ok) << line;
    if (number == group) {
      hit = true;
      break;
    }
  }
  if (!hit) return std::nullopt;
  if (found.count == 999) return found;
  textio::FreeReader reader(lines);
  for (int i = 0; i < found.count; ++i) {
    int slot = 0;
    const textio::ReadStatus st = reader.read({&slot});
    EXPECT_NE(st, textio::ReadStatus::Bad) << "group " << group << ": " << reader.error();
    if (st != textio::ReadStatus::Ok) {
      found.complete = false;
      break;
    }
    found.slots.push_back(slot);
  }
  return found;
}

TEST(SpgTableFile, EveryGroupIsFoundWithCodesThatTheSlotTableHolds) {
  const std::string table = tableText();
  ASSERT_FALSE(table.empty()) << SPG_TABLE_PATH;
  for (int group = 1; group <= 230; ++group) {
    SCOPED_TRACE("group " + std::to_string(group));
    const std::optional<Listed> g = lookUp(table, group);
    ASSERT_TRUE(g.has_value());
    if (g->count == 999) continue;
    ASSERT_GE(g->count, 0);
    ASSERT_TRUE(g->complete);
    ASSERT_EQ(g->slots.size(), static_cast<std::size_t>(g->count));
    std::set<int> zones;
    for (int slot : g->slots) {
      const AbsenceCode* code = codeInSlot(slot);
      ASSERT_NE(code, nullptr) << "slot " << slot;
      // A second code of a zone would replace the first in the morphology
      // program's condition table.
      EXPECT_TRUE(zones.insert(code->zone).second) << "zone " << code->zone << " twice";
    }
  }
}

TEST(SpgTableFile, LinesFollowTheLayout) {
  const std::string table = tableText();
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back(), '\n');
  EXPECT_EQ(table.find('\r'), std::string::npos);

  std::istringstream in(table);
  std::string line;
  int previousGroup = 0;
  int indexLinesDue = 0;
  while (std::getline(in, line)) {
    SCOPED_TRACE(line);
    ASSERT_FALSE(line.empty());
    ASSERT_LE(line.size(), 80u);
    int a = 0, b = 0;
    std::string rest;
    std::istringstream fields(line);
    if (indexLinesDue > 0) {
      // " slot": one blank, the slot number, nothing after it.
      ASSERT_EQ(line[0], ' ');
      ASSERT_TRUE(fields >> a);
      EXPECT_FALSE(fields >> rest);
      --indexLinesDue;
      continue;
    }
    // "number count": no leading blank, the groups in increasing order.
    ASSERT_NE(line[0], ' ');
    ASSERT_TRUE(fields >> a >> b);
    EXPECT_FALSE(fields >> rest);
    EXPECT_EQ(a, previousGroup + 1);
    previousGroup = a;
    if (b != 999) indexLinesDue = b;
  }
  EXPECT_EQ(previousGroup, 230);
  EXPECT_EQ(indexLinesDue, 0);
}

// Groups whose codes follow from the International Tables by hand.
TEST(SpgTableFile, KnownGroupsGiveTheirCodes) {
  const std::string table = tableText();
  struct Case {
    int group;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {1, {}},                                   // P1
      {2, {}},                                   // P-1
      {4, {"10 8 2"}},                           // P2_1: 0k0 k=2n
      {14, {"10 8 2", "7 9 2"}},                 // P2_1/c: 0k0 k=2n, h0l l=2n
      {15, {"7 9 2", "1 2 2"}},                  // C2/c: h0l l=2n, C centring
      {19, {"9 7 2", "10 8 2", "11 9 2"}},       // P2_12_12_1
      {61, {"6 8 2", "7 9 2", "8 7 2"}},         // Pbca
      {62, {"6 4 2", "8 7 2"}},                  // Pnma
      {76, {"11 9 4"}},                          // P4_1: 00l l=4n
      {92, {"9 7 2", "10 8 2", "11 9 4"}},       // P4_12_12: h00 and 0k0 by the fourfold
      {139, {"1 5 2"}},                          // I4/mmm
      {173, {"11 9 2"}},                         // P6_3
      {212, {"9 7 4", "10 8 4", "11 9 4"}},      // P4_332: h00 h=4n on all three axes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("group " + std::to_string(c.group));
    const std::optional<Listed> g = lookUp(table, c.group);
    ASSERT_TRUE(g.has_value());
    ASSERT_EQ(g->count, static_cast<int>(c.codes.size()));
    std::vector<std::string> codes;
    for (int slot : g->slots) codes.push_back(codeText(*codeInSlot(slot)));
    EXPECT_EQ(codes, c.codes);
  }
}

// Groups whose absences no choice of codes gives, one of each reason.
TEST(SpgTableFile, GroupsTheCodesCannotExpressAreMarked999) {
  const std::string table = tableText();
  const int groups[] = {
      22,   // F222: two conditions on hkl, one code per zone, no "h+k,h+l" code
      146,  // R3: -h+k+l=3n, no modulus 3
      144,  // P3_1: 00l l=3n
      169,  // P6_1: 00l l=6n
      194,  // P6_3/mmc: hh-2hl l=2n also on (h,-2h,l)
      131,  // P4_2/mmc: hhl l=2n also on (h,-h,l)
      223,  // Pm-3n: hhl l=2n also on hlh, lhh, ...
  };
  for (int group : groups) {
    const std::optional<Listed> g = lookUp(table, group);
    ASSERT_TRUE(g.has_value()) << group;
    EXPECT_EQ(g->count, 999) << group;
  }
}

}  // namespace
