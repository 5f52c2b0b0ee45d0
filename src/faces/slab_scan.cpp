#include "faces/slab_scan.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "context/services.h"
#include "crystal/geometry.h"
#include "faces/analyse.h"
#include "faces/block_input.h"
#include "faces/contact_search.h"
#include "faces/molecules.h"
#include "faces/probe_output.h"
#include "textio.h"

namespace faces {

namespace {

using shell::irs::CalcField;
using shell::irs::Verbose;
using shell::rss::ShortestEdge;
using shell::rss::VerboseRan;

// Everything that differs between the three slab scans.
struct SlabInstance {
  int row;                          // result row
  std::string_view status;          // status-bar text
  std::string_view slabFile;        // written by the slab writer of the pass
  crystal::CoordinateSum key;       // sort key, largest first
  std::array<crystal::Vec3, 3> P;   // plane points, fractional
  bool bottomBelowLowest;           // T2 = h(last) - PROBER - STEP, else h(last)
  std::string_view planeLabel;      // label of the verbose plane line
  std::string_view planeLayout;
  bool edgeLineFirst;               // verbose geometry lines: edge line first
  std::string_view gridLabel;       // grid-point label, "(A5,2I5)"
  std::string_view mapFile;
  std::string_view hitFile;
  std::string_view hitTitle;        // "(A17)"
  std::string_view areaLabel;
};

const SlabInstance& instance(Slab slab) {
  static const SlabInstance kInstances[] = {
      {row::Slab110, "Calculating 110", "bl_110.ins", crystal::CoordinateSum::XPlusY,
       {{{0, 1, 1}, {0, 1, 2}, {-1, 2, 2}}}, false, " 110 PLANE ", "(A11,4(F8.3,A3))", true,
       " 110 ", "110_map.lst", "bl_110_hit.ins", "TITL  bl_110_hits", "110 face area  "},
      {row::Slab101, "Calculating 101", "bl_101.ins", crystal::CoordinateSum::XPlusZ,
       {{{0, 1, 1}, {-1, 1, 2}, {-1, 2, 2}}}, true, " 101 PLANE ", "(A11,4(F8.3,A3))", false,
       " 101 ", "101_map.lst", "bl_101_hit.ins", "TITL  bl_101_hits", "101 face area  "},
      {row::SlabMinus101, "Calculating -101", "bl_b101.ins", crystal::CoordinateSum::XMinusZ,
       {{{1, 0, 1}, {2, 0, 2}, {2, 1, 2}}}, false, " b101 PLANE ", "(A12,4(F8.3,A3))", false,
       "-101 ", "b101_map.lst", "bl_b101_hit.ins", "TITL bl_b101_hits", "b101 face area  "},
  };
  return kInstances[static_cast<int>(slab)];
}

crystal::Vec3 minus(const crystal::Vec3& a, const crystal::Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
float dot(const crystal::Vec3& a, const crystal::Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float norm(const crystal::Vec3& v) { return std::sqrt(dot(v, v)); }
// STEP x v / |v|.
crystal::Vec3 stepAlong(const crystal::Vec3& v) {
  const float s = norm(v);
  return {STEP * v[0] / s, STEP * v[1] / s, STEP * v[2] / s};
}

// A count from a real, truncated towards zero; values that are not finite or
// beyond the integer range give 0, so that such a scan has no grid.
int truncated(float v) {
  if (!(std::fabs(v) < 2.0e9f)) return 0;
  return static_cast<int>(v);
}

// The probe plane of a slab: its points, normal, offset, edges and the
// stepping vectors of the grid.
struct ProbePlane {
  crystal::Vec3 P1, P2, P3;
  crystal::Vec3 PN1;  // unit normal
  float D = 0.0f;     // PN1 . X + D = 0 on the plane
  float D1 = 0.0f, D2 = 0.0f;
  float angle = 0.0f;  // at P2, degrees
  float area = 0.0f;
  crystal::Vec3 PN2, PN3, V4;  // steps along P1 - P2, P3 - P2 and the normal
  int IS1 = 0, IS2 = 0;        // grid lines and columns
};

ProbePlane probePlane(const SlabInstance& in, const crystal::Orthogonalisation& ort) {
  ProbePlane p;
  p.P1 = crystal::F2CART(in.P[0], ort);
  p.P2 = crystal::F2CART(in.P[1], ort);
  p.P3 = crystal::F2CART(in.P[2], ort);
  p.D1 = crystal::CDIST(p.P1, p.P2);
  p.D2 = crystal::CDIST(p.P2, p.P3);
  const crystal::Vec3 P4 = crystal::CNORM(p.P1, p.P2, p.P3);
  const float S1 = norm(P4);
  p.PN1 = {P4[0] / S1, P4[1] / S1, P4[2] / S1};
  p.D = -dot(p.PN1, p.P1);
  const float c = crystal::CANGL(p.P1, p.P2, p.P3);
  p.area = std::fabs(p.D1 * p.D2 * std::sin(std::acos(c)));
  p.angle = CNVRT * std::acos(c);
  p.IS1 = truncated(p.D1 / STEP);
  p.IS2 = truncated(p.D2 / STEP);
  const crystal::Vec3 V1 = minus(p.P1, p.P2);
  const crystal::Vec3 V2 = minus(p.P3, p.P2);
  p.PN2 = stepAlong(V1);
  p.PN3 = stepAlong(V2);
  p.V4 = stepAlong(crystal::CPROD(V1, V2));
  return p;
}

void writeGeometryLines(FaceRun& run, const SlabInstance& in, const ProbePlane& p) {
  shell::RunLog& log = run.vx.log;
  auto edgeLine = [&] {
    log.put("(2(A9,F9.3),3F10.2)", " P1 - P2 ", p.D1, " P2 - P3 ", p.D2, p.angle, p.area);
  };
  auto planeLine = [&] {
    log.put(in.planeLayout, in.planeLabel, p.PN1[0], " x ", p.PN1[1], " y ", p.PN1[2], " z ", p.D,
            " =0");
  };
  if (in.edgeLineFirst) {
    edgeLine();
    planeLine();
  } else {
    planeLine();
    edgeLine();
  }
}

// Slab read: the first LATM atom lines after the four header lines.
Step readSlab(FaceRun& run, const SlabInstance& in) {
  std::ifstream file(textio::files::resolve(in.slabFile));
  if (!file) return run.stop(kMissingBlock);
  BlockAtoms& atoms = run.atoms;
  const SlabRead r = readSlabAtoms(file, atoms.tab(), atoms.LATM, run.vx.elements);
  if (r.status != SlabRead::Status::Ok)
    throw textio::FileError(r.status == SlabRead::Status::TooFewLines ? "end of file"
                                                                      : "read error",
                            std::string(in.slabFile), unit::Block);
  // Every row is the writer's row of the same position: it takes back the
  // charge the writer's row held.
  for (int i = 0; i < atoms.LATM && i < static_cast<int>(run.slabCharges.size()); ++i)
    atoms.tab().AT[i][4] = run.slabCharges[i];
  return Step::Next;
}

// Heights of the first and last atom above the plane, and the depth steps
// of a column.
struct Depth {
  int ICNTST1 = 0;  // step at which the probe starts, counted from the plane
  int ICNTST = 0;   // steps of a column
};

Depth depthRange(const FaceRun& run, const SlabInstance& in, const ProbePlane& p) {
  const BlockAtoms& atoms = run.atoms;
  if (atoms.LATM == 0) return {};
  auto height = [&](int i) { return dot(p.PN1, atoms.CAT[i]) + p.D; };
  const float T1 = height(0) + run.PROBER + STEP;
  float T2 = height(atoms.LATM - 1);
  if (in.bottomBelowLowest) T2 = T2 - run.PROBER - STEP;
  Depth d;
  d.ICNTST1 = truncated(T1 / STEP) + 1;
  d.ICNTST = truncated((T1 - T2) / STEP);
  return d;
}

// Where the probe of one column stops: the atom hit and the probe centre,
// with the field value there when the field is asked for.
struct ColumnHit {
  int atom = kNoContact;
  crystal::Vec3 centre{};
  FieldValue field;
};

// The probe columns of the grid, line I = 1..IS1 outer, column J = 1..IS2
// inner, each lowered from step ICNTST1 - 1 above the plane through ICNTST
// steps until the first step with a contact. Every atom counts: a slab has
// no central window. Columns are independent and may run in parallel.
std::vector<ColumnHit> probeColumns(const FaceRun& run, const ProbePlane& p, const Depth& depth,
                                    bool field, const ScanOptions& options) {
  const BlockAtoms& atoms = run.atoms;
  const auto n = static_cast<std::size_t>(atoms.LATM);
  ContactTable table;
  table.position.assign(atoms.CAT.begin(), atoms.CAT.begin() + atoms.LATM);
  table.radius.resize(n);
  std::vector<float> charges(n);
  for (std::size_t i = 0; i < n; ++i) {
    table.radius[i] = atoms.tab().AT[i][3];
    charges[i] = atoms.tab().AT[i][4];
  }
  const float reach = run.vx.set.RSET(ShortestEdge);
  const ProbeContacts contacts(table, run.PROBER, options.method);

  const int columns = p.IS1 > 0 && p.IS2 > 0 ? p.IS1 * p.IS2 : 0;
  std::vector<ColumnHit> hits(static_cast<std::size_t>(columns));
  forEachChunk(columns, options, [&](int begin, int end) {
    for (int c = begin; c < end; ++c) {
      const float fi = static_cast<float>(c / p.IS2 + 1);
      const float fj = static_cast<float>(c % p.IS2 + 1);
      crystal::Vec3 PN4;
      for (int k = 0; k < 3; ++k) PN4[k] = p.P2[k] + fi * p.PN2[k] + fj * p.PN3[k];
      for (int K = 1; K <= depth.ICNTST; ++K) {
        const float s = static_cast<float>(depth.ICNTST1 - K);
        crystal::Vec3 PN5;
        for (int k = 0; k < 3; ++k) PN5[k] = PN4[k] + s * p.V4[k];
        const int atom = contacts.first(PN5);
        if (atom == kNoContact) continue;
        ColumnHit& h = hits[static_cast<std::size_t>(c)];
        h.atom = atom;
        h.centre = PN5;
        if (field) h.field = fieldAt(PN5, table.position, charges, reach);
        break;
      }
    }
  });
  return hits;
}

// The running sums of one scan.
struct ScanTotals {
  int ICNT2 = 0;       // grid lines
  int ICNTS = 0;       // columns with a hit
  float DIST1 = 0.0f;  // surface path
  int zeroDistance = 0;
};

// The hits in grid order: hit flags, surface path, field map records and
// field sums, and the grid-point texts of the verbose status bar.
ScanTotals collectHits(FaceRun& run, const SlabInstance& in, const ProbePlane& p,
                       const std::vector<ColumnHit>& hits, std::ofstream* map) {
  BlockAtoms& atoms = run.atoms;
  ResultRow& row = run.results.row(in.row);
  const bool verbose = run.vx.set.IRSET(Verbose) == 1;
  ScanTotals t;
  std::vector<float> RLINE;
  for (int I = 1; I <= p.IS1; ++I) {
    RLINE.assign(1, 0.0f);
    bool IHIT1 = false;
    crystal::Vec3 D0{};
    for (int J = 1; J <= p.IS2; ++J) {
      if (verbose)
        shell::statusText(run.vx, shell::part::Progress,
                          textio::fmt::line("(A5,2I5)", in.gridLabel, I, J));
      const ColumnHit& h = hits[static_cast<std::size_t>((I - 1) * p.IS2 + (J - 1))];
      if (h.atom == kNoContact) continue;
      atoms.INDAT[static_cast<std::size_t>(h.atom)] = 1;
      ++t.ICNTS;
      if (!IHIT1) {
        IHIT1 = true;
        D0 = h.centre;
      }
      t.DIST1 = t.DIST1 + crystal::CDIST(D0, h.centre);
      D0 = h.centre;
      if (map) {
        const float T3 = h.field.value;
        t.zeroDistance += h.field.zeroDistance;
        RLINE.push_back(T3);
        if (T3 > row.FMM[0]) row.FMM[0] = T3;
        if (T3 < row.FMM[1]) row.FMM[1] = T3;
        if (T3 > 0.0f) row.FRVE[0] = row.FRVE[0] + T3;
        if (T3 < 0.0f) row.FRVE[1] = row.FRVE[1] + T3;
      }
    }
    if (map) {
      RLINE[0] = 1.0f + static_cast<float>(I) * STEP / p.D1;
      writeMapRecord(*map, RLINE);
    }
    ++t.ICNT2;
  }
  return t;
}

}  // namespace

SlabRead readSlabAtoms(std::istream& in, crystal::AtomTable& table, int LATM,
                       const crystal::ElementTable& elements) {
  textio::LineReader lines(in);
  std::string line;
  for (int k = 0; k < 4; ++k)
    if (!lines.next(line)) return {SlabRead::Status::TooFewLines, lines.lineNumber()};
  for (int i = 0; i < LATM; ++i) {
    if (!lines.next(line)) return {SlabRead::Status::TooFewLines, lines.lineNumber()};
    auto& at = table.AT[static_cast<std::size_t>(i)];
    table.ATNM[static_cast<std::size_t>(i)] = crystal::toAtomName(line);
    crystal::AtomName copy = table.ATNM[static_cast<std::size_t>(i)];
    at[3] = crystal::ARAD(copy, crystal::kVanDerWaals, elements);
    float first = 0.0f;
    const std::string_view rest = line.size() > 4 ? std::string_view(line).substr(4) : "";
    if (textio::readFree(rest, {&first, &at[0], &at[1], &at[2]}) != textio::ReadStatus::Ok)
      return {SlabRead::Status::BadLine, lines.lineNumber()};
  }
  return {};
}

Step slabScan(FaceRun& run, Slab slab, const ScanOptions& options) {
  const SlabInstance& in = instance(slab);
  shell::Vorfax& vx = run.vx;
  BlockAtoms& atoms = run.atoms;
  ResultRow& row = run.results.row(in.row);
  const bool verbose = vx.set.IRSET(Verbose) == 1;
  const bool logVerbose = vx.set.RSET(VerboseRan) > 0.5f;
  const bool field = vx.set.IRSET(CalcField) == 1;

  if (!verbose) shell::statusText(vx, shell::part::Progress, in.status);
  const ProbePlane p = probePlane(in, vx.ort);
  row.RAREA = p.area;
  if (verbose) writeGeometryLines(run, in, p);
  row.BVA = {p.D1, p.D2, p.angle};

  if (readSlab(run, in) == Step::Stop) return Step::Stop;
  if (loadCharges(run, atoms.tab(), atoms.LATM) == Step::Stop) return Step::Stop;
  crystal::SH_2SORT(atoms.tab(), atoms.LATM, in.key);
  cartesianPositions(atoms.tab(), atoms.LATM, vx.ort.ORT, atoms.CAT);

  const Depth depth = depthRange(run, in, p);
  std::fill(atoms.INDAT.begin(), atoms.INDAT.begin() + atoms.LATM, 0);

  std::optional<std::ofstream> map;
  if (field) {
    map.emplace(textio::files::openWrite(in.mapFile, unit::Map));
    std::vector<float> header{0.0f};
    const float s = STEP / p.D2;
    float t = 1.0f - s;
    for (int k = 1; k <= p.IS2; ++k) {
      t = t + s;
      header.push_back(t);
    }
    writeMapRecord(*map, header);
    row.FMM = {-100.0f, 100.0f};
  }
  const std::vector<ColumnHit> hits = probeColumns(run, p, depth, field, options);
  const ScanTotals t = collectHits(run, in, p, hits, map ? &*map : nullptr);

  // Hit file, charge sums and hit names, atoms in table order.
  std::ofstream out = textio::files::openWrite(in.hitFile, unit::Hits);
  writeHitHeader(out, in.hitTitle, atoms.BCELL);
  float T1 = 0.0f, T2 = 0.0f;
  int ICNTP = 0, ICNTN = 0;
  std::vector<crystal::AtomName> HATNM;
  for (int i = 0; i < atoms.LATM; ++i) {
    if (atoms.INDAT[static_cast<std::size_t>(i)] != 1) continue;
    const auto& at = atoms.tab().AT[static_cast<std::size_t>(i)];
    if (at[4] > 0.0f) {
      T1 = T1 + at[4];
      ++ICNTP;
    } else if (at[4] < 0.0f) {
      T2 = T2 + at[4];
      ++ICNTN;
    }
    writeHitAtom(out, atoms.tab().ATNM[static_cast<std::size_t>(i)], at[0], at[1], at[2]);
    HATNM.push_back(hitName(atoms.tab().ATNM[static_cast<std::size_t>(i)]));
  }
  writeHitEnd(out);
  textio::files::closeWritten(out, in.hitFile, unit::Hits);
  if (map) textio::files::closeWritten(*map, in.mapFile, unit::Map);

  shell::RunLog& log = vx.log;
  const float area = row.RAREA;
  row.RVE = {T1, T2, T1 + T2, 100.0f * T1 / area, 100.0f * T2 / area, 100.0f * (T1 + T2) / area};
  if (logVerbose)
    log.put("(2(A13,F6.2,I4),A7,F6.2)", " Total +ve = ", T1, ICNTP, " Total -ve = ", T2, ICNTN,
            " Net = ", T1 + T2);

  int I1 = 0, I2 = 0;
  for (const crystal::AtomName& name : HATNM)
    for (int j = 0; j < run.hb.count; ++j) {
      if (name != run.hb.HBNM[j]) continue;
      if (run.hb.IHB[j] == crystal::kDonor) {
        ++I1;
        ++row.IADH[j];
      } else if (run.hb.IHB[j] == crystal::kAcceptor) {
        ++I2;
        ++row.IADH[j];
      }
    }
  if (logVerbose) log.free(in.areaLabel, area);
  const float D3 = p.D1 * static_cast<float>(p.IS2 - 1);
  row.RDIST = {t.DIST1, D3, t.DIST1 / D3};
  row.IDON = {I1, I2};
  if (logVerbose)
    log.put("(A13,F9.3,A2,F9.3,A1,F6.3,I5,I6)", " Total dist =", t.DIST1, " (", D3, ")",
            t.DIST1 / D3, t.ICNT2, t.ICNTS);
  row.RDON = {static_cast<float>(100 * I1) / area, static_cast<float>(100 * I2) / area};
  if (logVerbose)
    log.put("(A22,2I4,2F7.3,I4)", " H-B donors acceptors ", I1, I2,
            static_cast<float>(I1) / area, static_cast<float>(I2) / area,
            static_cast<int>(HATNM.size()));
  return Step::Next;
}
}  // namespace faces
