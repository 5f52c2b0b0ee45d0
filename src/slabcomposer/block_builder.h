// The block builder: the command line, the packed cell p1p.ins, and the
// near-cubic and face blocks written from it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "block_files.h"
#include "file_set.h"
#include "structure_reader.h"

namespace slabcomposer {

// The packed cells that slabcomposer accepts hold at most this many atoms.
constexpr std::size_t kMaxCellAtoms = 5000;

// Reduced mode (`IVOR` = 1): the arguments, joined with single blanks and cut
// or padded to 80 columns, hold "VORFAX" in any letter case starting within
// columns 1-70.
bool isReducedMode(const std::vector<std::string>& args);

// The packed cell as the blocks are built from it.
struct PackedCell {
  Cell A{};
  AtomTable atoms;
  int NFRAG = 0;
  bool INFRAG = false;  // no fragment information: no layer extraction
};

// Reads p1p.ins from `dir`. Refuses a cell edge that is not positive, more
// than 5000 atoms and a cell without atoms. When any atom lacks a fragment
// number, or carries one below 1, the cell counts as one without fragment
// information: the message goes to `console`, and every fragment number (and
// `NFRAG`) becomes 0.
PackedCell readPackedCell(const std::filesystem::path& dir, std::ostream& console);

// Writes ncube_block.ins and the face blocks of a, b and c into `files`.
void buildBlocks(const PackedCell& cell, bool reduced, FileSet& files, std::ostream& console);

}  // namespace slabcomposer
