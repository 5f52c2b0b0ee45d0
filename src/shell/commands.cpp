#include "shell/commands.h"

#include <fstream>
#include <memory>
#include <utility>

#include "faces/analyse.h"
#include "file_set.h"
#include "shape/quavel.h"
#include "context/file_units.h"
#include "context/services.h"
#include "pending_file.h"
#include "textio.h"

namespace shell {

void editIfPresent(Vorfax& vx, std::string_view file) {
  if (isPresent(vx, file)) runEditor(vx, file);
}

void buildAndShowCrystal(Vorfax& vx, const Cell& cell, char CIOSCR) {
  int IERR = shape::kShapeMade;
  shape::QUAVEL(vx, cell, vx.job.NJ, IERR, vx.job.JNAME, vx.job.DRIVE);
  // Under BFDH the viewer shows whatever crystal the shape made; without a
  // face list it made none, and the viewer would show an earlier crystal
  // as the new one. When the planes left no crystal, the shape's box has
  // said why; the viewer is started on the files that hold none, so that
  // it shows no earlier crystal in its place, and nothing claims success.
  // A crystal that the viewer files cannot hold left the earlier files:
  // the viewer is not started on them.
  const bool noCrystal = IERR == shape::kTooManyCorners || IERR == shape::kNoCrystal;
  const bool noViewerFiles = IERR == shape::kNoFaceFile || IERR == shape::kViewerFieldMisfit;
  if (vx.set.IRSET(irs::Method) == 2 && !noViewerFiles) IERR = shape::kShapeMade;
  if (IERR != shape::kShapeMade && !noCrystal) return;
  // A viewer that failed (it could not write its picture, and said so on
  // the console) has not shown the crystal either; the run log keeps that
  // this crystal has no picture.
  const int viewerStatus = runViewer(vx, CIOSCR);
  const bool viewerFailed = viewerStatus > 0;
  if (viewerFailed && !noCrystal) {
    vx.log.free("vupl ended with status " + std::to_string(viewerStatus) +
                ": the crystal was not drawn into " + vx.job.JNAME +
                ".svg (vupl's reason is on the console)");
  }
  statusText(vx, part::Progress, noCrystal || viewerFailed ? " " : "Quavel finished");
}

void quavelCommand(Vorfax& vx, const Cell& cell, char CIOSCR) {
  const bool bfdh = vx.set.IRSET(irs::Method) == 2;
  statusText(vx, part::Progress, bfdh ? "Quavel running 1 / d" : "Quavel running ASEM");
  buildAndShowCrystal(vx, cell, CIOSCR);
}

void editRunLogCommand(Vorfax& vx) {
  vx.log.close();
  if (isPresent(vx, RunLog::kName)) runEditor(vx, RunLog::kName);
  // Reopened whether or not the editor left the file: later output of every
  // part of the program goes on into the log.
  vx.log.reopen();
}

void writeHbListTemplate(std::ostream& out) {
  for (const char* line : {"H-bond_donors", "REM put H-Bond Donor atoms 1 per line here",
                           "REM H3 etc. without the REM", "H-bond_acceptors",
                           "REM put H-Bond Acceptor atoms 1 per line here",
                           "REM O6 etc. without the REM", "END"}) {
    out << line << '\n';
  }
}

void editHbListCommand(Vorfax& vx) {
  vx.job.NJ = static_cast<int>(vx.job.JNAME.size());
  const std::string name = vx.job.JNAME + "_hb.lst";
  if (!textio::files::exists(name)) {
    // Written aside: a cut template would be kept as the list.
    textio::PendingFile out(name, unit::HbList);
    writeHbListTemplate(out.out());
    out.commit();
  }
  runEditor(vx, name);
}

void consoleCommand(Vorfax& vx) {
  copyFromInstallation(vx, "pliron");
  copyFromInstallation(vx, "slabcomposer");
  vx.kit.IOsDeleteFile("pliron.inp");
  vx.kit.IOsCommand({installPath(vx, "console")}, 0);
}

// The help viewer shows the text on the terminal that vorfax's console
// reads too, so vorfax waits until the user has left it.
void helpCommand(Vorfax& vx) {
  vx.kit.IOsCommand({installPath(vx, "help"), installPath(vx, kHelpFile)},
                    kit::CommandHidden | kit::CommandWait);
}

namespace {

// The face and slice analyses read ru_aty.lst without an error branch:
// both check for it first. A list that is there but does not open (a
// folder, no read permission) is named with what is wrong with it.
bool checkChargeList(Vorfax& vx) {
  constexpr std::string_view kList = "ru_aty.lst";
  vx.set.IRSET(irs::RuAtyPresent) = isPresent(vx, kList) ? 1 : 0;
  const std::string why = textio::files::unreadableReason(kList);
  if (why.empty() || why == textio::files::kNotFound) {
    if (vx.set.IRSET(irs::RuAtyPresent) != 0) return true;
    messageBox(vx, "Click RID2adozu to generate input");
    return false;
  }
  messageBox(vx, joinLines({std::string(kList) + " cannot be read: " + why,
                            "Mend it or move it away, then click RID2adozu to generate input"}));
  return false;
}

}  // namespace

void analyseFacesCommand(Vorfax& vx, const Cell& cell) {
  int IERR = faces::kFaceAnalysis;
  if (!checkChargeList(vx)) return;
  if (vx.set.IRSET(irs::PlainJob) != 0) {
    messageBox(vx, "INS file with QEV options required");
    helpCommand(vx);
    return;
  }
  // Held to the end of the command: no slabcomposer replaces the blocks
  // while the analysis reads them, or starts while it puts its results in
  // place.
  const kit::fileset::FolderLock lock(".", kit::fileset::FolderLock::Mode::Shared);
  if (lock.busy()) {
    messageBox(vx, "slabcomposer is at work in the job folder: start Analyse Faces when it has "
                   "ended");
    return;
  }
  if (!faces::recoverEarlierResults(vx)) return;
  // Inputs the analysis would refuse leave the earlier results: each is
  // read once, here, and the analysis runs from what was read.
  std::unique_ptr<faces::FaceInputs> inputs = faces::readFaceInputs(vx, cell, IERR);
  if (!inputs) {
    reportFaceAnalysis(vx, IERR);
    return;
  }
  faces::SUB_ANALYSE_F(vx, cell, IERR, std::move(*inputs));
  reportFaceAnalysis(vx, IERR);
}

void reportFaceAnalysis(Vorfax& vx, int IERR) {
  if (IERR == faces::kMissingBlock) {
    messageBox(vx, joinLines({"Run slabcomposer VORFAX in the job folder:",
                              "from p1p.ins, one packed unit cell, it writes",
                              "block_a.ins, block_b.ins and block_c.ins",
                              "(scripts/pack_cell.py writes p1p.ins from a CIF)"}));
  } else if (IERR == faces::kCellDiffers) {
    messageBox(vx, "Cell of block_a.ins differs from the structure cell");
  }
}

void analyseSliceCommand(Vorfax& vx, const Cell& cell) {
  if (!checkChargeList(vx)) return;
  int IERR = faces::kSliceAnalysis;
  faces::SUB_ANALYSE_F(vx, cell, IERR);
}

}  // namespace shell
