// QUAVEL: the crystal-shape driver. Builds the crystal habit from the face
// list (method ASEM: haten.dat; method BFDH: pli_face.lst turned into
// haten.dat), expands it by symmetry unless "Use Dummy" is set, lists it in
// the run log and writes the four viewer files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// QUAVEL(CELL, NJ, IERR, JNAME, DRIVE): CELL is the structure cell (used for
// the spacings of the plane listing and the BFDH weights); the viewer files
// are named with the first NJ characters of JNAME; DRIVE is the installation
// folder. IERR is set to one of the result codes above; when no crystal
// came out of the planes (code 3 or 5), or it does not fit the viewer files
// (code 6), one box has said so and why. The settings record, the run log,
// RECMAT and the kit come from `vx`.
void QUAVEL(shell::Vorfax& vx, const shell::Cell& CELL, const int& NJ, int& IERR,
            const std::string& JNAME, const std::filesystem::path& DRIVE);

// The whole command on a working record that the caller provides (QUAVEL
// builds a fresh one): the record tells afterwards what each step left.
void runQuavel(shell::Vorfax& vx, const shell::Cell& CELL, std::string_view jobStem, int& IERR,
               ShapeState& state);

}  // namespace shape
