#include "faces/slab_numbering.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace faces {
namespace {

// Atoms along x at the given positions, all carbon (bond radius 0.77).
struct Line {
  std::vector<crystal::Vec3> cat;
  std::vector<float> radius;
  explicit Line(const std::vector<float>& xs) {
    for (float x : xs) {
      cat.push_back({x, 0.0f, 0.0f});
      radius.push_back(0.77f);
    }
  }
};

SlabNumbering both(const std::vector<crystal::Vec3>& cat, const std::vector<float>& r,
                   const SlabBondRule& rule) {
  SlabNumbering grid = numberSlabMolecules(cat, r, rule);
  SlabNumbering plain = numberSlabMoleculesAllPairs(cat, r, rule);
  EXPECT_EQ(grid.INMOL, plain.INMOL);
  EXPECT_EQ(grid.NMOL, plain.NMOL);
  EXPECT_EQ(grid.overflow, plain.overflow);
  return grid;
}

TEST(SlabNumbering, NumbersFollowTheFirstPassAndTheSmallestNumberWins) {
  // A chain 0-3-2-1 met out of order, a pair 4-5 and a lone row 6. Pass 1
  // gives 0 and 3 number 1, 1 and 2 number 2, 4 and 5 number 3; pass 2
  // joins the chain under 1. Numbers are not made consecutive.
  std::vector<crystal::Vec3> cat = {{0.0f, 0.0f, 0.0f},  {4.5f, 0.0f, 0.0f},
                                    {3.0f, 0.0f, 0.0f},  {1.5f, 0.0f, 0.0f},
                                    {20.0f, 0.0f, 0.0f}, {21.5f, 0.0f, 0.0f},
                                    {40.0f, 0.0f, 0.0f}};
  std::vector<float> r(cat.size(), 0.77f);
  for (const SlabBondRule& rule : {kBlockARule, kBlockBRule}) {
    SlabNumbering s = both(cat, r, rule);
    EXPECT_EQ(s.INMOL, (std::vector<int>{1, 1, 1, 1, 3, 3, 0}));
    EXPECT_EQ(s.NMOL, 3);
    EXPECT_FALSE(s.overflow);
  }
}

TEST(SlabNumbering, TheWiderFirstPassOfBlockBJoinsPairsThatBlockALeavesApart) {
  // Two carbons 1.77 apart: beyond 0.77 + 0.77 + 0.2, within + 0.25.
  Line pair({0.0f, 1.77f});
  EXPECT_EQ(both(pair.cat, pair.radius, kBlockARule).INMOL, (std::vector<int>{0, 0}));
  EXPECT_EQ(both(pair.cat, pair.radius, kBlockBRule).INMOL, (std::vector<int>{1, 1}));
  // The test is strict: radii 0.75 and 0.75 + 0.25 make a limit of exactly
  // 1.75, and an exact distance of 1.75 is no bond.
  for (const auto& [distance, numbers] :
       {std::pair{1.75f, std::vector<int>{0, 0}}, std::pair{1.7499f, std::vector<int>{1, 1}}}) {
    Line limit({0.0f, distance});
    limit.radius = {0.75f, 0.75f};
    EXPECT_EQ(both(limit.cat, limit.radius, kBlockBRule).INMOL, numbers) << distance;
  }
}

TEST(SlabNumbering, BlockBRepeatsItsFirstPassOnlyWhileANumberIsPassedOn) {
  // Rows 0-1 are 1.77 apart (pass-1 bond of block b only), rows 2-1 1.5.
  // Sweep 1: (0,1) both new -> 1; (1,2) passes 1 on to 2. A second sweep
  // changes nothing. Every atom ends in molecule 1, NMOL 1.
  Line chain({0.0f, 1.77f, 3.27f});
  SlabNumbering b = both(chain.cat, chain.radius, kBlockBRule);
  EXPECT_EQ(b.INMOL, (std::vector<int>{1, 1, 1}));
  SlabNumbering a = both(chain.cat, chain.radius, kBlockARule);
  EXPECT_EQ(a.INMOL, (std::vector<int>{0, 1, 1}));
}

TEST(SlabNumbering, TheTenThousandthNumberStopsTheNumbering) {
  // 10000 separate bonded pairs: the last pair would need number 10000.
  std::vector<crystal::Vec3> cat;
  for (int k = 0; k < 10000; ++k) {
    const float y = 5.0f * static_cast<float>(k % 100);
    const float z = 5.0f * static_cast<float>(k / 100);
    cat.push_back({0.0f, y, z});
    cat.push_back({1.5f, y, z});
  }
  std::vector<float> r(cat.size(), 0.77f);
  SlabNumbering s = numberSlabMolecules(cat, r, kBlockARule);
  EXPECT_TRUE(s.overflow);
  EXPECT_EQ(s.NMOL, 10000);
  EXPECT_EQ(s.INMOL[2 * 9998], 9999);
  EXPECT_EQ(s.INMOL[2 * 9999], 0);
  // One pair fewer fits.
  cat.resize(cat.size() - 2);
  r.resize(cat.size());
  s = numberSlabMolecules(cat, r, kBlockARule);
  EXPECT_FALSE(s.overflow);
  EXPECT_EQ(s.NMOL, 9999);
}

TEST(SlabNumbering, TheGridNumbersRandomBlocksAsTheAllPairsSweeps) {
  // Molecules of a few atoms on a lattice whose spacing sits at the bond
  // limits, with random radii from a small set (ties of limits), jittered
  // atoms, atoms stacked on one point, far outliers and a non-finite one.
  std::mt19937 rng(20261216);
  const float radii[] = {0.77f, 0.32f, 0.66f, 0.70f, 0.99f, 0.74f};
  for (int trial = 0; trial < 60; ++trial) {
    std::uniform_int_distribution<int> count(2, 400);
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_int_distribution<int> cell(0, 7);
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
    const float spacing = trial % 3 == 0 ? 1.74f : (trial % 3 == 1 ? 1.79f : 1.54f);
    const int n = count(rng);
    std::vector<crystal::Vec3> cat;
    std::vector<float> r;
    for (int i = 0; i < n; ++i) {
      crystal::Vec3 p{spacing * static_cast<float>(cell(rng)), spacing * static_cast<float>(cell(rng)),
                      spacing * static_cast<float>(cell(rng))};
      if (i % 4 == 1)
        for (float& v : p) v += jitter(rng);
      if (i % 17 == 5 && !cat.empty()) p = cat[static_cast<std::size_t>(i) / 2];
      if (i == 7) p = {1.0e6f, -3.0e5f, 2.0f};
      if (i == 9 && trial % 2 == 0) p = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
      cat.push_back(p);
      r.push_back(radii[pick(rng)]);
    }
    for (const SlabBondRule& rule : {kBlockARule, kBlockBRule}) {
      SlabNumbering grid = numberSlabMolecules(cat, r, rule);
      SlabNumbering plain = numberSlabMoleculesAllPairs(cat, r, rule);
      ASSERT_EQ(grid.INMOL, plain.INMOL) << "trial " << trial;
      ASSERT_EQ(grid.NMOL, plain.NMOL) << "trial " << trial;
    }
  }
}

}  // namespace
}  // namespace faces
