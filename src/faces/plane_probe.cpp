/*
 * Probes one cell face with a sphere moved in STEP-long steps along a grid of columns at right
 * angles to a plane through three fractional points. planeFace picks the face's fixed settings,
 * planeGeometry turns the points into the Cartesian plane, its edges, area and step vectors, and
 * planeProbeScan runs the columns. Every column is searched on its own into its own ColumnResult,
 * possibly on several threads, and the results are then replayed in grid order to set INDAT, the
 * path tally and the field map. After that come the hit files, charge sums, H-bond hits and
 * per-area rates of the face's result row.
 */
#include "faces/plane_probe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "context/services.h"
#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "faces/report.h"
#include "faces/scan_tally.h"
#include "textio.h"

namespace faces {

namespace {

using shell::irs::CalcField;
using shell::irs::Verbose;
using shell::rss::ShortestEdge;
using shell::rss::VerboseRan;
using crystal::Vec3;

// Length as the distance from the origin, through the same CDIST used elsewhere.
float length(const Vec3& v) { return crystal::CDIST(v, Vec3{0.0f, 0.0f, 0.0f}); }

// x and y are summed first, then z, the grouping that touches uses for distances.
float dot(const Vec3& a, const Vec3& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// STEP x v / |v|.
Vec3 stepAlong(const Vec3& v) {
  // The result has length STEP: v = (3, 0, 4) gives len 5 and (0.12, 0, 0.16).
  const float len = length(v);
  return {STEP * v[0] / len, STEP * v[1] / len, STEP * v[2] / len};
}

// A real quotient truncated towards zero, kept within the integers (a value
// that is not a number counts as 0).
int truncated(float v) {
  // A NaN fails the test and gives 0, an infinity or a huge value gives plus or minus 2e9;
  // otherwise the fraction is dropped: 7.9 gives 7, -7.9 gives -7.
  if (!(std::fabs(v) < 2.0e9f)) return std::isnan(v) ? 0 : (v > 0 ? 2000000000 : -2000000000);
  return static_cast<int>(v);
}

}  // namespace

// Signed distance of X from the plane: PN1 is a unit normal and D makes P1 give 0.
float PlaneGeometry::height(const Vec3& X) const { return dot(PN1, X) + D; }

// P2 is the common corner: D1 is edge P1-P2, D2 edge P2-P3, and c is used as the cosine of the
// angle between them, so the area is that of the parallelogram D1·D2·sinθ.
PlaneGeometry planeGeometry(const std::array<Vec3, 3>& points, const crystal::Mat3& ORT) {
  PlaneGeometry g;
  crystal::F32C(g.P1, points[0], ORT);
  crystal::F32C(g.P2, points[1], ORT);
  crystal::F32C(g.P3, points[2], ORT);
  g.D1 = crystal::CDIST(g.P1, g.P2);
  g.D2 = crystal::CDIST(g.P2, g.P3);
  const Vec3 P4 = crystal::CNORM(g.P1, g.P2, g.P3);
  const float S1 = length(P4);
  g.PN1 = {P4[0] / S1, P4[1] / S1, P4[2] / S1};
  g.D = -dot(g.PN1, g.P1);
  const float c = crystal::CANGL(g.P1, g.P2, g.P3);
  g.area = std::fabs(g.D1 * g.D2 * std::sin(std::acos(c)));
  g.angle = CNVRT * std::acos(c);
  // Grid lines along each edge: D1 = 10.3 gives 51.
  g.IS1 = truncated(g.D1 / STEP);
  g.IS2 = truncated(g.D2 / STEP);
  const Vec3 V1 = minus(g.P1, g.P2);
  const Vec3 V2 = minus(g.P3, g.P2);
  // PN2 and PN3 step STEP from P2 towards P1 and towards P3; V4 is a STEP-long normal from V1 ×
  // V2, the direction of the depth steps.
  g.PN2 = stepAlong(V1);
  g.PN3 = stepAlong(V2);
  g.V4 = stepAlong(crystal::CPROD(V1, V2));
  return g;
}

PlaneProbe planeFace(Face face, bool blockS) {
  // Every field of a row of the table is given.
  struct FaceRow {
    int row, slot;
    std::array<Vec3, 3> points, blockSPoints;
    bool descending;
    std::array<int, 2> window;
    const char *status, *gridLabel, *edgeLabel, *planeText, *map, *hit, *title, *moleculeFile,
        *area;
  };
  static const FaceRow kFaces[6] = {
      {row::PlanePlus100, 1, {{{1, 1, 1}, {1, 1, 2}, {1, 2, 2}}}, {{{1, 0, 0}, {1, 0, 1}, {1, 1, 1}}},
       true, {1, 2}, "Calculating 100", " 100 ", " 100", " 100 PLANE ", "100_map.lst",
       "bl_100_hit.ins", "TITL  bl_100_hits", "bl_100_mhit.ins", "100 face area  "},
      {row::PlaneMinus100, 2, {{{0, 2, 2}, {0, 2, 1}, {0, 1, 1}}}, {{{0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},
       false, {1, 2}, "Calculating -100", "-100 ", "", "-100 PLANE ", "100n_map.lst",
       "bl_100n_hit.ins", "TITL  bl_100n_hits", "", "-100 face area  "},
      {row::PlanePlus010, 3, {{{1, 1, 1}, {2, 1, 1}, {2, 1, 2}}}, {{{0, 1, 0}, {1, 1, 0}, {1, 1, 1}}},
       true, {0, 2}, "Calculating 010", " 010 ", " 010", " 010 PLANE ", "010_map.lst",
       "bl_010_hit.ins", "TITL  bl_010_hits", "bl_010_mhit.ins", "010 face area  "},
      {row::PlaneMinus010, 4, {{{1, 0, 1}, {2, 0, 1}, {2, 0, 2}}}, {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}},
       false, {0, 2}, "Calculating 0-10", " 0-10 ", "", "0-10 PLANE ", "010n_map.lst",
       "bl_010n_hit.ins", "TITL  bl_010n_hits", "", "0-10 face area  "},
      {row::PlanePlus001, 5, {{{1, 1, 1}, {1, 2, 1}, {2, 2, 1}}}, {{{0, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
       true, {0, 1}, "Calculating 001", " 001 ", " 001", " 001 PLANE ", "001_map.lst",
       "bl_001_hit.ins", "TITL  bl_001_hits", "bl_001_mhit.ins", "001 face area  "},
      {row::PlaneMinus001, 6, {{{1, 1, 0}, {1, 2, 0}, {2, 2, 0}}}, {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
       false, {0, 1}, "Calculating 00-1", " 00-1 ", "", "00-1 PLANE ", "001n_map.lst",
       "bl_001n_hit.ins", "TITL  bl_001n_hits", "", "00-1 face area  "},
  };
  // kFaces rows are in the order of the Face enumerators, so the enum value indexes them.
  const int k = static_cast<int>(face);
  const FaceRow& f = kFaces[k];
  PlaneProbe p;
  p.row = f.row;
  p.hitSlot = f.slot;
  p.points = blockS ? f.blockSPoints : f.points;
  p.descending = f.descending;
  p.windowAxes = f.window;
  // An ascending face's last atom lies below the plane: the probe ends
  // PROBER + STEP below it.
  p.bottomProbeSign = f.descending ? 1 : -1;
  // Only the 0-10 face takes absolute step counts and runs start plus range.
  p.throughPlane = face == Face::Minus010;
  // Two faces per axis: the 100 faces give 0, the 010 faces 1, the 001 faces 2.
  p.donorAreaAxis = k / 2;
  // Only -001 writes the summary over all field maps.
  p.fieldSummary = face == Face::Minus001;
  p.status = f.status;
  p.gridLabel = f.gridLabel;
  // Six-character labels such as " 0-10 " take A6, five-character ones A5.
  p.gridLayout = p.gridLabel.size() == 6 ? "(A6,2I5)" : "(A5,2I5)";
  p.edgeLabel = f.edgeLabel;
  p.planeText = f.planeText;
  p.planeLayout = "(A11,4(F8.3,A3))";
  p.mapFile = f.map;
  p.hitFile = f.hit;
  p.title = f.title;
  p.moleculeFile = f.moleculeFile;
  p.areaLabel = f.area;
  return p;
}

void planeProbeScan(FaceRun& run, Face face) { planeProbeScan(run, face, ScanOptions{}); }

void planeProbeScan(FaceRun& run, Face face, const ScanOptions& options) {
  // The face's points follow the run's Use block_s setting.
  planeProbeScan(run, planeFace(face, run.useBlockS()), options);
}

namespace {

// What one probe column (grid point I, J) found.
struct ColumnResult {
  // Stays kNoContact when the column touched nothing; `at` and `field` are set only on a contact.
  int atom = kNoContact;
  Vec3 at{};
  FieldValue field;
};

}  // namespace

void planeProbeScan(FaceRun& run, const PlaneProbe& plane, const ScanOptions& options) {
  shell::Settings& set = run.vx.set;
  shell::RunLog& log = run.vx.log;
  BlockAtoms& atoms = run.atoms;
  const crystal::AtomTable& tab = atoms.tab();
  const int n = atoms.LATM;
  const bool logVerbose = set.RSET(VerboseRan) > 0.5f;
  const bool statusVerbose = set.IRSET(Verbose) == 1;
  const bool field = set.IRSET(CalcField) == 1;
  ResultRow& res = run.results.row(plane.row);

  // With verbose status the per-column progress text below takes the place of this one.
  if (!statusVerbose) shell::statusText(run.vx, shell::part::Progress, plane.status);

  // Plane and grid.
  const PlaneGeometry g = planeGeometry(plane.points, run.vx.ort.ORT);
  res.RAREA = g.area;
  if (statusVerbose) {
    const auto edgeLine = [&] {
      if (plane.edgeLabel.empty()) {
        log.put("(2(A9,F9.3),3F10.2)", " P1 - P2 ", g.D1, " P2 - P3 ", g.D2, g.angle, g.area);
      } else {
        log.put("(A4,2(A9,F9.3),3F10.2)", plane.edgeLabel, " P1 - P2 ", g.D1, " P2 - P3 ", g.D2,
                g.angle, g.area);
      }
    };
    const auto planeLine = [&] {
      log.put(plane.planeLayout, plane.planeText, g.PN1[0], " x ", g.PN1[1], " y ", g.PN1[2], " z ",
              g.D, " =0");
    };
    if (plane.planeLineFirst) planeLine();
    edgeLine();
    if (!plane.planeLineFirst) planeLine();
  }
  res.BVA = {g.D1, g.D2, g.angle};

  // The atoms: Cartesian positions (CAT = ORT x (x, y, z)), radii, charges,
  // and whether a contact counts.
  ContactTable table;
  // CAT must already hold the Cartesian positions of rows 0..n-1; AT column 3 is the radius and
  // column 4 the charge.
  table.position.assign(atoms.CAT.begin(), atoms.CAT.begin() + n);
  table.radius.resize(n);
  std::vector<float> charges(n);
  for (int i = 0; i < n; ++i) {
    table.radius[i] = tab.AT[i][3];
    charges[i] = tab.AT[i][4];
  }
  // A contact counts only when both in-plane fractional coordinates lie within [YLO, YHI], ends
  // included; with no window axis `counts` stays empty and every atom counts.
  if (plane.windowAxes[0] >= 0) {
    table.counts.resize(n);
    for (int i = 0; i < n; ++i) {
      const float u = tab.AT[i][plane.windowAxes[0]];
      const float v = tab.AT[i][plane.windowAxes[1]];
      table.counts[i] = run.YLO <= u && u <= run.YHI && run.YLO <= v && v <= run.YHI;
    }
  }
  const int last = n > 0 ? n - 1 : 0;
  // The range starts PROBER + STEP above the first row's atom and ends PROBER + STEP past the last
  // row's atom, on the side bottomProbeSign gives.
  const float T1 = g.height(atoms.CAT[0]) + run.PROBER + STEP;
  float T2 = g.height(atoms.CAT[last]);
  if (plane.bottomProbeSign > 0) T2 = T2 + run.PROBER + STEP;
  if (plane.bottomProbeSign < 0) T2 = T2 - run.PROBER - STEP;
  // T1 = 5.1 and T2 = -1.4 give ICNTST = 32 steps and ICNTST1 = 25 (plus startStepExtra).
  int ICNTST = truncated((T1 - T2) / STEP);
  int ICNTST1 = truncated(T1 / STEP) + plane.startStepExtra;
  if (plane.throughPlane) {
    ICNTST = std::abs(ICNTST);
    ICNTST1 = std::abs(ICNTST1);
  }
  int KMAX = plane.throughPlane ? ICNTST1 + ICNTST : ICNTST;
  if (!plane.descending) {
    // An ascending face's range is the descending one mirrored through the
    // plane: it ends about PROBER + STEP - hL above the plane (hL the lowest
    // atom's height), short of a block whose lowest atom lies a few angstrom
    // above it, whatever the cell's origin. The range goes on, from the same
    // start in the same steps, until it reaches at least PROBER + STEP above
    // the lowest atom; a column that stopped before stops where it did.
    const float reach = g.height(atoms.CAT[last]) + run.PROBER + STEP;
    // reach = 3.1 gives ceil(15.5) = 16, so K = ICNTST1 + 16.
    const int K = ICNTST1 + truncated(std::ceil(reach / STEP));
    KMAX = std::max(KMAX, K);
  }
  // Reference length of the path ratio in RDIST.
  const float flat = g.D1 * static_cast<float>(g.IS2 - 1);

  // Hit flags of rows 0..n-1 are cleared; only the replay below sets them.
  std::fill(atoms.INDAT.begin(), atoms.INDAT.begin() + n, 0);
  std::optional<FieldMapFile> map;
  if (field) {
    // Header: 0.0, then the column coordinates of a line.
    std::vector<float> header{0.0f};
    const float s = STEP / g.D2;
    // t starts one step short, so the first column reads exactly 0 or 1; D2 = 10 gives 1.00, 1.02,
    // 1.04, ...
    float t = (run.useBlockS() ? 0.0f : 1.0f) - s;
    for (int k = 1; k <= g.IS2; ++k) {
      t += s;
      header.push_back(t);
    }
    map.emplace(std::string(plane.mapFile), header, res, 0, 1);
  }

  // The columns, each searched on its own (and possibly side by side) ...
  const int lines = std::max(g.IS1, 0);
  const int columns = std::max(g.IS2, 0);
  // `table` is moved into the search and must not be used after this line.
  const ProbeContacts contacts(std::move(table), run.PROBER, options.method);
  const float reach = set.RSET(ShortestEdge);
  const std::span<const Vec3> positions(atoms.CAT.data(), n);
  // One entry per column at (I - 1) · columns + (J - 1); each chunk writes only its own entries,
  // as forEachChunk requires.
  std::vector<ColumnResult> found(static_cast<std::size_t>(lines) * columns);
  forEachChunk(static_cast<int>(found.size()), options, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      // With 5 columns, k = 7 is I = 2, J = 3.
      const float I = static_cast<float>(k / columns + 1);
      const float J = static_cast<float>(k % columns + 1);
      Vec3 PN4;
      for (int a = 0; a < 3; ++a) PN4[a] = g.P2[a] + I * g.PN2[a] + J * g.PN3[a];
      ColumnResult& c = found[k];
      for (int K = 1; K <= KMAX; ++K) {
        // Descending faces count down from ICNTST1 - 1, ascending ones up from 1 - ICNTST1; the
        // first step that touches an atom ends the column.
        const float depth = static_cast<float>(plane.descending ? ICNTST1 - K : K - ICNTST1);
        Vec3 PN5;
        for (int a = 0; a < 3; ++a) PN5[a] = PN4[a] + depth * g.V4[a];
        c.atom = contacts.first(PN5);
        if (c.atom != kNoContact) {
          c.at = PN5;
          // The field is taken only at the contact point.
          if (field) c.field = fieldAt(PN5, positions, charges, reach);
          break;
        }
      }
    }
  });

  // ... and taken in the scan's order.
  PathTally path;
  // Replaying in I, J order gives INDAT, the path and the map the same sequence whatever the
  // thread count.
  for (int I = 1; I <= lines; ++I) {
    for (int J = 1; J <= columns; ++J) {
      if (statusVerbose) {
        shell::statusText(run.vx, shell::part::Progress,
                          textio::fmt::line(plane.gridLayout, plane.gridLabel, I, J));
      }
      const ColumnResult& c = found[static_cast<std::size_t>(I - 1) * columns + (J - 1)];
      // An empty column adds nothing to the path or the map.
      if (c.atom == kNoContact) continue;
      atoms.INDAT[c.atom] = 1;
      path.contact(c.at);
      if (map) map->contact(c.field);
    }
    // The line's coordinate is 1 + I · STEP / D1.
    if (map) map->endLine(1.0f + static_cast<float>(I) * STEP / g.D1);
    path.endLine();
  }
  if (map) map->close(run.outputs);

  // Hit files and results.
  if (plane.fieldSummary && field) writeFieldMapSummary(run);
  const HitList hits =
      writeHitFiles(run.outputs, atoms, plane.hitFile, plane.title, plane.moleculeFile);
  const int hitAtoms = static_cast<int>(hits.HATNM.size());
  // Slots 1..6 fill NHIT[0..5]; a slot of 0 leaves NHIT alone.
  if (plane.hitSlot > 0) run.results.NHIT[plane.hitSlot - 1] = hitAtoms;
  storeCharges(res, hits, res.RAREA);
  if (logVerbose) logChargeSums(log, hits);
  const HBondHits hb = countHBondHits(hits.HATNM, run.hb, res);
  if (logVerbose) log.free(plane.areaLabel, res.RAREA);
  // Path length, reference length and their ratio.
  res.RDIST = {path.DIST1, flat, path.DIST1 / flat};
  res.IDON = {hb.I1, hb.I2};
  if (logVerbose) logPath(log, path, flat, res.RDIST[2]);
  // With an axis, the rates use the face area of the block cell along that axis rather than the
  // plane area: 3 donor hits over 150 square angstrom give RDON[0] = 2.0.
  const float donorArea =
      plane.donorAreaAxis >= 0 ? faceArea(atoms.BCELL, plane.donorAreaAxis) : res.RAREA;
  res.RDON = {100.0f * static_cast<float>(hb.I1) / donorArea,
              100.0f * static_cast<float>(hb.I2) / donorArea};
  if (logVerbose) {
    logHBondHits(log, hb, donorArea, hitAtoms);
    // Zero-distance terms exist only when a field map was written.
    if (map) logZeroDistanceTerms(log, map->zeroDistance());
  }
}

}  // namespace faces
