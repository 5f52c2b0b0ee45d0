// "Calc. Face Angles": the plane-angle tool.
#include "shell/plane_angle.h"

#include <cmath>

#include "kit/kit.h"
#include "resources.h"
#include "shell/commands.h"
#include "context/services.h"
#include "textio.h"

namespace shell {
namespace {

namespace dlg = resources::plane_angle;
using crystal::CNVRT;
using crystal::metric::Metric;

// What the dialog holds from one showing to the next within one command.
struct PlaneFields {
  std::string plane1 = "1 0 0";
  std::string plane2 = "0 1 0";
  float angle = 0.0f;
};

// Shows the dialog with the fields; reads the plane strings back. Returns
// the button that ended it (kit::CloseButton when it was closed).
int showDialog(Vorfax& vx, PlaneFields& f) {
  vx.kit.WDialogLoad(dlg::Dialog);
  vx.kit.WDialogSelect(dlg::Dialog);
  vx.kit.WDialogPutReal(dlg::Angle, f.angle);
  vx.kit.WDialogPutString(dlg::Plane1, f.plane1);
  vx.kit.WDialogPutString(dlg::Plane2, f.plane2);
  vx.kit.WDialogShow(kit::ShowMode::Modal);
  const int button = vx.kit.WDialogInfo(kit::DialogInfo::ExitButton);
  f.plane1 = vx.kit.WDialogGetString(dlg::Plane1);
  f.plane2 = vx.kit.WDialogGetString(dlg::Plane2);
  vx.kit.WDialogUnload();
  return button;
}

}  // namespace

Metric reciprocalMetric(const Cell& cell) {
  return crystal::metric::planeMetrics({cell[0], cell[1], cell[2], cell[3] / CNVRT,
                                        cell[4] / CNVRT, cell[5] / CNVRT})
      .reciprocal;
}

float planeAngle(const Metric& g, const PlaneIndices& p1, const PlaneIndices& p2) {
  const float h1 = static_cast<float>(p1[0]), k1 = static_cast<float>(p1[1]),
              l1 = static_cast<float>(p1[2]);
  const float h2 = static_cast<float>(p2[0]), k2 = static_cast<float>(p2[1]),
              l2 = static_cast<float>(p2[2]);
  const float dot = g[0] * h1 * h2 + g[1] * k1 * k2 + g[2] * l1 * l2 +
                    g[4] * (k1 * l2 + k2 * l1) + g[3] * (l2 * h1 + l1 * h2) +
                    g[5] * (h1 * k2 + h2 * k1);
  const Metric direct{};  // not read: the switch 1.0 selects the reciprocal record
  const float Q1 = crystal::metric::MODQ(h1, k1, l1, 1.0f, g, direct);
  const float Q2 = crystal::metric::MODQ(h2, k2, l2, 1.0f, g, direct);
  const float cosine = (1.0f / std::sqrt(Q1 * Q2)) * dot;
  return crystal::metric::CONV(cosine);
}

std::optional<PlaneIndices> readPlane(std::string_view text) {
  PlaneIndices p{0, 0, 0};
  if (textio::readFree(text, {&p[0], &p[1], &p[2]}) != textio::ReadStatus::Ok) return std::nullopt;
  if (p[0] == 0 && p[1] == 0 && p[2] == 0) return std::nullopt;
  // The run-log line holds each index in three columns.
  for (int index : p) {
    if (index < kLowestIndex || index > kHighestIndex) return std::nullopt;
  }
  return p;
}

std::string planeAngleLine(const PlaneIndices& p1, const PlaneIndices& p2, float angle) {
  return textio::fmt::line("(3I3,A2,3I3,A2,F7.2)", p1[0], p1[1], p1[2], " ", p2[0], p2[1],
                           p2[2], " ", angle);
}

void INPLAN(Vorfax& vx, const Cell& cell) {
  const Metric GREC = reciprocalMetric(cell);
  PlaneFields fields;
  for (;;) {
    const int button = showDialog(vx, fields);
    const std::optional<PlaneIndices> p1 = readPlane(fields.plane1);
    const std::optional<PlaneIndices> p2 = readPlane(fields.plane2);
    if (!p1 || !p2) {
      messageBox(vx, joinLines({"Plane " + std::string(p1 ? "2" : "1") +
                                    ": give three whole numbers, not all 0",
                                "as the Miller indices of a plane, each from " +
                                    std::to_string(kLowestIndex) + " to " +
                                    std::to_string(kHighestIndex)}));
      // "Calculate" asks for another try; "Exit" and closing the dialog
      // leave, so that a typing error never holds the user in the dialog.
      if (button != dlg::Calculate) break;
      continue;
    }
    fields.angle = planeAngle(GREC, *p1, *p2);
    vx.log.line(planeAngleLine(*p1, *p2, fields.angle));
    if (button != dlg::Calculate) break;
  }
  vx.kit.WindowErase();
}

void planeAngleCommand(Vorfax& vx, const Cell& cell) { INPLAN(vx, cell); }

}  // namespace shell
