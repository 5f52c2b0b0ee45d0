// The job's structure file <job>.INS as the start-up reads it, the dummy
// structure file written from a P4P cell, and the identity HABSYM.LST.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "context/vorfax_state.h"

namespace shell {

struct StructureHeader {
  bool cellFound = false;  // a "CELL" line was read
  Cell cell{};             // its six cell values (the wavelength is not kept)
  long cellLine = 0;       // its line number in the file
  bool spaceGroupFound = false;  // a valid "REM SG" line followed the "CELL" line
  int ISPGR = 0;           // its space-group number; 0 when there is none
};

// Reads the first "CELL" line (columns 1-4 as written; wavelength and six
// values) and the first "REM SG" line after it that is not "REM SG  ASUN"
// or "REM SG  ORGN" (one integer). A line whose numbers cannot be read is a
// fatal file error naming `fileName`.
StructureHeader readStructureHeader(std::istream& in, const std::string& fileName);

// The cell of the first line of a P4P file whose columns 1-4 are "CELL" (as
// written): its first six values after column 4, and the line's number in
// `cellLine` when given. Nothing when there is no such line; a line whose
// numbers cannot be read is a fatal file error.
std::optional<Cell> readP4pCell(std::istream& in, const std::string& fileName,
                                long* cellLine = nullptr);

// Whether the CELL line of the dummy structure file holds `cell` so that
// the start-up reads it back: no value too wide for its field, none that is
// not finite, and a blank before each (an edge of 1000 would run into the
// wavelength or the edge before it).
bool dummyStructureHolds(const Cell& cell);

// The five lines of the dummy structure file for a P4P cell.
void writeDummyStructure(std::ostream& out, const Cell& cell);

// The identity symmetry file HABSYM.LST: one operation, the identity.
void writeIdentitySymmetry(std::ostream& out);

}  // namespace shell
