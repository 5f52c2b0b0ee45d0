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
  std::vector<long> atomLine;  // line of p1p.ins of each atom
  int NFRAG = 0;
  bool INFRAG = false;  // no fragment information: no layer extraction
};

// Reads p1p.ins from `dir`. Refuses a cell edge that is not positive, a
// cell value that the cell line of the blocks cannot hold (an edge written
// too long or as 0, an angle too wide), more than 5000 atoms and a cell
// without atoms. When any atom lacks a fragment number, or carries one
// below 1, the cell counts as one without fragment information: the message
// goes to `console`, and every fragment number (and `NFRAG`) becomes 0.
PackedCell readPackedCell(const std::filesystem::path& dir, std::ostream& console);

// One block file of the run: its name, its header, its cells.
struct PlannedBlock {
  std::string_view name;
  bool ncube = false;          // ncube_block.ins; else a block of `face`
  Face face = Face::A;
  std::string_view remark;     // layer remark of a face block; empty: none
  BlockCounts n;
  std::string_view message;    // console line once it is written; empty: none
};

// The block files of a run, in the order they are written: ncube_block.ins,
// then for a, b and c the double layer and, where that is too narrow, the
// single layer.
std::vector<PlannedBlock> planBlocks(const PackedCell& cell, bool reduced);

// Refuses, naming the atom's line of p1p.ins, a cell whose blocks the face
// analysis would refuse or whose numbers their fields cannot hold: an atom
// that in block_a.ins, block_b.ins or block_c.ins lies outside the bound of
// the face analysis (crystal/block_exchange.h), and a fragment number that
// makes a molecule number too wide. Within that bound every coordinate of
// every block and layer file fits its field.
void checkBlocks(const PackedCell& cell, const std::vector<PlannedBlock>& plan);

// Writes the planned blocks into `files`, each followed by its console line.
void writeBlocks(const PackedCell& cell, const std::vector<PlannedBlock>& plan,
                 kit::fileset::FileSet& files, std::ostream& console);

// Plans, checks and writes ncube_block.ins and the face blocks of a, b and c:
// nothing is written for a cell that checkBlocks refuses.
void buildBlocks(const PackedCell& cell, bool reduced, kit::fileset::FileSet& files,
                 std::ostream& console);

}  // namespace slabcomposer
