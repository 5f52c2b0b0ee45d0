// "Calc. Face Angles": the angle between two planes, its log line and the
// dialog loop.
#include <gtest/gtest.h>

#include <cmath>

#include "command_fixture.h"
#include "shell/commands.h"
#include "shell/plane_angle.h"

namespace shell {
namespace {

namespace dlg = resources::plane_angle;

const Cell kCubic{10.f, 10.f, 10.f, 90.f, 90.f, 90.f};
const Cell kMonoclinic{5.f, 6.f, 7.f, 90.f, 100.f, 90.f};

TEST(PlaneAngle, ReciprocalMetricOfACubicAndAMonoclinicCell) {
  const auto g = reciprocalMetric(kCubic);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], 0.01f, 1e-8f);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(g[i], 0.0f, 1e-9f);
  // Monoclinic (b unique): a* = 1/(a sin beta), c* = 1/(c sin beta),
  // cos beta* = -cos beta; only the h.l term (slot 4) is off zero.
  const auto m = reciprocalMetric(kMonoclinic);
  const double sb = std::sin(100.0 / 57.29578);
  EXPECT_NEAR(m[0], 1.0 / (25.0 * sb * sb), 1e-6);
  EXPECT_NEAR(m[1], 1.0 / 36.0, 1e-6);
  EXPECT_NEAR(m[2], 1.0 / (49.0 * sb * sb), 1e-6);
  EXPECT_NEAR(m[3], std::cos(100.0 / 57.29578) * -1.0 / (35.0 * sb * sb), 1e-6);
  EXPECT_NEAR(m[4], 0.0, 1e-8);
  EXPECT_NEAR(m[5], 0.0, 1e-8);
}

TEST(PlaneAngle, LogLinesForACubicAndAMonoclinicCell) {
  struct Case {
    const Cell* cell;
    PlaneIndices p1, p2;
    const char* line;
  } cases[] = {
      {&kCubic, {1, 0, 0}, {0, 1, 0}, "  1  0  0    0  1  0    90.00"},
      {&kCubic, {1, 0, 0}, {1, 1, 0}, "  1  0  0    1  1  0    45.00"},
      {&kCubic, {1, 1, 1}, {1, 0, 0}, "  1  1  1    1  0  0    54.74"},
      {&kCubic, {1, 2, 3}, {3, 2, 1}, "  1  2  3    3  2  1    44.42"},
      {&kCubic, {2, 2, 2}, {1, 1, 1}, "  2  2  2    1  1  1     0.00"},
      // Obtuse angles are the true angle; opposite planes 180.
      {&kCubic, {1, 1, 0}, {-1, 0, 0}, "  1  1  0   -1  0  0   135.00"},
      {&kCubic, {1, 0, 0}, {-1, 0, 0}, "  1  0  0   -1  0  0   180.00"},
      {&kMonoclinic, {1, 0, 0}, {0, 1, 0}, "  1  0  0    0  1  0    90.00"},
      {&kMonoclinic, {1, 0, 0}, {0, 0, 1}, "  1  0  0    0  0  1    80.00"},
      {&kMonoclinic, {1, 0, 0}, {0, 0, -1}, "  1  0  0    0  0 -1   100.00"},
      {&kMonoclinic, {1, 0, 1}, {1, 0, -1}, "  1  0  1    1  0 -1    70.80"},
      {&kMonoclinic, {1, 1, 0}, {0, 1, 1}, "  1  1  0    0  1  1    55.48"},
      {&kMonoclinic, {2, 1, -1}, {1, -1, 3}, "  2  1 -1    1 -1  3    85.84"},
  };
  for (const Case& c : cases) {
    const float angle = planeAngle(reciprocalMetric(*c.cell), c.p1, c.p2);
    const std::string line = planeAngleLine(c.p1, c.p2, angle);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(line.size(), 29u);
  }
}

TEST(PlaneAngle, PlaneFields) {
  EXPECT_EQ(readPlane("1 0 0"), (PlaneIndices{1, 0, 0}));
  EXPECT_EQ(readPlane(" -1,2 ,3 and more"), (PlaneIndices{-1, 2, 3}));
  // The widest indices that the run-log line holds.
  EXPECT_EQ(readPlane("-99 999 0"), (PlaneIndices{-99, 999, 0}));
  for (const char* bad : {"", "1 0", "1 x 0", "1.5 0 0", "0 0 0", " 0,0,0", "2147483647 0 0",
                          "1 -100 0", "0 0 1000", "-2147483648 1 1"}) {
    EXPECT_EQ(readPlane(bad), std::nullopt) << '"' << bad << '"';
  }
}

using PlaneAngleDialog = CommandFixture;

TEST_F(PlaneAngleDialog, EachCalculateAndTheExitLogOneLine) {
  kit.queueDialog({dlg::Dialog, {{dlg::Plane2, "1 1 0"}}, dlg::Calculate});
  kit.queueDialog({dlg::Dialog, {{dlg::Plane1, "1 1 1"}, {dlg::Plane2, "1 0 0"}}, dlg::Calculate});
  kit.queueDialog({dlg::Dialog, {}, dlg::Exit});
  planeAngleCommand(vx, kCubic);

  EXPECT_EQ(log(),
            "  1  0  0    1  1  0    45.00\n"
            "  1  1  1    1  0  0    54.74\n"
            "  1  1  1    1  0  0    54.74\n");
  // Each showing has the strings and the angle of the one before.
  const auto& shown = kit.shownDialogs();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].values.at(dlg::Plane1), "1 0 0");
  EXPECT_EQ(shown[0].values.at(dlg::Plane2), "0 1 0");
  EXPECT_EQ(shown[0].values.at(dlg::Angle), "0.00");
  EXPECT_EQ(shown[1].values.at(dlg::Angle), "45.00");
  EXPECT_EQ(shown[2].values.at(dlg::Plane1), "1 1 1");
  EXPECT_EQ(shown[2].values.at(dlg::Angle), "54.74");
  EXPECT_EQ(kit.callsOf("WindowErase").size(), 1u);
  EXPECT_EQ(kit.dialog(dlg::Dialog), nullptr);
}

TEST_F(PlaneAngleDialog, ClosingTheDialogLogsTheStringsInTheFields) {
  planeAngleCommand(vx, kMonoclinic);  // nothing scripted: the dialog is closed
  EXPECT_EQ(log(), "  1  0  0    0  1  0    90.00\n");
}

// Indices that the listing's columns cannot hold are refused as typing
// errors are, naming their bounds; the listing never fills with asterisks.
TEST_F(PlaneAngleDialog, IndicesBeyondTheListingAreRefused) {
  kit.queueDialog({dlg::Dialog, {{dlg::Plane1, "2147483647 0 0"}}, dlg::Calculate});
  kit.queueDialog({dlg::Dialog, {{dlg::Plane1, "1 0 0"}, {dlg::Plane2, "0 -100 1"}}, dlg::Calculate});
  kit.queueDialog({dlg::Dialog, {{dlg::Plane2, "999 -99 0"}}, dlg::Exit});
  planeAngleCommand(vx, kCubic);

  EXPECT_EQ(log(), "  1  0  0  999-99  0     5.66\n");
  EXPECT_EQ(log().find('*'), std::string::npos);
  ASSERT_EQ(kit.messages().size(), 2u);
  EXPECT_EQ(kit.messages()[0].text,
            "Plane 1: give three whole numbers, not all 0\r"
            "as the Miller indices of a plane, each from -99 to 999");
  EXPECT_EQ(kit.messages()[1].text.rfind("Plane 2: ", 0), 0u);
}

TEST_F(PlaneAngleDialog, TypingErrorsAndZeroPlanesAskAgainAfterCalculateAndLogNothing) {
  kit.queueDialog({dlg::Dialog, {{dlg::Plane1, "1 x 0"}}, dlg::Calculate});
  kit.queueDialog({dlg::Dialog, {{dlg::Plane1, "1 0 0"}, {dlg::Plane2, "0 0 0"}}, dlg::Calculate});
  kit.queueDialog({dlg::Dialog, {{dlg::Plane2, "0 0 1"}}, dlg::Exit});
  planeAngleCommand(vx, kCubic);

  EXPECT_EQ(log(), "  1  0  0    0  0  1    90.00\n");
  ASSERT_EQ(kit.messages().size(), 2u);
  EXPECT_NE(kit.messages()[0].text.find("Plane 1"), std::string::npos);
  EXPECT_NE(kit.messages()[1].text.find("Plane 2"), std::string::npos);
  // The dialog comes back with what was typed.
  ASSERT_EQ(kit.shownDialogs().size(), 3u);
  EXPECT_EQ(kit.shownDialogs()[1].values.at(dlg::Plane1), "1 x 0");
  EXPECT_EQ(kit.shownDialogs()[2].values.at(dlg::Plane2), "0 0 0");
}

// "Exit" and closing the dialog leave even while a field holds a typing
// error: one message, nothing logged, the dialog not shown again.
struct PlaneAngleLeaving : CommandFixture, ::testing::WithParamInterface<int> {};

TEST_P(PlaneAngleLeaving, WithATypingErrorLeavesWithoutALogLine) {
  kit.queueDialog({dlg::Dialog, {{dlg::Plane2, "a b c"}}, GetParam()});
  // What a second showing would answer: the command must not take it.
  kit.queueDialog({dlg::Dialog, {{dlg::Plane2, "0 0 1"}}, dlg::Exit});
  planeAngleCommand(vx, kCubic);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(kit.messages().size(), 1u);
  EXPECT_EQ(kit.shownDialogs().size(), 1u);
  EXPECT_EQ(kit.callsOf("WindowErase").size(), 1u);
  EXPECT_EQ(kit.dialog(dlg::Dialog), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ExitAndClose, PlaneAngleLeaving,
                         ::testing::Values(static_cast<int>(dlg::Exit), kit::CloseButton));

}  // namespace
}  // namespace shell
