// The block files: the structure records in which slabcomposer writes blocks
// of unit cells (ncube_block.ins; block_a.ins, block_b.ins, block_c.ins, which
// the face analysis reads; block_a2.ins, block_b2.ins, block_c2.ins, double
// layers too narrow for it), and the atom records shared by the writer and
// the readers.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace slabcomposer {

// Line end of every file that slabcomposer writes.
inline constexpr std::string_view kEol = "\n";

// The cell `A`: a, b, c in angstrom, then alpha, beta, gamma in degrees.
using Cell = std::array<float, 6>;

// Atoms of one packed cell or of one re-read file, in file order.
struct AtomTable {
  std::vector<std::string> NCHEM;         // names: columns 1-4 of the atom line
  std::vector<std::array<float, 3>> ATS;  // fractional x, y, z
  std::vector<int> IFRAG;  // fragment number in the packed cell, molecule
                           // number in a block; 0 when the line had none

  std::size_t LATM() const { return NCHEM.size(); }
  void add(std::string name, const std::array<float, 3>& xyz, int number);
};

// Cells of a block along a, b and c (`IA`, `IB`, `IC`).
struct BlockCounts {
  std::array<int, 3> along{};  // along[0] = IA, along[1] = IB, along[2] = IC

  std::int64_t cells() const {
    return std::int64_t{along[0]} * along[1] * along[2];
  }
};

// The three face blocks, named by the cell axis along their normal.
enum class Face { A = 0, B = 1, C = 2 };

// Everything that differs between the faces.
struct FaceInfo {
  int normal;                  // axis along the face normal
  std::array<int, 2> inPlane;  // the two axes in the face plane
  std::string_view suffix;     // end of the title line
  std::string_view doubleRemark;
  std::string_view singleRemark;
  std::string_view blockFile;     // block_a.ins: what the face analysis reads
  std::string_view narrowFile;    // block_a2.ins: a too narrow double layer
  std::string_view singleMessage; // console line after the single layer
  BlockCounts reducedCounts;      // fixed counts of the reduced mode
};

const FaceInfo& faceInfo(Face face);

// How thick a face block is along its normal.
enum class Layer { Double = 2, Single = 1 };

// Header of a face block. An empty `remark` leaves the remark line out.
void writeFaceHeader(std::ostream& os, Face face, std::string_view remark,
                     const BlockCounts& n, int LATM, const Cell& A);

// Header of ncube_block.ins (cell line before the counts line).
void writeNcubeHeader(std::ostream& os, const BlockCounts& n, int LATM, const Cell& A);

// "CELL 0.71069 " and the six cell values; also the cell line of the layer files.
void writeCellLine(std::ostream& os, const Cell& A);

// A value as a block file writes it and a reader takes it back: the text of
// its field read as a number. NaN when the field holds no number of its own:
// asterisks (too wide), an infinity, or a full field, which would run into
// the number before it. `i` of the cell line (F10.4 edges, F10.3 angles);
// an atom coordinate (F10.5).
float cellValueAsWritten(const Cell& A, int i);
float coordinateAsWritten(float x);

// Whether a molecule number fits its field of the atom line (I6) with a
// blank before it: at most 99999. A larger one would run into " 11. .05"
// and the line would read back without it.
bool moleculeNumberFits(std::int64_t number);

// The atoms of one cell, each moved by the translation (T1, T2, T3) and
// numbered (NCELL - 1) * NFRAG + fragment number.
void WRITE_CELL(std::ostream& os, const AtomTable& atoms, float T1, float T2, float T3,
                int NFRAG, int NCELL);

// Every cell of the block, a translation outermost and c fastest, numbered
// from 1.
void writeCells(std::ostream& os, const AtomTable& atoms, const BlockCounts& n, int NFRAG);

}  // namespace slabcomposer
