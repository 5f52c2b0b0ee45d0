#include "faces/slab_scan.h"

#include <fstream>
#include <sstream>
#include <string>

#include "faces/analyse.h"
#include "faces/block_input.h"
#include "faces/molecules.h"
#include "faces/plane_probe.h"
#include "textio.h"

namespace faces {

namespace {

// What differs between the three slab scans: the slab file and the sort key
// of its atoms, and the instance of the plane-probe procedure. Every contact
// counts (a slab has no central window), the probe starts one step higher
// than on a cell face, no molecule-hit file is written and no NHIT slot is
// set, and the donor densities are taken per area of the plane's mesh.
struct SlabInstance {
  std::string_view slabFile;
  crystal::CoordinateSum key;
  PlaneProbe plane;
};

PlaneProbe slabPlane(int row, std::array<crystal::Vec3, 3> points, int bottomProbeSign,
                     std::string_view status, std::string_view gridLabel,
                     std::string_view planeText, std::string_view planeLayout,
                     bool planeLineFirst, std::string_view mapFile, std::string_view hitFile,
                     std::string_view title, std::string_view areaLabel) {
  PlaneProbe p;
  p.row = row;
  p.points = points;
  p.descending = true;
  p.startStepExtra = 1;
  p.bottomProbeSign = bottomProbeSign;
  p.status = status;
  p.gridLabel = gridLabel;
  p.gridLayout = "(A5,2I5)";
  p.planeText = planeText;
  p.planeLayout = planeLayout;
  p.planeLineFirst = planeLineFirst;
  p.mapFile = mapFile;
  p.hitFile = hitFile;
  p.title = title;
  p.areaLabel = areaLabel;
  return p;
}

const SlabInstance& instance(Slab slab) {
  static const SlabInstance kInstances[] = {
      {"bl_110.ins", crystal::CoordinateSum::XPlusY,
       slabPlane(row::Slab110, {{{0, 1, 1}, {0, 1, 2}, {-1, 2, 2}}}, 0, "Calculating 110",
                 " 110 ", " 110 PLANE ", "(A11,4(F8.3,A3))", false, "110_map.lst",
                 "bl_110_hit.ins", "TITL  bl_110_hits", "110 face area  ")},
      {"bl_101.ins", crystal::CoordinateSum::XPlusZ,
       slabPlane(row::Slab101, {{{0, 1, 1}, {-1, 1, 2}, {-1, 2, 2}}}, -1, "Calculating 101",
                 " 101 ", " 101 PLANE ", "(A11,4(F8.3,A3))", true, "101_map.lst",
                 "bl_101_hit.ins", "TITL  bl_101_hits", "101 face area  ")},
      {"bl_b101.ins", crystal::CoordinateSum::XMinusZ,
       slabPlane(row::SlabMinus101, {{{1, 0, 1}, {2, 0, 2}, {2, 1, 2}}}, 0, "Calculating -101",
                 "-101 ", " b101 PLANE ", "(A12,4(F8.3,A3))", true, "b101_map.lst",
                 "bl_b101_hit.ins", "TITL bl_b101_hits", "b101 face area  ")},
  };
  return kInstances[static_cast<int>(slab)];
}

// The slab's atoms back in the table, in the writer's order, each with the
// charge that the writer's row of the same position held (never the charge
// of whatever atom an earlier scan's sort left in the row). The charge list
// is applied afterwards by the block reader's rule, names compared after
// the same case rule on both sides, so a slab name such as Cl1 matches CL1.
// The slab is the one this run wrote, not yet in place; a scan without one
// (run alone) reads the file of the folder.
Step readSlab(FaceRun& run, std::string_view slabFile) {
  std::istringstream written;
  std::ifstream file;
  if (run.outputs.holds(slabFile)) {
    written.str(run.outputs.text(slabFile));
  } else {
    file = textio::files::openIfPresent(slabFile, unit::Block);
    if (!file) return run.stop(kMissingBlock);
  }
  std::istream& in = file.is_open() ? static_cast<std::istream&>(file) : written;
  BlockAtoms& atoms = run.atoms;
  const SlabRead r = readSlabAtoms(in, atoms.tab(), atoms.LATM, run.vx.elements);
  if (r.status != SlabRead::Status::Ok)
    throw textio::FileError(
        r.status == SlabRead::Status::TooFewLines ? "end of file" : "read error",
        std::string(slabFile), unit::Block);
  const int carried = std::min(atoms.LATM, static_cast<int>(run.slabCharges.size()));
  for (int i = 0; i < carried; ++i) atoms.tab().AT[i][4] = run.slabCharges[i];
  return Step::Next;
}

}  // namespace

SlabRead readSlabAtoms(std::istream& in, crystal::AtomTable& table, int LATM,
                       const crystal::ElementTable& elements) {
  textio::LineReader lines(in);
  std::string line;
  for (int k = 0; k < 4; ++k)
    if (!lines.next(line)) return {SlabRead::Status::TooFewLines, lines.lineNumber()};
  for (int i = 0; i < LATM; ++i) {
    if (!lines.next(line)) return {SlabRead::Status::TooFewLines, lines.lineNumber()};
    auto& at = table.AT[i];
    table.ATNM[i] = crystal::toAtomName(line);
    crystal::AtomName copy = table.ATNM[i];
    at[3] = crystal::ARAD(copy, crystal::kVanDerWaals, elements);
    float sfac = 0.0f;
    const std::string_view rest = line.size() > 4 ? std::string_view(line).substr(4) : "";
    if (textio::readFree(rest, {&sfac, &at[0], &at[1], &at[2]}) != textio::ReadStatus::Ok)
      return {SlabRead::Status::BadLine, lines.lineNumber()};
  }
  return {};
}

Step slabScan(FaceRun& run, Slab slab) { return slabScan(run, slab, ScanOptions{}); }

Step slabScan(FaceRun& run, Slab slab, const ScanOptions& options) {
  const SlabInstance& in = instance(slab);
  BlockAtoms& atoms = run.atoms;
  if (readSlab(run, in.slabFile) == Step::Stop) return Step::Stop;
  if (loadCharges(run, atoms.tab(), atoms.LATM) == Step::Stop) return Step::Stop;
  crystal::SH_2SORT(atoms.tab(), atoms.LATM, in.key);
  cartesianPositions(atoms.tab(), atoms.LATM, run.vx.ort.ORT, atoms.CAT);
  planeProbeScan(run, in.plane, options);
  return Step::Next;
}

}  // namespace faces
