// SUB_ANALYSE_F: the face and slice analysis.
#pragma once

#include <memory>

#include "context/vorfax_state.h"
#include "faces/face_state.h"

namespace faces {

// Mode codes passed in.
inline constexpr int kFaceAnalysis = 0;    // the faces of the job's molecule blocks
inline constexpr int kSliceAnalysis = -10; // one (h k l) slice of a chosen structure file
                                           // (any value below -5 selects it)
// Result codes passed out.
inline constexpr int kCellDiffers = 1;     // block_a.ins cell differs from the structure cell
inline constexpr int kMissingBlock = 2;    // a block or slab file cannot be opened
inline constexpr int kStoppedWithMessage = 3;  // stopped at a problem that its own box
                                               // named with its cure

// At the start of a face analysis, with the folder lock held: puts back the
// earlier results when a commit of them was cut short (with a box that says
// so), and removes what killed runs left. false, with a box, when the
// folder holds a commit that slabcomposer did not finish, or a journal that
// cannot be followed (the cure in the box); nothing is touched then.
bool recoverEarlierResults(shell::Vorfax& vx);

// Before a face analysis replaces the results of the earlier one: its
// inputs, each read once and checked as the analysis checks them, in the
// order the analysis needs them. nullptr, with `code` and the box the
// analysis would give, when one is refused: the H-bond list <job>_hb.lst
// when it does not open (missing, a folder, unreadable: the reason) or
// holds no readable line (code unchanged); a block file (block_s.ins with
// "Use block_s") that the analysis would refuse: code 3 with its box when
// it does not open or is unusable (an atom too far out, a line it cannot
// read, no CELL line, no atoms, too many), 2 when missing (with "Use
// block_s" the box of a failed copy, code 3), 1 when block a's cell
// differs; then ru_aty.lst, code 3 and its box at a line without type and
// charge or when it holds no line. A read that fails, or a block cut
// short, is a fatal file error. Writes nothing; `cell` is the structure
// cell.
std::unique_ptr<FaceInputs> readFaceInputs(shell::Vorfax& vx, const shell::Cell& cell,
                                           int& code);

// SUB_ANALYSE_F(cell, code): `cell` is the structure cell, only read. `code`
// is the mode on entry; on return 0 after a face analysis (also one that
// stopped at its own "more than 9999 molecules" message), 1, 2 or 3 as
// above, and unchanged (0 or -10) after a slice analysis and when
// <job>_hb.lst cannot be opened or holds no readable line. The analysis
// shows its own dialogs and messages except for codes 1 and 2; the job
// folder is current again when it returns.
// The inputs are read as the command needs them, each once (see
// readFaceInputs for their refusals); a command given the inputs that
// readFaceInputs read runs from them.
void SUB_ANALYSE_F(shell::Vorfax& vx, const shell::Cell& cell, int& code);
void SUB_ANALYSE_F(shell::Vorfax& vx, const shell::Cell& cell, int& code, FaceInputs inputs);

}  // namespace faces
