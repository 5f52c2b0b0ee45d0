// Reading a face block (block_a/b/c.ins) into the atom table: the cell, the
// atoms with their van der Waals radii, the charges of ru_aty.lst, and the
// sort along the block's face normal.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "crystal/elements.h"
#include "faces/face_state.h"

namespace faces {

// The file of a block.
std::string_view blockFileName(Block block);

// One whole block input of the run, in the run's order of steps: the grid
// steps, the copy of block_s.ins (blocks b and c, with "Use block_s"), the
// file read, for block a the cell check against the structure cell and the
// matrices vx.ort, the charges, the sort on x, y or z (largest first), the
// probe-radius status text (block a) and the verbose log lines; the block
// and the charges come from their records (loadBlock, loadCharges). Stops
// the command with code 2 when the file is missing, with its own box (code
// 3) when it is unusable, 1 when block a's cell differs from the structure
// cell.
Step readBlock(FaceRun& run, Block block);

// The copy of block_s.ins over the block's file ("Use block_s"). Stops the
// command with its own box (code 3) when the copy fails.
Step copyBlockS(FaceRun& run, Block block);

// The block in hand from its record (FaceInputs::blocks), shared with the
// slab writer's read of block_b.ins: fills run.atoms (BCELL from the last
// CELL line before FVAR, atoms up to HKLF with names as written, radii,
// INDAT cleared, XMIN/XMAX). When the block has no record yet, its file is
// read into one first, once for the whole command. Charges follow with
// loadCharges. Stops the command with code 2 when the file is missing (no
// box; the shell tells the user), and with one box naming the problem and
// its cure (code 3, FaceRun::stopAtUnusableBlock) when it does not open (a
// folder, no read permission: the reason), has no CELL line before FVAR,
// no atoms, more atoms than the table holds, a line that cannot be read,
// or an atom too far out (atom_bounds.h, in the block cell and the
// structure cell). Block a's cell is compared with the structure cell
// before its atoms are read: code 1, no box, when they differ by more than
// 0.1. A file that ends before FVAR or HKLF is a fatal file error
// (textio::FileError). On a stop the table stays as it was.
Step loadBlock(FaceRun& run, Block block);

// The three blocks (block_s.ins, once for all three, with "Use block_s")
// read into their records before the command deletes or writes anything:
// stops with the box and code of loadBlock at the first one the run would
// refuse, so that the results of the earlier analysis stay (blocks that
// slabcomposer did not finish replacing are refused before, by
// recoverEarlierResults of analyse.h). Each block: unusable or unreadable
// (code 3 and its box), missing (code 2, or the box of a failed copy of
// block_s.ins with "Use block_s"), of another cell (code 1); one cut short
// is the run's fatal file error. Leaves the atom table alone; writes no
// file.
Step checkBlocks(FaceRun& run);

// The charge list ru_aty.lst read into its record (FaceInputs::charges),
// once for the whole command: every line is taken; a later line of a name
// wins. Stops the command with its own box (code 3) naming the line when a
// line lacks its type and charge, and naming the list when it holds no line
// at all. A missing list is a fatal file error.
Step readCharges(FaceRun& run);

// Charges of the record for rows 0..n-1 of the table (read first when
// there is none): a name matches when it equals the atom's name after
// ULCASE of both; an atom that no line names gets 0.0. Stops as readCharges.
Step loadCharges(FaceRun& run, crystal::AtomTable& table, int n);

// ------------------------------------------------------------- pieces

// Result of reading the atoms of a block file from a stream.
struct BlockRead {
  // NothingToRead: the file ends without a line that holds anything but
  // blanks and control characters (empty, or NULs).
  enum class Status { Ok, NoCell, CellDiffers, TooManyAtoms, BadLine, FarAtom, EndBeforeFvar,
                      EndBeforeHklf, NothingToRead };
  Status status = Status::Ok;
  long line = 0;       // the offending line (BadLine, FarAtom)
  long atomLines = 0;  // atom lines up to HKLF (all of them also when too many)
};

// Reads cell and atoms of a block file into `atoms` (see loadBlock).
// An atom outside the bounds of atom_bounds.h, in the block cell and in
// `reachCell` when given, stops the read at its line (FarAtom).
BlockRead readBlockAtoms(std::istream& in, BlockAtoms& atoms,
                         const crystal::ElementTable& elements,
                         const crystal::Cell* structureCell = nullptr,
                         const crystal::Cell* reachCell = nullptr);

// Result of reading the charge list.
struct ChargeRead {
  bool ok = true;
  long line = 0;  // the line without its numbers; 0 (not ok): the list has no line
};

// Reads the list in `in` into `charges` (see readCharges).
ChargeRead readChargeList(std::istream& in, ChargeList& charges);

// Gives rows 0..n-1 their charges from `charges` (see loadCharges).
void applyCharges(const ChargeList& charges, crystal::AtomTable& table, int n);

// Both: gives rows 0..n-1 their charges from the list in `in`, when it reads.
ChargeRead assignCharges(std::istream& in, crystal::AtomTable& table, int n);

}  // namespace faces
