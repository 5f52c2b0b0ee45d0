/*
 * Checks the element table that SETRAD fills and the two label readers that use it. ATNUM turns a
 * label into an atomic number, and ARAD takes an AtomName, a flag and the table, returns a bond or
 * van der Waals radius, and rewrites the name's letters to element case. The fixture fills the
 * table in SetUp before any reading. The radius helper and expectReadings run both readers over
 * the same labels, so their different rules for the second character show side by side.
 */
#include "crystal/elements.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "crystal/lines.h"

namespace crystal {
namespace {

class ElementsTest : public ::testing::Test {
 protected:
  void SetUp() override { SETRAD(table); }
  // Reads a radius through a fresh AtomName, so whatever ARAD writes back into the name is dropped
  // and never feeds a later call.
  float radius(std::string label, int flag) {
    AtomName name = toAtomName(label);
    return ARAD(name, flag, table);
  }
  // A label's atomic number, its radii and the label as ARAD leaves it.
  struct LabelCase {
    const char* label;
    int atnum;
    float bond, vdw;
    // Name text after the bond-radius call of ARAD, e.g. "CL1 " comes back as "Cl1 ".
    const char* after;
  };
  void expectReadings(std::span<const LabelCase> cases) {
    for (const LabelCase& c : cases) {
      EXPECT_EQ(ATNUM(std::string(c.label)), c.atnum) << c.label;
      AtomName bondName = toAtomName(c.label);
      EXPECT_EQ(ARAD(bondName, kBondRadius, table), c.bond) << c.label;
      EXPECT_EQ(nameText(bondName), c.after);
      // A second, unchanged name is used, so the van der Waals reading starts from the label as
      // written rather than from ARAD's rewrite.
      EXPECT_EQ(radius(c.label, kVanDerWaals), c.vdw) << c.label;
    }
  }
  ElementTable table;
};

TEST_F(ElementsTest, TableHoldsTheElementsInOrder) {
  const std::string symbols =
      "H HeLiBeB C N O F NeNaMgAlSiP S ClArK CaScTiV CrMnFeCoNiCuZnGaGeAsSeBrKrRbSrY "
      "ZrNbMoTcRuRhPdAgCdInSnSbTeI XeCsBaLaCePrNdPmSmEuGdTbDyHoErTmYbLuHfTaW ReOsIrPtAuHg"
      "TlPbBiPoAtRnFrRaAcThPaU ";
  for (int z = 1; z <= kElements; ++z) {
    // Symbols sit two columns apart, with one-letter symbols blank-padded: z = 6 reads offset 10,
    // "C ".
    const std::string symbol = symbols.substr(2 * (z - 1), 2);
    EXPECT_EQ(std::string(table.NMATM[z - 1].data(), 2), symbol);
    EXPECT_EQ(ATNUM(symbol), z) << symbol;
    EXPECT_EQ(radius(symbol, kBondRadius), table.ASZ[z - 1]) << symbol;
    EXPECT_EQ(radius(symbol, kVanDerWaals), table.VSZ[z - 1]) << symbol;
  }
  struct Radii {
    int z;
    float bond, vdw;
  };
  for (const Radii& r : {Radii{1, 0.36f, 1.20f}, Radii{6, 0.77f, 1.70f}, Radii{17, 0.99f, 1.75f},
                         Radii{47, 1.53f, 1.72f}, Radii{80, 1.51f, 1.50f}, Radii{81, 1.52f, 1.96f},
                         Radii{92, 1.59f, 2.00f}}) {
    EXPECT_EQ(table.ASZ[r.z - 1], r.bond) << r.z;
    EXPECT_EQ(table.VSZ[r.z - 1], r.vdw) << r.z;
  }
}

TEST_F(ElementsTest, LabelsGiveElementsAndRadii) {
  // ATNUM and ARAD differ on the second character: "C-1 " and "C.1 " give atomic number 0 yet
  // carbon radii. An unknown pair such as "CX1 ", or a leading blank, gives 0 with the fallback
  // radii 0.74 and 1.54, and the blank case comes back lowered as " c1 ".
  const LabelCase cases[] = {
      {"C12 ", 6, 0.77f, 1.70f, "C12 "},  {"c12 ", 6, 0.77f, 1.70f, "C12 "},
      {"C 1 ", 6, 0.77f, 1.70f, "C 1 "},  {"CL1 ", 17, 0.99f, 1.75f, "Cl1 "},
      {"Cl1 ", 17, 0.99f, 1.75f, "Cl1 "}, {"cL1 ", 17, 0.99f, 1.75f, "Cl1 "},
      {"CA1 ", 20, 1.14f, 2.00f, "Ca1 "}, {"HG1 ", 80, 1.51f, 1.50f, "Hg1 "},
      {"HE1 ", 2, 1.10f, 1.40f, "He1 "},  {"CX1 ", 0, 0.74f, 1.54f, "Cx1 "},
      {"C-1 ", 0, 0.77f, 1.70f, "C-1 "},  {"C.1 ", 0, 0.77f, 1.70f, "C.1 "},
      {" C1 ", 0, 0.74f, 1.54f, " c1 "},  {"O1W ", 8, 0.73f, 1.52f, "O1W "},
  };
  expectReadings(cases);
}

// Deuterium and tritium (D, T) are hydrogen where the symbol reads as one
// letter, by each routine's own rule for the second character; a symbol of
// two letters beginning with D or T is that element, or none (Ds, Db, Ts are
// beyond the table), never hydrogen. The labels keep their letters.
TEST_F(ElementsTest, DeuteriumAndTritiumAreHydrogen) {
  const LabelCase cases[] = {
      {"D1  ", 1, 0.36f, 1.20f, "D1  "},   {"d1  ", 1, 0.36f, 1.20f, "D1  "},
      {"T2A ", 1, 0.36f, 1.20f, "T2A "},   {"D   ", 1, 0.36f, 1.20f, "D   "},
      {"D 1 ", 1, 0.36f, 1.20f, "D 1 "},   {"D-1 ", 0, 0.36f, 1.20f, "D-1 "},
      {"T.1 ", 0, 0.36f, 1.20f, "T.1 "},   {"DY1 ", 66, 1.05f, 2.00f, "Dy1 "},
      {"Dy1 ", 66, 1.05f, 2.00f, "Dy1 "},  {"TA1 ", 73, 1.38f, 2.00f, "Ta1 "},
      {"TB1 ", 65, 1.06f, 2.00f, "Tb1 "},  {"TC1 ", 43, 1.56f, 2.00f, "Tc1 "},
      {"TE1 ", 52, 1.36f, 2.06f, "Te1 "},  {"TH1 ", 90, 1.19f, 2.00f, "Th1 "},
      {"TI1 ", 22, 1.32f, 2.00f, "Ti1 "},  {"TL1 ", 81, 1.52f, 1.96f, "Tl1 "},
      {"TM1 ", 69, 1.02f, 2.00f, "Tm1 "},  {"DS1 ", 0, 0.74f, 1.54f, "Ds1 "},
      {"DB1 ", 0, 0.74f, 1.54f, "Db1 "},   {"TS1 ", 0, 0.74f, 1.54f, "Ts1 "},
      {"DA1 ", 0, 0.74f, 1.54f, "Da1 "},   {" D1 ", 0, 0.74f, 1.54f, " d1 "},
  };
  expectReadings(cases);
  // Each label with H in place of D or T reads alike.
  for (const char* pair : {"H1  D1  ", "h1  d1  ", "H2A T2A ", "H-1 D-1 ", "H.1 T.1 "}) {
    const std::string h(pair, 4), d(pair + 4, 4);
    EXPECT_EQ(ATNUM(d), ATNUM(h)) << d;
    EXPECT_EQ(radius(d, kBondRadius), radius(h, kBondRadius)) << d;
    EXPECT_EQ(radius(d, kVanDerWaals), radius(h, kVanDerWaals)) << d;
  }
}

// For N1 the bond radius is 0.75 and the van der Waals radius 1.55: flags -1, 0 and 1 all give the
// bond value, and only -2 and below give the other.
TEST_F(ElementsTest, FlagBelowMinusOneAsksForTheVanDerWaalsRadius) {
  EXPECT_EQ(radius("N1", -3), 1.55f);
  EXPECT_EQ(radius("N1", -2), 1.55f);
  EXPECT_EQ(radius("N1", -1), 0.75f);
  EXPECT_EQ(radius("N1", 0), 0.75f);
  EXPECT_EQ(radius("N1", 1), 0.75f);
}

// Unlike ARAD, ATNUM leaves the label's lowercase letters as they were.
TEST_F(ElementsTest, AtnumLeavesTheLabelAlone) {
  const std::string label = "cl1 ";
  EXPECT_EQ(ATNUM(label), 17);
  EXPECT_EQ(label, "cl1 ");
}

}  // namespace
}  // namespace crystal
