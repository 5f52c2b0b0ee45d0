// Scan ranges, the spacing list, the walk of the forms and the cell check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "absences.h"
#include "bfdh.h"
#include "metric.h"
#include "scanrange.h"

namespace pliron {
namespace {

TEST(ScanRangeTest, DefaultRangesGrowWithTheEdge) {
  // floor(7 e / s): the index along an edge e of a plane of spacing d is at
  // most e / d, so every plane of spacing s / 7 or more lies within them.
  struct RangeCase {
    float a, b, c;
    int mh, mk, ml;
  };
  const std::vector<RangeCase> cases = {
      {5, 10, 20, 7, 14, 28},
      {8, 8, 8, 7, 7, 7},
      {6, 5, 5, 8, 7, 7},
      {12, 10, 10, 8, 7, 7},
      {20, 7.5f, 5, 28, 10, 7},  // the long edge on a, b or c alike
      {5, 20, 7.5f, 7, 28, 10},
      {7, 8, 9, 7, 8, 9},  // whole quotients are not rounded down
      {5, 5, 30, 7, 7, 42},
      {5, 5, 31, 7, 7, 43},
  };
  for (const RangeCase& c : cases) {
    const ScanRanges r = defaultRanges(Cell{c.a, c.b, c.c, 90, 90, 90});
    EXPECT_EQ((std::vector<int>{r.IHMIN, r.IHMAX, r.IKMIN, r.IKMAX, r.ILMIN, r.ILMAX}),
              (std::vector<int>{-c.mh, c.mh, -c.mk, c.mk, -c.ml, c.ml}))
        << c.a << " " << c.b << " " << c.c;
  }
}

TEST(ScanRangeTest, ExtremeEdgeRatiosAreCutToTheScanBudget) {
  struct CutCase {
    Cell cell;
    std::vector<int> kept;  // the half-widths below the cut
  };
  const std::vector<CutCase> cases = {
      {{0.001f, 0.001f, 1000, 90, 90, 90}, {7, 7}},
      {{1000, 1, 1000, 90, 90, 90}, {7}},
      {{1.0e-20f, 1.0e20f, 1.0e20f, 90, 90, 90}, {7}},  // beyond any int
  };
  for (const CutCase& c : cases) {
    const ScanRanges r = defaultRanges(c.cell);
    const std::vector<int> m = {r.IHMAX, r.IKMAX, r.ILMAX};
    EXPECT_LE(symmetricTriples(m[0], m[1], m[2]), kScanBudget) << c.cell.c;
    EXPECT_GT(symmetricTriples(m[0] + 1, m[1] + 1, m[2] + 1), kScanBudget) << c.cell.c;
    std::vector<int> kept;
    for (int x : m) {
      if (x == 7) kept.push_back(x);
    }
    EXPECT_EQ(kept, c.kept) << c.cell.c;
    EXPECT_EQ((std::vector<int>{r.IHMIN, r.IKMIN, r.ILMIN}),
              (std::vector<int>{-m[0], -m[1], -m[2]}));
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

// P21/c: 0k0 with k = 2n and h0l with l = 2n.
void setP21c(Conditions& con) {
  clearConditions(con);
  storeCondition(con, 10, 8, 2);
  storeCondition(con, 7, 9, 2);
}

// Whether the list holds the plane or its opposite (of the same spacing).
bool lists(const SpacingList& list, int h, int k, int l) {
  for (const Plane& p : list.entries()) {
    if ((p.h == h && p.k == k && p.l == l) || (p.h == -h && p.k == -k && p.l == -l)) return true;
  }
  return false;
}

TEST_F(CellTest, DefaultScanHoldsThePlanesAlongALongEdge) {
  s.cell = {5.0f, 7.5f, 20.0f, 90, 95, 90};
  setP21c(s.con);
  ASSERT_TRUE(cellIsUsable(s));
  // Spacings from the monoclinic metric: (0 1 3) 4.97211, (0 1 4) 4.14927,
  // (1 0 -4) 3.68639, (0 1 5) 3.51894, (1 1 3) 3.40947. With l at most 2
  // all of them were lost. The default 49 places end at (1 0 -4), the
  // 49th largest spacing; 99 places hold all five.
  const std::vector<Plane> planes = {{0, 1, 3, 4.97211f},
                                     {0, 1, 4, 4.14927f},
                                     {1, 0, -4, 3.68639f},
                                     {0, 1, 5, 3.51894f},
                                     {1, 1, 3, 3.40947f}};
  for (const Plane& p : planes) EXPECT_NEAR(spacing(s, p.h, p.k, p.l), p.d, 1e-4f);
  for (int nmax : {kDefaultPlanes, 100}) {
    ScanRanges used;
    bool stopped = true;
    const SpacingList list = scanDefaultRanges(s, nmax, used, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_EQ((std::vector<int>{used.IHMIN, used.IHMAX, used.IKMIN, used.IKMAX, used.ILMIN,
                                used.ILMAX}),
              (std::vector<int>{-7, 7, -10, 10, -28, 28}));
    for (const Plane& p : planes) {
      EXPECT_EQ(lists(list, p.h, p.k, p.l), nmax == 100 || p.d > 3.6f)
          << nmax << ": " << p.h << " " << p.k << " " << p.l;
    }
  }
}

// The list of the default ranges, widened where needed, is the list that a
// scan of ranges wide enough for any of these cells gives: the same planes
// in the same order.
TEST_F(CellTest, DefaultScanListsWhatAWideScanLists) {
  struct WideCase {
    const char* what;
    Cell cell;
    bool p21c;  // P21/c conditions, else none or the F-centring one
    bool fCentred;
    int nmax;
    int wide;             // half-width of the wide scan
    bool widened;         // ranges beyond the defaults
  };
  const std::vector<WideCase> cases = {
      {"long c", {5.0f, 7.5f, 20.0f, 90, 95, 90}, true, false, 50, 40, false},
      {"long a", {20.0f, 7.5f, 5.0f, 90, 95, 90}, true, false, 50, 40, false},
      {"long b", {5.0f, 20.0f, 7.5f, 90, 95, 90}, true, false, 50, 40, false},
      {"oblique triclinic", {4.5f, 9.0f, 25.0f, 80, 100, 110}, false, false, 50, 40, false},
      {"more planes", {5.0f, 7.5f, 20.0f, 90, 95, 90}, true, false, 400, 40, false},
      {"F-centred cube, full list", {10, 10, 10, 90, 90, 90}, false, true, 1000, 16, true},
      {"F-centred box, full list", {7.1f, 8.3f, 9.7f, 90, 90, 90}, false, true, 1000, 16, true},
      {"needle cut to the budget", {0.001f, 0.001f, 1000, 90, 90, 90}, false, false, 50, 60,
       false},
  };
  for (const WideCase& c : cases) {
    s.cell = c.cell;
    clearConditions(s.con);
    if (c.p21c) setP21c(s.con);
    if (c.fCentred) storeCondition(s.con, 1, 1, 2);
    ASSERT_TRUE(cellIsUsable(s)) << c.what;
    ScanRanges used;
    bool stopped = true;
    const SpacingList list = scanDefaultRanges(s, c.nmax, used, stopped);
    EXPECT_FALSE(stopped) << c.what;
    const SpacingList wide =
        scanPlanes(s, {-c.wide, c.wide, -c.wide, c.wide, -c.wide, c.wide}, c.nmax);
    EXPECT_EQ(list.entries(), wide.entries()) << c.what;
    EXPECT_GT(list.planeCount(), 0) << c.what;
    const ScanRanges defaults = defaultRanges(c.cell);
    EXPECT_EQ(used.IHMAX > defaults.IHMAX || used.IKMAX > defaults.IKMAX ||
                  used.ILMAX > defaults.ILMAX,
              c.widened)
        << c.what;
    EXPECT_TRUE(used.IHMAX >= defaults.IHMAX && used.IKMAX >= defaults.IKMAX &&
                used.ILMAX >= defaults.ILMAX)
        << c.what;
  }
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
