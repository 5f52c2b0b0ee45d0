// Unit numbers of the files that "&Setup", "&RID2adozu", "&Run_Habit" and
// "Calc. &P4p Xtal" open. Like those of file_units.h they name the file in the
// fatal file-error box.
#pragma once

namespace shell::unit {
inline constexpr int DummyFaces = 20;     // dummy.dat
inline constexpr int FaceFile = 21;       // haten.dat
inline constexpr int HabitTemplate = 22;  // habit_s.inp
inline constexpr int HabitInput = 23;     // habit.inp
inline constexpr int ChargeList = 24;     // ru_aty.lst
inline constexpr int MolCharges = 25;     // qev/qev<NN>_chg.log
inline constexpr int MolCoordinates = 26; // qev/qev<NN>.xyz
inline constexpr int MolTypes = 27;       // qev/qev<NN>_aty.lst
inline constexpr int Youngs = 28;         // YOUNGS.DAT
inline constexpr int ChosenP4p = 29;      // the P4P file chosen in the file dialog
}  // namespace shell::unit
