/*
 * Numbers molecules by testing every ordered pair of atoms. A bond search at tolerance 0.2 gives
 * each pair of partners a shared number and records up to six partners per atom. Atoms without
 * partners then get fresh numbers, and one pass over the recorded partners lowers numbers. Sweeps
 * at tolerance 0.25 repeat until nothing changes, and gaps in the numbering are closed one at a
 * time.
 */
#include "molecules_oracle.h"

#include <array>
#include <vector>

#include "crystal/geometry.h"

namespace faces::oracle {

MoleculeCount numberMoleculesAllPairs(std::span<const crystal::Vec3> CAT,
                                      std::span<const float> r, std::span<int> INMOL) {
  const int n = static_cast<int>(CAT.size());
  for (int i = 0; i < n; ++i) INMOL[i] = 0;
  if (n == 0) return {};
  // Slots 0 to 5 hold partner indices; slot 6 holds their count.
  std::vector<std::array<int, 7>> ICMOL(static_cast<std::size_t>(n), std::array<int, 7>{});
  INMOL[0] = 1;
  int NMOL = 1;

  // Bond search.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const float d = crystal::CDIST(CAT[i], CAT[j]);
      // Written as a negated test so that a NaN distance never bonds.
      if (!(d < r[i] + r[j] + 0.2f)) continue;
      ICMOL[i][6] += 1;
      // The count is capped at six, so every partner after the sixth overwrites slot 5.
      if (ICMOL[i][6] == 7) ICMOL[i][6] = 6;
      ICMOL[i][ICMOL[i][6] - 1] = j;
      if (INMOL[i] >= 1) {
        INMOL[j] = INMOL[i];
      } else if (INMOL[j] >= 1) {
        INMOL[i] = INMOL[j];
      } else {
        NMOL += 1;
        // Stops at once with INMOL only partly numbered.
        if (NMOL == 10000) return {NMOL, true};
        INMOL[i] = NMOL;
        INMOL[j] = NMOL;
      }
    }
  }
  // Atoms without a partner: a number each.
  for (int i = 0; i < n; ++i) {
    if (INMOL[i] != 0) continue;
    NMOL += 1;
    if (NMOL == 10000) return {NMOL, true};
    INMOL[i] = NMOL;
  }
  // Neighbour pass.
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < ICMOL[i][6]; ++k) {
      const int l = ICMOL[i][k];
      if (INMOL[i] < INMOL[l]) INMOL[l] = INMOL[i];
      if (INMOL[l] < INMOL[i]) INMOL[i] = INMOL[l];
    }
  }
  // Propagation.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      for (int j = n - 1; j >= 0; --j) {
        if (j == i) continue;
        const float d = crystal::CDIST(CAT[i], CAT[j]);
        // Pairs between the 0.2 and 0.25 limits are joined only here.
        if (!(d < r[i] + r[j] + 0.25f)) continue;
        if (INMOL[i] < INMOL[j]) {
          INMOL[j] = INMOL[i];
          changed = true;
        }
        if (INMOL[j] < INMOL[i]) {
          INMOL[i] = INMOL[j];
          changed = true;
        }
      }
    }
  }
  // Compaction.
  std::vector<int> INMOLX(10001);
  for (;;) {
    std::fill(INMOLX.begin(), INMOLX.end(), 0);
    for (int i = 0; i < n; ++i) {
      if (INMOL[i] >= 1 && INMOL[i] <= NMOL) INMOLX[INMOL[i]] = 1;
    }
    int g = 0, h = 0;
    for (int m = 1; m <= NMOL; ++m) {
      // Looks for the first unused number g and the next used number h, then renames h to g; {1,3}
      // becomes {1,2}.
      if (g == 0 && INMOLX[m] == 0) {
        g = m;
      } else if (g != 0 && INMOLX[m] == 1) {
        h = m;
        break;
      }
    }
    if (g == 0) break;
    for (int i = 0; i < n; ++i) {
      if (INMOL[i] == h) INMOL[i] = g;
    }
    if (h == 0) break;
  }
  // Counts the largest number still in use, not NMOL.
  int largest = 0;
  for (int i = 0; i < n; ++i) {
    if (INMOL[i] > largest) largest = INMOL[i];
  }
  return {largest, false};
}

}  // namespace faces::oracle
