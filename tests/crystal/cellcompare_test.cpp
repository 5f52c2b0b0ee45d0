#include "crystal/cellcompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace crystal {
namespace {

TEST(Ctyp, ClassifiesCells) {
  struct Case {
    Cell cell;
    int code;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{5, 5, 5, 90, 90, 90}, kCubic},
      {{5, 5, 5, 80, 80, 80}, kRhombohedral},
      {{5, 5, 8, 90, 90, 120}, kHexagonal},
      {{5, 5, 8, 90, 90, 90}, kTetragonal},
      {{5, 6, 7, 90, 90, 90}, kOrthorhombic},
      {{5, 6, 7, 90, 100, 90}, kMonoclinic},
      {{5, 5.2f, 7, 90, 100, 90}, kTriclinic},  // a and b within 10 % of a
      {{5, 6, 7, 90, 90, 120}, kTetragonal},
      {{5, 6, 7, 80, 85, 95}, kTriclinic},
      {{5, 6, 7, 90.05f, 90, 90}, kOrthorhombic},  // absolute angle tolerance
      {{5, 6, 7, 90.2f, 90, 90}, kTriclinic},
      {{5, 5.49f, 7, 90, 90, 90}, kTetragonal},  // within 0.1 * a
      {{0, 0, 0, 90, 90, 90}, kOrthorhombic},    // zero a: no edges compare equal
      {{5, 6, 7, nan, 90, 90}, kTriclinic},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CTYP(c.cell, 0.1f, 0.1f), c.code)
        << c.cell[0] << " " << c.cell[1] << " " << c.cell[2] << " " << c.cell[3] << " " << c.cell[4]
        << " " << c.cell[5];
  }
}

TEST(Celme, ComparesWithAAndCExchangedForMonoclinicCells) {
  const CellDistances same = CELME({5, 6, 7, 90, 90, 90}, {5, 6, 7, 90, 90, 90});
  EXPECT_EQ(same.D1, 0.0f);
  EXPECT_EQ(same.D2, 100.0f);

  const CellDistances mono = CELME({5, 6, 7, 90, 100, 90}, {7, 6, 5, 90, 100, 90});
  EXPECT_FLOAT_EQ(mono.D1, std::sqrt(8.0f));
  EXPECT_EQ(mono.D2, 0.0f);

  const CellDistances ortho = CELME({5, 6, 7, 90, 90, 90}, {7, 6, 5, 90, 90, 90});
  EXPECT_FLOAT_EQ(ortho.D1, std::sqrt(8.0f));
  EXPECT_EQ(ortho.D2, 100.0f);

  // An angle differing by 1 degree weighs as an edge differing by 1 angstrom.
  EXPECT_FLOAT_EQ(CELME({5, 6, 7, 90, 90, 90}, {5, 6, 7, 91, 90, 90}).D1, 1.0f);
}

TEST(Tcell, SetsTheFlagWhenTheCellsDifferByMoreThanATenth) {
  struct Case {
    Cell b;
    int flag;
  };
  const Cell a{5, 6, 7, 90, 100, 90};
  const Case cases[] = {
      {{5, 6, 7, 90, 100, 90}, 0},
      {{5.02f, 5.98f, 7.01f, 90, 100, 90}, 0},  // total 0.05
      {{5.1f, 6, 7, 90, 100.1f, 90}, 1},       // total 0.2
      {{5, 6, 7, 90, 100, 89.7f}, 1},
  };
  for (const Case& c : cases) {
    int flag = 0;
    TCELL(a, c.b, flag);
    EXPECT_EQ(flag, c.flag) << c.b[0];
  }
  // The flag is never cleared.
  int flag = 1;
  TCELL(a, a, flag);
  EXPECT_EQ(flag, 1);
}

TEST(Tp4pcell, TransformsTheCellMetric) {
  // Identity: the cell itself, angles from their cosines.
  const Mat3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Cell same = TP4PCELL({5, 6, 7, 0.0f, 0.5f, -0.25f}, identity);
  EXPECT_FLOAT_EQ(same[0], 5.0f);
  EXPECT_FLOAT_EQ(same[1], 6.0f);
  EXPECT_FLOAT_EQ(same[2], 7.0f);
  EXPECT_NEAR(same[3], 90.0f, 1e-4f);
  EXPECT_NEAR(same[4], 60.0f, 1e-4f);
  EXPECT_NEAR(same[5], 104.4775f, 1e-3f);

  // T = RMAT x S with RMAT = diag(4, 1, 1): T11 = 4 a², T12 = 4 a b cos gamma.
  const Mat3 scale{4, 0, 0, 0, 1, 0, 0, 0, 1};
  const Cell scaled = TP4PCELL({5, 6, 7, 0.0f, 0.0f, 0.25f}, scale);
  EXPECT_FLOAT_EQ(scaled[0], 10.0f);
  EXPECT_NEAR(scaled[5], 60.0f, 1e-4f);
}

}  // namespace
}  // namespace crystal
