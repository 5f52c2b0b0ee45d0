// vorfax's resources: the main menu, the dialogs and the string table, with
// the ids by which the program names them. The kit renders them.
#pragma once

#include "kit/resource.h"

namespace resources {

// Everything below, as one set for the kit.
const kit::ResourceSet& all();

// ---------------------------------------------------------------- menu
inline constexpr int MenuMain = 30001;

// Command ids of the menu items (the event loop's option code is the id
// minus 40000).
namespace command {
inline constexpr int RID2adozu = 40001;
inline constexpr int RunHabit = 40002;
inline constexpr int EditHabitInp = 40003;
inline constexpr int EditHabitLst = 40004;
inline constexpr int Quavel = 40005;
inline constexpr int Setup = 40006;
inline constexpr int EditVorfaxLog = 40007;
inline constexpr int DOSwindow = 40008;
inline constexpr int EditHatenDat = 40009;
inline constexpr int CalcFaceAngles = 40010;
inline constexpr int EditHbLst = 40011;
inline constexpr int AnalyseFaces = 40012;
inline constexpr int ModelFaces = 40013;  // greyed: never produces a command
inline constexpr int Help = 40014;
inline constexpr int EditPlironLst = 40015;
inline constexpr int CalcP4pXtal = 40016;
inline constexpr int AnalyseSlice = 40017;
inline constexpr int EditBfdhList = 40018;
inline constexpr int CalcBfdhXtal = 40019;
}  // namespace command

// -------------------------------------------------------------- strings
inline constexpr int StringJobFilter = 20001;        // "Molpak file .mmf|*.mmf|..."
inline constexpr int StringStructureFilter = 20002;  // "Shelx file .INS|*.INS|"

// -------------------------------------------------------------- dialogs
// 101: face analysis progress, shown modeless.
namespace progress {
inline constexpr int Dialog = 101;
inline constexpr int Bar = 1016;
}  // namespace progress

// 103: indices of the slice analysis.
namespace slice {
inline constexpr int Dialog = 103;
inline constexpr int Heading = 1011;
inline constexpr int Name = 1010;  // static text replaced by the file's stem
inline constexpr int H = 1065;
inline constexpr int K = 1075;
inline constexpr int L = 1008;
inline constexpr int Ok = 1;
}  // namespace slice

// 104: the splash shown at start-up.
namespace splash {
inline constexpr int Dialog = 104;
}  // namespace splash

// 106: settings.
namespace settings {
inline constexpr int Dialog = 106;
inline constexpr int Asem = 1001;  // first of the method group (position 1)
inline constexpr int Bfdh = 1002;  // position 2
inline constexpr int UseDummy = 1003;
inline constexpr int Verbose = 1013;  // unlabelled field: "v" turns on verbose listings
inline constexpr int Purge = 1004;
inline constexpr int ProbeRadiusAuto = 1006;
inline constexpr int CalculateField = 1009;
inline constexpr int UseHabsym2 = 1014;
inline constexpr int YM = 1017;  // disabled
inline constexpr int UseBlockS = 1020;
inline constexpr int ProbeRadius = 1078;
inline constexpr int Schg = 1081;
inline constexpr int Ok = 1;
}  // namespace settings

// 108: properties of an isolated atom.
namespace isolated_atom {
inline constexpr int Dialog = 108;
inline constexpr int AtomLabel = 1010;  // static text set to the atom's label
inline constexpr int Charge = 1065;
inline constexpr int HabitType = 1075;
inline constexpr int TinkerType = 1008;
inline constexpr int Ok = 1;
}  // namespace isolated_atom

// 110: angle between two planes.
namespace plane_angle {
inline constexpr int Dialog = 110;
inline constexpr int Plane1 = 1013;
inline constexpr int Plane2 = 1015;
inline constexpr int Angle = 1078;
inline constexpr int Calculate = 1;
inline constexpr int Exit = 2;
}  // namespace plane_angle

}  // namespace resources
