// The state of one face or slice analysis command: one record, built anew by
// every call of SUB_ANALYSE_F and handed by reference to each section.
//
// Who fills what:
//  - analyse.cpp (the driver): everything of FaceRun itself at the start of the
//    command (structure cell, probe radius, window, H-bond list, start
//    folder), `PROBER` between passes, `II2` and the progress dialog, and
//    clears `results.row(r).IADH` at the start of every pass; the H-bond
//    list's part of `inputs` when it is read; the commit of `outputs` once
//    the last pass has ended.
//  - block_input.cpp: the block and charge records of `inputs`, `atoms`
//    (AT/ATNM rows, LATM, BCELL, GS, XMIN/XMAX, INDAT cleared, radii in
//    AT(4), charges in AT(5)), and for block a the matrices vx.ort
//    (ORT/ORTI/RECMAT).
//  - molecules.cpp: `atoms.CAT`, `atoms.INMOL`, `atoms.NMOL`, and the case of
//    the names in ATNM (first letter upper, second lower).
//  - the scans (probe grid, plane probe, slabs): `atoms.INDAT` and their
//    own result rows of `results`: RVE, RAREA, RDIST, IDON, RDON, IADH, BVA,
//    and with "Calculate Field" FMM and FRVE; the plane scans also NHIT.
//    The probe-grid scans may use RAREA of rows 1..6 as working storage.
//    Their hit files and field maps go to `outputs`.
//  - slab files: `atoms` is doubled in place (LATM = 2n), INMOL/NMOL of the
//    doubled table, and the slab files go to `outputs`; the slab scans
//    read their slabs back into `atoms`.
//  - report.cpp: RAREA of rows 1..6 (structure-cell areas) and `IRUN`;
//    reads everything else.
//
// The result record lives as long as the command: rows that a command does
// not fill stay zero (also rows 13, 14 and 17 under "Use block_s", and rows
// 15 and 16 always).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/vorfax_state.h"
#include "crystal/atomsort.h"
#include "crystal/hbond.h"
#include "crystal/types.h"
#include "file_set.h"

namespace faces {

// Grid step of the probe scans and bond tolerance of the molecule building,
// angstrom.
inline constexpr float STEP = 0.2f;
// Degrees per radian.
inline constexpr float CNVRT = crystal::CNVRT;

// The analysis's name in the journal of its results and in the messages
// about it.
inline constexpr std::string_view kResultsProgram = "Analyse Faces";

// Units of the files the analysis opens (named in the fatal file-error box).
namespace unit {
inline constexpr int Block = 21;       // block_a/b/c.ins, slab files read back
inline constexpr int ChargeList = 22;  // ru_aty.lst
inline constexpr int Map = 23;         // field maps *_map.lst
inline constexpr int Hits = 24;        // hit files
inline constexpr int HbList = 19;      // <job>_hb.lst
inline constexpr int Slab = 32;        // slab files written
}  // namespace unit

// Result rows (1-based, as every table numbers them).
namespace row {
inline constexpr int GridPlus100 = 1;
inline constexpr int GridMinus100 = 2;
inline constexpr int GridPlus010 = 3;
inline constexpr int GridMinus010 = 4;
inline constexpr int GridPlus001 = 5;
inline constexpr int GridMinus001 = 6;
inline constexpr int PlanePlus100 = 7;
inline constexpr int PlaneMinus100 = 8;
inline constexpr int PlanePlus010 = 9;
inline constexpr int PlaneMinus010 = 10;
inline constexpr int PlanePlus001 = 11;
inline constexpr int PlaneMinus001 = 12;
inline constexpr int Slab110 = 13;
inline constexpr int Slab101 = 14;
inline constexpr int Slab011 = 15;  // never filled
inline constexpr int Slab111 = 16;  // never filled
inline constexpr int SlabMinus101 = 17;
inline constexpr int kUsed = 17;
inline constexpr int kRows = 20;
}  // namespace row

// The 6-character face label of result row r (1..17): " 1 0 0", "-1 0 0", ...
std::string_view ALABEL(int r);

// The six cell faces, in the order the run probes them.
enum class Face { Plus100, Minus100, Plus010, Minus010, Plus001, Minus001 };
// The three slabs that are probed.
enum class Slab { S110, S101, SMinus101 };
// The three face blocks.
enum class Block { A, B, C };

// One row of the result record. Column numbers of the tables are given as
// 0-based indices here: RVE[0] is RVE(r,1).
struct ResultRow {
  std::array<float, 6> RVE{};   // +ve, -ve, net, n+ve, n-ve, n_net
  float RAREA = 0.0f;           // face area, square angstrom
  std::array<float, 3> RDIST{}; // s_dist, dist, ratio
  std::array<int, 2> IDON{};    // donor hits, acceptor hits
  std::array<float, 2> RDON{};  // donor and acceptor hits per 100 square angstrom
  std::array<int, crystal::HBondList::kCapacity> IADH{};  // hits per H-bond list entry
  std::array<float, 6> FRVE{};  // field sums: [0] +, [1] - (rows 2, 4, 6: [3] +, [4] -)
  std::array<float, 3> BVA{};   // edge 1, edge 2 (angstrom), angle (degrees)
  std::array<float, 2> FMM{};   // largest, smallest field value
};

// The result record of a command.
struct FaceResults {
  std::array<ResultRow, row::kRows> rows{};
  std::array<int, 6> NHIT{};  // hit atoms of the plane-probe rows 7..12

  ResultRow& row(int r) { return rows.at(static_cast<std::size_t>(r - 1)); }
  const ResultRow& row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }
};

// The atoms of the block (or slab) in hand. Rows 0..LATM-1 are in use; the
// per-atom arrays have room for the whole table.
struct BlockAtoms {
  static constexpr int kCapacity = crystal::AtomTable::kCapacity;

  std::unique_ptr<crystal::AtomTable> table = crystal::AtomTable::create();  // AT / ATNM
  int LATM = 0;
  std::vector<crystal::Vec3> CAT = std::vector<crystal::Vec3>(kCapacity);  // Cartesian, angstrom
  std::vector<int> INMOL = std::vector<int>(kCapacity);                    // molecule numbers
  int NMOL = 0;
  std::vector<unsigned char> INDAT = std::vector<unsigned char>(kCapacity);  // hit flags
  crystal::Cell BCELL{};  // cell of the block file read last
  crystal::Vec3 GS{};     // fractional grid steps STEP / BCELL(i)
  crystal::Vec3 XMIN{};   // smallest and largest fractional x, y, z read
  crystal::Vec3 XMAX{};

  crystal::AtomTable& tab() { return *table; }
  const crystal::AtomTable& tab() const { return *table; }
};

// The charge list ru_aty.lst as read: the last charge of every name, under
// the case rule of ULCASE.
using ChargeList = std::map<crystal::AtomName, float>;

// The inputs of a face analysis, each read once (block_input.cpp,
// analyse.cpp): a record is read when the command first needs it, or before
// the command replaces anything when the shell checks the inputs first, and
// every pass of the command runs from it.
struct FaceInputs {
  // The H-bond list: its lines for the run log (up to the 1000th, comment
  // lines left out, each trimmed, unprintable characters shown as '?') and
  // its entries.
  std::vector<std::string> hbCopy;
  crystal::HBondList hb;
  bool hbRead = false;
  std::optional<ChargeList> charges;
  // The three blocks as read, by Block; with "Use block_s" all three are
  // block_s.ins, read once.
  std::array<std::shared_ptr<const BlockAtoms>, 3> blocks;
};

// What a section tells the driver: go on, or the command ends now (the
// code, the message and the unloading of dialog 101 are done by
// FaceRun::stop).
enum class Step { Next, Stop };

// The per-command state.
struct FaceRun {
  FaceRun(shell::Vorfax& v, const crystal::Cell& c) : vx(v), CELL(c) {}

  shell::Vorfax& vx;         // settings, job, log, kit, element table, ORT
  const crystal::Cell CELL;  // structure cell, never changed
  int code = 0;              // IERR: the mode on entry, the result on return

  crystal::HBondList hb;     // IHB / HBNM of <job>_hb.lst
  FaceInputs inputs;         // the inputs as read, once
  float PROBER = 0.0f;       // probe radius of the current pass
  float YLO = 1.0f;          // central window of the in-plane fractional coordinates
  float YHI = 2.0f;
  int IRUN = 0;              // 1 once the face-area table has been written
  int II2 = 0;               // progress value of dialog 101
  bool progressShown = false;
  std::string startFolder;   // current folder at the start (slice analysis)

  BlockAtoms atoms;
  FaceResults results;
  // Charges of the rows that the slab writer of block a wrote, in its
  // order: the slab scans give them back to the atoms they read.
  std::vector<float> slabCharges;
  // Every file the command writes (hit files, molecule-hit files, slab
  // files, field maps): put in place together, with the earlier hit files
  // deleted, once the last pass has ended (kResultsProgram in the journal).
  kit::fileset::FileSet outputs{".", std::string(kResultsProgram)};

  // "Use block_s" is on.
  bool useBlockS() const;

  // Removes dialog 101 when it is shown.
  void unloadProgress();

  // Ends the command: unloads dialog 101 when it is shown, shows `message`
  // in an OK box when it is not empty, sets `code` to `result`.
  Step stop(int result, std::string_view message = {});

  // Ends the command at a block file that is there but cannot be used:
  // one box with `problem` and how to make the blocks again (blockCure),
  // code kStoppedWithMessage. Code 2 is kept for a block file that is
  // missing (the shell then asks for the unit cell to be packed).
  Step stopAtUnusableBlock(std::string_view problem);

  // How to get usable block files: make them again from p1p.ins, or, with
  // "Use block_s", mend block_s.ins.
  std::string_view blockCure() const;
};

}  // namespace faces
