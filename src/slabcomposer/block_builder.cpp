#include "block_builder.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "crystal/block_exchange.h"
#include "crystal/cell.h"
#include "refusal.h"
#include "sizing.h"
#include "textio.h"

namespace slabcomposer {

namespace {

// "VORFAX" counts when it starts within columns 1-70: at an index below 70.
constexpr std::size_t kKeywordLastStart = 70;

constexpr const char* kAngleNames[3] = {"alpha", "beta", "gamma"};

// One face: the double layer, and when it is narrower than 3 cells in the
// face plane, a single layer as the face's block.
void planFace(const PackedCell& cell, Face face, bool reduced, std::vector<PlannedBlock>& plan) {
  const FaceInfo& f = faceInfo(face);
  const int LATM = static_cast<int>(cell.atoms.LATM());
  const BlockCounts twoThick =
      reduced ? f.reducedCounts : sizeFaceBlock(cell.A, LATM, face, Layer::Double);
  const bool narrow = twoThick.along[f.inPlane[0]] < 3 || twoThick.along[f.inPlane[1]] < 3;
  plan.push_back({narrow ? f.narrowFile : f.blockFile, false, face,
                  reduced ? std::string_view() : f.doubleRemark, twoThick, {}});
  if (!narrow) return;
  const BlockCounts oneThick = sizeFaceBlock(cell.A, LATM, face, Layer::Single);
  plan.push_back({f.blockFile, false, face, f.singleRemark, oneThick, f.singleMessage});
}

// The cell as the blocks carry it on their cell line.
Cell writtenCell(const Cell& A) {
  Cell w{};
  for (int i = 0; i < 6; ++i) w[static_cast<std::size_t>(i)] = cellValueAsWritten(A, i);
  return w;
}

// Whether atom `x`, moved by every translation of the block `n` (0 to the
// count - 1 along each axis) and read back from the block's text, lies
// within the face analysis's bound. The bound holds along each axis apart,
// so the nearest and the farthest translation decide.
bool atomWithinBlock(const std::array<float, 3>& x, const BlockCounts& n, const Cell& cell) {
  crystal::Vec3 low{}, high{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    low[axis] = coordinateAsWritten(x[axis]);
    high[axis] = coordinateAsWritten(x[axis] + static_cast<float>(n.along[axis] - 1));
  }
  return crystal::withinBounds(low, cell) && crystal::withinBounds(high, cell);
}

}  // namespace

bool isReducedMode(const std::vector<std::string>& args) {
  std::string CLINE;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) CLINE += ' ';
    CLINE += args[i];
  }
  CLINE.resize(kLineWidth, ' ');
  UCASE(CLINE);
  return CLINE.find("VORFAX") < kKeywordLastStart;
}

PackedCell readPackedCell(const std::filesystem::path& dir, std::ostream& console) {
  StructureFile file = readStructure("p1p.ins", dir, kPackedCellRules);
  // Atoms past the line limit would be dropped, molecules cut in half.
  if (file.cutAtLimit)
    throw Refusal("p1p.ins has more than " + std::to_string(kPackedCellRules.maxLines) +
                  " lines after FVAR (REM and BX lines count): at most " +
                  std::to_string(kPackedCellRules.maxLines) + " are read");
  for (int axis = 0; axis < 3; ++axis)
    if (!(file.A[axis] > 0.0f) || !std::isfinite(file.A[axis]))
      throw Refusal("The cell in p1p.ins has an edge that is not positive");
  // Each value as the cell line of the blocks writes it and the face
  // analysis reads it back.
  for (int axis = 0; axis < 3; ++axis)
    if (!(cellValueAsWritten(file.A, axis) > 0.0f))
      throw Refusal(std::string("Cell edge ") + "abc"[axis] + " in p1p.ins is too " +
                    (file.A[axis] >= 1.0f ? "long for the block files: at most 9999.9999"
                                          : "short for the block files: at least 0.0001") +
                    " angstrom");
  for (int i = 3; i < 6; ++i)
    if (std::isnan(cellValueAsWritten(file.A, i)))
      throw Refusal(std::string("Cell angle ") + kAngleNames[i - 3] +
                    " in p1p.ins does not fit the block files: -9999.999 to 99999.999 degrees");
  // Angles that close no cell (0 0 0, or one wider than the other two
  // together) place no molecule anywhere: refused as vorfax refuses such a
  // structure cell.
  crystal::Mat3 matrix{};
  crystal::Recmat recmat{};
  if (!crystal::MATL(file.A, matrix, recmat))
    throw Refusal("The cell in p1p.ins is not a valid unit cell: its angles close no cell");
  if (file.atoms.LATM() > kMaxCellAtoms)
    throw Refusal("More than 5000 atoms in p1p.ins");
  if (file.atoms.LATM() == 0) throw Refusal("There are no atoms in p1p.ins");

  PackedCell cell{file.A, std::move(file.atoms), std::move(file.atomLine), file.NFRAG, false};
  // Centroids of molecules numbered only in part would be wrong: without a
  // number on every atom the cell is taken as having none. A number below 1
  // counts as none: (n - 1) * NFRAG + f would give it the number of a
  // molecule of an earlier cell.
  const auto& f = cell.atoms.IFRAG;
  const auto unnumbered = std::find_if(f.begin(), f.end(), [](int number) { return number < 1; });
  if (unnumbered != f.end()) {
    // Name the first atom without a number: a truncated line shows itself.
    const auto i = static_cast<std::size_t>(unnumbered - f.begin());
    console << " There is no fragment information in p1p.ins\n"
            << " Line " << cell.atomLine[i] << " of p1p.ins, atom "
            << textio::fmt::trimmed(cell.atoms.NCHEM[i]) << ", has no fragment number\n";
    cell.INFRAG = true;
    std::fill(cell.atoms.IFRAG.begin(), cell.atoms.IFRAG.end(), 0);
    cell.NFRAG = 0;
  }
  return cell;
}

std::vector<PlannedBlock> planBlocks(const PackedCell& cell, bool reduced) {
  const int LATM = static_cast<int>(cell.atoms.LATM());
  std::vector<PlannedBlock> plan;
  plan.push_back({"ncube_block.ins", true, Face::A, {}, sizeNearCubic(cell.A, LATM), {}});
  for (Face face : {Face::A, Face::B, Face::C}) planFace(cell, face, reduced, plan);
  return plan;
}

void checkBlocks(const PackedCell& cell, const std::vector<PlannedBlock>& plan) {
  const Cell written = writtenCell(cell.A);
  const AtomTable& atoms = cell.atoms;
  for (const PlannedBlock& b : plan) {
    if (b.n.cells() <= 0) continue;  // a block without cells holds no atom
    // Every cell of the block carries molecule numbers up to its number
    // times NFRAG: the last cell's are the widest.
    if (!moleculeNumberFits(b.n.cells() * cell.NFRAG)) {
      const auto i = static_cast<std::size_t>(
          std::max_element(atoms.IFRAG.begin(), atoms.IFRAG.end()) - atoms.IFRAG.begin());
      throw Refusal("Fragment number " + std::to_string(cell.NFRAG) + " in line " +
                    std::to_string(cell.atomLine[i]) + " of p1p.ins is too large: the " +
                    std::to_string(b.n.cells()) + " cells of " + std::string(b.name) +
                    " would number their molecules beyond 99999");
    }
    // The face analysis reads the face blocks only.
    if (b.ncube || b.name != faceInfo(b.face).blockFile) continue;
    for (std::size_t i = 0; i < atoms.LATM(); ++i)
      if (!atomWithinBlock(atoms.ATS[i], b.n, written))
        throw Refusal("Atom too far out in line " + std::to_string(cell.atomLine[i]) +
                      " of p1p.ins: in " + std::string(b.name) +
                      " its x, y and z must lie within " +
                      std::to_string(static_cast<int>(crystal::kMaxCells)) + " cells and " +
                      std::to_string(static_cast<int>(crystal::kMaxReach)) +
                      " A of the origin, or the face analysis refuses the block");
  }
}

void writeBlocks(const PackedCell& cell, const std::vector<PlannedBlock>& plan,
                 kit::fileset::FileSet& files,
                 std::ostream& console) {
  const int LATM = static_cast<int>(cell.atoms.LATM());
  for (const PlannedBlock& b : plan) {
    std::ostringstream os;
    if (b.ncube)
      writeNcubeHeader(os, b.n, LATM, cell.A);
    else
      writeFaceHeader(os, b.face, b.remark, b.n, LATM, cell.A);
    writeCells(os, cell.atoms, b.n, cell.NFRAG);
    os << "HKLF 4" << kEol;
    files.add(b.name, os.str());
    if (!b.message.empty()) console << ' ' << b.message << '\n';
  }
}

void buildBlocks(const PackedCell& cell, bool reduced, kit::fileset::FileSet& files,
                 std::ostream& console) {
  const std::vector<PlannedBlock> plan = planBlocks(cell, reduced);
  checkBlocks(cell, plan);
  writeBlocks(cell, plan, files, console);
}

}  // namespace slabcomposer
