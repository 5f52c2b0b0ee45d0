// The event loop SPARE, the event reader MREAD, the window text output SOUT
// and the unused event poll SMREAD.
#pragma once

#include <string_view>

#include "resources.h"
#include "shell/vorfax_state.h"

namespace shell {

// The main window's menu resource; a menu command's option code is its
// command id minus kCommandBase.
inline constexpr int kMainMenu = resources::MenuMain;
inline constexpr int kCommandBase = 40000;

// Option codes (IVAL) of MREAD and the loop.
namespace option {
inline constexpr int Rid2adozu = 1;      // "&RID2adozu"
inline constexpr int RunHabit = 2;       // "&Run_Habit"
inline constexpr int EditHabitInp = 3;   // "Edit_Habit.inp"
inline constexpr int EditHabitLst = 4;   // "Edit_HABIT.lst"
inline constexpr int Quavel = 5;         // "&Quavel"
inline constexpr int Setup = 6;          // "&Setup"
inline constexpr int EditRunLog = 7;     // "Edit_Vorfax.log"
inline constexpr int DosWindow = 8;      // "&DOSwindow"
inline constexpr int EditHaten = 9;      // "Edit_haten.dat"
inline constexpr int FaceAngles = 10;    // "Calc. Face Angles"
inline constexpr int EditHbList = 11;    // "Edit_hb.lst"
inline constexpr int AnalyseFaces = 12;  // "&Analyse Faces"
inline constexpr int ModelFaces = 13;    // "Model Faces" (greyed, never sent)
inline constexpr int Help = 14;          // "&Help"
inline constexpr int EditPlironLst = 15; // "Edit_Pliron.lst"
inline constexpr int P4pXtal = 16;       // "Calc. &P4p Xtal"
inline constexpr int AnalyseSlice = 17;  // "Analyse Slice"
inline constexpr int EditBfdhList = 18;  // "Edit BFDH face list"
inline constexpr int BfdhXtal = 19;      // "Calc.&BFDH Xtal"
inline constexpr int EndLoop = 20;       // the close request, as the loop sees it
inline constexpr int Redrawn = 100;      // expose or resize: the window was cleared
inline constexpr int CloseRequest = 500; // close request, as MREAD gives it
inline constexpr int Other = 999;        // any other event
}  // namespace option

// Waits for the next event and gives its option code: expose or resize
// clear the window (100); a close request gives 500; a menu command 40001 to
// 40019 gives its id minus 40000; anything else 999.
int MREAD(Vorfax& vx);

// Draws `LINE` into the main window at horizontal position 100 and vertical
// position 1 (300 when flag is 0). Every call draws at the same place.
void SOUT(Vorfax& vx, std::string_view LINE, int flag);

// Takes one event without waiting: a key press sets `key`, an expose or
// resize sets `redraw` to 1; both are 0 first. Nothing calls it.
void SMREAD(Vorfax& vx, int& key, int& redraw);

// Carries out one menu command by its option code (codes without an action
// do nothing).
void runCommand(Vorfax& vx, int IVAL, const Cell& cell, char CIOSCR);

// The event loop: one event per turn, each command run to its end; returns
// when the main window is closed.
void SPARE(Vorfax& vx, const Cell& cell, char CIOSCR);

}  // namespace shell
