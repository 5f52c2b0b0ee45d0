// pliron: `input`, the cell from the first CELL line of PLIRON.INP.
#include <string>

#include "session.h"

namespace pliron {

namespace {

constexpr std::size_t kLineWidth = 80;  // each line is seen as 80 columns
constexpr int kMaxLines = 1000;         // lines examined for the CELL line

std::string inputFault(std::string_view what) {
  return std::string(what) + " in " + std::string(kInputFile);
}

// Reads wavelength, a, b, c, alpha, beta, gamma from the columns of a CELL
// line (keyword blanked). A slash or null value leaves a field unchanged.
void readCellLine(Session& s, std::string line) {
  line.replace(0, 4, "    ");
  float wavelength = 0.0f;  // read and not used
  Cell& c = s.cell;
  switch (textio::readFree(line, {&wavelength, &c.a, &c.b, &c.c, &c.alpha, &c.beta, &c.gamma})) {
    case textio::ReadStatus::Ok:
      return;
    case textio::ReadStatus::End:
      throw InputError(inputFault("too few numbers on the CELL line"));
    case textio::ReadStatus::Bad:
      throw InputError(inputFault("a value that is not a number on the CELL line"));
  }
}

}  // namespace

void input(Session& s) {
  s.TITLE = "PLIRON RUN" + std::string(40, ' ');
  std::ifstream file = textio::files::openRead(kInputFile, 0, s.folder);
  textio::LineReader lines(file, kLineWidth);
  std::string line;
  for (int n = 1; n <= kMaxLines && lines.next(line); ++n) {
    if (textio::fixed::startsWith(line, "CELL")) {
      readCellLine(s, line);
      return;
    }
  }
  // Also when the line limit is reached first: a run without a cell is of
  // no use, and the earlier cell would be shown as if it had been read.
  throw InputError(inputFault("no CELL line"));
}

}  // namespace pliron
