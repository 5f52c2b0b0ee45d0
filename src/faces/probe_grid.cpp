// The probe-grid scan: a probe sphere moved in columns along one cell axis
// over a fractional grid of the two others, stopped by the first atom of the
// central window that it touches.
#include "faces/probe_grid.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "context/services.h"
#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "faces/contact_search.h"
#include "faces/report.h"
#include "faces/scan_tally.h"
#include "textio.h"

namespace faces {

namespace {

using shell::irs::CalcField;
using shell::irs::Verbose;
using shell::rss::ProbeOffset;
using shell::rss::ShortestEdge;
using shell::rss::VerboseRan;

// One face of the scan: axes (0 x, 1 y, 2 z), result row and texts.
struct GridFace {
  int row;
  int p, c, r;         // probe, column and row axis
  bool plus;           // + face: the probe comes down from above the block
  const char* status;  // status-bar text
  const char* positionLabel;
  const char* mapFile;
  const char* hitFile;
  const char* title;
  const char* minusLogLabel;  // - faces: first log line
  const char* areaText;       // log text before the area
};

const GridFace& gridFace(Face face) {
  static const GridFace kFaces[6] = {
      {row::GridPlus100, 0, 1, 2, true, "Calculating 100", " GPa ", "a_map.lst", "bl_a_hit.ins",
       "TITL  block_a_hits", "", "bc face area (a,b,c)r "},
      {row::GridMinus100, 0, 1, 2, false, "Calculating -100", " GPan ", "a_n_map.lst",
       "bl_a_n_hit.ins", "TITL  block_a_n_hits", "block_a_-ve", "bc face area (a,b,c) "},
      {row::GridPlus010, 1, 0, 2, true, "Calculating 010", " GPb ", "b_map.lst", "bl_b_hit.ins",
       "TITL  block_b_hits", "", "ac face area (b,a,c)r "},
      {row::GridMinus010, 1, 0, 2, false, "Calculating 0-10", " GPbn ", "b_n_map.lst",
       "bl_b_n_hit.ins", "TITL  block_b_n_hits", "block_b_-ve", "ac face area (b,a,c) "},
      {row::GridPlus001, 2, 0, 1, true, "Calculating 001", " GPc ", "c_map.lst", "bl_c_hit.ins",
       "TITL  block_c_hits", "", "ab face area (c,a,b) "},
      {row::GridMinus001, 2, 0, 1, false, "Calculating 00-1", " GPcn ", "c_n_map.lst",
       "bl_c_n_hit.ins", "TITL  block_c_n_hits", "block_c_-ve", "ab face area (c,a,b) "},
  };
  return kFaces[static_cast<int>(face)];
}

// Where the columns of the grid stand: the row coordinate of each row and
// the column coordinates of its columns, accumulated step by step as the
// scan walks them.
struct GridPlan {
  std::vector<float> rowAt;               // GP(r) of each row
  std::vector<std::vector<float>> colAt;  // GP(c) of each column of each row
  std::vector<int> firstColumn;           // index of a row's first column among all
  int columns = 0;
};

// Positions advance by repeated addition and a line ends where the sum
// reaches `end`. A step that no longer moves the position would never end
// it: the line then ends there.
GridPlan planGrid(float firstRowAt, float firstColAt, float laterColAt, float stepR, float stepC,
                  float end) {
  GridPlan plan;
  float gr = firstRowAt;
  float gc = firstColAt;
  for (;;) {
    plan.rowAt.push_back(gr);
    plan.firstColumn.push_back(plan.columns);
    std::vector<float>& cols = plan.colAt.emplace_back();
    for (;;) {
      cols.push_back(gc);
      const float next = gc + stepC;
      if (!(next < end) || next == gc) break;
      gc = next;
    }
    plan.columns += static_cast<int>(cols.size());
    gc = laterColAt;
    const float next = gr + stepR;
    if (!(next < end) || next == gr) break;
    gr = next;
  }
  return plan;
}

// What one probe column found.
struct ColumnResult {
  int atom = kNoContact;  // row of the atom hit
  crystal::Vec3 at{};     // Cartesian probe centre at the hit
  int steps = 0;          // probe positions tested
  FieldValue field;
};

// The column walk: move one step, test, until an atom is hit or the probe
// has passed the stop coordinate.
struct ColumnWalk {
  int p;
  bool plus;
  float start;  // column start along the probe axis
  float step;   // GS(p)
  float stop;   // RSET(3)
  const crystal::Mat3* ORT;

  // One step of the probe; false when the walk ends after it without a
  // contact (the stop coordinate passed, or a step too small to move).
  bool next(crystal::Vec3& GP) const {
    const float before = GP[p];
    GP[p] = plus ? GP[p] - step : GP[p] + step;
    return (plus ? GP[p] > stop : GP[p] < stop) && GP[p] != before;
  }

  ColumnResult search(crystal::Vec3 GP, const ProbeContacts& contacts) const {
    ColumnResult res;
    GP[p] = start;
    for (bool more = true; more;) {
      more = next(GP);
      crystal::Vec3 GPX;
      crystal::F32C(GPX, GP, *ORT);
      ++res.steps;
      res.atom = contacts.first(GPX);
      if (res.atom != kNoContact) {
        res.at = GPX;
        break;
      }
    }
    return res;
  }

  // The probe positions at which the column found no contact, in order.
  template <typename Visit> void misses(crystal::Vec3 GP, const ColumnResult& found,
                                        Visit&& visit) const {
    GP[p] = start;
    const int count = found.atom == kNoContact ? found.steps : found.steps - 1;
    for (int s = 0; s < count; ++s) {
      next(GP);
      visit(GP);
    }
  }
};

// The probe-position line of the verbose status bar.
void showPosition(FaceRun& run, const GridFace& f, const crystal::Vec3& GP) {
  const std::string line = textio::fmt::line(f.plus ? "(A5,3F8.4)" : "(A6,3F8.4)", f.positionLabel,
                                             GP[0], GP[1], GP[2]);
  shell::statusText(run.vx, shell::part::Progress, line);
}

// The areas of a face: the charge area (stored by the + face of a block in
// RAREA of rows 1..3, read by its - face), the H-bond area of the densities,
// and the block-cell area of the verbose log.
struct FaceAreas {
  float charge;
  float hbond;
  float logged;
};

FaceAreas faceAreas(FaceRun& run, Face face) {
  FaceResults& res = run.results;
  const crystal::Cell& B = run.atoms.BCELL;
  switch (face) {
    case Face::Plus100:
      res.row(1).RAREA = faceArea(run.CELL, 0);
      return {res.row(1).RAREA, faceArea(B, 0), res.row(1).RAREA};
    case Face::Minus100:
      return {res.row(1).RAREA, faceArea(B, 0), faceArea(B, 0)};
    case Face::Plus010:
      res.row(2).RAREA = faceArea(B, 1);
      return {res.row(2).RAREA, faceArea(B, 1), res.row(2).RAREA};
    case Face::Minus010:
      return {res.row(2).RAREA, faceArea(B, 1), faceArea(B, 1)};
    case Face::Plus001:
      res.row(3).RAREA = faceArea(run.CELL, 2);
      res.row(5).RAREA = faceArea(run.CELL, 2);
      return {res.row(3).RAREA, res.row(5).RAREA, faceArea(B, 2)};
    case Face::Minus001:
      res.row(6).RAREA = faceArea(run.CELL, 2);
      return {res.row(3).RAREA, res.row(6).RAREA, faceArea(B, 2)};
  }
  return {};
}

// Edge 1, edge 2 and angle of the face.
std::array<float, 3> faceEdges(const FaceRun& run, Face face) {
  const crystal::Cell& C = run.CELL;
  const crystal::Cell& B = run.atoms.BCELL;
  switch (face) {
    case Face::Plus100: return {C[1], C[2], C[3]};
    case Face::Minus100: return {B[1], B[2], B[3]};
    case Face::Plus010:
    case Face::Minus010: return {B[0], B[2], B[4]};
    case Face::Plus001:
    case Face::Minus001: break;
  }
  return {B[0], B[1], B[5]};
}

}  // namespace

void probeGridScan(FaceRun& run, Face face) { probeGridScan(run, face, ScanOptions{}); }

void probeGridScan(FaceRun& run, Face face, const ScanOptions& options) {
  const GridFace& f = gridFace(face);
  shell::Settings& set = run.vx.set;
  shell::RunLog& log = run.vx.log;
  BlockAtoms& atoms = run.atoms;
  const crystal::AtomTable& tab = atoms.tab();
  const int n = atoms.LATM;
  const int first = 0;
  const int last = n > 0 ? n - 1 : 0;
  const bool logVerbose = set.RSET(VerboseRan) > 0.5f;
  const bool statusVerbose = set.IRSET(Verbose) == 1;
  const bool field = set.IRSET(CalcField) == 1;
  const bool blockS = run.useBlockS();
  const crystal::Cell& BCELL = atoms.BCELL;
  const crystal::Vec3& GS = atoms.GS;
  ResultRow& res = run.results.row(f.row);

  // Preparation: the column start beyond the outermost atom, the first
  // column one grid step below the window, the stop at the far side.
  if (!f.plus) {
    if (logVerbose) log.free(f.minusLogLabel);
    std::fill(atoms.INDAT.begin(), atoms.INDAT.begin() + n, 0);
  }
  const float offset = set.RSET(ProbeOffset) / BCELL[f.p];
  const float start = f.plus ? tab.AT[first][f.p] + offset : tab.AT[last][f.p] - offset;
  float firstC = 1.0f - GS[f.c];
  float firstR = 1.0f - GS[f.r];
  float laterC = firstC;
  if (blockS) {
    firstC = laterC = -GS[f.c];
    firstR = -GS[f.r];
    if (face == Face::Plus100) firstC = laterC = firstR = 0.0f;
    if (face == Face::Minus010) firstC = firstR = 0.0f;
  }
  const float stop = f.plus ? tab.AT[last][f.p] : tab.AT[first][f.p];
  set.RSET(shell::rss::ScanStart) = stop;

  std::optional<FieldMapFile> map;
  if (field) {
    // Header: 0.0, then the J - 1 column coordinates of a row as long as the
    // structure cell's edge along the column axis.
    const float E = f.c == 1 ? run.CELL[1] : run.CELL[0];
    const float columns = E / STEP;
    const long J = std::isfinite(columns) && std::fabs(columns) < 1.0e7f ? std::lround(columns) + 2 : 2;
    std::vector<float> header{0.0f};
    float h = blockS ? (face == Face::Plus100 ? 0.0f : -GS[f.c]) : 1.0f - GS[f.c];
    for (long k = 1; k <= J - 1; ++k) {
      h += GS[f.c];
      header.push_back(h);
    }
    map.emplace(f.mapFile, header, res, f.plus ? 0 : 3, f.plus ? 1 : 4);
  }
  if (!statusVerbose) shell::statusText(run.vx, shell::part::Progress, f.status);

  // The columns, each searched on its own (and possibly side by side) ...
  const GridPlan plan = planGrid(firstR, firstC, laterC, GS[f.r], GS[f.c], run.YHI);
  ContactTable table;
  table.position.assign(atoms.CAT.begin(), atoms.CAT.begin() + n);
  table.radius.resize(n);
  table.counts.resize(n);
  std::vector<float> charges(n);
  for (int i = 0; i < n; ++i) {
    const auto& at = tab.AT[i];
    table.radius[i] = at[3];
    charges[i] = at[4];
    table.counts[i] = run.YLO <= at[f.c] && at[f.c] <= run.YHI && run.YLO <= at[f.r] &&
                      at[f.r] <= run.YHI;
  }
  const ProbeContacts contacts(std::move(table), run.PROBER, options.method);
  const ColumnWalk walk{f.p, f.plus, start, GS[f.p], stop, &run.vx.ort.ORT};
  const float reach = set.RSET(ShortestEdge);
  const std::span<const crystal::Vec3> positions(atoms.CAT.data(), n);
  const auto columnAt = [&](std::size_t row, std::size_t j) {
    crystal::Vec3 GP{};
    GP[f.c] = plan.colAt[row][j];
    GP[f.r] = plan.rowAt[row];
    return GP;
  };
  std::vector<ColumnResult> found(plan.columns);
  std::vector<std::size_t> rowOf(plan.columns);
  for (std::size_t row = 0; row < plan.rowAt.size(); ++row) {
    for (std::size_t j = 0; j < plan.colAt[row].size(); ++j) rowOf[plan.firstColumn[row] + j] = row;
  }
  forEachChunk(plan.columns, options, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      const std::size_t row = rowOf[k];
      ColumnResult& c = found[k];
      c = walk.search(columnAt(row, k - plan.firstColumn[row]), contacts);
      if (field && c.atom != kNoContact) c.field = fieldAt(c.at, positions, charges, reach);
    }
  });

  // ... and taken in the scan's order: contacts, path, field map, and with
  // the verbose status bar every probe position.
  PathTally path;
  const std::size_t rows = plan.rowAt.size();
  for (std::size_t row = 0; row < rows; ++row) {
    const std::size_t cols = plan.colAt[row].size();
    for (std::size_t j = 0; j < cols; ++j) {
      const ColumnResult& c = found[plan.firstColumn[row] + j];
      if (statusVerbose) {
        walk.misses(columnAt(row, j), c, [&](const crystal::Vec3& GP) { showPosition(run, f, GP); });
      }
      if (c.atom != kNoContact) {
        atoms.INDAT[c.atom] = 1;
        path.contact(c.at);
        if (map) map->contact(c.field);
      }
      if (statusVerbose) {
        // The position after the column or row reset.
        crystal::Vec3 GP{};
        GP[f.p] = start;
        GP[f.c] = j + 1 < cols ? plan.colAt[row][j + 1] : laterC;
        GP[f.r] = j + 1 < cols ? plan.rowAt[row]
                               : (row + 1 < rows ? plan.rowAt[row + 1] : plan.rowAt[row] + GS[f.r]);
        showPosition(run, f, GP);
      }
    }
    if (map) map->endLine(plan.rowAt[row]);
    path.endLine();
  }
  if (map) map->close(run.outputs);

  // The hit file and the results of the face.
  const HitList hits = writeHitFiles(run.outputs, atoms, f.hitFile, f.title);
  const FaceAreas area = faceAreas(run, face);
  storeCharges(res, hits, area.charge);
  const HBondHits hb = countHBondHits(hits.HATNM, run.hb, res);
  res.IDON = {hb.I1, hb.I2};
  res.RDON = {100.0f * static_cast<float>(hb.I1) / area.hbond,
              100.0f * static_cast<float>(hb.I2) / area.hbond};
  const float flat = BCELL[f.c] * static_cast<float>(path.ICNT2);
  res.RDIST = {path.DIST1, flat, path.DIST1 / flat};
  res.BVA = faceEdges(run, face);

  if (logVerbose) {
    logChargeSums(log, hits);
    log.free(f.areaText, area.logged);
    if (face == Face::Plus001) {
      log.free("RAREA() ", run.results.row(1).RAREA, run.results.row(2).RAREA,
               run.results.row(3).RAREA);
    }
    logPath(log, path, flat, res.RDIST[2]);
    logHBondHits(log, hb, faceArea(BCELL, f.p), static_cast<int>(hits.HATNM.size()));
    if (map) logZeroDistanceTerms(log, map->zeroDistance());
  }
}

}  // namespace faces
