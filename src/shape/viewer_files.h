// The four viewer files that the crystal viewer vupl reads, and one writer
// per record type:
//  - atom file <job>.AGL: four heading records, then one vertex record per
//    kept corner, one face-centre record and one normal-point record per face
//    of at least three corners, and the end record "HKLF 4";
//  - edge file <job>.BGL: one record per edge, two vertex numbers;
//  - triangle file <job>.TGL: one record per triangle, two vertex numbers and
//    the centre number of its face;
//  - label file <job>.NGL: one face label per face with corners.
// Atom numbers count the atom records from 1 in file order (vertices, then
// face centres, then normal points); the heading and end records are not
// counted. At the end of a command each file is copied to <job>_qev.<ext>.
// The files of a command, with their copies, are put in place as one set.
#pragma once

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "crystal/types.h"
#include "file_set.h"

namespace shell {
struct Vorfax;
}

namespace shape {

// Unit numbers of the crystal shape's files, named in the fatal file-error
// box.
namespace unit {
inline constexpr int BfdhList = 30;      // pli_face.lst
inline constexpr int AtomFile = 31;      // <job>.AGL
inline constexpr int EdgeFile = 32;      // <job>.BGL
inline constexpr int TriangleFile = 33;  // <job>.TGL
inline constexpr int LabelFile = 34;     // <job>.NGL
}  // namespace unit

// A record that a viewer file cannot hold: a number too wide for its field
// (it would be written as asterisks, which vupl cannot read) or, in an F
// field, not finite. Thrown by the record writers below before the record
// is written; the files are then discarded, so that no viewer file changes.
struct ViewerFieldMisfit : std::runtime_error {
  ViewerFieldMisfit(std::string_view extension, std::string_view record, std::string_view field);
  std::string extension;  // the file: ".AGL", ".BGL" or ".TGL"
  std::string record;     // the record and its value: "corner 2: z = -10100.004"
  std::string field;      // its field and what it holds: "F10.4, -9999.9999 to 99999.9999"
};

// "TITL     XTAL", "REM XTAL", "CELL .71069 1. 1. 1. 90. 90. 90.", "FVAR".
void writeHeading(std::ostream& agl);

// The record writers check every number of their record before they write
// it: one that does not fit its field throws ViewerFieldMisfit, and nothing
// of the record is written.

// "(2A4,3F10.4,A9)": "Q" with the corner number (counted from 1) in three
// columns ("Q***" from 1000 on), " 1  ", x, y, z, " 11.0 .05".
void writeVertexRecord(std::ostream& agl, int cornerNumber, const crystal::Vec3& xyz);

// "(A8,3F10.4,A9)": "q1   1  ", the face centre, " 11.0 .05".
void writeCentreRecord(std::ostream& agl, const crystal::Vec3& centre);

// "(A8,3F10.4,A9)": "q1X  1  ", the face's normal point, " 11.0 .05".
void writeNormalPointRecord(std::ostream& agl, const crystal::Vec3& point);

// "(A6)": "HKLF 4".
void writeEndRecord(std::ostream& agl);

// "(2I4)": the two vertex numbers of an edge, the smaller first.
void writeEdgeRecord(std::ostream& bgl, int first, int second);

// "(3I5)": two vertex numbers and the centre number of the face.
void writeTriangleRecord(std::ostream& tgl, int first, int second, int centre);

// "(A6)": a face label.
void writeLabelRecord(std::ostream& ngl, std::string_view label);

// The records of one viewer file, held until the command's files are put
// in place together.
class ViewerText {
 public:
  std::ostream& out() { return text_; }
  bool isOpen() const { return open_; }
  void start() {
    text_.str({});
    text_.clear();
    open_ = true;
  }
  // The records written, and nothing open any more.
  std::string take() {
    open_ = false;
    return std::move(text_).str();
  }
  void drop() noexcept {
    open_ = false;
    text_.str(std::string());
  }

 private:
  std::ostringstream text_;
  bool open_ = false;
};

// The four files of one command. open() starts them and writes the heading;
// close() adds those that are open to the command's set of files, in the
// order atom, edge, triangle, label (their temporaries are written there: a
// write error is fatal, textio::FileError, and no file is replaced); the
// set puts them in place with the command's other files. discard() drops
// them, leaving the earlier files.
struct ViewerFiles {
  std::string stem;  // the job name cut to its length
  ViewerText AGL, BGL, TGL, NGL;

  void open(std::string_view jobStem);
  void close(kit::fileset::FileSet& outputs);
  void discard() noexcept;
};

// Copies <stem>.agl, .bgl, .ngl and .tgl, in this order, to <stem>_qev.agl,
// .... A viewer file that `outputs` holds (written by this command) has
// its copy added to `outputs` too, to be put in place with it. The others,
// the earlier files, are copied through the kit: a missing source is
// passed over silently, a copy that fails (a full disk) is reported in one
// box and the run log, naming the file and the reason.
void copyViewerFiles(shell::Vorfax& vx, std::string_view stem, kit::fileset::FileSet& outputs);

}  // namespace shape
