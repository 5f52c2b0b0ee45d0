/*
 * Keeps the running tallies of one probe scan and turns its hit atoms into files and log lines.
 * PathTally and FieldMapFile both take a contact call for each probe contact and an endLine at the
 * end of each grid line. FieldMapFile writes its extremes and sums straight into the ResultRow it
 * refers to, and close hands the finished map to the file set. writeHitFiles lists the atoms
 * flagged in INDAT and sums their charges. countHBondHits matches the hit names against the H-bond
 * list, and storeCharges and the log functions turn these sums into row values and log lines.
 */
#include "faces/scan_tally.h"

#include <algorithm>

#include "crystal/geometry.h"
#include "textio.h"

namespace faces {

namespace {
// Unit of the molecule-hit files (named in the fatal file-error box).
constexpr int kMoleculeHitsUnit = 46;
}  // namespace

void PathTally::contact(const crystal::Vec3& at) {
  ++IGP;
  ++ICNTS;
  // The first contact of a line sets D0 to itself, so it adds distance 0. For example, contacts at
  // (0,0,0) and then (3,4,0) add 5 to DIST1.
  if (!IHIT1) {
    IHIT1 = true;
    D0 = at;
  }
  DIST1 += crystal::CDIST(at, D0);
  D0 = at;
}

void PathTally::endLine() {
  IGP = 0;
  ++ICNT2;
  // Clearing IHIT1 keeps the next line's first contact from adding the jump from this line's last
  // point.
  IHIT1 = false;
}

FieldMapFile::FieldMapFile(std::string name, std::span<const float> header, ResultRow& row,
                           int plusSum, int minusSum)
    : name_(std::move(name)),
      row_(row),
      plusSum_(plusSum),
      minusSum_(minusSum) {
  writeMapRecord(out_, header);
  // With the max preset to -100 and the min to 100, a face whose values all lie below -100 keeps
  // -100 as its max.
  row_.FMM[0] = -100.0f;
  row_.FMM[1] = 100.0f;
  // Slot 0 of each record is kept for the line label set in endLine.
  record_.push_back(0.0f);
}

void FieldMapFile::contact(const FieldValue& f) {
  zeroDistance_ += f.zeroDistance;
  const float v = f.value;
  record_.push_back(v);
  if (v > row_.FMM[0]) row_.FMM[0] = v;
  if (v < row_.FMM[1]) row_.FMM[1] = v;
  // A value of exactly 0 adds to neither sum.
  if (v > 0.0f) row_.FRVE[plusSum_] += v;
  if (v < 0.0f) row_.FRVE[minusSum_] += v;
}

void FieldMapFile::endLine(float label) {
  record_[0] = label;
  writeMapRecord(out_, record_);
  // Resizing to 1 keeps the label slot and drops the line's values, so the next line starts empty.
  record_.resize(1);
}

void FieldMapFile::close(kit::fileset::FileSet& files) {
  // Lines not closed by endLine before this call are not in the map.
  files.add(name_, std::move(out_).str(), unit::Map);
}

HitList writeHitFiles(kit::fileset::FileSet& files, const BlockAtoms& atoms, std::string_view name,
                      std::string_view title, std::string_view moleculeFile) {
  const crystal::AtomTable& tab = atoms.tab();
  const crystal::Cell& cell = atoms.BCELL;
  std::ostringstream out;
  writeHitHeader(out, title, cell);
  std::ostringstream molecules;
  std::vector<bool> written;  // molecule numbers already in the molecule-hit file
  if (!moleculeFile.empty()) writeHitHeader(molecules, title, cell);
  const auto atomLine = [&](std::ostream& os, int i) {
    writeHitAtom(os, tab.ATNM[i], tab.AT[i][0], tab.AT[i][1], tab.AT[i][2]);
  };

  HitList hits;
  for (int i = 0; i < atoms.LATM; ++i) {
    if (atoms.INDAT[i] != 1) continue;
    const float q = tab.AT[i][4];
    // An atom of zero charge is counted in neither sum but is still listed.
    if (q > 0.0f) {
      hits.plus += q;
      ++hits.ICNTP;
    } else if (q < 0.0f) {
      hits.minus += q;
      ++hits.ICNTN;
    }
    atomLine(out, i);
    if (!moleculeFile.empty()) {
      const int m = atoms.INMOL[i];
      // Each hit atom of molecule 0 is written alone.
      if (m == 0) {
        atomLine(molecules, i);
      } else {
        // written grows to hold index m. For example, hit atoms 5 and 7 both in molecule 2: atom 5
        // writes every row of molecule 2 in table order, and atom 7 writes nothing.
        if (static_cast<int>(written.size()) <= m) written.resize(m + 1, false);
        if (!written[m]) {
          written[m] = true;
          for (int l = 0; l < atoms.LATM; ++l) {
            if (atoms.INMOL[l] == m) atomLine(molecules, l);
          }
        }
      }
    }
    // HATNM follows the order of the atom lines in the hit file.
    hits.HATNM.push_back(hitName(tab.ATNM[i]));
  }
  writeHitEnd(out);
  files.add(name, std::move(out).str(), unit::Hits);
  if (!moleculeFile.empty()) {
    writeHitEnd(molecules);
    files.add(moleculeFile, std::move(molecules).str(), kMoleculeHitsUnit);
  }
  return hits;
}

HBondHits countHBondHits(std::span<const crystal::AtomName> names, const crystal::HBondList& hb,
                         ResultRow& row) {
  HBondHits h;
  for (const crystal::AtomName& name : names) {
    for (int j = 0; j < hb.count; ++j) {
      // A name matching several entries counts once for each of them; entries that are neither
      // donor nor acceptor add nothing.
      if (name != hb.HBNM[j]) continue;
      if (hb.IHB[j] == crystal::kDonor) {
        ++h.I1;
        ++row.IADH[j];
      } else if (hb.IHB[j] == crystal::kAcceptor) {
        ++h.I2;
        ++row.IADH[j];
      }
    }
  }
  return h;
}

void logChargeSums(shell::RunLog& log, const HitList& hits) {
  log.put("(2(A13,F6.2,I4),A7,F6.2)", " Total +ve = ", hits.plus, hits.ICNTP, " Total -ve = ",
          hits.minus, hits.ICNTN, " Net = ", hits.plus + hits.minus);
}

void logPath(shell::RunLog& log, const PathTally& path, float flat, float ratio) {
  log.put("(A13,F9.3,A2,F9.3,A1,F6.3,I5,I6)", " Total dist =", path.DIST1, " (", flat, ")", ratio,
          path.ICNT2, path.ICNTS);
}

void logHBondHits(shell::RunLog& log, const HBondHits& h, float area, int hitAtoms) {
  log.put("(A22,2I4,2F7.3,I4)", " H-B donors acceptors ", h.I1, h.I2,
          static_cast<float>(h.I1) / area, static_cast<float>(h.I2) / area, hitAtoms);
}

void logZeroDistanceTerms(shell::RunLog& log, int count) {
  if (count > 0) log.free("Field terms at distance 0 left out", count);
}

void storeCharges(ResultRow& row, const HitList& hits, float area) {
  const float net = hits.plus + hits.minus;
  row.RVE[0] = hits.plus;
  row.RVE[1] = hits.minus;
  row.RVE[2] = net;
  // For example, a positive sum of 1.5 on a face of 150 square angstrom gives RVE[3] = 1.0.
  row.RVE[3] = 100.0f * hits.plus / area;
  row.RVE[4] = 100.0f * hits.minus / area;
  row.RVE[5] = 100.0f * net / area;
}

}  // namespace faces
