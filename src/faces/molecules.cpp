#include "faces/molecules.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <utility>

#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "textio.h"

namespace faces {

namespace {

// The wider tolerance under which molecule numbers are made equal after the
// bond search.
constexpr float kJoinTolerance = 0.25f;

bool finitePoint(const crystal::Vec3& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Molecule numbers made consecutive: the numbers in use (1..NMOL) become
// 1, 2, 3, ... in the order of their values; when any number between 1 and
// NMOL was out of use, atoms still without a number share the number after
// the last molecule.
void closeGaps(std::span<int> INMOL, int NMOL) {
  std::vector<int> renumber(static_cast<std::size_t>(NMOL) + 1, 0);
  for (int m : INMOL) {
    if (m >= 1 && m <= NMOL) renumber[static_cast<std::size_t>(m)] = 1;
  }
  int used = 0;
  for (int m = 1; m <= NMOL; ++m) {
    if (renumber[static_cast<std::size_t>(m)] != 0) renumber[static_cast<std::size_t>(m)] = ++used;
  }
  const int unnumbered = used < NMOL ? used + 1 : 0;
  for (int& m : INMOL) {
    if (m >= 1 && m <= NMOL) {
      m = renumber[static_cast<std::size_t>(m)];
    } else if (m == 0) {
      m = unnumbered;
    }
  }
}

}  // namespace

// ----------------------------------------------------------- positions

void cartesianPositions(const crystal::AtomTable& table, int n, const crystal::Mat3& ORT,
                        std::span<crystal::Vec3> CAT) {
  for (int i = 0; i < n; ++i) {
    const auto& at = table.AT[static_cast<std::size_t>(i)];
    crystal::F32C(CAT[static_cast<std::size_t>(i)], {at[0], at[1], at[2]}, ORT);
  }
}

std::vector<float> bondRadii(crystal::AtomTable& table, int n,
                             const crystal::ElementTable& elements) {
  std::vector<float> r(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    r[static_cast<std::size_t>(i)] =
        crystal::ARAD(table.ATNM[static_cast<std::size_t>(i)], crystal::kBondRadius, elements);
  }
  return r;
}

bool bonded(std::span<const crystal::Vec3> CAT, std::span<const float> r, int i, int j,
            float tolerance) {
  const auto a = static_cast<std::size_t>(i);
  const auto b = static_cast<std::size_t>(j);
  return crystal::CDIST(CAT[a], CAT[b]) < r[a] + r[b] + tolerance;
}

// ------------------------------------------------------------ partners

BondPartners::BondPartners(std::span<const crystal::Vec3> CAT, std::span<const float> r,
                           float tolerance) {
  const int n = static_cast<int>(CAT.size());
  start_.assign(static_cast<std::size_t>(n) + 1, 0);
  if (n == 0) return;

  // The extent of the atoms with finite positions; an atom whose position
  // is not finite is bonded to nothing.
  std::array<double, 3> low{}, high{};
  bool any = false;
  for (const auto& p : CAT) {
    if (!finitePoint(p)) continue;
    for (int k = 0; k < 3; ++k) {
      if (!any || p[k] < low[k]) low[k] = p[k];
      if (!any || p[k] > high[k]) high[k] = p[k];
    }
    any = true;
  }
  if (!any) return;

  // Cubic cells no smaller than the longest bond limit (with room for
  // rounding), so that bonded atoms lie in the same or in neighbouring cells;
  // made larger while the grid would have far more cells than atoms.
  float rmax = 0.0f;
  for (float v : r) {
    if (v > rmax) rmax = v;
  }
  double size = (static_cast<double>(rmax) * 2.0 + tolerance) * 1.001 + 1e-3;
  if (!(size > 0.0) || !std::isfinite(size)) size = 1.0;
  auto cellsAlong = [&](int k) { return std::floor((high[k] - low[k]) / size) + 1.0; };
  const double room = 4.0 * n + 64.0;
  for (;;) {
    double cells = 1.0;
    for (int k = 0; k < 3; ++k) cells *= cellsAlong(k);
    if (cells <= room) break;
    size *= 2.0;
  }
  // Every axis has at least one cell, so none has more than `room`.
  std::array<std::int64_t, 3> dims{};
  for (int k = 0; k < 3; ++k) dims[k] = static_cast<std::int64_t>(cellsAlong(k));
  auto cellOf = [&](const crystal::Vec3& p, int k) {
    const double c = std::floor((p[k] - low[k]) / size);
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(c), 0, dims[k] - 1);
  };

  // Atoms by cell, ascending within each cell.
  const std::int64_t total = dims[0] * dims[1] * dims[2];
  std::vector<int> cellStart(static_cast<std::size_t>(total) + 1, 0), cellAtoms;
  std::vector<std::int64_t> cellIndex(static_cast<std::size_t>(n), -1);
  for (int i = 0; i < n; ++i) {
    const auto& p = CAT[static_cast<std::size_t>(i)];
    if (!finitePoint(p)) continue;
    const std::int64_t c = (cellOf(p, 0) * dims[1] + cellOf(p, 1)) * dims[2] + cellOf(p, 2);
    cellIndex[static_cast<std::size_t>(i)] = c;
    ++cellStart[static_cast<std::size_t>(c) + 1];
  }
  for (std::int64_t c = 0; c < total; ++c) {
    cellStart[static_cast<std::size_t>(c) + 1] += cellStart[static_cast<std::size_t>(c)];
  }
  cellAtoms.resize(static_cast<std::size_t>(cellStart.back()));
  std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
  for (int i = 0; i < n; ++i) {
    const std::int64_t c = cellIndex[static_cast<std::size_t>(i)];
    if (c >= 0) cellAtoms[static_cast<std::size_t>(fill[static_cast<std::size_t>(c)]++)] = i;
  }

  std::vector<int> found;
  for (int i = 0; i < n; ++i) {
    start_[static_cast<std::size_t>(i)] = static_cast<int>(partners_.size());
    const auto& p = CAT[static_cast<std::size_t>(i)];
    if (cellIndex[static_cast<std::size_t>(i)] < 0) continue;
    const std::int64_t cx = cellOf(p, 0), cy = cellOf(p, 1), cz = cellOf(p, 2);
    found.clear();
    for (std::int64_t x = std::max<std::int64_t>(cx - 1, 0); x <= std::min(cx + 1, dims[0] - 1); ++x) {
      for (std::int64_t y = std::max<std::int64_t>(cy - 1, 0); y <= std::min(cy + 1, dims[1] - 1); ++y) {
        for (std::int64_t z = std::max<std::int64_t>(cz - 1, 0); z <= std::min(cz + 1, dims[2] - 1);
             ++z) {
          const auto c = static_cast<std::size_t>((x * dims[1] + y) * dims[2] + z);
          for (int k = cellStart[c]; k < cellStart[c + 1]; ++k) {
            const int j = cellAtoms[static_cast<std::size_t>(k)];
            if (j != i && bonded(CAT, r, i, j, tolerance)) found.push_back(j);
          }
        }
      }
    }
    std::sort(found.begin(), found.end());
    partners_.insert(partners_.end(), found.begin(), found.end());
  }
  start_[static_cast<std::size_t>(n)] = static_cast<int>(partners_.size());
}

// ----------------------------------------------------------- numbering

MoleculeCount numberMolecules(std::span<const crystal::Vec3> CAT, std::span<const float> r,
                              std::span<int> INMOL) {
  const int n = static_cast<int>(CAT.size());
  std::fill(INMOL.begin(), INMOL.begin() + n, 0);
  MoleculeCount out;
  if (n == 0) return out;
  INMOL[0] = 1;
  int NMOL = 1;
  auto newNumber = [&]() {
    ++NMOL;
    if (NMOL > kMaxMolecules) out = MoleculeCount{NMOL, true};
    return !out.tooMany;
  };

  // Every pair bonded at the bond tolerance is also within the wider one.
  const BondPartners near(CAT, r, kJoinTolerance);

  // Bond search: numbers handed on along the bonds, new ones for pairs of
  // atoms that have none.
  for (int i = 0; i < n; ++i) {
    int& mi = INMOL[static_cast<std::size_t>(i)];
    for (int j : near.of(i)) {
      if (!bonded(CAT, r, i, j, STEP)) continue;
      int& mj = INMOL[static_cast<std::size_t>(j)];
      if (mi >= 1) {
        mj = mi;
      } else if (mj >= 1) {
        mi = mj;
      } else {
        if (!newNumber()) return out;
        mi = mj = NMOL;
      }
    }
  }

  // An atom without a bonded partner is a molecule of its own.
  for (int i = 0; i < n; ++i) {
    if (INMOL[static_cast<std::size_t>(i)] != 0) continue;
    if (!newNumber()) return out;
    INMOL[static_cast<std::size_t>(i)] = NMOL;
  }

  // Every bonded pair is also a pair of the wider tolerance, so the sweeps
  // below leave each group of atoms linked within it with the smallest
  // number the group holds; an extra pass over the bonded neighbours first
  // would change nothing of the result.
  // Pairs within the wider tolerance take the smaller of their numbers,
  // partners visited from the last down, until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      int& mi = INMOL[static_cast<std::size_t>(i)];
      const std::span<const int> partners = near.of(i);
      for (auto it = partners.rbegin(); it != partners.rend(); ++it) {
        if (takeSmallerNumber(mi, INMOL[static_cast<std::size_t>(*it)])) changed = true;
      }
    }
  }

  closeGaps(INMOL.first(static_cast<std::size_t>(n)), NMOL);
  out.NMOL = *std::max_element(INMOL.begin(), INMOL.begin() + n);
  return out;
}

std::string moleculeLimitText(int stage) {
  return textio::fmt::free(std::to_string(stage) + " NMOL ", kMaxMolecules + 1, " >9999 error");
}

Step buildMolecules(FaceRun& run) {
  BlockAtoms& atoms = run.atoms;
  const auto n = static_cast<std::size_t>(atoms.LATM);
  cartesianPositions(atoms.tab(), atoms.LATM, run.vx.ort.ORT, atoms.CAT);
  const std::vector<float> r = bondRadii(atoms.tab(), atoms.LATM, run.vx.elements);
  const MoleculeCount m =
      numberMolecules(std::span<const crystal::Vec3>(atoms.CAT).first(n), r,
                      std::span<int>(atoms.INMOL).first(n));
  atoms.NMOL = m.NMOL;
  if (m.tooMany) return run.stop(run.code, moleculeLimitText(1));
  return Step::Next;
}

}  // namespace faces
