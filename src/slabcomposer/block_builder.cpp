#include "block_builder.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "refusal.h"
#include "sizing.h"
#include "textio.h"

namespace slabcomposer {

namespace {

// "VORFAX" counts when it starts within columns 1-70: at an index below 70.
constexpr std::size_t kKeywordLastStart = 70;

// Writes one block file: `header` lays out its header lines, then come the
// cells and "HKLF 4".
template <typename Header>
void writeBlockFile(FileSet& files, std::string_view name, const PackedCell& cell,
                    const BlockCounts& n, Header header) {
  std::ostringstream os;
  header(os);
  writeCells(os, cell.atoms, n, cell.NFRAG);
  os << "HKLF 4" << kEol;
  files.add(name, os.str());
}

void writeFaceBlock(FileSet& files, std::string_view name,
                    const PackedCell& cell, Face face, std::string_view remark,
                    const BlockCounts& n) {
  const int LATM = static_cast<int>(cell.atoms.LATM());
  writeBlockFile(files, name, cell, n, [&](std::ostream& os) {
    writeFaceHeader(os, face, remark, n, LATM, cell.A);
  });
}

// One face: the double layer, and when it is narrower than 3 cells in the
// face plane, a single layer as the face's block.
void buildFace(const PackedCell& cell, Face face, bool reduced, FileSet& files,
               std::ostream& console) {
  const FaceInfo& f = faceInfo(face);
  const int LATM = static_cast<int>(cell.atoms.LATM());
  const BlockCounts twoThick =
      reduced ? f.reducedCounts : sizeFaceBlock(cell.A, LATM, face, Layer::Double);
  const bool narrow = twoThick.along[f.inPlane[0]] < 3 || twoThick.along[f.inPlane[1]] < 3;
  writeFaceBlock(files, narrow ? f.narrowFile : f.blockFile, cell, face,
                 reduced ? std::string_view() : f.doubleRemark, twoThick);
  if (!narrow) return;
  const BlockCounts oneThick = sizeFaceBlock(cell.A, LATM, face, Layer::Single);
  writeFaceBlock(files, f.blockFile, cell, face, f.singleRemark, oneThick);
  console << ' ' << f.singleMessage << '\n';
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
  for (int axis = 0; axis < 3; ++axis)
    if (!edgeFitsCellLine(file.A[axis]))
      throw Refusal(std::string("Cell edge ") + "abc"[axis] +
                    " in p1p.ins is too long for the block files: at most 9999.9999 angstrom");
  if (file.atoms.LATM() > kMaxCellAtoms)
    throw Refusal("More than 5000 atoms in p1p.ins");
  if (file.atoms.LATM() == 0) throw Refusal("There are no atoms in p1p.ins");

  PackedCell cell{file.A, std::move(file.atoms), file.NFRAG, false};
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
            << " Line " << file.atomLine[i] << " of p1p.ins, atom "
            << textio::fmt::trimmed(cell.atoms.NCHEM[i]) << ", has no fragment number\n";
    cell.INFRAG = true;
    std::fill(cell.atoms.IFRAG.begin(), cell.atoms.IFRAG.end(), 0);
    cell.NFRAG = 0;
  }
  return cell;
}

void buildBlocks(const PackedCell& cell, bool reduced, FileSet& files, std::ostream& console) {
  const int LATM = static_cast<int>(cell.atoms.LATM());
  const BlockCounts cube = sizeNearCubic(cell.A, LATM);
  writeBlockFile(files, "ncube_block.ins", cell, cube,
                 [&](std::ostream& os) { writeNcubeHeader(os, cube, LATM, cell.A); });
  for (Face face : {Face::A, Face::B, Face::C}) buildFace(cell, face, reduced, files, console);
}

}  // namespace slabcomposer
