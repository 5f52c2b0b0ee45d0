// Molecule numbering: the analysis's own examples, the molecule limit, the
// case of the names, and the grid-based numbering against the all-pairs
// reference on random blocks with ties and distances at the bond limits.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "face_fixture.h"
#include "faces/molecules.h"
#include "molecules_oracle.h"

namespace faces {
namespace {

using crystal::Vec3;

struct NumberingCase {
  const char* what;
  std::vector<Vec3> CAT;
  std::vector<int> INMOL;  // expected
  int NMOL;
};

// Carbon atoms (bond radius 0.77): bonded below 1.74 angstrom, joined by the
// wider tolerance below 1.79.
TEST(MoleculeNumbering, ExamplesOfCarbonAtoms) {
  const std::vector<NumberingCase> cases = {
      {"no atoms", {}, {}, 0},
      {"one atom", {{0, 0, 0}}, {1}, 1},
      {"bonded at 1.70", {{0, 0, 0}, {1.70f, 0, 0}}, {1, 1}, 1},
      {"joined at 1.76 by the wider tolerance", {{0, 0, 0}, {1.76f, 0, 0}}, {1, 1}, 1},
      {"apart at 1.80", {{0, 0, 0}, {1.80f, 0, 0}}, {1, 2}, 2},
      {"coincident atoms", {{1, 1, 1}, {1, 1, 1}}, {1, 1}, 1},
      {"lone atom after a molecule", {{0, 0, 0}, {1.7f, 0, 0}, {10, 0, 0}}, {1, 1, 2}, 2},
      {"lone first atom keeps 1", {{10, 0, 0}, {0, 0, 0}, {1.7f, 0, 0}}, {1, 2, 2}, 2},
      {"lone atoms numbered after the molecules of the bond search",
       {{0, 0, 0}, {20, 0, 0}, {10, 0, 0}, {1.7f, 0, 0}, {30, 0, 0}, {31.7f, 0, 0}},
       {1, 3, 4, 1, 2, 2}, 4},
      // Numbers 2 and 3 of the bond search join into 2; 3 falls out of use.
      {"numbers joined later close the gap",
       {{0, 0, 0}, {1.7f, 0, 0}, {10, 0, 0}, {11.7f, 0, 0}, {13.46f, 0, 0}, {15.16f, 0, 0}},
       {1, 1, 2, 2, 2, 2}, 2},
      {"a chain in reverse table order",
       {{6.8f, 0, 0}, {5.1f, 0, 0}, {3.4f, 0, 0}, {1.7f, 0, 0}, {0, 0, 0}, {20, 0, 0}},
       {1, 1, 1, 1, 1, 2}, 2},
  };
  for (const NumberingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> r(c.CAT.size(), 0.77f);
    std::vector<int> INMOL(c.CAT.size(), -1);
    const MoleculeCount m = numberMolecules(c.CAT, r, INMOL);
    EXPECT_FALSE(m.tooMany);
    EXPECT_EQ(m.NMOL, c.NMOL);
    EXPECT_EQ(INMOL, c.INMOL);
    std::vector<int> reference(c.CAT.size(), -1);
    EXPECT_EQ(oracle::numberMoleculesAllPairs(c.CAT, r, reference).NMOL, c.NMOL);
    EXPECT_EQ(reference, c.INMOL);
  }
}

// Atoms 3 angstrom apart on a grid: every one a molecule of its own.
std::vector<Vec3> isolatedAtoms(int n) {
  std::vector<Vec3> p;
  for (int i = 0; i < n; ++i) {
    p.push_back({3.0f * static_cast<float>(i % 25), 3.0f * static_cast<float>((i / 25) % 25),
                 3.0f * static_cast<float>(i / 625)});
  }
  return p;
}

TEST(MoleculeNumbering, StopsWhereATenThousandthNumberWouldBeNeeded) {
  for (int n : {9999, 10000}) {
    const std::vector<Vec3> CAT = isolatedAtoms(n);
    const std::vector<float> r(CAT.size(), 0.77f);
    std::vector<int> INMOL(CAT.size());
    const MoleculeCount m = numberMolecules(CAT, r, INMOL);
    EXPECT_EQ(m.tooMany, n == 10000);
    EXPECT_EQ(m.NMOL, n);
  }
  EXPECT_EQ(moleculeLimitText(1), " 1 NMOL  10000  >9999 error");
}

// -------------------------------------------- grid against all pairs

// Random blocks: scattered atoms, atoms placed at exactly the bond limit (or
// one float step either side) of an earlier atom along an axis, and atoms on
// the very position of an earlier one.
struct RandomBlock {
  std::vector<Vec3> CAT;
  std::vector<float> r;
};

RandomBlock randomBlock(std::mt19937& rng) {
  static constexpr float kRadii[] = {0.32f, 0.77f, 0.74f, 0.66f, 1.05f};
  std::uniform_int_distribution<int> count(1, 300), pick(0, 4), kind(0, 9), axis(0, 2),
      ulps(-1, 1);
  std::uniform_real_distribution<float> coord(-2.0f, 14.0f);
  RandomBlock b;
  const int n = count(rng);
  for (int i = 0; i < n; ++i) {
    const float ri = kRadii[pick(rng)];
    Vec3 p{coord(rng), coord(rng), coord(rng)};
    const int k = kind(rng);
    if (i > 0 && k < 5) {
      const int j = std::uniform_int_distribution<int>(0, i - 1)(rng);
      p = b.CAT[static_cast<std::size_t>(j)];
      if (k < 4) {  // at a bond limit of the pair
        const float tol = k < 2 ? 0.2f : 0.25f;
        float d = b.r[static_cast<std::size_t>(j)] + ri + tol;
        for (int u = ulps(rng); u != 0; u += u > 0 ? -1 : 1) {
          d = std::nextafter(d, u > 0 ? 10.0f : 0.0f);
        }
        p[static_cast<std::size_t>(axis(rng))] += d;
      }
    }
    b.CAT.push_back(p);
    b.r.push_back(ri);
  }
  return b;
}

TEST(MoleculeNumbering, GridMatchesAllPairsOnRandomBlocks) {
  std::mt19937 rng(20261216);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const RandomBlock b = randomBlock(rng);
    std::vector<int> fast(b.CAT.size()), reference(b.CAT.size());
    const MoleculeCount m = numberMolecules(b.CAT, b.r, fast);
    const MoleculeCount o = oracle::numberMoleculesAllPairs(b.CAT, b.r, reference);
    ASSERT_EQ(m.NMOL, o.NMOL);
    ASSERT_EQ(fast, reference);
  }
}

// A bonded pair with a third atom far along z: wherever the third atom lies,
// the pair is one molecule. The grid's cells grow with the extent, and at
// some distances an axis needs exactly as many cells as the grid has room
// for (three carbon atoms: from 134.46, 268.92 and 537.84 angstrom on).
TEST(MoleculeNumbering, ABondedPairStaysOneMoleculeWhereverAThirdAtomLies) {
  const std::vector<float> r(3, 0.77f);
  for (const auto& [from, to] : {std::pair{3.0f, 8.0f}, std::pair{133.0f, 138.0f},
                                 std::pair{267.0f, 274.0f}, std::pair{536.0f, 547.0f},
                                 std::pair{995.0f, 1000.0f}}) {
    for (float Z = from; Z <= to; Z += 0.01f) {
      const std::vector<Vec3> CAT = {{0, 0, 0}, {1.0f, 0, 0}, {0, 0, Z}};
      std::vector<int> INMOL(3, -1);
      const MoleculeCount m = numberMolecules(CAT, r, INMOL);
      ASSERT_EQ(INMOL, (std::vector<int>{1, 1, 2})) << "third atom at z = " << Z;
      ASSERT_EQ(m.NMOL, 2) << "third atom at z = " << Z;
    }
  }
}

// Atom sets that reach far (a few bonded groups near the origin and atoms
// strewn over up to 2000 angstrom, some placed where an axis needs exactly
// the grid's room of cells), numbered by the grid and by all pairs.
TEST(MoleculeNumbering, GridMatchesAllPairsOnAtomSetsOfLargeExtent) {
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> count(2, 40), axis(0, 2), doubling(0, 4), kind(0, 3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), near(-3.0f, 3.0f), reach(0.0f, 3.3f);
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const int n = count(rng);
    std::vector<Vec3> CAT;
    std::vector<float> r;
    for (int i = 0; i < n; ++i) {
      Vec3 p{near(rng), near(rng), near(rng)};
      const int k = kind(rng);
      if (k == 1) {
        // Anywhere up to 2000 angstrom along one axis.
        p[static_cast<std::size_t>(axis(rng))] = std::pow(10.0f, reach(rng));
      } else if (k == 2 && i > 0) {
        // Where that axis needs about `room` cells of the grid: the cell
        // size (longest bond limit with its margin) doubled a few times.
        const double room = 4.0 * n + 64.0;
        const double size = ((0.77 * 2.0 + 0.25) * 1.001 + 1e-3) * std::pow(2.0, doubling(rng));
        p[static_cast<std::size_t>(axis(rng))] =
            static_cast<float>((room - 1.0 + 0.2 * unit(rng) - 0.1) * size);
      }
      CAT.push_back(p);
      r.push_back(0.77f);
    }
    std::vector<int> fast(CAT.size()), reference(CAT.size());
    const MoleculeCount m = numberMolecules(CAT, r, fast);
    const MoleculeCount o = oracle::numberMoleculesAllPairs(CAT, r, reference);
    ASSERT_EQ(m.NMOL, o.NMOL);
    ASSERT_EQ(fast, reference);
  }
}

TEST(MoleculeNumbering, PartnersAreExactlyTheBondedPairsInAscendingOrder) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 100; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    RandomBlock b = randomBlock(rng);
    if (trial % 10 == 0) b.CAT.front() = {NAN, 0.0f, 0.0f};  // bonded to nothing
    if (trial % 10 == 1) b.CAT.back() = {1e30f, -1e30f, 0.0f};  // far outside the grid
    for (float tol : {0.2f, 0.25f, 0.0f, 3.0f}) {
      const BondPartners grid(b.CAT, b.r, tol);
      const int n = static_cast<int>(b.CAT.size());
      for (int i = 0; i < n; ++i) {
        std::vector<int> expected;
        for (int j = 0; j < n; ++j) {
          if (j != i && crystal::CDIST(b.CAT[i], b.CAT[j]) < b.r[i] + b.r[j] + tol) {
            expected.push_back(j);
          }
        }
        const auto found = grid.of(i);
        ASSERT_EQ(std::vector<int>(found.begin(), found.end()), expected) << "atom " << i;
      }
    }
  }
}

// --------------------------------------------------- the step of the run

TEST(MoleculeNumbering, BondRadiiNormaliseTheNamesInTheTable) {
  struct Case {
    const char* name;
    const char* after;
    float radius;
  };
  const Case cases[] = {{"CL1 ", "Cl1 ", 0.99f}, {"C1  ", "C1  ", 0.77f}, {"h12 ", "H12 ", 0.32f},
                        {"NA1 ", "Na1 ", 1.54f}, {"Xx1 ", "Xx1 ", 0.74f}};
  crystal::ElementTable el;
  crystal::SETRAD(el);
  auto table = crystal::AtomTable::create();
  for (std::size_t i = 0; i < std::size(cases); ++i) table->ATNM[i] = crystal::toAtomName(cases[i].name);
  const std::vector<float> r = bondRadii(*table, static_cast<int>(std::size(cases)), el);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(crystal::nameText(table->ATNM[i]), cases[i].after);
    crystal::AtomName copy = crystal::toAtomName(cases[i].after);
    EXPECT_EQ(r[i], crystal::ARAD(copy, crystal::kBondRadius, el)) << cases[i].name;
  }
}

struct MoleculeStep : FaceFixture {
  // Atoms of a 10 angstrom cubic cell, fractional.
  void atoms(const std::vector<std::pair<const char*, Vec3>>& list) {
    crystal::Cell cubic{10, 10, 10, 90, 90, 90};
    ASSERT_TRUE(crystal::MATL(cubic, vx.ort.ORT, vx.ort.RECMAT));
    run->atoms.LATM = static_cast<int>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      run->atoms.tab().ATNM[i] = crystal::toAtomName(list[i].first);
      const Vec3& f = list[i].second;
      run->atoms.tab().AT[i] = {f[0], f[1], f[2], 1.7f, 0.0f, 0.0f};
    }
  }
};

TEST_F(MoleculeStep, CartesianPositionsNumbersAndNames) {
  atoms({{"c1", {0.10f, 0.10f, 0.10f}}, {"CL2", {0.27f, 0.10f, 0.10f}}, {"O3", {0.5f, 0.5f, 0.5f}}});
  ASSERT_EQ(buildMolecules(*run), Step::Next);
  const BlockAtoms& a = run->atoms;
  EXPECT_NEAR(a.CAT[1][0], 2.7f, 1e-5f);
  EXPECT_NEAR(a.CAT[2][2], 5.0f, 1e-5f);
  EXPECT_EQ(std::vector<int>(a.INMOL.begin(), a.INMOL.begin() + 3), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(a.NMOL, 2);
  EXPECT_EQ(name(0), "C1  ");
  EXPECT_EQ(name(1), "Cl2 ");
  EXPECT_TRUE(kit.messages().empty());
}

TEST_F(MoleculeStep, TheLimitUnloadsTheDialogAndShowsTheCount) {
  const std::vector<Vec3> p = isolatedAtoms(10000);
  std::vector<std::pair<const char*, Vec3>> list;
  for (const Vec3& x : p) list.push_back({"C1", {x[0] / 10.0f, x[1] / 10.0f, x[2] / 10.0f}});
  atoms(list);
  kit.WDialogLoad(101);
  run->progressShown = true;
  ASSERT_EQ(buildMolecules(*run), Step::Stop);
  EXPECT_EQ(run->code, 0);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{" 1 NMOL  10000  >9999 error"});
  EXPECT_EQ(kit.dialog(101), nullptr);
}

}  // namespace
}  // namespace faces
