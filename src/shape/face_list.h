// The face list of the crystal shape: the BFDH list pli_face.lst turned into
// the face file haten.dat, and the reader of the face file.
//
// haten.dat: a title line, then free-form records h k l weight, each on a
// fresh line and possibly running over several lines; a record with h = 99
// or the end of the file ends the list; at most 100 records are read.
// pli_face.lst: h k l at the start of each line; a line shorter than three
// characters (trailing blanks aside) or the end of the file ends the list.
// A line that ends with "same spacing" holds a further plane of the spacing
// of the form line before it (kest lists every plane of a form that way).
#pragma once

#include <istream>

#include "crystal/metric/bfdh_list.h"
#include "context/vorfax_state.h"
#include "shape/shape_state.h"

namespace shape {

inline constexpr const char* kFaceFile = "haten.dat";
inline constexpr const char* kBfdhList = crystal::bfdh_list::kFileName;

// The label of a plane read from the face file: h, k, l written "(3I2)"
// when |h| < 10, else six blanks.
FaceLabel faceFileLabel(const Miller& hkl);

// The label of a plane made by the symmetry expansion: h, k, l "(3I2)",
// whatever the indices (an index that does not fit gives "**").
FaceLabel planeLabel(const Miller& hkl);

// Shows pli_face.lst in the text editor, then writes haten.dat from it into
// `outputs`, the files of the command replaced together:
// the title " 1 / d input file (leave this line)" and, for every plane, the
// records "(3I4,A10)" of h k l and of -h -k -l with the weight "       10.".
// Every unmarked plane is written; a "same spacing" plane only when the
// symmetry expansion that follows (none under "Use Dummy" or without a
// symmetry file) does not make it from the planes written before it.
// A missing list, a list that kest failed to replace at this start (see
// Vorfax::kestFailure), a line that does not begin with three integers, or
// one with an index beyond the list's limits (crystal/metric/bfdh_list.h:
// h -999 .. 999, k and l -99 .. 99, which "(3I4)" holds for the plane and
// its opposite with a blank before k and l) shows an OK box, leaves
// haten.dat as it was and returns false.
bool rebuildFaceFileFromBfdhList(shell::Vorfax& vx, kit::fileset::FileSet& outputs);

// The records of an open face file (title line first) into state.planes,
// with EMAX and EMIN. An empty file holds no records, as a title line alone;
// a record that does not read as numbers is a fatal file error. A plane 0 0 0 and, in ASEM, a weight of 0
// are skipped with a run-log line. The records after the 100th are not read
// but counted in state.leftOut.records. Returns false on the first negative
// weight in ASEM (end record included): the box "Slice Energy positive Check
// Habit output" has been shown and the planes before it are kept.
bool readFaceRecords(shell::Vorfax& vx, std::istream& in, ShapeState& state);

}  // namespace shape
