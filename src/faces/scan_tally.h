// The bookkeeping that every probe scan of the face analysis shares: the
// surface path and contact counts, the field map of the face, the hit file
// with its charge sums, and the H-bond counts of the atoms hit.
#pragma once

#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/hbond.h"
#include "crystal/lines.h"
#include "crystal/types.h"
#include "faces/face_state.h"
#include "faces/probe_output.h"
#include "file_set.h"

namespace faces {

// Contacts of one scan, line by line of its grid: ICNT2 lines done, ICNTS
// probe columns that ended on an atom, IGP contacts of the current line,
// and the surface path DIST1, the sum of the distances between successive
// contact points of a line (a column without contact is bridged).
struct PathTally {
  int ICNT2 = 0;
  int ICNTS = 0;
  int IGP = 0;
  bool IHIT1 = false;  // the current line has had a contact
  crystal::Vec3 D0{};  // the previous contact point of the line
  float DIST1 = 0.0f;

  void contact(const crystal::Vec3& at);
  void endLine();
};

// The field map of a face while a scan runs: its text, the record of the
// current grid line (value 0 the line's label, then one value per contact)
// and the extremes and sums of the face's field values in its result row.
class FieldMapFile {
 public:
  // Starts the map with the header record; presets the
  // extremes FMM of the row to -100 and 100. `plusSum` and `minusSum` name
  // the FRVE columns (0-based) that take the positive and negative values.
  FieldMapFile(std::string name, std::span<const float> header, ResultRow& row, int plusSum,
               int minusSum);

  // A contact with the field value f: its place in the line's record, the
  // extremes and the sums.
  void contact(const FieldValue& f);
  // Writes the record of a finished line: its label, then the line's values.
  void endLine(float label);
  // Adds the map whole to the run's files (a failed write is a fatal file
  // error).
  void close(kit::fileset::FileSet& files);

  // Field terms left out because an atom lay on the contact point.
  int zeroDistance() const { return zeroDistance_; }

 private:
  std::string name_;
  std::ostringstream out_;
  ResultRow& row_;
  int plusSum_;
  int minusSum_;
  std::vector<float> record_;
  int zeroDistance_ = 0;
};

// The atoms a scan touched, as the hit file lists them.
struct HitList {
  float plus = 0.0f;   // sum of the positive charges
  float minus = 0.0f;  // sum of the negative charges
  int ICNTP = 0;       // atoms with a positive charge
  int ICNTN = 0;       // atoms with a negative charge
  std::vector<crystal::AtomName> HATNM;  // names, element case (ICNTR = size)
};

// Adds the hit file `name` to the run's `files` (title line, cell, every
// atom i < LATM with INDAT(i) set, in table order) and returns the sums over
// those atoms. With
// `moleculeFile` it also adds the molecule-hit file of the same title: every
// molecule that holds a hit atom, whole and once, in the order of its first
// hit atom; an atom of molecule number 0 is a molecule of its own.
HitList writeHitFiles(kit::fileset::FileSet& files, const BlockAtoms& atoms, std::string_view name,
                      std::string_view title, std::string_view moleculeFile = {});

// Donor and acceptor hits: every pair of a hit name and an H-bond list entry
// of the same name counts, for the entry's role, in I1 (donor) or I2
// (acceptor) and in IADH of the entry.
struct HBondHits {
  int I1 = 0;
  int I2 = 0;
};
HBondHits countHBondHits(std::span<const crystal::AtomName> names, const crystal::HBondList& hb,
                         ResultRow& row);

// The log line of a face's charge sums:
// "(2(A13,F6.2,I4),A7,F6.2)": " Total +ve = ", sum, count, " Total -ve = ",
// sum, count, " Net = ", net.
void logChargeSums(shell::RunLog& log, const HitList& hits);
// The log line of a face's path: "(A13,F9.3,A2,F9.3,A1,F6.3,I5,I6)".
void logPath(shell::RunLog& log, const PathTally& path, float flat, float ratio);
// The log line of a face's H-bond hits: "(A22,2I4,2F7.3,I4)", the two
// densities per square angstrom of `area`.
void logHBondHits(shell::RunLog& log, const HBondHits& h, float area, int hitAtoms);
// The verbose count of field terms left out at distance 0 (only when some were).
void logZeroDistanceTerms(shell::RunLog& log, int count);

// RVE of a row from the charge sums, the densities per 100 square angstrom
// of `area`.
void storeCharges(ResultRow& row, const HitList& hits, float area);

}  // namespace faces
