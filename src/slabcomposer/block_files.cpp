/*
 * Writes the text of the slab block files and tests whether values fit their fixed-width fields.
 * The face and near-cubic headers share the cell line and the counts line. writeCells then writes
 * the atoms once for each translated cell, numbering the cells from 1 with the third axis varying
 * fastest. asWritten formats a value with its layout and reads it back, giving NaN when it does
 * not fit or does not read; the block builder's checks use this before any file is written.
 */
#include "block_files.h"

#include <limits>

#include "textio.h"

namespace slabcomposer {

namespace {

// Indexed by the Face value through faceInfo, so the entries must stay in the order a, b, c. The
// last member of each entry gives 1 cell across the face and 3 in its plane, the counts used in
// reduced mode.
const FaceInfo kFaces[3] = {
    {0, {1, 2}, "_bc BLOCK", "REM double layer of a face", "REM single layer of a face",
     "block_a.ins", "block_a2.ins", "Single layer a block written", {{1, 3, 3}}},
    {1, {0, 2}, "_ac BLOCK", "REM double layer of b face", "REM single layer of b face",
     "block_b.ins", "block_b2.ins", "Single layer b block written", {{3, 1, 3}}},
    {2, {0, 1}, "_ab BLOCK", "REM double layer of c face", "REM single layer of c face",
     "block_c.ins", "block_c2.ins", "Single layer c block written", {{3, 3, 1}}},
};

void writeCountsLine(std::ostream& os, const BlockCounts& n, int LATM) {
  // TOT is the cell count times LATM: for 3 x 3 x 2 cells of 40 atoms it is 18 * 40 = 720.
  textio::fmt::put(os, kEol, "(A21,4I5,I7)", "REM IA IB IC LATM TOT", n.along[0], n.along[1],
                   n.along[2], LATM, n.cells() * LATM);
}

}  // namespace

void AtomTable::add(std::string name, const std::array<float, 3>& xyz, int number) {
  NCHEM.push_back(std::move(name));
  ATS.push_back(xyz);
  IFRAG.push_back(number);
}

const FaceInfo& faceInfo(Face face) { return kFaces[static_cast<int>(face)]; }

namespace {
constexpr std::string_view kCellLayout = "(A13,3F10.4,3F10.3)";
// One value as the cell line and the atom lines write it.
constexpr std::string_view kEdgeLayout = "(F10.4)";
constexpr std::string_view kAngleLayout = "(F10.3)";
constexpr std::string_view kCoordinateLayout = "(F10.5)";
constexpr std::string_view kMoleculeLayout = "(I6)";

template <typename T>
std::string fieldText(std::string_view layout, T value) {
  return textio::fmt::line(layout, value);
}

// Whether a value reads back from its field, which stands after other
// values on its line: the readers split the lines at blanks.
template <typename T>
bool readsBackWithin(std::string_view layout, T value) {
  return textio::fmt::firstUnreadable(layout, {textio::fmt::item(value)},
                                      textio::fmt::kWithinRecord) == textio::fmt::kAllFit;
}

// A NaN result marks a value its field cannot hold or read back. Callers test for it with isnan or
// with a comparison such as > 0, which NaN always fails.
float asWritten(std::string_view layout, float value) {
  float back = 0.0f;
  if (!readsBackWithin(layout, value) ||
      textio::readFree(fieldText(layout, value), {&back}) != textio::ReadStatus::Ok)
    return std::numeric_limits<float>::quiet_NaN();
  return back;
}
}  // namespace

void writeCellLine(std::ostream& os, const Cell& A) {
  textio::fmt::put(os, kEol, kCellLayout, "CELL 0.71069 ", A[0], A[1], A[2], A[3], A[4], A[5]);
}

float cellValueAsWritten(const Cell& A, int i) {
  return asWritten(i < 3 ? kEdgeLayout : kAngleLayout, A[static_cast<std::size_t>(i)]);
}

float coordinateAsWritten(float x) { return asWritten(kCoordinateLayout, x); }

bool moleculeNumberFits(std::int64_t number) { return readsBackWithin(kMoleculeLayout, number); }

void writeFaceHeader(std::ostream& os, Face face, std::string_view remark,
                     const BlockCounts& n, int LATM, const Cell& A) {
  const FaceInfo& f = faceInfo(face);
  textio::fmt::put(os, kEol, "(A6,I2,A1,I2,A9)", "TITL  ", n.along[f.inPlane[0]], "x",
                   n.along[f.inPlane[1]], f.suffix);
  if (!remark.empty()) textio::fmt::put(os, kEol, "(A26)", remark);
  writeCountsLine(os, n, LATM);
  writeCellLine(os, A);
  os << "LATT -1" << kEol << "FVAR" << kEol;
}

void writeNcubeHeader(std::ostream& os, const BlockCounts& n, int LATM, const Cell& A) {
  // Unlike the face header, this header puts the counts line after the cell and LATT lines.
  os << "TITL  ncube BLOCK" << kEol;
  writeCellLine(os, A);
  os << "LATT -1" << kEol;
  writeCountsLine(os, n, LATM);
  os << "FVAR" << kEol;
}

void WRITE_CELL(std::ostream& os, const AtomTable& atoms, float T1, float T2, float T3,
                int NFRAG, int NCELL) {
  for (std::size_t i = 0; i < atoms.LATM(); ++i) {
    const auto& x = atoms.ATS[i];
    // Molecule numbers continue across cells: with NFRAG 4, fragment 2 of the third cell gets 2 *
    // 4 + 2 = 10. The 64-bit product cannot overflow int before moleculeNumberFits judges it.
    const std::int64_t molecule = std::int64_t{NCELL - 1} * NFRAG + atoms.IFRAG[i];
    textio::fmt::put(os, kEol, "(A4,I5,3F10.5,A8,I6)", atoms.NCHEM[i], 1, x[0] + T1,
                     x[1] + T2, x[2] + T3, " 11. .05", molecule);
  }
}

void writeCells(std::ostream& os, const AtomTable& atoms, const BlockCounts& n, int NFRAG) {
  int NCELL = 0;
  // k is innermost, so NCELL counts the cells in the order i, j, k and reaches n.cells() at the
  // last one.
  for (int i = 0; i < n.along[0]; ++i)
    for (int j = 0; j < n.along[1]; ++j)
      for (int k = 0; k < n.along[2]; ++k) {
        ++NCELL;
        WRITE_CELL(os, atoms, static_cast<float>(i), static_cast<float>(j),
                   static_cast<float>(k), NFRAG, NCELL);
      }
}

}  // namespace slabcomposer
