// QUAVEL: the crystal-shape driver. Builds the crystal habit from the face
// list (method ASEM: haten.dat; method BFDH: pli_face.lst turned into
// haten.dat), expands it by symmetry unless "Use Dummy" is set, lists it in
// the run log and writes the four viewer files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "context/vorfax_state.h"
#include "shape/shape_state.h"

namespace shape {

// Result codes of QUAVEL.
inline constexpr int kShapeMade = 0;              // polyhedron and viewer files made
inline constexpr int kSliceEnergyOrSymmetry = 1;  // positive slice energy, or no symmetry file
inline constexpr int kTooManyCorners = 3;         // more than 20 corners on one face
inline constexpr int kNoFaceFile = 4;             // the face file does not open
inline constexpr int kNoCrystal = 5;              // the planes left no face to draw
inline constexpr int kViewerFieldMisfit = 6;      // a value too wide for the viewer files

// The files of one command are replaced as one set (kit::fileset): the
// face file that BFDH writes, the four viewer files and their copies; the
// same commit removes the picture of the earlier crystal, which the viewer
// drew from the earlier files (it draws the new one from the new set). A
// kill or a full disk never leaves new files beside earlier ones. No other
// program writes these files, so the set has a journal of its own.
inline constexpr std::string_view kQuavelProgram = "Quavel";
inline constexpr std::string_view kQuavelJournal = ".quavel-commit";

// Every file a command for the job `stem` may write or remove, the picture
// among them: what the recovery of a commit cut short may remove as new,
// and whose leftovers (temporaries, backups) it removes.
std::vector<std::string> quavelFiles(std::string_view stem);

// What a command killed in its commit, or before it, left in the job folder
// (the current folder): a commit cut short is undone, the earlier files put
// back, with a box and a run-log line that say so; leftovers are removed.
// false, with the reason in a box and the run log, when the journal cannot
// be followed (the files then stay as they are).
bool recoverEarlierCrystal(shell::Vorfax& vx, std::string_view stem,
                           const kit::fileset::Rename& rename = kit::fileset::systemRename);

// QUAVEL(CELL, NJ, IERR, JNAME, DRIVE): CELL is the structure cell (used for
// the spacings of the plane listing and the BFDH weights); the viewer files
// are named with the first NJ characters of JNAME; DRIVE is the installation
// folder. IERR is set to one of the result codes above; when no crystal
// came out of the planes (code 3 or 5), or it does not fit the viewer files
// (code 6), one box has said so and why; a commit of an earlier command
// that cannot be undone gives code 4 and a box. The settings record, the
// run log, RECMAT and the kit come from `vx`.
void QUAVEL(shell::Vorfax& vx, const shell::Cell& CELL, const int& NJ, int& IERR,
            const std::string& JNAME, const std::filesystem::path& DRIVE);

// The whole command on a working record that the caller provides (QUAVEL
// builds a fresh one): the record tells afterwards what each step left.
void runQuavel(shell::Vorfax& vx, const shell::Cell& CELL, std::string_view jobStem, int& IERR,
               ShapeState& state);

}  // namespace shape
