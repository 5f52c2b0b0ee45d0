// "Calc. &P4p Xtal": the crystal habit from the faces of a P4P file.
#include "shell/p4p_crystal.h"

#include <cmath>
#include <fstream>

#include "crystal/cellcompare.h"
#include "kit/kit.h"
#include "shape/quavel.h"
#include "context/file_units.h"
#include "shell/commands.h"
#include "shell/structure_file.h"
#include "pending_file.h"
#include "context/services.h"
#include "textio.h"

namespace shell {
namespace {

constexpr std::size_t kLineWidth = 256;
constexpr const char* kFaceFile = "haten.dat";
// Read back free-form by the crystal shape: every value after the first
// needs a blank before it.
constexpr const char* kFaceRecord = "(3I4,F10.3)";

// Largest cell distance (edges in angstrom and angles in degrees counted
// alike) at which the P4P cell is taken as the structure cell.
constexpr float kCellTolerance = 1.0f;

textio::FileError badLine(const std::string& what, const std::string& line,
                          const std::string& fileName) {
  return textio::FileError(what + " '" + textio::fmt::printable(line) + "'", fileName,
                           unit::ChosenP4p);
}

// The nearest whole number (halves away from zero) of a face index; a
// value that no integer holds is a bad face line.
bool roundIndex(float v, int& out) {
  if (!std::isfinite(v) || std::fabs(v) >= 2147483520.0f) return false;
  out = static_cast<int>(std::lround(v));
  return true;
}

}  // namespace

FaceFileResult writeFaceFile(std::istream& in, const std::string& fileName, std::ostream& out,
                             long linesBefore) {
  textio::fmt::put(out, "\n", "(A38)", "Dummy haten.dat data*100 from P4P file");
  textio::LineReader lines(in, kLineWidth, textio::LineReader::Tabs::Separating);
  std::string line;
  FaceFileResult result;
  int& NFACE = result.NFACE;
  while (lines.next(line)) {
    if (textio::fixed::field(line, 1, 4) != "FACE") continue;
    ++NFACE;
    float P4A[4] = {};
    if (textio::readFree(textio::fixed::field(line, 5, kLineWidth),
                         {&P4A[0], &P4A[1], &P4A[2], &P4A[3]}) != textio::ReadStatus::Ok) {
      throw badLine("face line without four numbers", line, fileName);
    }
    int IFACE[3] = {};
    for (int i = 0; i < 3; ++i) {
      if (!roundIndex(P4A[i], IFACE[i])) throw badLine("face index out of range", line, fileName);
    }
    P4A[3] = P4A[3] * 100.0f;
    // A value that the record cannot hold would be written as asterisks
    // (or "Infinity"), or run into the value before it: no reader of the
    // face file takes that.
    const std::size_t misfit = textio::fmt::firstUnreadable(
        kFaceRecord, {textio::fmt::item(IFACE[0]), textio::fmt::item(IFACE[1]),
                      textio::fmt::item(IFACE[2]), textio::fmt::item(P4A[3])});
    if (misfit != textio::fmt::kAllFit) {
      result.refused = joinLines(
          {fileName + " line " + std::to_string(linesBefore + lines.lineNumber()) + ": " +
               textio::fmt::trimmed(line),
           misfit < 3 ? "A face index is too large for the face file (I4)"
                      : "The face distance times 100 is too large for the face file (F10.3)",
           std::string(kFaceFile) + " was not changed"});
      return result;
    }
    textio::fmt::put(out, "\n", kFaceRecord, IFACE[0], IFACE[1], IFACE[2], P4A[3]);
  }
  if (NFACE > 0) textio::fmt::put(out, "\n", "(A10)", "99 0 0 0.0");
  return result;
}

std::string cellMismatchText(const Cell& structureCell, const Cell& p4pCell) {
  const char* layout = "(A9,3F7.3,3F8.2)";
  const Cell& s = structureCell;
  const Cell& p = p4pCell;
  const std::string LINE1 =
      textio::fmt::line(layout, "INS CELL ", s[0], s[1], s[2], s[3], s[4], s[5]);
  const std::string LINE2 =
      textio::fmt::line(layout, "P4P CELL ", p[0], p[1], p[2], p[3], p[4], p[5]);
  return joinLines({"P4p Unit Cell error", LINE1, LINE2,
                    "You can try to transform the P4P file using Korvin"});
}

void p4pCrystalCommand(Vorfax& vx, const Cell& cell, char CIOSCR) {
  const std::string jobFolder = vx.kit.IOsDirName();
  std::string LINE;
  vx.kit.WSelectFile("P4P file|*.p4p|", kit::FileChangeFolder, LINE,
                     "Find the P4P file or Cancel.");
  if (vx.kit.WDialogInfo(kit::DialogInfo::Outcome) == 0) return;
  // The face file belongs in the job folder, wherever the P4P file lies.
  vx.kit.IOsDirChange(jobFolder);

  // A chosen path that does not open (a folder, a file without read
  // permission) is refused with what is wrong with it; a name typed for a
  // file that is not there ends the command as a cancel does.
  const std::string why = textio::files::unreadableReason(LINE);
  if (why == textio::files::kNotFound) return;
  if (!why.empty()) {
    const std::string problem = LINE + " cannot be read: " + why;
    const bool folder = why == textio::files::kIsFolder;
    messageBox(vx, folder ? joinLines({problem, "Choose the P4P file in it"}) : problem);
    return;
  }
  std::ifstream p4p(LINE);
  if (!p4p) return;
  textio::files::nameInput(p4p, LINE, unit::ChosenP4p);
  long cellLine = 0;
  const std::optional<Cell> P4A = readP4pCell(p4p, LINE, unit::ChosenP4p, &cellLine);
  if (!P4A) return;
  const crystal::CellDistances d = crystal::CELME(cell, *P4A);
  if (std::fabs(d.D1) > kCellTolerance) {
    messageBox(vx, cellMismatchText(cell, *P4A));
    return;
  }

  // The face file replaces the earlier one only when it is complete: a bad
  // face line ends the program and leaves the earlier face file in place.
  // A value that does not fit it refuses the face file in the same way,
  // with a box naming the line.
  int NFACE = 0;
  {
    textio::PendingFile haten(kFaceFile, unit::FaceFile);
    const FaceFileResult made = writeFaceFile(p4p, LINE, haten.out(), cellLine);
    if (made.refused) {
      haten.discard();
      messageBox(vx, *made.refused);
      return;
    }
    NFACE = made.NFACE;
    haten.commit();
  }
  // Measured faces are taken as listed, without symmetry expansion.
  if (NFACE > 0) vx.set.IRSET(irs::UseDummy) = 1;
  if (NFACE < 6) return;

  buildAndShowCrystal(vx, cell, CIOSCR);
}

}  // namespace shell
