// The layer extraction: the face blocks read back, the centroid of every
// molecule, the (110), (101) and (011) layers, and the molecules below a
// (111) plane with duplicate atoms removed.
#pragma once

#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "block_files.h"
#include "file_set.h"
#include "structure_reader.h"

namespace slabcomposer {

// Centroids of the molecules of one block, by ascending molecule number.
// Only positive molecule numbers carried by some atom have a centroid.
struct MoleculeCentroids {
  std::vector<int> number;                // molecule numbers, ascending
  std::vector<std::array<float, 3>> CN;   // centroid (fractional) of each
  std::vector<int> ICFRAG;                // number of atoms of each
  std::vector<std::vector<int>> members;  // its atoms, in block order
  std::vector<int> ofAtom;                // per atom: index of its molecule, -1 for none
};

// Sums each molecule's coordinates in block order and divides by its count.
MoleculeCentroids computeCentroids(const AtomTable& atoms);

// Whole cells by which a molecule moves along the layer's shifted axis, from
// the two centroid coordinates p and q of the layer's plane.
int layerShift(float p, float q);

// (111) threshold of a face block: the larger in-plane cell count, minus 1.
int thresholdOf111(Face face, const std::array<int, 3>& counts);

// Header of a layer file: `plane` is "110", "101", "011" or "111".
void writeLayerHeader(std::ostream& os, std::string_view plane, const Cell& A);

// One atom line of a layer file (no molecule number).
void writeLayerAtom(std::ostream& os, const std::string& name, const std::array<float, 3>& x);

// Writes the atoms of every molecule whose centroid sum lies below `IMAX`,
// molecule by ascending number, atoms in block order, unshifted.
void write111Share(std::ostream& os, const AtomTable& atoms, const MoleculeCentroids& cents,
                   int IMAX);

// Marks every atom that lies within 0.001 in x, y and z of an earlier atom,
// marked or not.
std::vector<bool> markDuplicates(const std::vector<std::array<float, 3>>& ATS);

// Reads the text of bl_111.ins as first written back, whatever its length,
// and returns it rewritten without the marked atoms.
std::string removeDuplicateAtoms(const std::string& bl111);

// The whole stage: reads block_a.ins, block_b.ins and block_c.ins back as
// this run wrote them into `files` and adds bl_110.ins, bl_101.ins,
// bl_011.ins and bl_111.ins. `A` is the input cell, given on the first
// header of bl_111.ins.
void extractLayers(const Cell& A, kit::fileset::FileSet& files, std::ostream& console);

}  // namespace slabcomposer
