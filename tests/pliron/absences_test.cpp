// The systematic-absence test, the condition table and its condition lines.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "absences.h"

namespace pliron {
namespace {

// One Miller index triple (h k l) to test against a condition table.
struct Triple {
  int h, k, l;
};
// Arguments of one storeCondition call: the zone id (ids 1 to 11 name hkl, hhl, hkh, hll, hho,
// 0kl, h0l, hk0, h00, 0k0 and 00l, as ConditionLines shows), the code that chooses the index sum,
// and the modulus that sum must be a multiple of.
struct Stored {
  int id, code, modulus;
};

std::string show(const Triple& t) {
  return "(" + std::to_string(t.h) + " " + std::to_string(t.k) + " " + std::to_string(t.l) + ")";
}

// Conditions stored, then triples that must be present and triples that
// must be absent under them.
struct ZoneCase {
  const char* what;
  std::vector<Stored> conditions;
  std::vector<Triple> present;
  std::vector<Triple> absent;
};

// Each case starts from an empty table, so conditions never leak into the next case. A triple is
// tested against a zone's condition only when its indices fit that zone's pattern, signs included.
// Under 0kl k+l=2n, (0 -1 2) sums to 1 and is absent, while (1 1 2) is no 0kl triple and stays
// present. Code 6 with modulus 3 takes -h+k+l: (1 1 0) gives 0 and stays, and (1 0 0) gives -1 and
// goes.
TEST(AbsenceTest, ZoneClassesAndCodes) {
  const std::vector<ZoneCase> cases = {
      {"0k0 k=2n", {{10, 8, 2}},
       {{0, 2, 0}, {0, -2, 0}, {0, 1, 1}, {1, 1, 0}, {1, 0, 0}},
       {{0, 1, 0}, {0, -1, 0}, {0, 3, 0}}},
      {"hkl h+k+l=2n (in every row)", {{1, 5, 2}},
       {{1, 1, 0}, {2, 0, 0}, {-1, -1, 0}, {0, 0, -2}},
       {{1, 0, 0}, {-1, 0, 0}, {1, 1, 1}, {-1, 1, 1}}},
      {"hkl code 1 ignores its modulus", {{1, 1, 3}},
       {{1, 1, 1}, {2, 0, 0}, {1, -1, 1}, {2, 2, 0}},
       {{1, 0, 0}, {1, 1, 0}, {0, 1, 1}}},
      {"hkl code 1 with modulus 0", {{1, 1, 0}},
       {{1, 1, 1}, {2, 0, 0}},
       {{1, 0, 0}, {0, 1, 1}}},
      {"hkh h=2n: not consulted for (h0h) nor (hhh)", {{3, 7, 2}},
       {{2, 1, 2}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}},
       {{1, 2, 1}, {-1, 2, -1}}},
      {"hll h=2n", {{4, 7, 2}},
       {{1, 1, 1}, {2, 1, 1}},
       {{1, 2, 2}, {-1, 3, 3}, {1, 0, 0}}},
      {"hhl l=2n", {{2, 9, 2}},
       {{1, 1, 2}, {1, 1, 0}, {1, 0, 1}},
       {{1, 1, 1}, {2, 2, -1}, {0, 0, 1}}},
      {"hho h=2n", {{5, 7, 2}},
       {{2, 2, 0}, {1, -1, 0}, {1, 1, 1}},
       {{1, 1, 0}, {-3, -3, 0}}},
      {"hkl -h+k+l=3n", {{1, 6, 3}},
       {{1, 1, 0}, {0, 1, 2}, {-1, 0, 2}, {2, 1, 1}, {0, 0, 3}},
       {{1, 0, 0}, {0, 0, 1}}},
      {"0kl k+l=2n", {{6, 4, 2}},
       {{0, -1, -1}, {1, 1, 2}},
       {{0, -1, 2}, {0, 1, -2}, {0, 1, 0}, {0, 0, 1}}},
      {"hk0 h=2n", {{8, 7, 2}},
       {{2, 1, 0}, {0, 1, 0}, {1, 1, 1}},
       {{1, 2, 0}, {1, 1, 0}, {1, 0, 0}}},
      {"h00 h=4n", {{9, 7, 4}},
       {{4, 0, 0}, {-8, 0, 0}, {2, 1, 0}},
       {{2, 0, 0}, {-2, 0, 0}}},
      {"00l l=4n", {{11, 9, 4}},
       {{0, 0, 4}, {0, 0, -4}, {1, 0, 2}},
       {{0, 0, 1}, {0, 0, 2}, {0, 0, -2}}},
      {"0k0 k=2n and h0l h=2n", {{10, 8, 2}, {7, 7, 2}},
       {{2, 0, 1}, {2, 0, 0}, {0, 0, 1}},
       {{0, 1, 0}, {1, 0, 1}, {1, 0, 0}}},
      {"h+k=2n", {{1, 2, 2}},
       {{1, 1, 5}, {2, 0, 1}}, {{1, 0, 1}}},
      {"h+l=2n", {{1, 3, 2}}, {{1, 2, 1}, {0, 1, 2}}, {{1, 1, 0}, {0, 0, 1}}},
      {"2h+l=4n", {{1, 10, 4}}, {{1, 1, 2}, {0, 3, 4}}, {{1, 1, 1}, {0, 1, 2}}},
      {"2h+k=3n", {{1, 11, 3}}, {{1, 1, 5}, {0, 3, 1}}, {{1, 0, 0}, {0, 1, 1}}},
      {"2l+h=2n", {{1, 12, 2}}, {{2, 1, 1}, {0, 1, 3}}, {{1, 1, 1}, {1, 0, 0}}},
      {"code 13 acts as code 1", {{1, 13, 5}},
       {{1, 1, 1}, {2, 0, 0}}, {{1, 0, 0}}},
      {"code -1 acts as code 1", {{1, -1, 5}},
       {{1, 1, 1}}, {{1, 0, 0}}},
      {"modulus 1 never rejects", {{1, 5, 1}, {10, 8, 1}},
       {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}}, {}},
      {"modulus -2 acts as 2", {{10, 8, -2}},
       {{0, 2, 0}}, {{0, 1, 0}, {0, -3, 0}}},
      {"modulus 0: only a zero sum is a multiple", {{10, 8, 0}, {1, 4, 0}},
       {{0, 1, -1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 1}}},
      {"(000) is absent with no condition", {},
       {{1, 0, 0}, {-3, 2, 7}}, {{0, 0, 0}}},
      {"signs: (2 2 -2) meets hhl, not hkh", {{3, 9, 4}},
       {{2, 2, -2}}, {{2, -2, 2}}},
      {"signs: (-2 2 2) meets hll", {{4, 7, 4}}, {{4, 2, 2}}, {{-2, 2, 2}}},
      {"signs: (0 1 -1) meets 0kl, not hll", {{4, 7, 2}, {6, 8, 2}},
       {{2, 3, 3}, {0, 2, -1}}, {{0, 1, -1}}},
  };
  for (const ZoneCase& c : cases) {
    Conditions table;
    // Code 1 tests h+k and h+l for evenness whatever the modulus: (1 1 0) has h+l = 1 and is
    // absent, while (2 2 0) stays. Codes 13 and -1 act as code 1. The modulus is taken without its
    // sign, and with modulus 0 only a zero sum passes.
    for (const Stored& s : c.conditions) storeCondition(table, s.id, s.code, s.modulus);
    for (const Triple& t : c.present) {
      EXPECT_FALSE(isAbsent(t.h, t.k, t.l, table)) << c.what << " " << show(t);
    }
    for (const Triple& t : c.absent) {
      EXPECT_TRUE(isAbsent(t.h, t.k, t.l, table)) << c.what << " " << show(t);
    }
  }
}

// Entries from index kNamedZones to the end are filled with a condition that would reject many
// triples. The sweep over -2..2 shows none of them changes a result: only (000) comes out absent.
TEST(AbsenceTest, EntriesTwelveToTwentyAreNeverConsulted) {
  Conditions table;
  for (std::size_t i = kNamedZones; i < table.icon.size(); ++i) {
    table.icon[i] = 5;
    table.ncon[i] = 7;
  }
  for (int h = -2; h <= 2; ++h)
    for (int k = -2; k <= 2; ++k)
      for (int l = -2; l <= 2; ++l)
        EXPECT_EQ(isAbsent(h, k, l, table), h == 0 && k == 0 && l == 0);
}

// isMultiple lets modulus 0 admit only 0 and treats a negative modulus like its positive. ext
// forms the code's sum in 64 bits and gives 0 when that sum is a multiple of the modulus, 1 when
// it is not.
TEST(AbsenceTest, MultipleTestAndSumsInSixtyFourBits) {
  EXPECT_FALSE(isMultiple(-3, 2));
  EXPECT_TRUE(isMultiple(-4, 2));
  EXPECT_TRUE(isMultiple(0, 7));
  EXPECT_TRUE(isMultiple(0, 0));
  EXPECT_FALSE(isMultiple(4, 0));
  EXPECT_TRUE(isMultiple(-6, -3));
  EXPECT_TRUE(isMultiple(123457, 1));
  // 3 x INT_MAX is a multiple of 3; a 32-bit sum would have wrapped.
  EXPECT_EQ(ext(INT_MAX, INT_MAX, INT_MAX, 5, 3), 0);
  EXPECT_EQ(ext(INT_MIN, INT_MIN, 0, 2, 2), 0);
  // Code 7 takes h alone, and INT_MAX is no multiple of 2^31, the magnitude of INT_MIN, so the
  // result is 1.
  EXPECT_EQ(ext(INT_MAX, 0, 0, 7, INT_MIN), 1);
  EXPECT_EQ(ext(0, 0, 0, 7, 0), 0);
}

// Zone id n is kept at index n - 1 of icon (the code) and ncon (the modulus), and a second store
// for the same id overwrites the first. Ids outside 1..11 are dropped, except 99, which reports
// End. Neither changes the table, as the comparison with a table holding only entry 9 shows.
TEST(AbsenceTest, EntriesStoreReplaceDropOrEnd) {
  Conditions table;
  EXPECT_EQ(storeCondition(table, 10, 8, 2), Entry::Stored);
  EXPECT_EQ(storeCondition(table, 10, 9, 4), Entry::Stored);  // replaces
  EXPECT_EQ(table.icon[9], 9);
  EXPECT_EQ(table.ncon[9], 4);
  for (int id : {0, -1, -40, 12, 20, 98, 100, 1000}) {
    EXPECT_EQ(storeCondition(table, id, 5, 2), Entry::Dropped) << id;
  }
  EXPECT_EQ(storeCondition(table, 99, 5, 2), Entry::End);
  Conditions expected;
  expected.icon[9] = 9;
  expected.ncon[9] = 4;
  EXPECT_EQ(table.icon, expected.icon);
  EXPECT_EQ(table.ncon, expected.ncon);
  // After code 0 is stored for zone 10, (0 1 0) is no longer absent.
  storeCondition(table, 10, 0, 3);  // code 0 removes the zone's condition
  EXPECT_FALSE(isAbsent(0, 1, 0, table));
  // clearConditions returns ncon to a default-constructed table's value.
  clearConditions(table);
  EXPECT_EQ(table.ncon, Conditions{}.ncon);
}

// Each line is six blanks, the zone name, a colon, the code's sum, and the modulus as one
// character before n. A modulus of 10 or a negative one shows as *. Codes 13 and -4 are written as
// code 1, the same way isAbsent tests them.
TEST(AbsenceTest, ConditionLines) {
  struct LineCase {
    Stored entry;
    const char* line;
  };
  const std::vector<LineCase> cases = {
      {{10, 8, 2}, "      0k0:      k =2n"},
      {{1, 1, 2}, "      hkl:h+k,h+l,=2n"},
      {{5, 2, 4}, "      hho:   h+k  =4n"},
      {{7, 3, 0}, "      h0l:    h+l =0n"},
      {{11, 12, 9}, "      00l:   2l+h =9n"},
      {{6, 6, 10}, "      0kl:-h+k+l  =*n"},
      {{9, 7, -2}, "      h00:      h =*n"},
      {{2, 13, 2}, "      hhl:h+k,h+l,=2n"},  // tested as code 1, named so
      {{3, -4, 2}, "      hkh:h+k,h+l,=2n"},
  };
  for (const LineCase& c : cases) {
    Conditions table;
    storeCondition(table, c.entry.id, c.entry.code, c.entry.modulus);
    EXPECT_EQ(conditionLine(table, c.entry.id), c.line);
  }
}

}  // namespace
}  // namespace pliron
