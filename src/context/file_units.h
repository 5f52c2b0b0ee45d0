// Unit numbers of the files that vorfax's shell opens. They name the file in
// the fatal file-error box ("error, file, unit"), as the program's units did.
#pragma once

namespace shell::unit {
inline constexpr int Instance = 11;       // pelvan/dir<digit>.def
inline constexpr int Log = 12;            // VORFAX.LOG
inline constexpr int AtomTypes = 13;      // htypcon.dat
inline constexpr int Structure = 14;      // <job>.INS
inline constexpr int P4p = 15;            // <job>.p4p
inline constexpr int Habsym = 16;         // HABSYM.LST
inline constexpr int SpgTable = 17;       // SPG_A.LST
inline constexpr int PlironInp = 18;      // PLIRON.INP
inline constexpr int HbList = 19;         // <job>_hb.lst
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
inline constexpr int Arguments = 0;       // the command line (no file)
}  // namespace shell::unit
