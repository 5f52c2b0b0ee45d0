#include "faces/slice.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "context/file_select.h"
#include "context/services.h"
#include "crystal/cell.h"
#include "faces/atom_bounds.h"
#include "faces/block_input.h"
#include "faces/molecules.h"
#include "faces/slice_analysis.h"
#include "kit/kit.h"
#include "resources.h"
#include "textio.h"

namespace faces {

namespace {

// Title of the file dialog, and its flag: 10 or more offers *.INS files.
constexpr std::string_view kTitle = "Find Slice INS file";
constexpr int kStructureFlag = 100;

// An index spinner; one left empty counts as 0.
int indexField(kit::Kit& kit, int id) {
  const int value = kit.WDialogGetInteger(id);
  return value == kit::EmptyInteger ? 0 : value;
}

// Dialog 103: the file's stem above the spinners h, k, l (1, 0, 0 at every
// showing). Indices 0 0 0 give no plane: they are refused and the dialog is
// shown again. Nothing when the dialog was closed without OK (the close
// request, the end of input): the indices it shows were never given.
std::optional<Indices> askIndices(shell::Vorfax& vx, const std::string& SNAME) {
  namespace d = resources::slice;
  for (;;) {
    vx.kit.WDialogLoad(d::Dialog);
    vx.kit.WDialogSelect(d::Dialog);
    vx.kit.WDialogPutString(d::Name, SNAME);
    const std::optional<Indices> hkl = kit::valuesOnOk(vx.kit, d::Ok, [&vx] {
      return Indices{indexField(vx.kit, d::H), indexField(vx.kit, d::K),
                     indexField(vx.kit, d::L)};
    });
    if (!hkl || *hkl != Indices{0, 0, 0}) return hkl;
    shell::messageBox(vx, "Indices 0 0 0 give no plane: give h, k or l");
  }
}

// The chosen file read into the atom table; the start folder is current
// again afterwards. Stops with an OK box when the file does not open, has
// no CELL line before FVAR, more atoms than the table holds or an atom too
// far out.
Step readChosenFile(FaceRun& run, const std::string& path) {
  shell::Vorfax& vx = run.vx;
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
  if (!in) {
    vx.kit.IOsDirChange(run.startFolder);
    return run.stop(run.code, "Cannot open " + path);
  }
  textio::files::nameInput(in, path, unit::Block);
  const SliceRead read = readSliceFile(in, path, run.atoms.tab(), vx.elements);
  in.close();
  vx.kit.IOsDirChange(run.startFolder);
  run.atoms.LATM = read.LATM;
  run.atoms.BCELL = read.BCELL;
  switch (read.status) {
    case SliceRead::Status::Ok:
      return Step::Next;
    case SliceRead::Status::NoCell:
      return run.stop(run.code, "No CELL line before FVAR in " + path);
    case SliceRead::Status::TooManyAtoms:
      return run.stop(run.code, textio::fmt::free(path, "holds", read.atomLines,
                                                  "atoms, more than", BlockAtoms::kCapacity));
    case SliceRead::Status::FarAtom:
      return run.stop(run.code, farAtomText(path, read.line));
  }
  return Step::Next;
}

// Cartesian positions with the slice's own matrix, and molecule numbers.
// Stops with the molecule-limit message.
Step buildSliceMolecules(FaceRun& run, const crystal::Mat3& ORT) {
  BlockAtoms& atoms = run.atoms;
  const auto n = static_cast<std::size_t>(atoms.LATM);
  cartesianPositions(atoms.tab(), atoms.LATM, ORT, atoms.CAT);
  const std::vector<float> r = bondRadii(atoms.tab(), atoms.LATM, run.vx.elements);
  const MoleculeCount m = numberMolecules(std::span<const crystal::Vec3>(atoms.CAT).first(n), r,
                                          std::span<int>(atoms.INMOL).first(n));
  atoms.NMOL = m.NMOL;
  if (m.tooMany) return run.stop(run.code, moleculeLimitText(1));
  return Step::Next;
}

// Charges of ru_aty.lst in the start folder. A list line that cannot be
// read stops with its OK box; the command's code stays the slice mode.
Step chargeAtoms(FaceRun& run) {
  const int mode = run.code;
  const Step step = loadCharges(run, run.atoms.tab(), run.atoms.LATM);
  run.code = mode;
  return step;
}

// The probes along the plane's normal, the hit file in the start folder
// (an earlier one of any case goes first) and the run-log block.
void probeAndReport(FaceRun& run, const std::string& SNAME, const Indices& hkl,
                    const crystal::Plane4& C, std::span<const float> CHBA) {
  BlockAtoms& atoms = run.atoms;
  const int n = atoms.LATM;
  const auto count = static_cast<std::size_t>(n);
  const auto CAT = std::span<const crystal::Vec3>(atoms.CAT).first(count);
  const auto INMOL = std::span<const int>(atoms.INMOL).first(count);
  std::vector<float> radius(count);
  for (int i = 0; i < n; ++i) radius[i] = atoms.tab().AT[i][3];
  const float probeRadius = run.vx.set.RSET(shell::rss::ProbeRadius);
  const std::vector<std::uint8_t> hits = probeSlice(CAT, radius, C, probeRadius, STEP);
  for (int i = 0; i < n; ++i) atoms.tab().AT[i][5] = hits[i] != 0 ? 1.0f : 0.0f;

  const std::string hitFile = "hits_" + SNAME + ".ins";
  textio::files::removeAll(hitFile);
  textio::OutputFile out = textio::files::openWrite(hitFile, unit::Hits);
  writeSliceHits(out, atoms.BCELL, atoms.tab(), n, hits, INMOL);
  textio::files::closeWritten(out, hitFile, unit::Hits);

  const SliceStatistics stats = sliceStatistics(atoms.tab(), n, hits, CAT, INMOL, C, run.hb);
  const SliceSummary summary{SNAME, hkl, atoms.NMOL, n, probeRadius};
  for (const std::string& line : statisticsLines(summary, stats, run.hb, CHBA)) {
    run.vx.log.line(line);
  }
}

}  // namespace

void analyseSlice(FaceRun& run) {
  shell::Vorfax& vx = run.vx;
  std::string SNAME, DLINE, path;
  int flag = kStructureFlag;
  shell::FWSELECT(vx, kTitle, SNAME, flag, DLINE, &path);
  if (flag == shell::kSelectCancelled) {
    // Whatever the dialog did, the command ends in the folder it started in.
    vx.kit.IOsDirChange(run.startFolder);
    return;
  }
  const std::optional<Indices> asked = askIndices(vx, SNAME);
  if (!asked) {
    vx.kit.IOsDirChange(run.startFolder);
    return;
  }
  const Indices& hkl = *asked;

  if (readChosenFile(run, path) == Step::Stop) return;
  if (chargeAtoms(run) == Step::Stop) return;
  const std::array<float, crystal::HBondList::kCapacity> CHBA =
      hbondCharges(run.atoms.tab(), run.atoms.LATM, run.hb);

  // The slice's matrices stay here: the crystal shape keeps the job's.
  crystal::Mat3 ORT{};
  crystal::Recmat RECMAT{};
  if (!crystal::MATL(run.atoms.BCELL, ORT, RECMAT)) {
    run.stop(run.code, "No usable cell in " + path);
    return;
  }
  if (buildSliceMolecules(run, ORT) == Step::Stop) return;
  const std::optional<crystal::Plane4> C = slicePlane(hkl, ORT, vx.log);
  if (!C) {
    run.stop(run.code, textio::fmt::free("No plane for indices", hkl[0], hkl[1], hkl[2],
                                         "in the cell of", path));
    return;
  }
  probeAndReport(run, SNAME, hkl, *C, CHBA);
}

}  // namespace faces
