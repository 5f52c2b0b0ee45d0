// The menu commands of the event loop. Each is carried out to its end
// before the loop takes the next event; the job folder is the current
// folder throughout.
//
// Commands built here (commands.cpp): the edit commands, "&Quavel",
// "Edit_Vorfax.log", "Edit_hb.lst", "&DOSwindow", "&Help", "&Analyse Faces"
// and "Analyse Slice". The larger commands each have a file of their own:
//   settings.cpp     "&Setup"            setupCommand
//   habit.cpp        "&RID2adozu"        habitInputCommand
//                    "&Run_Habit"        habitRunCommand
//   plane_angle.cpp  "Calc. Face Angles" planeAngleCommand
//   p4p_crystal.cpp  "Calc. &P4p Xtal"   p4pCrystalCommand
// What they may use: the context (vorfax_state.h: settings record, job
// identity, atom-type pairs, run log, element table, RECMAT), the services
// (services.h: message boxes, logAndShow, status bar, presence test, editor
// and viewer runs, copies from the installation folder), FWSELECT
// (file_select.h) and the crystal shape QUAVEL (shape/quavel.h).
#pragma once

#include <string_view>

#include "context/vorfax_state.h"

namespace shell {

// "Edit_Habit.inp", "Edit_HABIT.lst", "Edit_haten.dat", "Edit_Pliron.lst",
// "Edit BFDH face list": the editor on the file when it is present, else
// nothing.
void editIfPresent(Vorfax& vx, std::string_view file);

// "&Quavel": the crystal shape, then the viewer as buildAndShowCrystal
// says.
void quavelCommand(Vorfax& vx, const Cell& cell, char CIOSCR);

// The crystal shape QUAVEL on the job's face list; on success the viewer
// and "Quavel finished" in status part 4. Under BFDH every result counts as
// success but a face list that could not be had (code 4) and a crystal
// that the viewer files cannot hold (code 6): no viewer files were made,
// and the viewer would show an earlier crystal. When the planes left no
// crystal (codes 3 and 5) the viewer is started on the files without one
// and status part 4 is cleared.
void buildAndShowCrystal(Vorfax& vx, const Cell& cell, char CIOSCR);

// "Edit_Vorfax.log": closes the log, shows it in the editor when present,
// and reopens it for appending (created again when it has gone).
void editRunLogCommand(Vorfax& vx);

// "Edit_hb.lst": writes the H-bond list template when <job>_hb.lst does not
// exist, then shows the list in the editor.
void editHbListCommand(Vorfax& vx);

// The seven lines of the H-bond list template.
void writeHbListTemplate(std::ostream& out);

// "&DOSwindow": copies pliron and slabcomposer into the job folder, deletes
// pliron.inp and starts the console window there, without waiting.
void consoleCommand(Vorfax& vx);

// The help text in the installation folder.
inline constexpr const char* kHelpFile = "vorfax_help.txt";

// "&Help": opens the help file, hidden; waits until the help viewer ends,
// as it shows the text on vorfax's own terminal.
void helpCommand(Vorfax& vx);

// "&Analyse Faces": checks ru_aty.lst and the job kind; with the folder
// lock held (shared, so that no slabcomposer runs meanwhile) puts back the
// earlier results of a commit cut short, reads and checks every input once
// and runs the face analysis from them, which replaces the earlier results
// as one set; reports a missing block file and a block cell that differs
// from the structure cell.
void analyseFacesCommand(Vorfax& vx, const Cell& cell);

// What the user is told after a face analysis: how to build the blocks when
// one is missing (2), that the block cell differs from the structure cell
// (1); nothing otherwise.
void reportFaceAnalysis(Vorfax& vx, int IERR);

// "Analyse Slice": checks ru_aty.lst as "&Analyse Faces" does, then runs the
// slice analysis.
void analyseSliceCommand(Vorfax& vx, const Cell& cell);

// ---- commands with a file of their own

// "&Setup" (settings.cpp): the settings dialog and the file operations that
// some settings ask for afterwards.
void setupCommand(Vorfax& vx);
// "&RID2adozu" (habit.cpp): habit.inp and ru_aty.lst from habit_s.inp.
void habitInputCommand(Vorfax& vx);
// "&Run_Habit" (habit.cpp): the data-file copies and the run of habit.
void habitRunCommand(Vorfax& vx);
// "Calc. Face Angles" (plane_angle.cpp): the plane-angle tool.
void planeAngleCommand(Vorfax& vx, const Cell& cell);
// "Calc. &P4p Xtal" (p4p_crystal.cpp): the crystal from a P4P file's faces.
void p4pCrystalCommand(Vorfax& vx, const Cell& cell, char CIOSCR);

}  // namespace shell
