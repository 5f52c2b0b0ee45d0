/*
 * Writes the results of a face-analysis pass into the run log as fixed-format tables.
 * writePassReport fills the face areas of rows 1..6 from the cell through faceArea. It then writes
 * the face-area table (first pass only, guarded by IRUN), the summary table, the donor and
 * acceptor tables and the hit counts, in that order. writeFieldMapSummary reads the FMM extremes
 * and FRVE sums of each row. nextProbeRadius decides whether another pass follows with a radius
 * 0.2 larger. Every table walks the result rows from 1 to row::kUsed through FaceResults::row.
 */
#include "faces/report.h"

#include <cmath>
#include <string>
#include <vector>

#include "context/services.h"
#include "crystal/hbond.h"
#include "textio.h"

namespace faces {

namespace {

// Column heads of writeSummaryTable, written with its (A87) format above the per-row lines.
constexpr std::string_view kSummaryHeader =
    " Face   +ve    -ve     net  n+ve   n-ve  n_net  s_dist   dist ratio HBd Hba  nHBd  nHBa";
constexpr std::string_view kDonorHeader =
    "Don.  +-100   0+-10   00+-1   +-100   0+-10   00+-1  110 101 011 111 -101";

// Labels of the field-map summary, one per result row.
constexpr std::string_view kMapLabels[row::kUsed] = {
    " a_map    max min", " a_n_map  max min", " b_map    max min", " b_n_map  max min",
    " c_map    max min", " c_n_map  max min", " 100_map  max min", "-100_map  max min",
    " 010_map  max min", "0-10_map  max min", " 001_map  max min", "00-1_map  max min",
    " 110_map  max min", " 101_map  max min", " 011_map  max min", " 111_map  max min",
    "-101_map  max min"};

// Rows of the face-area table: the probe-grid rows 2, 4 and 6 have none.
constexpr int kAreaRows[] = {1, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// Rows whose field sums stand in columns 4 and 5.
bool negativeGridRow(int r) {
  // For these rows writeFieldMapSummary reads FRVE[3] and FRVE[4] instead of FRVE[0] and FRVE[1].
  return r == row::GridMinus100 || r == row::GridMinus010 || r == row::GridMinus001;
}

void blankLine(shell::RunLog& log) { log.free(" "); }

void writeFaceAreaTable(const FaceResults& res, shell::RunLog& log) {
  log.free("         Face Area     Edge 1      Edge 2      Angle");
  for (int r : kAreaRows) {
    const ResultRow& x = res.row(r);
    // Each line holds the row's area and its three BVA values, under the heads Edge 1, Edge 2 and
    // Angle.
    log.put("(A6,4F12.3)", ALABEL(r), x.RAREA, x.BVA[0], x.BVA[1], x.BVA[2]);
  }
}

void writeSummaryTable(const FaceResults& res, float PROBER, shell::RunLog& log) {
  blankLine(log);
  log.put("(A14,F5.2)", " Probe Radius ", PROBER);
  log.put("(A87)", kSummaryHeader);
  for (int r = 1; r <= row::kUsed; ++r) {
    // A blank line separates the rows before PlanePlus100 from it and the rows after it.
    if (r == row::PlanePlus100) blankLine(log);
    const ResultRow& x = res.row(r);
    log.put("(A6,2(F6.2,2F7.2),2F8.1,F5.2,2I4,2F6.1)", ALABEL(r), x.RVE[0], x.RVE[1], x.RVE[2],
            x.RVE[3], x.RVE[4], x.RVE[5], x.RDIST[0], x.RDIST[1], x.RDIST[2], x.IDON[0],
            x.IDON[1], x.RDON[0], x.RDON[1]);
  }
}

// The two lines of one H-bond list entry: its hits on every face, and the
// hits per 100 square angstrom of the face area.
void writeEntryLines(const FaceResults& res, const crystal::HBondList& hb, int entry,
                     shell::RunLog& log) {
  std::vector<textio::Item> counts{textio::fmt::item(crystal::nameText(hb.HBNM[entry]))};
  std::vector<textio::Item> densities;
  for (int r = 1; r <= row::kUsed; ++r) {
    const int hits = res.row(r).IADH[static_cast<std::size_t>(entry)];
    counts.push_back(textio::fmt::item(hits));
    // Zero hits print 0.0 without dividing by the area; for example, 3 hits on a face of 150
    // square angstrom give 3 / 150 * 100 = 2.0.
    const float ROUT = hits >= 1 ? static_cast<float>(hits) / res.row(r).RAREA * 100.0f : 0.0f;
    densities.push_back(textio::fmt::item(ROUT));
  }
  log.line(textio::fmt::format("(A4,17I4)", counts));
  log.line(textio::fmt::format("(4X,17F4.1)", densities));
}

void writeHBondTables(const FaceResults& res, const crystal::HBondList& hb, shell::RunLog& log) {
  blankLine(log);
  log.put("(A74)", kDonorHeader);
  // Donor entries come first, in list order; acceptors follow under "Acc.", and entries with any
  // other role are not written.
  for (int i = 0; i < hb.count; ++i) {
    if (hb.IHB[static_cast<std::size_t>(i)] == crystal::kDonor) writeEntryLines(res, hb, i, log);
  }
  log.put("(A4)", "Acc.");
  for (int i = 0; i < hb.count; ++i) {
    if (hb.IHB[static_cast<std::size_t>(i)] == crystal::kAcceptor) writeEntryLines(res, hb, i, log);
  }
}

void writeHitCounts(const FaceResults& res, shell::RunLog& log) {
  static constexpr std::string_view kLabels[6] = {"100_hits  ", "100n_hits ", "010_hits  ",
                                                  "010n_hits ", "001_hits  ", "001n_hits "};
  blankLine(log);
  blankLine(log);
  // One line per NHIT counter, in the order of kLabels.
  for (std::size_t k = 0; k < 6; ++k) log.free(kLabels[k], res.NHIT[k]);
}

}  // namespace

// Cell angles are divided by CNVRT before std::sin; any axis other than 0 or 1 gets a b
// sin(gamma). For example, a = 10, b = 12 and gamma giving sin 1 make 120.
float faceArea(const crystal::Cell& cell, int axis) {
  switch (axis) {
    case 0: return cell[1] * cell[2] * std::sin(cell[3] / CNVRT);
    case 1: return cell[0] * cell[2] * std::sin(cell[4] / CNVRT);
    default: break;
  }
  return cell[0] * cell[1] * std::sin(cell[5] / CNVRT);
}

void writeFieldMapSummary(FaceRun& run) {
  shell::RunLog& log = run.vx.log;
  for (int r = 1; r <= row::kUsed; ++r) {
    const ResultRow& x = run.results.row(r);
    const bool negative = negativeGridRow(r);
    log.put("(A,2F9.4,A,2F12.4)", kMapLabels[r - 1], x.FMM[0], x.FMM[1], " Field sum +ve -ve",
            x.FRVE[negative ? 3 : 0], x.FRVE[negative ? 4 : 1]);
    // The map lines are split into groups by blank lines after GridMinus001 and after the last
    // row.
    if (r == row::GridMinus001 || r == row::kUsed) blankLine(log);
  }
}

void writePassReport(FaceRun& run) {
  FaceResults& res = run.results;
  for (int axis = 0; axis < 3; ++axis) {
    const float area = faceArea(run.CELL, axis);
    // Axis k fills rows 2k+1 and 2k+2 with the same area (axis 0 gives rows 1 and 2). This must
    // precede the tables, which read RAREA.
    res.row(2 * axis + 1).RAREA = area;
    res.row(2 * axis + 2).RAREA = area;
  }
  shell::RunLog& log = run.vx.log;
  // IRUN is 0 only until the first report, so later passes of a probe-radius series skip the area
  // table.
  if (run.IRUN == 0) {
    writeFaceAreaTable(res, log);
    run.IRUN = 1;
  }
  writeSummaryTable(res, run.PROBER, log);
  writeHBondTables(res, run.hb, log);
  shell::statusText(run.vx, shell::part::Progress, " ");
  writeHitCounts(res, log);
}

bool nextProbeRadius(float& PROBER, float startRadius, float YHI, bool series) {
  const float d = PROBER - startRadius;
  // Written as !(d < YHI) so that a NaN difference ends the series. For example, PROBER 1.4, start
  // 1.2 and YHI 1.0 give d = 0.2, and PROBER becomes 1.6.
  if (!(d < YHI) || !series) return false;
  PROBER = PROBER + 0.2f;
  return true;
}

}  // namespace faces
