// Reading the structure records that slabcomposer takes in: the packed cell
// p1p.ins, and the face blocks and the (111) layer file that it reads back.
#pragma once

#include <array>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "block_files.h"

namespace slabcomposer {

// Input lines are read as 80 columns: longer lines are cut, shorter ones
// padded with blanks.
constexpr std::size_t kLineWidth = 80;

// Replaces every character of columns 1-79 whose code is below 32 by a blank
// and returns the number of columns i (1-79) where column i is a blank and
// column i + 1 holds a character with a code above 32: with the name
// columns blanked, the number of fields after the name.
int CFIELDS(std::string& LINE);

// Turns a-z into A-Z in columns 1-79.
void UCASE(std::string& LINE);

// How an atom list is read.
struct ReadRules {
  int fieldsWithNumber;  // an atom line with exactly this many fields carries
                         // a fragment or molecule number as its last field
  long maxLines;         // lines examined after "FVAR"; 0 = no limit
  bool readCounts;       // take IA, IB, IC from the counts line
};

// The packed cell: 8 fields carry the fragment number; 6000 lines examined.
extern const ReadRules kPackedCellRules;
// Files written by slabcomposer: 7 fields carry the molecule number; every
// line is read.
extern const ReadRules kRereadRules;

// What a reader takes from one structure file.
struct StructureFile {
  Cell A{};
  AtomTable atoms;
  std::vector<long> atomLine;           // line number of each atom in the file
  int NFRAG = 0;                        // largest fragment or molecule number
  std::array<int, 3> counts{};          // I1, I2, I3 of the counts line
  bool cutAtLimit = false;              // lines other than "HKLF" remain after
                                        // the rules' last line examined
};

// Reads `name` in `dir`: the cell from the "CELL" line, then the atom list
// after "FVAR" up to "HKLF", the end of the file or the rules' line limit
// (cutAtLimit tells whether the file went on); "BX" and "REM" lines are
// skipped. Throws textio::FileError when the file is missing, has no
// "CELL" or "FVAR" line, or a number cannot be read.
StructureFile readStructure(std::string_view name, const std::filesystem::path& dir,
                            const ReadRules& rules);

// The same from the text `in` of the file `name` (a file of this run not
// yet in place); errors name `name`.
StructureFile readStructure(std::string_view name, std::istream& in, const ReadRules& rules);

}  // namespace slabcomposer
