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
  long spaceGroupLine = 0;  // its line number in the file
};

// Reads the first "CELL" line (columns 1-4; wavelength and six values) and
// the first "REM SG" line after it (columns 1-6) that is not "REM SG  ASUN"
// or "REM SG  ORGN" (one integer). Keywords are read in either case, and a
// tab stands for a blank in them. A line whose numbers cannot be read is a
// fatal file error naming `fileName`.
StructureHeader readStructureHeader(std::istream& in, const std::string& fileName);

// The cell of a P4P file, as the start-up and "Calc. P4p Xtal" both read
// it: the first line whose columns 1-5 are "CELL " in either case (a tab
// for the blank; "CELLSD" is no cell line), its first six numbers after
// column 4 (further ones are ignored). Nothing when the file has none.
// Fewer than six numbers, or one that is not a number, is a fatal file error
// naming `fileName` and `unit`. `in` is left after the cell line, whose
// number goes to `cellLine` when given.
std::optional<Cell> readP4pCell(std::istream& in, const std::string& fileName, int unit,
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
