#include "faces/molecules.h"

#include <algorithm>
#include <cmath>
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

// ------------------------------------------------------------ the grid

// Cells are indexed by 21 bits per axis; coordinates beyond that range
// share the outermost cell. Clamping keeps neighbouring cells neighbours, so
// no bonded pair is missed; the exact test decides every candidate.
constexpr std::int64_t kCellRange = (std::int64_t{1} << 21) - 1;

std::int64_t cellIndex(double coordinate, double origin, double size) {
  const double c = std::floor((coordinate - origin) / size);
  if (!(c > 0.0)) return 0;
  if (c >= static_cast<double>(kCellRange)) return kCellRange;
  return static_cast<std::int64_t>(c);
}

std::int64_t cellKey(std::int64_t ix, std::int64_t iy, std::int64_t iz) {
  return (ix << 42) | (iy << 21) | iz;
}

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

  // Cell edge: the longest bond limit, with room for rounding.
  float rmax = 0.0f;
  for (float v : r) {
    if (v > rmax) rmax = v;
  }
  double size = (static_cast<double>(rmax) * 2.0 + tolerance) * 1.001 + 1e-3;
  if (!(size > 0.0)) size = 1.0;

  std::array<double, 3> origin{0.0, 0.0, 0.0};
  bool any = false;
  for (const auto& p : CAT) {
    if (!finitePoint(p)) continue;
    for (int k = 0; k < 3; ++k) {
      if (!any || p[k] < origin[k]) origin[k] = p[k];
    }
    any = true;
  }

  // Atoms with finite positions, ordered by cell (then by number). An atom
  // whose position is not finite is bonded to nothing.
  std::vector<std::array<std::int64_t, 3>> cell(static_cast<std::size_t>(n));
  std::vector<std::pair<std::int64_t, int>> byCell;
  byCell.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto& p = CAT[static_cast<std::size_t>(i)];
    if (!finitePoint(p)) continue;
    auto& c = cell[static_cast<std::size_t>(i)];
    for (int k = 0; k < 3; ++k) c[k] = cellIndex(p[k], origin[k], size);
    byCell.emplace_back(cellKey(c[0], c[1], c[2]), i);
  }
  std::sort(byCell.begin(), byCell.end());

  std::vector<int> found;
  for (int i = 0; i < n; ++i) {
    start_[static_cast<std::size_t>(i)] = static_cast<int>(partners_.size());
    if (!finitePoint(CAT[static_cast<std::size_t>(i)])) continue;
    const auto& c = cell[static_cast<std::size_t>(i)];
    found.clear();
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const std::int64_t x = c[0] + dx, y = c[1] + dy, z = c[2] + dz;
          if (x < 0 || y < 0 || z < 0 || x > kCellRange || y > kCellRange || z > kCellRange) {
            continue;
          }
          const std::int64_t key = cellKey(x, y, z);
          auto it = std::lower_bound(byCell.begin(), byCell.end(), std::make_pair(key, 0));
          for (; it != byCell.end() && it->first == key; ++it) {
            const int j = it->second;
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
        int& mj = INMOL[static_cast<std::size_t>(*it)];
        if (mi < mj) {
          mj = mi;
          changed = true;
        }
        if (mj < mi) {
          mi = mj;
          changed = true;
        }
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
