// Layout of the block files: headers, atom lines, cell order and numbering.
#include <gtest/gtest.h>

#include <sstream>

#include "block_files.h"

namespace slabcomposer {
namespace {

// Splits on newlines with getline, which drops each newline, so a trailing newline leaves no empty
// last entry and a header ending in "FVAR\n" matches a list ending in "FVAR".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

// Every header below prints this cell the same way: wavelength 0.71069, edges to four decimals and
// angles to three.
const Cell kCell{7.5f, 9.8f, 20.1f, 90.0f, 101.25f, 90.0f};

TEST(BlockHeaders, FaceTitleRemarkCountsAndCellLines) {
  std::ostringstream a, b, c, reduced;
  // TOT is the product of the three counts and the atoms per cell (LATM): 2 x 6 x 3 x 120 = 4320.
  // The title shows the two counts that lie in the face plane, here b and c: "6x 3_bc".
  writeFaceHeader(a, Face::A, faceInfo(Face::A).doubleRemark, {{2, 6, 3}}, 120, kCell);
  writeFaceHeader(b, Face::B, faceInfo(Face::B).singleRemark, {{6, 1, 4}}, 120, kCell);
  writeFaceHeader(c, Face::C, faceInfo(Face::C).doubleRemark, {{5, 4, 2}}, 120, kCell);
  // An empty remark leaves out the REM remark line, so the header has five lines. TOT is 1 x 3 x 3
  // x 120 = 1080.
  writeFaceHeader(reduced, Face::A, "", {{1, 3, 3}}, 120, kCell);
  const std::string cellLine =
      "CELL 0.71069     7.5000    9.8000   20.1000    90.000   101.250    90.000";
  EXPECT_EQ(lines(a.str()), (std::vector<std::string>{
                                "TITL   6x 3_bc BLOCK", "REM double layer of a face",
                                "REM IA IB IC LATM TOT    2    6    3  120   4320", cellLine,
                                "LATT -1", "FVAR"}));
  EXPECT_EQ(lines(b.str())[0], "TITL   6x 4_ac BLOCK");
  EXPECT_EQ(lines(b.str())[1], "REM single layer of b face");
  EXPECT_EQ(lines(b.str())[2], "REM IA IB IC LATM TOT    6    1    4  120   2880");
  EXPECT_EQ(lines(c.str())[0], "TITL   5x 4_ab BLOCK");
  EXPECT_EQ(lines(c.str())[1], "REM double layer of c face");
  EXPECT_EQ(lines(reduced.str()),
            (std::vector<std::string>{"TITL   3x 3_bc BLOCK",
                                      "REM IA IB IC LATM TOT    1    3    3  120   1080", cellLine,
                                      "LATT -1", "FVAR"}));
}

TEST(BlockHeaders, NcubePutsTheCellBeforeTheCounts) {
  std::ostringstream os;
  // 5 x 4 x 2 x 120 = 4800. The CELL and LATT lines come before the counts here, unlike the face
  // headers.
  writeNcubeHeader(os, {{5, 4, 2}}, 120, kCell);
  EXPECT_EQ(lines(os.str()),
            (std::vector<std::string>{
                "TITL  ncube BLOCK",
                "CELL 0.71069     7.5000    9.8000   20.1000    90.000   101.250    90.000",
                "LATT -1", "REM IA IB IC LATM TOT    5    4    2  120   4800", "FVAR"}));
}

TEST(BlockAtoms, CellsRunWithCFastestAndNumberMoleculesPerCell) {
  AtomTable atoms;
  atoms.add("O1  ", {-0.1f, 0.25f, 0.5f}, 1);
  atoms.add("C12 ", {0.3f, 0.75f, 0.125f}, 4);
  std::ostringstream os;
  // Counts {2, 1, 2} with 4 fragments. The cell index runs c fastest, and each copy adds its cell
  // translation to x, y and z. The molecule number is fragment + index x 4: for cell (1, 0, 0),
  // index 2, O1 gets 1 + 2 x 4 = 9.
  writeCells(os, atoms, {{2, 1, 2}}, 4);
  EXPECT_EQ(lines(os.str()),
            (std::vector<std::string>{
                "O1      1  -0.10000   0.25000   0.50000 11. .05     1",  // cell 0 0 0
                "C12     1   0.30000   0.75000   0.12500 11. .05     4",
                "O1      1  -0.10000   0.25000   1.50000 11. .05     5",  // cell 0 0 1
                "C12     1   0.30000   0.75000   1.12500 11. .05     8",
                "O1      1   0.90000   0.25000   0.50000 11. .05     9",  // cell 1 0 0
                "C12     1   1.30000   0.75000   0.12500 11. .05    12",
                "O1      1   0.90000   0.25000   1.50000 11. .05    13",  // cell 1 0 1
                "C12     1   1.30000   0.75000   1.12500 11. .05    16",
            }));
}

TEST(BlockAtoms, WithoutFragmentsEveryMoleculeNumberIsZero) {
  AtomTable atoms;
  atoms.add("N1  ", {0.5f, 0.5f, 0.5f}, 0);
  std::ostringstream os;
  // With 0 fragments every copy keeps molecule number 0, whatever its cell, while its coordinates
  // still move.
  writeCells(os, atoms, {{1, 2, 1}}, 0);
  EXPECT_EQ(lines(os.str()),
            (std::vector<std::string>{"N1      1   0.50000   0.50000   0.50000 11. .05     0",
                                      "N1      1   0.50000   1.50000   0.50000 11. .05     0"}));
}

}  // namespace
}  // namespace slabcomposer
