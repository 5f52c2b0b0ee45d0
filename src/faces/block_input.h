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
// probe-radius status text (block a) and the verbose log lines. Stops the
// command with code 2 when the file is missing, with its own box (code 3)
// when it is unusable, 1 when block a's cell differs from the structure cell.
Step readBlock(FaceRun& run, Block block);

// The copy of block_s.ins over the block's file ("Use block_s"). Stops the
// command with its own box (code 3) when the copy fails.
Step copyBlockS(FaceRun& run, Block block);

// The file read alone, shared with the slab writer's read of block_b.ins:
// opens `fileName` in the job folder and fills run.atoms (BCELL from the last
// CELL line before FVAR, atoms up to HKLF with names as written, radii,
// INDAT cleared, XMIN/XMAX). Charges follow with loadCharges. Stops the
// command with code 2 when the file is missing (no box; the shell tells the
// user), and with one box naming the problem and its cure (code 3,
// FaceRun::stopAtUnusableBlock) when it has no CELL line before FVAR,
// no atoms, more atoms than the table holds, a line that cannot be read, or
// an atom too far out (atom_bounds.h, in the block cell and the structure
// cell).
// With `structureCell` the block cell is compared with it before the atoms
// are read: code 1, no box, when they differ by more than 0.1. A file that
// ends before FVAR or HKLF is a fatal file error (textio::FileError).
Step loadBlockFile(FaceRun& run, std::string_view fileName,
                   const crystal::Cell* structureCell = nullptr);

// The three block files (block_s.ins in their place with "Use block_s") read
// as the run will read them, before the command deletes or writes anything:
// stops with the box and code of loadBlockFile at the first one the run
// would refuse, so that the results of the earlier analysis stay (blocks
// that slabcomposer did not finish replacing are refused before, by
// recoverEarlierResults of analyse.h). Each block: unusable (code 3 and its
// box), missing (code 2, or the box of a failed copy of block_s.ins with
// "Use block_s"), of another cell (code 1); one cut short is the run's
// fatal file error. Fills run.atoms; writes no file.
Step checkBlocks(FaceRun& run);

// Charges of ru_aty.lst for rows 0..n-1 of the table: every line is taken;
// a name matches when it equals the atom's name after ULCASE of both; a
// later line wins; an atom that no line names gets 0.0. Stops the command
// with its own box (code 3) naming the line when a line lacks its type and
// charge. A missing list is a fatal file error.
Step loadCharges(FaceRun& run, crystal::AtomTable& table, int n);

// ------------------------------------------------------------- pieces

// Result of reading the atoms of a block file from a stream.
struct BlockRead {
  enum class Status { Ok, NoCell, CellDiffers, TooManyAtoms, BadLine, FarAtom, EndBeforeFvar,
                      EndBeforeHklf };
  Status status = Status::Ok;
  long line = 0;       // the offending line (BadLine, FarAtom)
  long atomLines = 0;  // atom lines up to HKLF (all of them also when too many)
};

// Reads cell and atoms of a block file into `atoms` (see loadBlockFile).
// An atom outside the bounds of atom_bounds.h, in the block cell and in
// `reachCell` when given, stops the read at its line (FarAtom).
BlockRead readBlockAtoms(std::istream& in, BlockAtoms& atoms,
                         const crystal::ElementTable& elements,
                         const crystal::Cell* structureCell = nullptr,
                         const crystal::Cell* reachCell = nullptr);

// Result of reading the charge list.
struct ChargeRead {
  bool ok = true;
  long line = 0;  // the line without its numbers
};

// Gives rows 0..n-1 their charges from the list in `in` (see loadCharges).
ChargeRead assignCharges(std::istream& in, crystal::AtomTable& table, int n);

}  // namespace faces
