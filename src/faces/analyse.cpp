// SUB_ANALYSE_F: the run of a face or slice analysis. It sets up the
// command's state, reads the H-bond list, writes the log header and drives
// the sections of a pass in their fixed order, pass after pass while the
// probe-radius series asks for another.
#include "faces/analyse.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "context/services.h"
#include "crystal/hbond.h"
#include "faces/block_input.h"
#include "faces/face_state.h"
#include "faces/molecules.h"
#include "faces/plane_probe.h"
#include "faces/probe_grid.h"
#include "faces/report.h"
#include "faces/slab_files.h"
#include "faces/slab_scan.h"
#include "faces/slice.h"
#include "resources.h"
#include "textio.h"

namespace faces {

namespace {

using shell::irs::ProbeAuto;
using shell::irs::Verbose;
using shell::rss::ProbeOffset;
using shell::rss::ProbeRadius;
using shell::rss::ShortestEdge;
using shell::rss::VerboseRan;

// The earlier hit files: those a command does not write again are deleted
// when its results are put in place.
constexpr std::string_view kEarlierHits = "*_hit.ins";

// Every file a command writes or deletes: its hit files and the earlier
// ones it deletes, the molecule-hit files, the field maps and the slab
// files. The recovery of a commit cut short touches these alone, and
// removes their leftovers. Every command writes the hit files of the probe
// grid on the six cell faces.
const kit::fileset::CommitFiles kResultFiles = {
    {kEarlierHits,    "bl_100_mhit.ins", "bl_010_mhit.ins", "bl_001_mhit.ins", "a_map.lst",
     "a_n_map.lst",   "b_map.lst",       "b_n_map.lst",     "c_map.lst",       "c_n_map.lst",
     "100_map.lst",   "100n_map.lst",    "010_map.lst",     "010n_map.lst",    "001_map.lst",
     "001n_map.lst",  "110_map.lst",     "101_map.lst",     "b101_map.lst",    "bl_110.ins",
     "bl_101.ins",    "bl_b101.ins",     "bl_011.ins",      "bl_111.ins"},
    {"bl_a_hit.ins", "bl_a_n_hit.ins", "bl_b_hit.ins", "bl_b_n_hit.ins", "bl_c_hit.ins",
     "bl_c_n_hit.ins"}};

// The program that writes the blocks, as it names itself in its journal.
constexpr std::string_view kBlockProgram = "slabcomposer";

// Lines of the H-bond list copied into the run log.
constexpr int kHbCopyLines = 1000;

// Prologue steps shared by both modes: window, shortest edge, verbose flag,
// job-name length.
void setUpCommand(FaceRun& run) {
  shell::Settings& set = run.vx.set;
  run.PROBER = set.RSET(ProbeRadius);
  if (run.useBlockS()) {
    run.YLO = 0.0f;
    run.YHI = 1.0f;
  }
  float shortest = run.CELL[0];
  if (run.CELL[1] < shortest) shortest = run.CELL[1];
  if (run.CELL[2] < shortest) shortest = run.CELL[2];
  set.RSET(ShortestEdge) = shortest;
  if (set.IRSET(Verbose) == 1) set.RSET(VerboseRan) = 1.0f;
  run.vx.job.NJ = static_cast<int>(textio::fmt::trimmed(run.vx.job.JNAME).size());
}

std::string hbListName(const shell::Vorfax& vx) {
  return textio::fmt::trimmed(vx.job.JNAME) + "_hb.lst";
}

// Opens the H-bond list; when it does not open, its box says what is wrong
// with the named file (missing, a folder, unreadable) and the stream is
// not open.
std::ifstream openHbList(shell::Vorfax& vx) {
  const std::string name = hbListName(vx);
  const std::string why = textio::files::unreadableReason(name);
  if (why.empty()) return textio::files::openRead(name, unit::HbList);
  if (why == textio::files::kNotFound) {
    shell::messageBox(vx, "No " + name + " file found Use Edit_hb.lst");
  } else {
    shell::messageBox(vx, shell::joinLines({name + " cannot be read: " + why,
                                            "Mend it or move it away, then use Edit_hb.lst"}));
  }
  return {};
}

// Reads the H-bond list once: its entries, and the lines the log header
// copies (up to the 1000th, comment lines left out). The list is read to
// its end. false, with the box that names the list, when it does not open
// or holds no line with anything to read (no line at all, blank lines,
// control characters only).
bool readHbList(shell::Vorfax& vx, FaceInputs& inputs) {
  std::ifstream in = openHbList(vx);
  if (!in.is_open()) return false;
  // A tab separates the fields of an entry like blanks.
  textio::LineReader lines(in, 0, textio::LineReader::Tabs::Separating);
  crystal::HBondReader entries(inputs.hb);
  inputs.hbCopy.clear();
  bool listGoesOn = true, readable = false;
  std::string line;
  for (int n = 0; lines.next(line); ++n) {
    readable = readable || textio::fmt::holdsText(line);
    // What the run log receives of the list.
    const std::string shown = textio::fmt::printable(line);
    if (listGoesOn) listGoesOn = entries.take(shown);
    if (n < kHbCopyLines && shown.compare(0, 3, "REM") != 0) {
      inputs.hbCopy.push_back(textio::fmt::trimmed(shown));
    }
  }
  if (!readable) {
    shell::messageBox(vx, shell::joinLines({hbListName(vx) + " holds no readable line",
                                            "Mend it or move it away, then use Edit_hb.lst"}));
    return false;
  }
  inputs.hbRead = true;
  return true;
}

// The log header of a face analysis: the job, the structure cell, and the
// H-bond list as it stands in the file (comment lines left out), each line
// whole and an empty line empty.
void writeLogHeader(FaceRun& run) {
  shell::RunLog& log = run.vx.log;
  log.free(run.vx.job.JNAME.substr(0, static_cast<std::size_t>(run.vx.job.NJ)),
           " crystal face analysis");
  log.put("(A6,3F7.3,3F9.2)", " CELL ", run.CELL[0], run.CELL[1], run.CELL[2], run.CELL[3],
          run.CELL[4], run.CELL[5]);
  log.put("(A1)", " ");
  for (const std::string& line : run.inputs.hbCopy) log.line(line);
}

void showProgressDialog(FaceRun& run) {
  kit::Kit& k = run.vx.kit;
  k.WDialogLoad(resources::progress::Dialog);
  k.WDialogSelect(resources::progress::Dialog);
  k.WDialogShow(kit::ShowMode::Modeless);
  run.progressShown = true;
}

// Before every face section from the second on: a pause that lets the
// window repaint, then the progress bar moves on by `step`.
void advanceProgress(FaceRun& run, int step) {
  kit::Kit& k = run.vx.kit;
  k.IOsPause(10);
  k.WDialogSelect(resources::progress::Dialog);
  run.II2 += step;
  k.WDialogPutProgressBar(resources::progress::Bar, run.II2);
}

// A block and its four faces: read, molecules, the + and - faces by the
// probe grid, then by the probe plane. Every face section but the very
// first of a pass moves the progress bar on (11 for the grid scans of block
// c, 6 otherwise).
Step blockSections(FaceRun& run, Block block, Face plus, Face minus) {
  if (readBlock(run, block) == Step::Stop) return Step::Stop;
  if (buildMolecules(run) == Step::Stop) return Step::Stop;
  const int gridStep = block == Block::C ? 11 : 6;
  if (block != Block::A) advanceProgress(run, gridStep);
  probeGridScan(run, plus);
  advanceProgress(run, gridStep);
  probeGridScan(run, minus);
  advanceProgress(run, 6);
  planeProbeScan(run, plus);
  advanceProgress(run, 6);
  planeProbeScan(run, minus);
  return Step::Next;
}

// The slabs cut from block a and probed, and those cut from block b.
Step slabSections(FaceRun& run) {
  if (writeSlabsOfBlockA(run) == Step::Stop) return Step::Stop;
  for (Slab slab : {Slab::S110, Slab::S101, Slab::SMinus101}) {
    advanceProgress(run, 6);
    if (slabScan(run, slab) == Step::Stop) return Step::Stop;
  }
  return writeSlabsOfBlockB(run);
}

// One pass of the face analysis, from the clearing of the per-pass counts to
// the report; the dialog is unloaded at its end.
Step runPass(FaceRun& run) {
  for (ResultRow& r : run.results.rows) r.IADH.fill(0);
  run.II2 = 0;
  showProgressDialog(run);
  if (blockSections(run, Block::A, Face::Plus100, Face::Minus100) == Step::Stop) return Step::Stop;
  if (!run.useBlockS() && slabSections(run) == Step::Stop) return Step::Stop;
  if (blockSections(run, Block::B, Face::Plus010, Face::Minus010) == Step::Stop) return Step::Stop;
  if (blockSections(run, Block::C, Face::Plus001, Face::Minus001) == Step::Stop) return Step::Stop;
  writePassReport(run);
  run.unloadProgress();
  return Step::Next;
}

// The tables in the run log are of results that were not put in place (a
// result that did not fit, a failed commit): the log says so with the
// lines of the file-error box. A log that cannot take them leaves the box
// to say it.
void logResultsNotReplaced(shell::Vorfax& vx, const textio::FileError& e) {
  try {
    for (const std::string& line : shell::fileErrorLines(e)) vx.log.free(line);
    vx.log.flush();
  } catch (const textio::FileError&) {
  }
}

// The passes of the analysis, each writing its results aside. A fatal file
// error on the way (a result that does not fit on the disk or under the
// file-size limit) puts nothing in place, and the error says so.
Step runPasses(FaceRun& run) {
  const float start = run.vx.set.RSET(ProbeRadius);
  const bool series = run.vx.set.IRSET(ProbeAuto) == 1;
  try {
    do {
      if (runPass(run) == Step::Stop) return Step::Stop;
    } while (nextProbeRadius(run.PROBER, start, run.YHI, series));
  } catch (const textio::FileError& e) {
    throw textio::FileError(e.error() + "; no file is replaced, the earlier files stay", e.file(),
                            e.unit());
  }
  return Step::Next;
}

void faceAnalysis(FaceRun& run) {
  writeLogHeader(run);
  if (run.useBlockS() && copyBlockS(run, Block::A) == Step::Stop) return;
  run.vx.set.RSET(ProbeOffset) = 6.0f;
  if (runPasses(run) == Step::Stop) return;
  // The results of the last pass replace the earlier ones as one set; a
  // command that stopped before this point leaves the earlier set whole.
  run.outputs.removeAtCommit(std::string(kEarlierHits));
  run.outputs.commit();
  shell::statusText(run.vx, shell::part::Message, " ");
  run.code = 0;
}

}  // namespace

// ------------------------------------------------------- SUB_ANALYSE_F

bool recoverEarlierResults(shell::Vorfax& vx) {
  // Blocks or layers that slabcomposer did not finish replacing (its
  // journal): blocks of two runs may stand side by side, only slabcomposer
  // can put them back, and this run must not write its own journal over
  // that one. A journal of no program is refused below, with the cure.
  const std::optional<std::string> owner = kit::fileset::unfinishedCommit(".");
  if (owner && *owner == kBlockProgram) {
    shell::messageBox(vx, shell::joinLines({"slabcomposer stopped while it replaced the block "
                                            "files: they may be of two different runs",
                                            "Run slabcomposer again in the job folder: it puts "
                                            "the earlier blocks back, or makes new ones"}));
    return false;
  }
  try {
    if (kit::fileset::recoverEarlierRun(".", kResultsProgram, kResultFiles)) {
      shell::messageBox(vx, "Analyse Faces stopped while it replaced its results: the earlier "
                            "results are back");
    }
  } catch (const textio::FileError& e) {
    shell::messageBox(vx, e.what());
    return false;
  }
  return true;
}

std::unique_ptr<FaceInputs> readFaceInputs(shell::Vorfax& vx, const shell::Cell& cell,
                                           int& code) {
  auto run = std::make_unique<FaceRun>(vx, cell);
  run->code = code;
  const bool usable = readHbList(vx, run->inputs) && checkBlocks(*run) == Step::Next &&
                      readCharges(*run) == Step::Next;
  code = run->code;
  if (!usable) return nullptr;
  return std::make_unique<FaceInputs>(std::move(run->inputs));
}

void SUB_ANALYSE_F(shell::Vorfax& vx, const shell::Cell& cell, int& code, FaceInputs inputs) {
  auto run = std::make_unique<FaceRun>(vx, cell);
  run->code = code;
  run->inputs = std::move(inputs);
  setUpCommand(*run);
  if (!run->inputs.hbRead && !readHbList(vx, run->inputs)) return;
  run->hb = run->inputs.hb;

  if (code < -5) {
    run->startFolder = vx.kit.IOsDirName();
    analyseSlice(*run);
  } else {
    try {
      faceAnalysis(*run);
    } catch (const textio::FileError& e) {
      // Nothing of the new results is in place. Their temporaries go
      // first, which frees their room on a full disk for the log's lines.
      run.reset();
      logResultsNotReplaced(vx, e);
      throw;
    }
  }
  code = run->code;
}

void SUB_ANALYSE_F(shell::Vorfax& vx, const shell::Cell& cell, int& code) {
  SUB_ANALYSE_F(vx, cell, code, FaceInputs{});
}

}  // namespace faces
