// The slice analysis ("Analyse Slice"): a probe sphere comes down the normal
// of one (h k l) plane onto every atom of a structure file that the user
// picks; the atoms it touches first are the hits. They go to
// hits_<stem>.ins in the folder the command started in, and the slice
// statistics to the run log.
//
// The steps are functions over the atom table and plain arrays, so that each
// can be tested on its own; analyseSlice strings them together.
#pragma once

#include <array>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atomsort.h"
#include "crystal/elements.h"
#include "crystal/geometry.h"
#include "crystal/hbond.h"
#include "crystal/log_sink.h"
#include "crystal/types.h"
#include "faces/contact_search.h"

namespace faces {

// h, k, l of the slice.
using Indices = std::array<int, 3>;

// ------------------------------------------------------------- the file

// What reading a slice file gave.
struct SliceRead {
  enum class Status {
    Ok,
    NoCell,        // no CELL line before FVAR
    TooManyAtoms,  // more atom lines than the atom table holds
    FarAtom,       // an atom outside the bounds of atom_bounds.h
  };
  Status status = Status::Ok;
  long line = 0;          // the line of the atom too far out (FarAtom)
  crystal::Cell BCELL{};  // the last CELL line before FVAR
  int LATM = 0;           // atoms read, rows 0..LATM-1 of the table
  long atomLines = 0;     // atom lines up to HKLF (all of them also when too many)
};

// Reads a SHELX instruction file into rows 0.. of `table`, in file order:
// the cell of the last "CELL" line before "FVAR" (wavelength, then six
// values); then, up to "HKLF" or the end of the file, every line except
// those whose columns 1-4 are blank, "AFIX", "PART" or "ANIS", and those
// beginning "REM", is an atom: the name (columns 1-4, as written), the SFAC
// number, x, y, z (the rest of the line is ignored). AT(4) is the van der
// Waals radius of a copy of the name (ARAD), AT(5) and AT(6) are 0.
// Keywords are compared as written. Beyond the table's 20000 rows atom
// lines are only counted (TooManyAtoms). An atom outside the bounds of
// atom_bounds.h in the file's cell ends the read at its line (FarAtom). A file that ends before "FVAR",
// and a CELL or atom line whose numbers cannot be read, are fatal file
// errors naming `fileName` (unit 24).
SliceRead readSliceFile(std::istream& in, std::string_view fileName, crystal::AtomTable& table,
                        const crystal::ElementTable& elements);

// Charge of the atom bearing each H-bond name: for entry k the charge of the
// last atom (rows 0..n-1) whose name, put through ULCASE, equals HBNM(k);
// 0.0 for a name that no atom bears.
std::array<float, crystal::HBondList::kCapacity> hbondCharges(const crystal::AtomTable& table,
                                                                int n,
                                                                const crystal::HBondList& hb);

// ------------------------------------------------------------ the plane

// Three fractional points of the plane h x + k y + l z = 1, chosen by which
// indices are zero. At least one index must be nonzero.
std::array<crystal::Vec3, 3> slicePlanePoints(const Indices& hkl);

// The slice plane: the three points in Cartesian coordinates (ORT x point)
// through PLANE, whose AZERO lines go to `log`. Nothing when PLANE finds no
// plane.
std::optional<crystal::Plane4> slicePlane(const Indices& hkl, const crystal::Mat3& ORT,
                                          crystal::LogSink& log);

// ------------------------------------------------------------ the probes

// Largest signed distance of the atoms from the plane, -1000.0 to start.
float farthestDistance(std::span<const crystal::Vec3> CAT, const crystal::Plane4& C);

// The path of one probe, from the foot of the atom centre on the start plane
// straight down to the atom centre: points(j), j = 1..steps-1, at
// start + (centre - start) * j / steps, where steps is the nearest whole
// number to the path length / `step`. No point when steps <= 1.
class ProbePath {
 public:
  ProbePath(const crystal::Plane4& start, const crystal::Vec3& centre, float step);
  int steps() const { return steps_; }
  crystal::Vec3 point(int j) const;

 private:
  crystal::Vec3 V3_{};  // atom centre
  crystal::Vec3 V4_{};  // start point on the start plane
  int steps_ = 0;
};

// The probe start plane: parallel to the slice plane, 2 probe radii beyond
// the farthest atom on the normal side.
crystal::Plane4 probeStartPlane(const crystal::Plane4& C, float SMAX, float probeRadius);

// Probes every atom: for atom i the probe runs down its path and stops at the
// first point where it touches an atom (the lowest table index among those it
// touches); that atom is a hit. Returns the hit flags of rows 0..n-1. The
// contact search is the grid unless `method` asks for the walk in table
// order; every thread count gives the same flags.
std::vector<std::uint8_t> probeSlice(std::span<const crystal::Vec3> CAT,
                                     std::span<const float> radius, const crystal::Plane4& C,
                                     float probeRadius, float step,
                                     const ScanOptions& options = {});

// -------------------------------------------------------------- results

// The counts and distances of the hit atoms. Ratios of counts are computed
// in single precision and are 0 when their divisor is 0 (no hit, no
// molecule).
struct SliceStatistics {
  int ICNT4 = 0;  // hit atoms
  int ICNT1 = 0;  // distinct molecule numbers among them
  int NDON = 0;   // hit atoms matching a donor entry (an entry listed twice counts twice)
  int NACC = 0;   // hit atoms matching an acceptor entry
  float RRA = 0.0f;  // mean signed distance of the hit atoms from the slice plane
  float TR1 = 0.0f;  // its standard deviation (divisor: the number of hit atoms)
  std::array<int, crystal::HBondList::kCapacity> IHBC{};  // hit atoms per H-bond entry
};

// Counts the hit atoms (rows 0..n-1 with hits[i] set) in table order: their
// names through ULCASE against the H-bond list, their distances from the
// plane, their molecule numbers.
SliceStatistics sliceStatistics(const crystal::AtomTable& table, int n,
                                std::span<const std::uint8_t> hits,
                                std::span<const crystal::Vec3> CAT, std::span<const int> INMOL,
                                const crystal::Plane4& C, const crystal::HBondList& hb);

// Everything the run-log block needs besides the statistics.
struct SliceSummary {
  std::string SNAME;  // stem of the slice file
  Indices hkl{};
  int NMOL = 0;
  int LATM = 0;
  float probeRadius = 0.0f;
};

// The lines of the run-log block, from the stem line to the closing blank
// line.
std::vector<std::string> statisticsLines(const SliceSummary& summary, const SliceStatistics& stats,
                                         const crystal::HBondList& hb,
                                         std::span<const float> CHBA);

// The hit file: "TITL  slice_hits", the cell, "LATT -1", "FVAR", one line per
// hit atom in table order with its molecule number, "HKLF 4".
void writeSliceHits(std::ostream& out, const crystal::Cell& BCELL, const crystal::AtomTable& table,
                    int n, std::span<const std::uint8_t> hits, std::span<const int> INMOL);

}  // namespace faces
