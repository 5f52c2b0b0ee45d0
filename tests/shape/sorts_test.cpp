#include "shape/sorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace shape {
namespace {

// The planes with the weights `w`, h = 1..n, k = 10 h, l = -h, labels from
// `labels` (one character each, padded to six).
PlaneList planeList(const std::vector<float>& w, const std::string& labels) {
  PlaneList p;
  p.NPLANE = static_cast<int>(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    const int h = static_cast<int>(i) + 1;
    p.PLANEE[i] = w[i];
    p.IPLANE[i] = {h, 10 * h, -h};
    p.FNAME[i] = std::string(1, labels[i]) + "     ";
  }
  return p;
}

std::string labels(const PlaneList& p, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += p.FNAME[i][0];
  return s;
}

// The sort as a plain transcription of its description, entries counted
// from 1: gap M halved until below 1; for J = 1..N-M, I = J, exchange (I,
// I+M) while out of order and step I back by M while I >= 1. Used as the
// oracle for the three sorts.
template <typename OutOfOrder, typename Exchange>
void transcribedShellSort(int N, OutOfOrder outOfOrder, Exchange exchange) {
  int M = N;
  for (;;) {
    M = M / 2;
    if (M < 1) return;
    for (int J = 1; J <= N - M; ++J) {
      int I = J;
      while (true) {
        const float D = outOfOrder(I, I + M);
        if (D > 0.0f || std::isnan(D)) {
          exchange(I, I + M);
          I = I - M;
          if (I >= 1) continue;
        }
        break;
      }
    }
  }
}

TEST(PlaneSorts, TiesEndWhereTheExchangeSequenceLeavesThem) {
  struct Case {
    bool descending;
    std::vector<float> weights;
    std::string labels;
    std::vector<float> sortedWeights;
    std::string sortedLabels;
  };
  const Case cases[] = {
      {false, {2, 2, 1, 3}, "ABCD", {1, 2, 2, 3}, "CBAD"},  // the two 2s reversed
      {true, {1, 2, 2, 2}, "abcd", {2, 2, 2, 1}, "cbda"},
      {true, {1, 3, 2}, "abc", {3, 2, 1}, "bca"},
      {false, {1, 2, 2, 3}, "ABCD", {1, 2, 2, 3}, "ABCD"},  // already in order
      {true, {3, 2, 2, 1}, "ABCD", {3, 2, 2, 1}, "ABCD"},
      {false, {2, 1}, "AB", {1, 2}, "BA"},  // N = 2: one comparison
      {false, {5}, "A", {5}, "A"},
  };
  for (const Case& c : cases) {
    PlaneList p = planeList(c.weights, c.labels);
    const PlaneList before = p;
    const int n = static_cast<int>(c.weights.size());
    if (c.descending) {
      PSORT2(p, n);
    } else {
      PSORT(p, n);
    }
    EXPECT_EQ(labels(p, n), c.sortedLabels) << c.labels;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(p.PLANEE[i], c.sortedWeights[i]) << c.labels << " entry " << i;
      // h, k and l travel with their label.
      const int from = c.labels.find(p.FNAME[i][0]);
      EXPECT_EQ(p.IPLANE[i], before.IPLANE[from]);
    }
  }
}

TEST(PlaneSorts, EntriesBeyondNAreNotTouched) {
  std::vector<float> w;
  std::string names;
  for (int i = 0; i < 100; ++i) {
    w.push_back(static_cast<float>(100 - i));
    names += static_cast<char>('!' + i % 90);
  }
  PlaneList p = planeList(w, names);
  PSORT(p, 50);
  EXPECT_EQ(p.PLANEE[0], 51.0f);
  for (int i = 50; i < 100; ++i) {
    EXPECT_EQ(p.PLANEE[i], w[i]);
    EXPECT_EQ(p.FNAME[i][0], names[i]);
  }
  PSORT2(p, 0);  // nothing compared
  EXPECT_EQ(p.PLANEE[0], 51.0f);
}

// Tie-heavy random lists, with a few NaN keys (a NaN difference counts as out
// of order): each sort leaves exactly what the transcription leaves.
TEST(PlaneSorts, RandomisedAgainstTheTranscription) {
  std::mt19937 random(12);
  std::uniform_int_distribution<int> coarse(0, 6), length(0, 100), rare(0, 40);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int round = 0; round < 400; ++round) {
    const int n = length(random);
    std::vector<float> w(static_cast<std::size_t>(n));
    for (float& x : w) x = rare(random) == 0 ? nan : static_cast<float>(coarse(random)) * 0.5f;
    std::string names;
    for (int i = 0; i < n; ++i) names += static_cast<char>('!' + i);
    for (const bool descending : {false, true}) {
      PlaneList fast = planeList(w, names);
      PlaneList oracle = fast;
      auto key = [&](int i) { return oracle.PLANEE[static_cast<std::size_t>(i - 1)]; };
      transcribedShellSort(
          n, [&](int a, int b) { return descending ? key(b) - key(a) : key(a) - key(b); },
          [&](int a, int b) {
            std::swap(oracle.PLANEE[a - 1], oracle.PLANEE[b - 1]);
            std::swap(oracle.IPLANE[a - 1], oracle.IPLANE[b - 1]);
            std::swap(oracle.FNAME[a - 1], oracle.FNAME[b - 1]);
          });
      if (descending) {
        PSORT2(fast, n);
      } else {
        PSORT(fast, n);
      }
      ASSERT_EQ(labels(fast, n), labels(oracle, n)) << "round " << round;
      for (int i = 0; i < n; ++i) ASSERT_EQ(fast.IPLANE[i], oracle.IPLANE[i]);
    }

    // The corner sort on the same keys, at most 21 entries.
    const int m = std::min(n, 21);
    std::vector<float> angles(w.begin(), w.begin() + m), oracleAngles = angles;
    std::vector<int> corners(static_cast<std::size_t>(m)), oracleCorners;
    for (int i = 0; i < m; ++i) corners[i] = 100 + i;
    oracleCorners = corners;
    transcribedShellSort(
        m, [&](int a, int b) { return oracleAngles[a - 1] - oracleAngles[b - 1]; },
        [&](int a, int b) {
          std::swap(oracleAngles[a - 1], oracleAngles[b - 1]);
          std::swap(oracleCorners[a - 1], oracleCorners[b - 1]);
        });
    RSORT(angles, corners, m);
    ASSERT_EQ(corners, oracleCorners) << "round " << round;
  }
}

TEST(CornerSort, SortsAnglesAndCarriesTheCornerNumbers) {
  std::vector<float> angles{0.0f, 180.0f, 90.0f, 270.0f, 90.0f, 7.0f};
  std::vector<int> corners{1, 2, 3, 4, 5, 6};
  RSORT(angles, corners, 5);  // entry 6 is beyond N
  EXPECT_EQ(corners, (std::vector<int>{1, 3, 5, 2, 4, 6}));
  EXPECT_EQ(angles, (std::vector<float>{0.0f, 90.0f, 90.0f, 180.0f, 270.0f, 7.0f}));
}

}  // namespace
}  // namespace shape
