/*
 * Tests the steps that turn plane weights into growth weights: the spacing function DSPACE, the
 * scaling of ASEM weights, the listing that inverts them, and the BFDH normalisation. Each test
 * fills the plane list through the fixture, sets the weight range where a step reads it, then
 * checks the run log and the plane state. Listing and inverting runs before normalising.
 */
#include "shape/weights.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shape_fixture.h"

namespace shape {
namespace {

using WeightsTest = ShapeFixture;

TEST(Spacing, TwiceTheReciprocalSpacing) {
  const crystal::Cell cubic{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  // For a cubic cell of edge 10, 1/d(100) is 0.1, so twice that is 0.2.
  EXPECT_FLOAT_EQ(DSPACE(cubic, 1, 0, 0), 0.2f);
  EXPECT_FLOAT_EQ(DSPACE(cubic, 0, 0, 1), 0.2f);
  // d(110) is 10/√2 = 7.0711, and 2/7.0711 = 0.28284.
  EXPECT_NEAR(DSPACE(cubic, 1, 1, 0), 0.28284f, 1e-5f);
  EXPECT_NEAR(DSPACE(cubic, -1, -1, -1), 2.0f / 5.7735f, 1e-5f);

  // Monoclinic: d(100) = a sin(beta), d(010) = b, d(001) = c sin(beta).
  const crystal::Cell mono{11.7207f, 6.3276f, 11.3916f, 90.0f, 94.273f, 90.0f};
  // 57.29578 converts degrees to radians.
  const float sb = std::sin(94.273f / 57.29578f);
  EXPECT_NEAR(DSPACE(mono, 1, 0, 0), 2.0f / (11.7207f * sb), 1e-6f);
  EXPECT_NEAR(DSPACE(mono, 0, 1, 0), 2.0f / 6.3276f, 1e-6f);
  EXPECT_NEAR(DSPACE(mono, 0, 0, 2), 4.0f / (11.3916f * sb), 1e-6f);
  // h0l and -h0l differ when beta is not 90 degrees.
  EXPECT_GT(DSPACE(mono, 1, 0, 1), DSPACE(mono, 1, 0, -1));
}

// A largest weight of 200 scales every weight by 90/200 = 0.45: 50 to 22.5, 150 to 67.5 and 200 to
// 90; both log lists run from smallest to largest weight.
TEST_F(WeightsTest, AsemWeightsAboveOneHundredAreScaledToNinety) {
  setPlanes({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {200, 50, 150});
  state->weights.EMAX = 200.0f;
  state->weights.EMIN = 50.0f;
  scaleAsemWeights(vx, *state);
  EXPECT_EQ(log(),
            " \n"
            " HABIT added slice energy -1*kcal/mol\n"
            "   1   0   0     50.0000\n"
            "   0   1   0    150.0000\n"
            "   0   0   1    200.0000\n"
            " \n"
            " \n"
            " HABIT added slice energy *-1 scaled\n"
            "   1   0   0     22.5000\n"
            "   0   1   0     67.5000\n"
            "   0   0   1     90.0000\n"
            " \n");
  EXPECT_EQ(state->weights.EMAX, 90.0f);
  EXPECT_EQ(state->weights.EMIN, 22.5f);

  const crystal::Cell cubic{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  // The ASEM column is 100 over the scaled weight, for example 100/22.5 = 4.4444, and PLANEE then
  // holds 1/22.5.
  listPlanesAndInvertWeights(vx, cubic, *state);
  EXPECT_TRUE(
      log().ends_with(" PLANE List after SYMMOPS\n"
                      "              ASEM(100/AE)       (1/d)\n"
                      "   1   0   0      4.4444      5.0000\n"
                      "   0   1   0      1.4815      5.0000\n"
                      "   0   0   1      1.1111      5.0000\n"))
      << log();
  EXPECT_FLOAT_EQ(state->planes.PLANEE[0], 1.0f / 22.5f);
}

// The scaling is skipped when the largest weight equals 100, so the weights and EMAX keep their
// values.
TEST_F(WeightsTest, AsemLargestWeightOfExactlyOneHundredIsKept) {
  setPlanes({{1, 0, 0}, {0, 1, 0}}, {100, 40});
  state->weights.EMAX = 100.0f;
  state->weights.EMIN = 40.0f;
  scaleAsemWeights(vx, *state);
  EXPECT_EQ(log().find("scaled"), std::string::npos);
  EXPECT_EQ(planes(), (std::vector<std::string>{"0 1 0 40 [ 0 1 0]", "1 0 0 100 [ 1 0 0]"}));
  EXPECT_EQ(state->weights.EMAX, 100.0f);
}

// Each weight becomes 10·d/d(smallest): d(100) = 10 and d(111) = 5.7735 give 17.3205 for 100 and
// 10 for 111.
TEST_F(WeightsTest, BfdhWeightsBecomeTenTimesSpacingOverTheSmallest) {
  vx.set.IRSET(shell::irs::Method) = 2;
  const crystal::Cell cubic{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  setPlanes({{1, 1, 1}, {1, 0, 0}, {1, 1, 0}}, {10, 10, 10});
  listPlanesAndInvertWeights(vx, cubic, *state);
  normaliseBfdhWeights(vx, *state);
  EXPECT_TRUE(
      log().ends_with(" 1 / d\n"
                      "   1   0   0     17.3205\n"
                      "   1   1   0     12.2474\n"
                      "   1   1   1     10.0000\n"
                      " \n"))
      << log();
  EXPECT_EQ(state->planes.PLANEE[2], 10.0f);

  // A fresh state with no planes leaves NPLANE at 0.
  state = ShapeState::create();  // no planes: nothing to normalise
  normaliseBfdhWeights(vx, *state);
  EXPECT_EQ(state->planes.NPLANE, 0);
}

}  // namespace
}  // namespace shape
