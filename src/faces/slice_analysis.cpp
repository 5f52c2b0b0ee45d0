/*
 * Turns a SHELX slice file into probe hits and their statistics. readSliceFile fills rows
 * 0..LATM-1 of the atom table and the cell. hbondCharges reads the charges from column 4 of those
 * rows, so it only gives them once the caller has loaded them. slicePlane needs the
 * orthogonalisation matrix built from that cell. probeSlice works on the Cartesian positions. Its
 * hit flags, together with the molecule numbers, feed sliceStatistics, statisticsLines and
 * writeSliceHits, which share only the table and spans that run parallel to its rows.
 */
#include "faces/slice_analysis.h"

#include <cmath>
#include <unordered_set>

#include "crystal/cell.h"
#include "crystal/lines.h"
#include "faces/atom_bounds.h"
#include "faces/probe_output.h"
#include "textio.h"

namespace faces {

namespace {

// Unit of the slice file and of the hit file, named in the fatal error box.
constexpr int kSliceUnit = 24;
// Lines are read as the 256 columns of the line buffer.
constexpr std::size_t kColumns = crystal::kLineColumns;

bool hasKeyword(std::string_view line, std::string_view keyword) {
  return textio::fixed::startsWith(line, keyword);
}

// The line with columns 1-4 blanked, as the free-form reads take it.
std::string afterName(std::string_view line) {
  // The name columns are dropped rather than blanked, so a line of four characters or fewer gives
  // an empty string to the free-form read.
  return line.size() <= 4 ? std::string() : std::string(line.substr(4));
}

// Lines between the atoms that carry no atom.
bool isSkippedLine(std::string_view line) {
  return textio::fixed::field(line, 1, 4) == "    " || hasKeyword(line, "AFIX") ||
         hasKeyword(line, "PART") || hasKeyword(line, "ANIS") || hasKeyword(line, "REM");
}

// ULCASE changes its argument in place, so it works on a copy. Table names can then be compared in
// the same case as the HBNM entries without changing the table.
crystal::AtomName normalised(const crystal::AtomName& name) {
  crystal::AtomName copy = name;
  crystal::ULCASE(copy);
  return copy;
}

// For example, ratio(3, 4) gives 0.75 and ratio(3, 0) gives 0.
float ratio(int count, int divisor) {
  return divisor == 0 ? 0.0f : static_cast<float>(count) / static_cast<float>(divisor);
}

}  // namespace

// ------------------------------------------------------------- the file

SliceRead readSliceFile(std::istream& in, std::string_view fileName, crystal::AtomTable& table,
                        const crystal::ElementTable& elements) {
  textio::LineReader lines(in, kColumns, textio::LineReader::Tabs::Separating);
  std::string line;
  SliceRead result;
  auto badLine = [&] {
    return textio::FileError("read error in line " + std::to_string(lines.lineNumber()),
                             std::string(fileName), kSliceUnit);
  };

  // Up to FVAR: the last CELL line counts.
  bool haveCell = false;
  // Each CELL line overwrites BCELL, so with two CELL lines before FVAR the second one's values
  // are kept.
  for (;;) {
    if (!lines.next(line)) {
      // Running out of lines before FVAR is fatal even when a CELL line was already read.
      throw textio::FileError("end of file: no FVAR line", std::string(fileName), kSliceUnit);
    }
    if (hasKeyword(line, "FVAR")) break;
    if (!hasKeyword(line, "CELL")) continue;
    float wavelength = 0.0f;
    crystal::Cell& c = result.BCELL;
    if (textio::readFree(afterName(line), {&wavelength, &c[0], &c[1], &c[2], &c[3], &c[4],
                                           &c[5]}) != textio::ReadStatus::Ok) {
      throw badLine();
    }
    haveCell = true;
  }
  // On this return LATM is 0 and no table row has been touched.
  if (!haveCell) {
    result.status = SliceRead::Status::NoCell;
    return result;
  }

  // Atoms up to HKLF or the end of the file.
  while (lines.next(line) && !hasKeyword(line, "HKLF")) {
    if (isSkippedLine(line)) continue;
    ++result.atomLines;
    if (result.atomLines > crystal::AtomTable::kCapacity) {
      result.status = SliceRead::Status::TooManyAtoms;  // counted only
      continue;
    }
    // The row is filled before the bounds check. A far atom therefore leaves its coordinates in
    // row LATM, but LATM does not count that row.
    std::array<float, 6>& at = table.AT[result.LATM];
    float sfac = 0.0f;
    if (textio::readFree(afterName(line), {&sfac, &at[0], &at[1], &at[2]}) !=
        textio::ReadStatus::Ok) {
      throw badLine();
    }
    if (!withinBounds({at[0], at[1], at[2]}, result.BCELL)) {
      result.status = SliceRead::Status::FarAtom;
      result.line = lines.lineNumber();
      return result;
    }
    // The name and radius are set only for an atom inside the bounds. Columns 4 and 5 are zeroed
    // so that charges and hit flags left from an earlier table content do not carry over.
    table.ATNM[result.LATM] = crystal::toAtomName(line);
    crystal::AtomName copy = table.ATNM[result.LATM];
    at[3] = crystal::ARAD(copy, crystal::kVanDerWaals, elements);
    at[4] = 0.0f;
    at[5] = 0.0f;
    ++result.LATM;
  }
  return result;
}

std::array<float, crystal::HBondList::kCapacity> hbondCharges(const crystal::AtomTable& table,
                                                                int n,
                                                                const crystal::HBondList& hb) {
  std::array<float, crystal::HBondList::kCapacity> CHBA{};
  // Rows are scanned in full for each entry, so the last matching row wins. Two rows named O1 with
  // charges -0.3 then -0.5 give -0.5.
  for (int k = 0; k < hb.count; ++k) {
    for (int i = 0; i < n; ++i) {
      if (normalised(table.ATNM[i]) == hb.HBNM[k]) CHBA[k] = table.AT[i][4];
    }
  }
  return CHBA;
}

// ------------------------------------------------------------ the plane

std::array<crystal::Vec3, 3> slicePlanePoints(const Indices& hkl) {
  // Intercepts 1/h, 1/k, 1/l of the indices that are not zero.
  std::array<float, 3> r{};
  std::array<bool, 3> zero{};
  for (int a = 0; a < 3; ++a) {
    const float index = static_cast<float>(hkl[a]);
    // The indices are integers, so this test is the same as the index being 0.
    zero[a] = std::fabs(index) < 0.001f;
    r[a] = zero[a] ? 0.0f : 1.0f / index;
  }
  const float h = r[0], k = r[1], l = r[2];
  // Example for all nonzero, 1 2 4: the points are (1,0,0), (0,0.5,0) and (0,0,0.25), and each
  // satisfies h x + k y + l z = 1.
  if (!zero[0] && !zero[1] && !zero[2]) return {{{h, 0, 0}, {0, k, 0}, {0, 0, l}}};
  // Example 0 1 1: the points (0,1,0), (0,0,1) and (1,0,1). The third point is the second shifted
  // along x, which keeps the plane parallel to a.
  if (zero[0] && !zero[1] && !zero[2]) return {{{0, k, 0}, {0, 0, l}, {1, 0, l}}};
  if (!zero[0] && zero[1] && !zero[2]) return {{{h, 0, 0}, {0, 0, l}, {0, 1, l}}};
  if (!zero[0] && !zero[1] && zero[2]) return {{{h, 0, 0}, {0, k, 0}, {0, k, 1}}};
  // With k and l zero the plane is x = 1/h. The other two points step along z and y from the
  // intercept.
  if (!zero[0]) return {{{h, 0, 0}, {h, 0, 1}, {h, 1, 0}}};  // k and l zero
  if (!zero[1]) return {{{0, k, 0}, {1, k, 0}, {0, k, 1}}};  // h and l zero
  return {{{0, 0, l}, {1, 0, l}, {0, 1, l}}};                // h and k zero
}

std::optional<crystal::Plane4> slicePlane(const Indices& hkl, const crystal::Mat3& ORT,
                                          crystal::LogSink& log) {
  const std::array<crystal::Vec3, 3> TRIA = slicePlanePoints(hkl);
  std::array<crystal::Vec3, 3> TRIAC{};
  // Each fractional point is made Cartesian with ORT before PLANE fits the plane.
  for (int p = 0; p < 3; ++p) crystal::F32C(TRIAC[p], TRIA[p], ORT);
  return crystal::PLANE(TRIAC, log);
}

// ------------------------------------------------------------ the probes

float farthestDistance(std::span<const crystal::Vec3> CAT, const crystal::Plane4& C) {
  // An empty CAT returns -1000, which then moves the start plane 1000 units the other way.
  float SMAX = -1000.0f;
  for (const crystal::Vec3& x : CAT) {
    const float d = crystal::DISTA(x, C);
    if (d > SMAX) SMAX = d;
  }
  return SMAX;
}

crystal::Plane4 probeStartPlane(const crystal::Plane4& C, float SMAX, float probeRadius) {
  crystal::Plane4 C2 = C;
  // Only the constant term changes, so the normal is kept. Example: with SMAX 5.0 and probe radius
  // 1.2, C[3] grows by 7.4.
  C2[3] = C[3] + (2.0f * probeRadius + SMAX);
  return C2;
}

ProbePath::ProbePath(const crystal::Plane4& start, const crystal::Vec3& centre, float step)
    : V3_(centre), V4_(crystal::CFOP(start, centre)) {
  const crystal::Vec3 V5 = {V4_[0] - V3_[0], V4_[1] - V3_[1], V4_[2] - V3_[2]};
  const float length = std::sqrt((V5[0] * V5[0] + V5[1] * V5[1]) + V5[2] * V5[2]);
  // Example: a path of length 7.4 with step 0.1 gives 74 steps, so points j = 1..73 are tested. A
  // NaN or huge length gives 0 steps.
  const float count = length / step;
  // A path that is not finite (or beyond any whole number) has no points.
  steps_ = (std::isfinite(count) && count < 2.0e9f) ? static_cast<int>(std::lround(count)) : 0;
}

crystal::Vec3 ProbePath::point(int j) const {
  const float fj = static_cast<float>(j);
  const float fn = static_cast<float>(steps_);
  crystal::Vec3 p{};
  // j = 0 would be the start point and j = steps the atom centre. probeSlice tests neither, so fn
  // is never 0 here.
  for (int a = 0; a < 3; ++a) p[a] = V4_[a] + (V3_[a] - V4_[a]) * fj / fn;
  return p;
}

std::vector<std::uint8_t> probeSlice(std::span<const crystal::Vec3> CAT,
                                     std::span<const float> radius, const crystal::Plane4& C,
                                     float probeRadius, float step, const ScanOptions& options) {
  const int n = static_cast<int>(CAT.size());
  const crystal::Plane4 C2 = probeStartPlane(C, farthestDistance(CAT, C), probeRadius);
  ContactTable atoms;
  atoms.position.assign(CAT.begin(), CAT.end());
  atoms.radius.assign(radius.begin(), radius.end());
  const ProbeContacts contacts(std::move(atoms), probeRadius, options.method);

  // The atom each probe stopped on; the probes are independent, so they may
  // run in any order and the flags are set afterwards.
  std::vector<int> stop(static_cast<std::size_t>(n), kNoContact);
  // Each i writes only stop[i], so chunks never write the same element, and the flags do not
  // depend on how the range is split.
  forEachChunk(n, options, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const ProbePath path(C2, CAT[i], step);
      // When steps is 1 or less the loop does not run and the atom's probe stops nowhere.
      for (int j = 1; j <= path.steps() - 1; ++j) {
        // The atom the probe touches need not be atom i. It is the one that contacts.first picks
        // at the first touching point.
        const int m = contacts.first(path.point(j));
        if (m != kNoContact) {
          stop[i] = m;
          break;
        }
      }
    }
  });
  std::vector<std::uint8_t> hits(static_cast<std::size_t>(n), 0);
  // Several probes that stop on the same atom set its flag only once.
  for (int m : stop) {
    if (m != kNoContact) hits[m] = 1;
  }
  return hits;
}

// -------------------------------------------------------------- results

SliceStatistics sliceStatistics(const crystal::AtomTable& table, int n,
                                std::span<const std::uint8_t> hits,
                                std::span<const crystal::Vec3> CAT, std::span<const int> INMOL,
                                const crystal::Plane4& C, const crystal::HBondList& hb) {
  SliceStatistics s;
  // Unbonded atoms carry molecule number 0, and all of them together count as one distinct value.
  std::unordered_set<int> IHMOL;  // distinct molecule numbers of the hit atoms
  std::vector<float> DIST;
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (hits[i] == 0) continue;
    ++s.ICNT4;
    const crystal::AtomName name = normalised(table.ATNM[i]);
    // Each matching entry is counted, so a name listed twice adds 2 to NDON or NACC.
    for (int k = 0; k < hb.count; ++k) {
      if (name != hb.HBNM[k]) continue;
      if (hb.IHB[k] == crystal::kDonor) ++s.NDON;
      if (hb.IHB[k] == crystal::kAcceptor) ++s.NACC;
      ++s.IHBC[k];
    }
    const float d = crystal::DISTA(CAT[i], C);
    DIST.push_back(d);
    sum = sum + d;
    IHMOL.insert(INMOL[i]);
  }
  // ICNT1 is set before the early return, so it is 0 when there is no hit.
  s.ICNT1 = static_cast<int>(IHMOL.size());
  if (s.ICNT4 == 0) return s;
  s.RRA = sum / static_cast<float>(s.ICNT4);
  float spread = 0.0f;
  // The divisor is the number of hits, not n - 1. Distances 1 and 3 give RRA 2, spread 2 and TR1
  // 1.
  for (float d : DIST) spread = spread + (s.RRA - d) * (s.RRA - d);
  s.TR1 = std::sqrt(spread / static_cast<float>(s.ICNT4));
  return s;
}

std::vector<std::string> statisticsLines(const SliceSummary& summary, const SliceStatistics& s,
                                         const crystal::HBondList& hb,
                                         std::span<const float> CHBA) {
  using textio::fmt::line;
  std::string stem = summary.SNAME;
  // The stem is padded with blanks or cut to exactly 50 columns.
  stem.resize(50, ' ');
  std::vector<std::string> out;
  out.push_back(textio::fmt::free(stem));
  out.push_back(line("(A11,3I4)", " Slice hkl ", summary.hkl[0], summary.hkl[1], summary.hkl[2]));
  out.push_back(line("(A14,I5)", " tot.atm.hits ", s.ICNT4));
  out.push_back(line("(A11,I4,A14,I4)", " HB donors ", s.NDON, " HB acceptors ", s.NACC));
  out.push_back(line("(A11,F4.2,A14,F4.2)", " don./tot. ", ratio(s.NDON, s.ICNT4),
                     "    acc./tot. ", ratio(s.NACC, s.ICNT4)));
  out.push_back(line("(A34,F4.2)", " HB donors + acceptors / tot.hits ",
                     ratio(s.NDON + s.NACC, s.ICNT4)));
  out.push_back(line("(A15,F7.3,A7,2F7.3)", " mean.hits/mol ", ratio(s.ICNT4, s.ICNT1), " MH/sd ",
                     s.RRA, s.TR1));
  out.push_back(line("(A6,I7,A13,F7.3)", " NMOL ", summary.NMOL, " mean atm/mol",
                     ratio(summary.LATM, summary.NMOL)));
  for (int k = 0; k < hb.count; ++k) {
    // Entries with no hit atom get no line.
    if (s.IHBC[k] < 1) continue;
    out.push_back(line("(A1,A4,I3,F6.2,F7.3)", " ", std::string(crystal::nameText(hb.HBNM[k])),
                       s.IHBC[k], ratio(s.IHBC[k], s.ICNT4), CHBA[k]));
  }
  out.push_back(line("(A14,F3.1)", " Probe Radius ", summary.probeRadius));
  out.push_back(textio::fmt::free(" "));
  return out;
}

void writeSliceHits(std::ostream& out, const crystal::Cell& BCELL, const crystal::AtomTable& table,
                    int n, std::span<const std::uint8_t> hits, std::span<const int> INMOL) {
  writeHitHeader(out, "TITL  slice_hits", BCELL);
  for (int i = 0; i < n; ++i) {
    if (hits[i] == 0) continue;
    const std::array<float, 6>& at = table.AT[i];
    // Each hit atom is written with its fractional x, y, z from columns 0 to 2 and its molecule
    // number. Its charge and radius are left out.
    textio::fmt::put(out, "\n", "(A4,'  1  ',3F9.3,' 11.0 .05 ! mol ',I6)",
                     std::string(crystal::nameText(table.ATNM[i])), at[0], at[1], at[2],
                     INMOL[i]);
  }
  writeHitEnd(out);
}

}  // namespace faces
