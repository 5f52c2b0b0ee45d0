// Scan ranges, the spacing list, the walk of the forms and the cell check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "bfdh.h"
#include "metric.h"
#include "scanrange.h"

namespace pliron {
namespace {

TEST(ScanRangeTest, DefaultRangesFollowTheShortestEdge) {
  struct RangeCase {
    float a, b, c;
    int mh, mk, ml;
  };
  const std::vector<RangeCase> cases = {
      {5, 10, 20, 7, 4, 2},
      {8, 8, 8, 7, 7, 7},
      {6, 5, 5, 5, 7, 7},  // 5/6 in single precision lies just below 5/6
      {12, 10, 10, 5, 7, 7},
      {5, 5, 30, 7, 7, 2},  // 1/6 in single precision lies just above 1/6
      {5, 5, 31, 7, 7, 1},
      {5, 5, 40, 7, 7, 1},
  };
  for (const RangeCase& c : cases) {
    const ScanRanges r = defaultRanges(Cell{c.a, c.b, c.c, 90, 90, 90});
    EXPECT_EQ((std::vector<int>{r.IHMIN, r.IHMAX, r.IKMIN, r.IKMAX, r.ILMIN, r.ILMAX}),
              (std::vector<int>{-c.mh, c.mh, -c.mk, c.mk, -c.ml, c.ml}))
        << c.a << " " << c.b << " " << c.c;
  }
}

TEST(ScanRangeTest, RangesInOrder) {
  EXPECT_TRUE(inOrder({-1, -1, 0, 3, -2, 2}));
  EXPECT_FALSE(inOrder({1, 0, 0, 3, -2, 2}));
  EXPECT_FALSE(inOrder({0, 0, 4, 3, -2, 2}));
  EXPECT_FALSE(inOrder({0, 0, 0, 3, 2, -2}));
}

std::vector<Plane> planesOf(const SpacingList& list) {
  return {list.entries().begin() + 1, list.entries().end()};
}

TEST(SpacingListTest, SortedByDecreasingSpacingEqualSpacingsInScanOrder) {
  SpacingList list(10);
  list.insert({1, 0, 0, 5.0f});
  list.insert({2, 0, 0, 7.0f});
  list.insert({3, 0, 0, 5.0f});
  list.insert({4, 0, 0, 6.0f});
  list.insert({5, 0, 0, 5.0f});
  list.insert({6, 0, 0, 7.0f});
  EXPECT_EQ(list.entries().front().d, kSentinelSpacing);
  const std::vector<Plane> expected = {{2, 0, 0, 7.0f}, {6, 0, 0, 7.0f}, {4, 0, 0, 6.0f},
                                       {1, 0, 0, 5.0f}, {3, 0, 0, 5.0f}, {5, 0, 0, 5.0f}};
  EXPECT_EQ(planesOf(list), expected);
}

TEST(SpacingListTest, TheSentinelCountsInTheCapacity) {
  SpacingList list(3);
  for (int i = 1; i <= 5; ++i) list.insert({i, 0, 0, static_cast<float>(i)});
  const std::vector<Plane> expected = {{5, 0, 0, 5.0f}, {4, 0, 0, 4.0f}};
  EXPECT_EQ(planesOf(list), expected);
  // A plane equal to the last one finds no place after it.
  list.insert({9, 0, 0, 4.0f});
  EXPECT_EQ(planesOf(list), expected);

  for (int nmax : {1, 0, -5}) {
    SpacingList none(nmax);
    none.insert({1, 0, 0, 3.0f});
    EXPECT_EQ(none.planeCount(), 0) << nmax;
    EXPECT_TRUE(formsOf(none).empty());
  }
}

struct FormCase {
  const char* what;
  int nmax;
  std::vector<Plane> inserted;
  std::vector<Form> forms;
};

void expectForms(const FormCase& c) {
  SpacingList list(c.nmax);
  for (const Plane& p : c.inserted) list.insert(p);
  const std::vector<Form> forms = formsOf(list);
  ASSERT_EQ(forms.size(), c.forms.size()) << c.what;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    EXPECT_EQ(forms[i].h, c.forms[i].h) << c.what << " form " << i;
    EXPECT_EQ(forms[i].k, c.forms[i].k) << c.what << " form " << i;
    EXPECT_EQ(forms[i].l, c.forms[i].l) << c.what << " form " << i;
    EXPECT_EQ(forms[i].multiplicity, c.forms[i].multiplicity) << c.what << " form " << i;
    EXPECT_EQ(forms[i].d, c.forms[i].d) << c.what << " form " << i;
    EXPECT_EQ(forms[i].planes, c.forms[i].planes) << c.what << " form " << i;
  }
}

TEST(FormTest, WalkOfTheList) {
  const std::vector<FormCase> cases = {
      {"a pair of opposite planes shows the one reached last", 50,
       {{-1, 0, 0, 10.0f}, {1, 0, 0, 10.0f}},
       {{1, 0, 0, 2, 10.0f, {{-1, 0, 0, 10.0f}, {1, 0, 0, 10.0f}}}}},
      {"small steps chain into one form", 50,
       {{1, 0, 0, 10.0f}, {2, 0, 0, 9.99992f}, {3, 0, 0, 9.99984f}, {4, 0, 0, 9.999f}},
       {{3, 0, 0, 3, 9.99984f, {{1, 0, 0, 10.0f}, {2, 0, 0, 9.99992f}, {3, 0, 0, 9.99984f}}},
        {4, 0, 0, 1, 9.999f, {{4, 0, 0, 9.999f}}}}},
      {"the last form is reported when nothing was dropped", 4,
       {{1, 0, 0, 8.0f}, {2, 0, 0, 6.0f}, {3, 0, 0, 6.0f}},
       {{1, 0, 0, 1, 8.0f, {{1, 0, 0, 8.0f}}},
        {3, 0, 0, 2, 6.0f, {{2, 0, 0, 6.0f}, {3, 0, 0, 6.0f}}}}},
      {"planes dropped far below the last form leave it complete", 4,
       {{1, 0, 0, 8.0f}, {2, 0, 0, 6.0f}, {3, 0, 0, 3.0f}, {4, 0, 0, 9.0f}},
       {{4, 0, 0, 1, 9.0f, {{4, 0, 0, 9.0f}}},
        {1, 0, 0, 1, 8.0f, {{1, 0, 0, 8.0f}}},
        {2, 0, 0, 1, 6.0f, {{2, 0, 0, 6.0f}}}}},
      {"a plane of the last form that found no place makes it incomplete", 4,
       {{1, 0, 0, 8.0f}, {2, 0, 0, 6.0f}, {3, 0, 0, 6.0f}, {4, 0, 0, 6.0f}},
       {{1, 0, 0, 1, 8.0f, {{1, 0, 0, 8.0f}}}}},
      {"a plane within the tolerance pushed off the end also counts", 3,
       {{1, 0, 0, 8.0f}, {2, 0, 0, 6.0f}, {3, 0, 0, 6.00005f}},
       {{1, 0, 0, 1, 8.0f, {{1, 0, 0, 8.0f}}}}},
      {"a dropped plane just outside the tolerance does not", 3,
       {{1, 0, 0, 8.0f}, {2, 0, 0, 6.0f}, {3, 0, 0, 5.9998f}},
       {{1, 0, 0, 1, 8.0f, {{1, 0, 0, 8.0f}}}, {2, 0, 0, 1, 6.0f, {{2, 0, 0, 6.0f}}}}},
  };
  for (const FormCase& c : cases) expectForms(c);
}

class CellTest : public ::testing::Test {
 protected:
  std::istringstream in;
  std::ostringstream out;
  Session s{in, out};
  bool usable(Cell c) {
    s.cell = c;
    return cellIsUsable(s);
  }
};

TEST_F(CellTest, OnlyCellsWithAFinitePositiveVolumeAreUsable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(usable({5, 6, 7, 90, 100, 90}));
  EXPECT_TRUE(usable({10, 11, 12, 70, 80, 100}));
  EXPECT_FALSE(usable({0, 0, 0, 0, 0, 0}));  // never read
  EXPECT_FALSE(usable({0, 6, 7, 90, 90, 90}));
  EXPECT_FALSE(usable({-5, -6, 7, 90, 90, 90}));  // positive volume, negative edges
  EXPECT_FALSE(usable({5, 6, 7, 60, 60, 120}));   // the angles do not close a cell
  EXPECT_FALSE(usable({5, 6, 7, 10, 10, 90}));
  EXPECT_FALSE(usable({5, nan, 7, 90, 90, 90}));
  EXPECT_FALSE(usable({5, 6, 7, 90, 90, nan}));
  // The volume that decides: a b c sin(beta) for the monoclinic cell.
  EXPECT_NEAR(cellVolume({5, 6, 7, 90, 100, 90}), 206.8096f, 1e-3f);
  EXPECT_NEAR(cellVolume({10, 10, 10, 90, 90, 90}), 1000.0f, 1e-3f);
  EXPECT_EQ(cellVolume({5, 6, 7, 60, 60, 120}), 0.0f);  // flat
  EXPECT_TRUE(std::isnan(cellVolume({5, 6, 7, 10, 10, 90})));
}

TEST_F(CellTest, ScanSpacingsAndTheZeroTriple) {
  s.cell = {10, 10, 10, 90, 90, 90};
  ASSERT_TRUE(cellIsUsable(s));
  EXPECT_NEAR(spacing(s, 1, 0, 0), 10.0f, 1e-5f);
  EXPECT_NEAR(spacing(s, 1, 1, 1), 5.773503f, 1e-5f);
  const SpacingList list = scanPlanes(s, {0, 0, 0, 0, -1, 1}, 50);
  // (0 0 0) never enters the list.
  ASSERT_EQ(list.planeCount(), 2);
  EXPECT_EQ(list.entries()[1].l, -1);
  EXPECT_EQ(list.entries()[2].l, 1);
}

}  // namespace
}  // namespace pliron
