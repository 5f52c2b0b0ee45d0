// The parts of the SPG_A.LST generator: the condition notation of the source
// table, the morphology program's use of the codes, the absences of a group
// from its conditions and Laue symmetry, and the choice of slots.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "absence_codes.h"
#include "reflection_conditions.h"
#include "slot_choice.h"
#include "spg_table.h"

namespace {

using namespace spacegroups;

SpaceGroupConditions group(int number, std::initializer_list<const char*> conditions) {
  SpaceGroupConditions g{number, "test", {}};
  for (const char* c : conditions) g.conditions.push_back(parseCondition(c));
  return g;
}

TEST(ConditionNotation, ReadsZonesSumsAndModulus) {
  const ReflectionCondition hex = parseCondition("h-hl:l=2n");
  EXPECT_EQ(hex.zone[0].letter, 0);
  EXPECT_EQ(hex.zone[1].letter, 0);
  EXPECT_EQ(hex.zone[1].sign, -1);
  EXPECT_EQ(hex.zone[2].letter, 2);

  const ReflectionCondition f = parseCondition("hkl:h+k,h+l,k+l=2n");
  EXPECT_EQ(f.sums, (std::vector<std::array<int, 3>>{{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}));

  const ReflectionCondition d = parseCondition("hhl:2h+l=4n");
  EXPECT_EQ(d.sums, (std::vector<std::array<int, 3>>{{2, 0, 1}}));
  EXPECT_EQ(d.modulus, 4);
  EXPECT_EQ(parseCondition("hkl:-h+k+l=3n").sums[0], (std::array<int, 3>{-1, 1, 1}));
  EXPECT_EQ(parseCondition("0kl:k=2n").zone[0].letter, -1);
}

TEST(ConditionNotation, RejectsMalformedConditions) {
  for (const char* bad : {"0kl:h=2n", "hk:h=2n", "hklh:h=2n", "hxl:h=2n", "hkl:h+k=1n",
                          "hkl:h+k=2", "hkl:h+k=n", "hkl h+k=2n", "hkl:=2n", "hkl:hk=2n",
                          "hkl:h+k,=2n", "-0kl:k=2n", "hk-:h=2n"}) {
    EXPECT_THROW(parseCondition(bad), std::invalid_argument) << bad;
  }
}

TEST(ConditionTableSource, ReadsGroupsAndNamesTheBadLine) {
  std::istringstream good("# comment\n\n14  P2_1/c  h0l:l=2n 0k0:k=2n\r\n1 P1\n");
  const auto groups = readConditionTable(good);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].number, 14);
  EXPECT_EQ(groups[0].symbol, "P2_1/c");
  EXPECT_EQ(groups[0].conditions.size(), 2u);
  EXPECT_TRUE(groups[1].conditions.empty());

  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"1 P1\n1 P1\n", "line 2: group 1 given twice"},
      {"231 X\n", "line 1: group number outside 1-230"},
      {"x1 P1\n", "line 1: bad group number 'x1'"},
      {"# c\n7\n", "line 2: group without a symbol"},
      {"7 Pc h0l:k=2n\n", "line 1: 'h0l:k=2n': letter 'k' is not in the zone"},
  };
  for (const auto& b : bad) {
    std::istringstream in(b.text);
    try {
      readConditionTable(in);
      ADD_FAILURE() << b.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

TEST(MorphologyCodes, StoredCodesActOnTheirZonesOnly) {
  ConditionTable hhl;
  hhl.store(*codeInSlot(24));  // hhl: l=2n
  EXPECT_TRUE(hhl.absent({1, 1, 1}));
  EXPECT_TRUE(hhl.absent({0, 0, 1}));
  EXPECT_FALSE(hhl.absent({1, 1, 2}));
  EXPECT_FALSE(hhl.absent({1, -1, 1}));  // h = -k is not in the zone
  EXPECT_TRUE(ConditionTable{}.absent({0, 0, 0}));

  // A later code of a zone replaces the earlier one.
  ConditionTable zone0kl;
  zone0kl.store(*codeInSlot(4));  // 0kl: k=2n
  zone0kl.store(*codeInSlot(5));  // 0kl: l=2n
  EXPECT_FALSE(zone0kl.absent({0, 1, 0}));
  EXPECT_TRUE(zone0kl.absent({0, 0, 1}));

  ConditionTable modulus4;
  modulus4.store(*codeInSlot(26));  // hhl: 2h+l=4n
  EXPECT_TRUE(modulus4.absent({1, 1, 0}));
  EXPECT_FALSE(modulus4.absent({1, 1, 2}));
  EXPECT_FALSE(modulus4.absent({-1, -1, 2}));
  EXPECT_EQ(codeText(*codeInSlot(26)), "2 10 4");
  EXPECT_EQ(codeInSlot(17), nullptr);
  EXPECT_EQ(codeInSlot(27), nullptr);
}

TEST(GroupAbsences, ConditionsCoverTheZonesEquivalentByLaueSymmetry) {
  // P4bm: 0kl k=2n, and by the fourfold h0l h=2n.
  const GroupAbsences p4bm(group(100, {"0kl:k=2n"}));
  EXPECT_TRUE(p4bm.absent({0, 1, 1}));
  EXPECT_TRUE(p4bm.absent({1, 0, 1}));
  EXPECT_FALSE(p4bm.absent({2, 0, 1}));
  EXPECT_FALSE(p4bm.absent({1, 1, 1}));

  // P31c: hh-2hl l=2n on (h,h,l), (h,-2h,l) and (-2h,h,l), not on (h,-h,l).
  const GroupAbsences p31c(group(159, {"hhl:l=2n"}));
  EXPECT_TRUE(p31c.absent({1, 1, 1}));
  EXPECT_TRUE(p31c.absent({1, -2, 1}));
  EXPECT_TRUE(p31c.absent({-2, 1, 3}));
  EXPECT_FALSE(p31c.absent({1, -1, 1}));
  // P3c1 has it on (h,-h,l).
  const GroupAbsences p3c1(group(158, {"h-hl:l=2n"}));
  EXPECT_TRUE(p3c1.absent({1, -1, 1}));
  EXPECT_FALSE(p3c1.absent({2, 1, 1}));

  // Pa-3: 0kl k=2n, by the threefold h0l l=2n and hk0 h=2n.
  const GroupAbsences pa3(group(205, {"0kl:k=2n"}));
  EXPECT_TRUE(pa3.absent({1, 2, 0}));
  EXPECT_FALSE(pa3.absent({2, 1, 0}));
  EXPECT_TRUE(pa3.absent({2, 0, 1}));
  EXPECT_FALSE(pa3.absent({1, 0, 2}));

  EXPECT_EQ(laueOperations(1).size(), 2u);
  EXPECT_EQ(laueOperations(14).size(), 4u);
  EXPECT_EQ(laueOperations(191).size(), 24u);
  EXPECT_EQ(laueOperations(230).size(), 48u);
}

TEST(SlotChoice, FindsTheSmallestSetAndPrefersTheWrittenConditions) {
  const SpaceGroupConditions c2c = group(15, {"hkl:h+k=2n", "h0l:l=2n"});
  EXPECT_EQ(spgTableEntry(c2c).slots, (std::vector<int>{8, 15}));
  // h0l h+l=2n does the same as h0l l=2n under C centring; written, it wins.
  const SpaceGroupConditions c2cAlt = group(15, {"hkl:h+k=2n", "h0l:h+l=2n"});
  EXPECT_EQ(slotsNamedBy(c2cAlt), (std::set<int>{9, 15}));
  EXPECT_EQ(spgTableEntry(c2cAlt).slots, (std::vector<int>{9, 15}));
  // Implied conditions are not listed: 00l l=2n follows from h0l l=2n.
  EXPECT_EQ(spgTableEntry(group(14, {"h0l:l=2n", "0k0:k=2n", "00l:l=2n"})).slots,
            (std::vector<int>{2, 8}));
  EXPECT_EQ(spgTableEntry(group(47, {})).slots, std::vector<int>{});
}

TEST(SlotChoice, GivesNothingWhenNoCodesExpressTheAbsences) {
  // F centring needs two codes of zone hkl.
  EXPECT_FALSE(spgTableEntry(group(22, {"hkl:h+k,h+l,k+l=2n"})).slots.has_value());
  EXPECT_FALSE(spgTableEntry(group(144, {"00l:l=3n"})).slots.has_value());
  // Absences that one code would overshoot: 0kl k+l=2n alone in a
  // triclinic cell is fine, 0kl k+l=4n together with k=2n is not.
  EXPECT_TRUE(spgTableEntry(group(2, {"0kl:k+l=2n"})).slots.has_value());
  EXPECT_FALSE(spgTableEntry(group(2, {"0kl:k+l=4n", "0kl:k=2n"})).slots.has_value());
}

TEST(SpgTableWriter, WritesGroupAndIndexLines) {
  std::ostringstream out;
  writeSpgTable(out, {{1, std::vector<int>{}}, {14, std::vector<int>{2, 8}}, {22, std::nullopt}});
  EXPECT_EQ(out.str(), "1 0\n14 2\n 2\n 8\n22 999\n");
}

}  // namespace
