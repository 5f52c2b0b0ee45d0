// The event loop SPARE, the event reader MREAD and the unused event poll
// SMREAD. The window text output SOUT is one of the run context's services.
#pragma once

#include <string_view>

#include "resources.h"
#include "context/services.h"
#include "context/vorfax_state.h"

namespace shell {

// The main window's menu resource; a menu command's option code is its
// command id minus kCommandBase.
inline constexpr int kMainMenu = resources::MenuMain;
inline constexpr int kCommandBase = 40000;

// Option codes (IVAL) of MREAD and the loop: a menu command's id minus
// kCommandBase.
namespace option {
namespace cmd = resources::command;
inline constexpr int Rid2adozu = cmd::RID2adozu - kCommandBase;          // 1
inline constexpr int RunHabit = cmd::RunHabit - kCommandBase;            // 2
inline constexpr int EditHabitInp = cmd::EditHabitInp - kCommandBase;    // 3
inline constexpr int EditHabitLst = cmd::EditHabitLst - kCommandBase;    // 4
inline constexpr int Quavel = cmd::Quavel - kCommandBase;                // 5
inline constexpr int Setup = cmd::Setup - kCommandBase;                  // 6
inline constexpr int EditRunLog = cmd::EditVorfaxLog - kCommandBase;     // 7
inline constexpr int DosWindow = cmd::DOSwindow - kCommandBase;          // 8
inline constexpr int EditHaten = cmd::EditHatenDat - kCommandBase;       // 9
inline constexpr int FaceAngles = cmd::CalcFaceAngles - kCommandBase;    // 10
inline constexpr int EditHbList = cmd::EditHbLst - kCommandBase;         // 11
inline constexpr int AnalyseFaces = cmd::AnalyseFaces - kCommandBase;    // 12
inline constexpr int ModelFaces = cmd::ModelFaces - kCommandBase;        // 13 (greyed, never sent)
inline constexpr int Help = cmd::Help - kCommandBase;                    // 14
inline constexpr int EditPlironLst = cmd::EditPlironLst - kCommandBase;  // 15
inline constexpr int P4pXtal = cmd::CalcP4pXtal - kCommandBase;          // 16
inline constexpr int AnalyseSlice = cmd::AnalyseSlice - kCommandBase;    // 17
inline constexpr int EditBfdhList = cmd::EditBfdhList - kCommandBase;    // 18
inline constexpr int BfdhXtal = cmd::CalcBfdhXtal - kCommandBase;        // 19
inline constexpr int EndLoop = 20;       // the close request, as the loop sees it
inline constexpr int Redrawn = 100;      // expose or resize: the window was cleared
inline constexpr int CloseRequest = 500; // close request, as MREAD gives it
inline constexpr int Other = 999;        // any other event
}  // namespace option

// Waits for the next event and gives its option code: expose or resize
// clear the window (100); a close request gives 500; a menu command 40001 to
// 40019 gives its id minus 40000; anything else 999.
int MREAD(Vorfax& vx);

// Takes one event without waiting: a key press sets `key`, an expose or
// resize sets `redraw` to 1; both are 0 first. Nothing calls it.
void SMREAD(Vorfax& vx, int& key, int& redraw);

// Carries out one menu command by its option code (codes without an action
// do nothing).
void runCommand(Vorfax& vx, int IVAL, const Cell& cell, char CIOSCR);

// The event loop: one event per turn, each command run to its end and the
// run log written out after it (a write error is the fatal file error of
// VORFAX.LOG); returns when the main window is closed.
void SPARE(Vorfax& vx, const Cell& cell, char CIOSCR);

}  // namespace shell
