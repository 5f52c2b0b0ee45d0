// The plane-probe scan: the probe sphere lowered along the normal of a plane
// through three lattice points, at every point of a 0.2 angstrom grid over the
// parallelogram they span. The six cell faces (result rows 7..12) are its
// instances here; the slab planes are further instances of the same
// procedure.
#pragma once

#include <array>
#include <string_view>

#include "crystal/types.h"
#include "faces/contact_search.h"
#include "faces/face_state.h"

namespace faces {

// One instance of the procedure.
struct PlaneProbe {
  int row = 0;      // result row
  int hitSlot = 0;  // NHIT slot (1..6) that takes the number of hit atoms; 0 none

  // P1, P2, P3 in fractional coordinates. P1 - P2 spans the grid lines,
  // P3 - P2 the columns along a line; (P1 - P2) x (P3 - P2) is the normal.
  std::array<crystal::Vec3, 3> points{};
  // The probe moves against the normal (from the side it points to), or
  // along it.
  bool descending = true;
  // The two fractional coordinates that must lie in the central window for
  // a contact to count; {-1, -1}: every contact counts.
  std::array<int, 2> windowAxes{-1, -1};

  // Depth steps of a column. ICNTST1 = T1 / STEP truncated, plus
  // `startStepExtra`; ICNTST = (T1 - T2) / STEP truncated, with T1 the
  // height of the first atom + PROBER + STEP and T2 the height of the last
  // atom, + PROBER + STEP when `bottomProbeSign` is 1, - PROBER - STEP when
  // it is -1, alone when it is 0. With `throughPlane` both are
  // taken as absolute values and a column takes ICNTST1 + ICNTST steps,
  // otherwise ICNTST. An ascending probe takes further steps, where those
  // end short of it, until it is PROBER + STEP above the last atom.
  int startStepExtra = 0;
  int bottomProbeSign = 1;
  bool throughPlane = false;

  // Cell face of the donor densities (0 bc sin alpha, 1 ac sin beta, 2 ab
  // sin gamma of the block cell); -1: the plane's own area.
  int donorAreaAxis = -1;
  // Write the field-map summary of all rows before the hit file.
  bool fieldSummary = false;

  // Texts and files.
  std::string_view status;      // status bar, part 4
  std::string_view gridLabel;   // verbose status bar: label, I, J
  std::string_view gridLayout;  // "(A5,2I5)" or "(A6,2I5)"
  std::string_view edgeLabel;   // verbose log: label before the edge line, or none
  std::string_view planeText;   // verbose log: the plane line's label text
  std::string_view planeLayout; // its layout, e.g. "(A11,4(F8.3,A3))"
  bool planeLineFirst = false;  // the plane line before the edge line
  std::string_view mapFile;
  std::string_view hitFile;
  std::string_view title;         // first line of the hit files
  std::string_view moleculeFile;  // molecule-hit file, or none
  std::string_view areaLabel;     // verbose log text before the area
};

// The plane of an instance in Cartesian coordinates and its grid.
struct PlaneGeometry {
  crystal::Vec3 P1{}, P2{}, P3{};
  float D1 = 0.0f;       // |P1 - P2|
  float D2 = 0.0f;       // |P2 - P3|
  crystal::Vec3 PN1{};   // unit normal of (P1 - P2) x (P3 - P2)
  float D = 0.0f;        // plane offset: PN1 . X + D = 0 on the plane
  float angle = 0.0f;    // angle at P2, degrees
  float area = 0.0f;     // |D1 D2 sin(angle)|
  int IS1 = 0;           // grid lines: D1 / STEP truncated
  int IS2 = 0;           // columns of a line: D2 / STEP truncated
  crystal::Vec3 PN2{};   // one grid step from P2 towards P1
  crystal::Vec3 PN3{};   // one grid step from P2 towards P3
  crystal::Vec3 V4{};    // one depth step along the normal

  // Signed height of a point above the plane: PN1 . X + D.
  float height(const crystal::Vec3& X) const;
};
PlaneGeometry planeGeometry(const std::array<crystal::Vec3, 3>& points, const crystal::Mat3& ORT);

// The instance of a cell face; with `blockS` its points lie in the first cell.
PlaneProbe planeFace(Face face, bool blockS);

// Probes the atoms in hand (rows 0..LATM-1 of run.atoms, sorted so that row
// 0 lies highest along the normal, with their Cartesian positions in CAT) by
// the instance `plane`, and fills its result row, the hit files, the field
// map and the log lines.
void planeProbeScan(FaceRun& run, const PlaneProbe& plane, const ScanOptions& options = {});

// Probes one face of the block in hand along the normal of a plane through
// three cell corners, and fills its result row (and NHIT). The driver has
// already advanced the progress bar; the scan writes its own status text.
void planeProbeScan(FaceRun& run, Face face);
void planeProbeScan(FaceRun& run, Face face, const ScanOptions& options);

}  // namespace faces
