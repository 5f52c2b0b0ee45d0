#include "shape/quavel.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "context/services.h"
#include "shape/enclosure.h"
#include "shape/face_list.h"
#include "shape/polyhedron.h"
#include "shape/shape_state.h"
#include "shape/sorts.h"
#include "shape/symmetry.h"
#include "context/file_units.h"
#include "shape/viewer_files.h"
#include "shape/weights.h"
#include "textio.h"

namespace shape {

namespace {

bool isBfdh(const shell::Vorfax& vx) { return vx.set.IRSET(shell::irs::Method) == 2; }
bool isAsem(const shell::Vorfax& vx) { return vx.set.IRSET(shell::irs::Method) == 1; }
bool isVerbose(const shell::Vorfax& vx) { return vx.set.IRSET(shell::irs::Verbose) == 1; }

// The exit for a face list that cannot be had: status part 4 cleared and
// code 4; the caller then runs the common tail.
void noFaceList(shell::Vorfax& vx, int& IERR) {
  shell::statusText(vx, shell::part::Progress, " ");
  IERR = kNoFaceFile;
}

// The plane directions come from the cell the caller passes, through a
// matrix of the shape's own: RECMAT of the run context belongs to whatever
// cell the latest face or slice analysis read.
void formShapeMatrix(const shell::Cell& CELL, ShapeState& state) {
  crystal::Mat3 ort{};
  if (!crystal::MATL(CELL, ort, state.RECMAT)) state.RECMAT.fill(0.0f);
  if (!crystal::doubleRecmat(CELL, state.doubleRecmat)) state.doubleRecmat.fill(0.0);
}

// The verbose lines between the weights and the corner search.
void listVerboseSummary(shell::Vorfax& vx, const ShapeState& state) {
  if (!isVerbose(vx)) return;
  vx.log.put("(A10,2F12.4)", "EMAX EMIN ", state.weights.EMAX, state.weights.EMIN);
  vx.log.free(" PLANES ", state.planes.NPLANE);
  vx.log.free();
  vx.log.free(" PLANE    PLANE     PLANE     D1");
}

// The face listing of the common tail: each face that has corners in this
// command, with its central distance and corner count, and its label in the
// label file.
void listFaces(shell::Vorfax& vx, ShapeState& state) {
  const PlaneList& p = state.planes;
  if (p.NPLANE >= 1) {
    vx.log.free();
    vx.log.free("  Plane          C.Dist.");
    for (int i = 0; i < p.NPLANE; ++i) {
      const int count = state.corners.IPOLCT[static_cast<std::size_t>(i)];
      if (count < 1) continue;
      if (state.files.NGL.isOpen()) writeLabelRecord(state.files.NGL.out(), p.FNAME[i]);
      const Miller& hkl = p.IPLANE[static_cast<std::size_t>(i)];
      vx.log.put("(3I4,F12.4,I5)", hkl[0], hkl[1], hkl[2],
                 state.corners.PLANED[static_cast<std::size_t>(i)], count);
    }
  }
  vx.log.free();
}

// The one box of a command that built no crystal, with the reason: `why`
// when the caller knows it, else the shape that the planes leave.
void reportNoCrystal(shell::Vorfax& vx, const ShapeState& state, std::string_view why = {}) {
  std::string reason(why);
  if (reason.empty()) reason = openShapeText(state.planes);
  if (reason.empty()) reason = noCrystalReason(state.corners);
  if (reason.empty()) {
    reason = state.corners.kept.empty()
                 ? "The planes give no corners at all: check their weights in the face list"
                 : "No face has three distinct corners or more";
  }
  shell::messageBox(vx, shell::joinLines({"No crystal built", reason}));
}

// `word`, with an "s" unless `count` is 1.
std::string counted(int count, const char* word) {
  return count == 1 ? std::string(word) : std::string(word) + "s";
}

// The one box (and run-log line) of what the 100 places of the plane list
// left out.
void reportPlanesLeftOut(shell::Vorfax& vx, const LeftOut& left) {
  const int r = left.records, p = left.planes;
  if (r > 0 && p > 0) {
    shell::logAndShow(vx, "Too many planes:", r, counted(r, "record") + " of haten.dat after the "
                      "100th not read,", p, counted(p, "plane") + " beyond the 100th dropped");
  } else if (r > 0) {
    shell::logAndShow(vx, "Too many planes:", r,
                      counted(r, "record") + " of haten.dat after the 100th not read");
  } else if (p > 0) {
    shell::logAndShow(vx, "Too many planes:", p,
                      counted(p, "plane") + " made from haten.dat beyond the 100th dropped");
  }
}

// The one box (and run-log lines) of a crystal whose corners, face centres
// or normal points do not fit the fields of the atom file: no viewer file
// was written, the earlier ones and their copies stay.
void refuseViewerFiles(shell::Vorfax& vx, std::string_view stem, const ViewerFieldMisfit& misfit) {
  const std::string cure =
      isBfdh(vx) ? "The faces of pli_face.lst make a crystal that reaches too far for the "
                   "viewer files: leave out the faces that make it so long"
                 : "The faces of haten.dat and their weights make a crystal that reaches too far "
                   "for the viewer files: lower all its weights in the same proportion (once the "
                   "largest is below 90 the crystal shrinks with them, keeping its shape), or "
                   "leave out the faces that make it so long";
  const std::string lines[] = {
      "No crystal built: the viewer files were not written, the earlier ones stay",
      std::string(stem) + misfit.extension + ": " + misfit.record + " does not fit its field (" +
          misfit.field + ")",
      cure};
  shell::logAndShowLines(vx, {lines[0], lines[1], lines[2]});
  shell::statusText(vx, shell::part::Progress, " ");
}

// The picture the viewer drew of the earlier crystal.
std::string pictureName(std::string_view stem) { return std::string(stem) + ".svg"; }

// Puts the command's files in place as one set; with new viewer files the
// picture of the earlier crystal goes in the same step.
void commitCrystalFiles(ShapeState& state, kit::fileset::FileSet& outputs) {
  const std::string& stem = state.files.stem;
  if (!stem.empty() && outputs.holds(stem + ".AGL")) outputs.removeAtCommit(pictureName(stem));
  outputs.commit();
}

// The common tail of every way through but too many corners on a face.
void commonTail(shell::Vorfax& vx, ShapeState& state, std::string_view stem,
                kit::fileset::FileSet& outputs) {
  listFaces(vx, state);
  state.files.close(outputs);
  copyViewerFiles(vx, stem, outputs);
  commitCrystalFiles(state, outputs);
}

// The face file: the one this command wrote (BFDH), as written, or the
// folder's. Nothing (the box shown) when there is none.
std::unique_ptr<std::istream> openFaceFile(shell::Vorfax& vx,
                                           const kit::fileset::FileSet& outputs) {
  if (outputs.holds(kFaceFile)) return std::make_unique<std::istringstream>(outputs.text(kFaceFile));
  auto faces = std::make_unique<std::ifstream>(
      textio::files::openIfPresent("HATEN.DAT", shell::unit::FaceFile));
  if (faces->is_open()) return faces;
  shell::messageBox(vx, vx.set.IRSET(shell::irs::HasP4p) != 0 ? "Use Calculate/P4P before Quavel"
                                                              : "File not Found Run HABIT");
  return nullptr;
}

// Reads, weights, expands and sorts the face list; false when the
// command goes straight to the common tail.
bool prepareWeightedPlanes(shell::Vorfax& vx, const shell::Cell& CELL, int& IERR, ShapeState& state,
                           std::string_view stem, kit::fileset::FileSet& outputs) {
  if (isBfdh(vx) && !rebuildFaceFileFromBfdhList(vx, outputs)) {
    noFaceList(vx, IERR);
    return false;
  }
  const std::unique_ptr<std::istream> faces = openFaceFile(vx, outputs);
  if (!faces) {
    noFaceList(vx, IERR);
    return false;
  }
  state.files.open(stem);
  if (!readFaceRecords(vx, *faces, state)) {
    IERR = kSliceEnergyOrSymmetry;
    return false;
  }

  if (isAsem(vx)) scaleAsemWeights(vx, state);
  if (vx.set.IRSET(shell::irs::UseDummy) == 0) SYMMOPS(vx, IERR, state);
  reportPlanesLeftOut(vx, state.leftOut);
  if (isAsem(vx)) PSORT(state.planes, state.planes.NPLANE);
  if (isBfdh(vx)) PSORT2(state.planes, state.planes.NPLANE);
  listPlanesAndInvertWeights(vx, CELL, state);
  if (isBfdh(vx)) normaliseBfdhWeights(vx, state);
  listVerboseSummary(vx, state);
  return true;
}

}  // namespace

std::vector<std::string> quavelFiles(std::string_view stem) {
  const std::string job(stem);
  return {kFaceFile,        job + ".AGL",     job + ".BGL",     job + ".TGL",
          job + ".NGL",     job + "_qev.agl", job + "_qev.bgl", job + "_qev.ngl",
          job + "_qev.tgl", pictureName(stem)};
}

bool recoverEarlierCrystal(shell::Vorfax& vx, std::string_view stem,
                           const kit::fileset::Rename& rename) {
  const std::vector<std::string> files = quavelFiles(stem);
  // Every commit puts the four viewer files in place: those a command that
  // built no crystal wrote with what it had.
  const std::string job(stem);
  const std::vector<std::string> viewerFiles = {job + ".AGL", job + ".BGL", job + ".TGL",
                                                job + ".NGL"};
  const kit::fileset::CommitFiles commitFiles{{files.begin(), files.end()},
                                              {viewerFiles.begin(), viewerFiles.end()}};
  try {
    if (kit::fileset::recoverEarlierRun(".", kQuavelProgram, commitFiles, rename, kQuavelJournal))
      shell::logAndShowLines(
          vx, {"Quavel stopped while it replaced its files: the earlier files are back"});
  } catch (const textio::FileError& e) {
    shell::logAndShowLines(vx, {e.what()});
    return false;
  }
  return true;
}

void runQuavel(shell::Vorfax& vx, const shell::Cell& CELL, std::string_view jobStem, int& IERR,
               ShapeState& state) {
  IERR = kShapeMade;
  formShapeMatrix(CELL, state);
  // An earlier command whose commit was cut short is undone before this
  // one writes anything.
  if (!recoverEarlierCrystal(vx, jobStem, state.rename)) {
    noFaceList(vx, IERR);
    return;
  }
  kit::fileset::FileSet outputs(".", std::string(kQuavelProgram), state.rename,
                                std::string(kQuavelJournal));
  // A fatal file error on the way, or a value that a viewer file cannot
  // hold, leaves the earlier files of the command as they were.
  try {
    if (prepareWeightedPlanes(vx, CELL, IERR, state, jobStem, outputs)) {
      if (!buildPolyhedron(vx, state, IERR)) {
        reportNoCrystal(vx, state, "Too many corners: more than " +
                                        std::to_string(kMaxFaceCorners) + " on one face");
        state.files.close(outputs);
        commitCrystalFiles(state, outputs);
        return;
      }
      if (!isCrystal(state.planes, state.corners)) {
        reportNoCrystal(vx, state);
        IERR = kNoCrystal;
      }
    }
    commonTail(vx, state, jobStem, outputs);
  } catch (const ViewerFieldMisfit& misfit) {
    state.files.discard();
    refuseViewerFiles(vx, jobStem, misfit);
    IERR = kViewerFieldMisfit;
  } catch (...) {
    state.files.discard();
    throw;
  }
}

void QUAVEL(shell::Vorfax& vx, const shell::Cell& CELL, const int& NJ, int& IERR,
            const std::string& JNAME, const std::filesystem::path& /*DRIVE*/) {
  const std::string stem = JNAME.substr(0, static_cast<std::size_t>(std::clamp(NJ, 0, 50)));
  const std::unique_ptr<ShapeState> state = ShapeState::create();
  runQuavel(vx, CELL, stem, IERR, *state);
}

}  // namespace shape
