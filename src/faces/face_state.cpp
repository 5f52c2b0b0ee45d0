/*
 * Carries out the small services of FaceRun: the Use block_s switch, removing the progress dialog,
 * ending the command with a code and an optional message box, and the face labels of the result
 * rows. stop is the one path that both unloads dialog 101 and sets `code`, so a section ends the
 * command by returning its Step::Stop.
 */
#include "faces/face_state.h"

#include "context/services.h"
#include "faces/analyse.h"
#include "resources.h"

namespace faces {

// The setting is held as a float; any value above one half counts as on.
bool FaceRun::useBlockS() const { return vx.set.RSET(shell::rss::UseBlockS) > 0.5f; }

void FaceRun::unloadProgress() {
  if (!progressShown) return;
  vx.kit.WDialogSelect(resources::progress::Dialog);
  vx.kit.WDialogUnload();
  progressShown = false;
}

Step FaceRun::stop(int result, std::string_view message) {
  unloadProgress();
  if (!message.empty()) shell::messageBox(vx, message);
  code = result;
  return Step::Stop;
}

Step FaceRun::stopAtUnusableBlock(std::string_view problem) {
  // The problem and the cure are joined into one message, so a single OK box carries both.
  return stop(kStoppedWithMessage, shell::joinLines({problem, blockCure()}));
}

std::string_view FaceRun::blockCure() const {
  return useBlockS() ? "Mend block_s.ins (Use block_s copies it over the three blocks), or "
                       "untick Use block_s in Setup"
                     : "Make the blocks again: slabcomposer VORFAX, run in the job folder, "
                       "builds them from p1p.ins";
}

std::string_view ALABEL(int r) {
  static constexpr std::string_view kLabels[row::kUsed] = {
      " 1 0 0", "-1 0 0", " 0 1 0", " 0-1 0", " 0 0 1", " 0 0-1", " 1 0 0", "-1 0 0", " 0 1 0",
      " 0-1 0", " 0 0 1", " 0 0-1", " 1 1 0", " 1 0 1", " 0 1 1", " 1 1 1", "-1 0 1"};
  // Row r takes kLabels[r - 1]; a row outside 1..kUsed, such as 0 or 18..20, gets six blanks, the
  // width of every label.
  return r >= 1 && r <= row::kUsed ? kLabels[r - 1] : std::string_view("      ");
}

}  // namespace faces
