// The job-wide records of vorfax and the context that carries them.
//
// One `Vorfax` object lives for the whole run (built in main). Every part of
// the program that needs the settings, the job identity, the atom-type pairs,
// the run log or the platform layer takes it by reference. The records that
// the crystallographic routines own (element table, atom table, ORT/ORTI/
// RECMAT) are defined in src/crystal and held here; the cell, the launcher digit and the
// space-group number travel by argument, as the program's routines pass them.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "crystal/cell.h"
#include "crystal/elements.h"
#include "crystal/types.h"
#include "context/run_log.h"

namespace kit {
class Kit;
}

namespace shell {

// A unit cell: a, b, c (angstrom), alpha, beta, gamma (degrees).
using Cell = crystal::Cell;

// Slots of the integer half of the settings record (IRSET), 1-based.
namespace irs {
inline constexpr int Method = 1;          // 1 ASEM, 2 BFDH
inline constexpr int UseHabsym2 = 2;      // symmetry expansion reads HABSYM2.LST
inline constexpr int Platform = 3;        // platform code (4 = NT family)
inline constexpr int Verbose = 4;         // verbose listings in the run log
inline constexpr int PairCount = 5;       // atom-type pairs read from htypcon.dat
inline constexpr int UseDummy = 7;        // face file taken without symmetry expansion
inline constexpr int Purge = 8;           // purge face analysis files
inline constexpr int ProbeAuto = 9;       // probe radius series
inline constexpr int CalcField = 11;      // field maps
inline constexpr int Centric = 12;        // the symmetry operations include the inversion
inline constexpr int PlainJob = 13;       // 1 plain job, 0 molecule job
inline constexpr int HasP4p = 14;         // <job>.p4p exists (plain jobs)
inline constexpr int InsExisted = 16;     // <job>.INS existed at start-up
inline constexpr int Youngs = 17;         // "YM": write YOUNGS.DAT before HABIT runs
inline constexpr int RuAtyPresent = 19;   // ru_aty.lst is present
inline constexpr int HasP4pToo = 21;      // same as HasP4p
inline constexpr int NoP4p = 22;          // no <job>.p4p for a plain job
}  // namespace irs

// Slots of the real half of the settings record (RSET), 1-based.
namespace rss {
inline constexpr int ProbeRadius = 1;     // probe radius of the face analysis
inline constexpr int ProbeOffset = 2;     // probe start offset
inline constexpr int ScanStart = 3;       // scan start coordinate
inline constexpr int HabitInpAtStart = 4; // 1.0 when habit.inp was in the start folder
inline constexpr int ShortestEdge = 6;    // shortest of a, b, c
inline constexpr int VerboseRan = 10;     // an analysis has run verbose
inline constexpr int UseBlockS = 11;      // "Use block_s": 1.0 ticked
inline constexpr int Schg = 16;           // SCHG
inline constexpr int SpaceGroup = 18;     // space-group number as a real
}  // namespace rss

// The settings record IRSET/RSET. Settings are not saved: they last until
// the program ends and start each run from reset().
struct Settings {
  static constexpr int kSlots = 30;
  std::array<int, kSlots> irset{};
  std::array<float, kSlots> rset{};

  // Slot access, 1-based as the program numbers the slots.
  int& IRSET(int slot) { return irset.at(static_cast<std::size_t>(slot - 1)); }
  int IRSET(int slot) const { return irset.at(static_cast<std::size_t>(slot - 1)); }
  float& RSET(int slot) { return rset.at(static_cast<std::size_t>(slot - 1)); }
  float RSET(int slot) const { return rset.at(static_cast<std::size_t>(slot - 1)); }

  // Start values: every slot 0 except method ASEM, probe radius 1.5, SCHG 1.0.
  void reset() {
    irset.fill(0);
    rset.fill(0.0f);
    IRSET(irs::Method) = 1;
    RSET(rss::ProbeRadius) = 1.5f;
    RSET(rss::Schg) = 1.0f;
  }
};

// Job identity: the job name, its length and the installation folder.
// `DRIVE` stands for the program's "<drive>:\exe\": the folder that holds
// pelvan/dir<digit>.def, the data files and the outside programs.
struct JobIdentity {
  static constexpr int kMaxName = 50;
  std::string JNAME;               // the job name, at most 50 characters, no blank fill
  int NJ = 0;                      // its length
  std::filesystem::path DRIVE;     // installation folder (see installPath in services.h)
};

// Atom-type pairs of htypcon.dat: force-field type IMM3P -> HABIT type IHAGP.
struct AtomTypePairs {
  static constexpr int kCapacity = 11;
  std::array<int, kCapacity> IHAGP{};
  std::array<int, kCapacity> IMM3P{};
  int count = 0;
};

// The context of one run of vorfax.
struct Vorfax {
  explicit Vorfax(kit::Kit& k) : kit(k) { set.reset(); }

  kit::Kit& kit;        // the platform layer (window, dialogs, files, programs)
  Settings set;         // IRSET / RSET
  JobIdentity job;      // JNAME / NJ / DRIVE
  AtomTypePairs pairs;  // IHAGP / IMM3P
  RunLog log;           // VORFAX.LOG, open from start-up to the exit steps

  // The job's space group when SPG_A.LST marks it as one that kest is not
  // run for (code count 999), so that no BFDH list was made at start-up;
  // 0 otherwise.
  int groupWithoutKest = 0;

  // The structure file's REM SG line as the start read it, for the boxes
  // that explain a missing BFDH list. 1 to 230 name a space group; kest is
  // never run for any other number.
  struct SpaceGroupLine {
    long line = 0;   // its line number in <job>.INS (0: none read)
    int number = 0;  // the number it gives

    // A line was read, and its number names no group.
    bool namesNoGroup() const { return line != 0 && (number < 1 || number > 230); }
    // "<job>.INS line <n>: REM SG <number>"
    std::string where(const std::string& job) const {
      return job + ".INS line " + std::to_string(line) + ": REM SG " + std::to_string(number);
    }
  };
  SpaceGroupLine spaceGroupLine;

  // kest's failure at this start (an exit status other than 0): its status,
  // the first line it wrote on its standard error, and the stamp of the
  // BFDH list as that run left it (nothing when there was none): an earlier
  // list, which no BFDH crystal is built from; one written since is taken.
  struct KestFailure {
    int status = 0;
    std::string said;
    std::optional<textio::files::Stamp> list;
  };
  std::optional<KestFailure> kestFailure;

  // Records of the crystallographic routines that live for the whole run.
  crystal::ElementTable elements;  // filled by SETRAD at start-up
  crystal::Orthogonalisation ort;  // ORT / ORTI / RECMAT of the latest MATL
};

}  // namespace shell
