/*
 * Checks SH_SORT, which orders the first n rows of an AtomTable by one of the six values in each
 * row, and SH_2SORT, which orders them by a sum or difference of the coordinates. Both put the
 * largest key first: keys 1 and 2 on rows A and B give "BA". Equal keys are not kept in input
 * order, so the expected orders pin the exact exchange sequence. Each row's six values and its
 * name must move together. Rows from n on stay as they are, and a bad count or key throws
 * std::out_of_range.
 */
#include "crystal/atomsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace crystal {
namespace {

class AtomSortTest : public ::testing::Test {
 protected:
  // Fills rows 0..n-1: value `key` (1-6) of each row from `keys`, the other
  // values made distinct, names from `names`.
  void fill(const std::vector<float>& keys, const std::string& names, int key = 1) {
    for (std::size_t r = 0; r < keys.size(); ++r) {
      // Each row gets 100 r + k, so no two values tie except in the key column written next; row
      // 2, for example, holds 200 to 205.
      for (int k = 0; k < 6; ++k) table->AT[r][k] = 100.0f * static_cast<float>(r) + static_cast<float>(k);
      table->AT[r][key - 1] = keys[r];
      table->ATNM[r] = toAtomName(std::string(1, names[r]));
    }
  }
  std::string order(int n) const {
    std::string s;
    // Only the first character of each name is read, which is why the cases use one-letter names.
    for (int r = 0; r < n; ++r) s += table->ATNM[r][0];
    return s;
  }
  std::unique_ptr<AtomTable> table = AtomTable::create();
};

TEST_F(AtomSortTest, TiesEndInTheOrderOfTheExchangeSequence) {
  struct Case {
    std::vector<float> keys;
    std::string names;
    std::string sorted;
  };
  const Case cases[] = {
      {{1, 1, 2, 1}, "ABCD", "CBAD"},  // A and B change their order
      {{1, 1, 2}, "ABC", "CAB"},
      {{1, 2}, "AB", "BA"},
      {{1, 1}, "AB", "AB"},
      {{2, 1}, "AB", "AB"},
      {{3, 1, 2, 3, 1, 2}, "ABCDEF", "ADCFBE"},
      {{0, 1, 2, 0, 1, 2, 1}, "ABCDEFG", "CFGBEAD"},  // a stable sort: CFBEGAD
      {{2, 1, 1, 0, 2, 1, 0}, "ABCDEFG", "AECBFDG"},  // a stable sort: AEBCFDG
  };
  // Each tie case is run with every one of the six columns as the key, and the same order is
  // expected each time, so tie handling cannot depend on which column is sorted.
  for (int key = 1; key <= 6; ++key) {
    for (const Case& c : cases) {
      fill(c.keys, c.names, key);
      SH_SORT(*table, static_cast<int>(c.keys.size()), static_cast<AtomValue>(key));
      EXPECT_EQ(order(static_cast<int>(c.keys.size())), c.sorted) << c.names << " key " << key;
    }
  }
}

TEST_F(AtomSortTest, NoAtomOrOneAtomIsLeftAlone) {
  // With n of 0 or 1 nothing may move; row 1 must still be B afterwards.
  fill({5, 1}, "AB");
  SH_SORT(*table, 0, AtomValue::X);
  SH_SORT(*table, 1, AtomValue::X);
  EXPECT_EQ(order(2), "AB");
}

TEST_F(AtomSortTest, WholeRowsMoveAndRowsBeyondNStay) {
  std::mt19937 random(7);
  // Values 0 to 20 times 0.05 give only 21 distinct coordinates, so many x + y sums tie.
  std::uniform_int_distribution<int> coarse(0, 20);  // many equal keys
  const int n = 5000;
  std::vector<std::pair<std::array<float, 6>, AtomName>> before;
  // Three extra rows past n are filled so the test can catch a sort that reaches beyond its count.
  for (int r = 0; r < n + 3; ++r) {
    for (int k = 0; k < 6; ++k) table->AT[r][k] = static_cast<float>(coarse(random)) * 0.05f;
    table->ATNM[r] = toAtomName(std::to_string(r % 10000));
    before.emplace_back(table->AT[r], table->ATNM[r]);
  }
  SH_2SORT(*table, n, CoordinateSum::XPlusY);
  std::vector<std::pair<std::array<float, 6>, AtomName>> after;
  for (int r = 0; r < n; ++r) {
    after.emplace_back(table->AT[r], table->ATNM[r]);
    if (r > 0) {
      EXPECT_GE(table->AT[r - 1][0] + table->AT[r - 1][1], table->AT[r][0] + table->AT[r][1]);
    }
  }
  // Both sides are sorted as whole (values, name) pairs and compared as multisets, so a sort that
  // moved columns apart would fail even if the order were right.
  std::vector<std::pair<std::array<float, 6>, AtomName>> used(before.begin(), before.begin() + n);
  std::sort(used.begin(), used.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, used);
  for (int r = n; r < n + 3; ++r) {
    EXPECT_EQ(table->AT[r], before[r].first);
    EXPECT_EQ(table->ATNM[r], before[r].second);
  }
}

TEST_F(AtomSortTest, CoordinateSumKeys) {
  struct Case {
    CoordinateSum key;
    std::string sorted;
  };
  // P (0.1, 0.9, 0.5), Q (0.6, 0.0, 0.1), R (0.3, 0.3, 0.8).
  const Case cases[] = {
      {CoordinateSum::XPlusY, "PQR"},      // 1.0, 0.6, 0.6: Q and R tie
      {CoordinateSum::XPlusZ, "RQP"},      // 0.6, 0.7, 1.1
      {CoordinateSum::YPlusZ, "PRQ"},      // 1.4, 0.1, 1.1
      {CoordinateSum::XPlusYPlusZ, "PRQ"},  // 1.5, 0.7, 1.4
      {CoordinateSum::XMinusZ, "QPR"},     // -0.4, 0.5, -0.5
  };
  for (const Case& c : cases) {
    table->AT[0] = {0.1f, 0.9f, 0.5f, 1.7f, 0.0f, 0.0f};
    table->AT[1] = {0.6f, 0.0f, 0.1f, 1.5f, 0.0f, 0.0f};
    table->AT[2] = {0.3f, 0.3f, 0.8f, 1.2f, 0.0f, 0.0f};
    table->ATNM[0] = toAtomName("P");
    table->ATNM[1] = toAtomName("Q");
    table->ATNM[2] = toAtomName("R");
    SH_2SORT(*table, 3, c.key);
    EXPECT_EQ(order(3), c.sorted) << static_cast<int>(c.key);
  }
}

// Counts above kCapacity or below zero, key 7 and CoordinateSum value 3 are each refused.
TEST_F(AtomSortTest, CountOutOfRangeIsRefused) {
  EXPECT_THROW(SH_SORT(*table, AtomTable::kCapacity + 1, AtomValue::X), std::out_of_range);
  EXPECT_THROW(SH_2SORT(*table, -1, CoordinateSum::XMinusZ), std::out_of_range);
  EXPECT_THROW(SH_SORT(*table, 2, static_cast<AtomValue>(7)), std::out_of_range);
  EXPECT_THROW(SH_2SORT(*table, 2, static_cast<CoordinateSum>(3)), std::out_of_range);
}

}  // namespace
}  // namespace crystal
