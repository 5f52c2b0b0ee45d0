// "Calc. &P4p Xtal": the crystal habit from the faces measured on a crystal
// and listed in a P4P file.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "context/vorfax_state.h"

namespace shell {

struct FaceFileResult {
  int NFACE = 0;  // face lines taken
  // Set when a face line holds a value that the face file's record
  // "(3I4,F10.3)" cannot hold with a blank before it (the first index beyond
  // -999 .. 9999, the others beyond -99 .. 999, a distance times 100 beyond
  // -9999.999 .. 99999.999 or not finite): the text of the box, which names
  // the P4P file, the line and the line's text. The face file is then not to
  // be used.
  std::optional<std::string> refused;
};

// The face lines that follow (columns 1-4 "FACE" as written, upper case),
// written to `out` as the face file: the title, one record per face (indices
// rounded to the nearest whole number, the distance times 100), and the end
// record when there was at least one face. `linesBefore` is the number of
// lines of the file before `in` (the cell line's number), so that a line is
// named by its number in the file. Writing stops at a face line that
// is refused. Fewer than four numbers on a face line, or one that is not a
// number (or an index too large for an integer), is a fatal file error.
FaceFileResult writeFaceFile(std::istream& in, const std::string& fileName, std::ostream& out,
                             long linesBefore = 0);

// The message shown when the P4P cell is not the structure cell: both
// cells, 180 characters joined by carriage returns.
std::string cellMismatchText(const Cell& structureCell, const Cell& p4pCell);

}  // namespace shell
