/*
 * Sorts the plane list, or one face's corner entries, in place through crystal::shellSortExchange,
 * which asks a comparison callback whether two entries are out of order and lets an exchange
 * callback move them. PSORT and PSORT2 differ only in the sign of the weight difference.
 */
#include "shape/sorts.h"

#include <utility>

#include "crystal/shell_sort.h"

namespace shape {

namespace {

// Weight, indices and label are swapped together, so each plane's values stay aligned.
void exchangePlanes(PlaneList& p, int a, int b) {
  std::swap(p.PLANEE[static_cast<std::size_t>(a)], p.PLANEE[static_cast<std::size_t>(b)]);
  std::swap(p.IPLANE[static_cast<std::size_t>(a)], p.IPLANE[static_cast<std::size_t>(b)]);
  std::swap(p.FNAME[static_cast<std::size_t>(a)], p.FNAME[static_cast<std::size_t>(b)]);
}

// A difference that is not a number counts as out of order: !(D <= 0).
bool outOfOrder(float D) { return !(D <= 0.0f); }

}  // namespace

void PSORT(PlaneList& planes, int N) {
  crystal::shellSortExchange(
      N, [&](int i, int j) { return outOfOrder(planes.PLANEE[i] - planes.PLANEE[j]); },
      [&](int i, int j) { exchangePlanes(planes, i, j); });
}

// With i and j reversed, weights 2 then 5 give 5 - 2 = 3 > 0, out of order, so the larger weight
// moves first.
void PSORT2(PlaneList& planes, int N) {
  crystal::shellSortExchange(
      N, [&](int i, int j) { return outOfOrder(planes.PLANEE[j] - planes.PLANEE[i]); },
      [&](int i, int j) { exchangePlanes(planes, i, j); });
}

void RSORT(std::span<float> POLANG, std::span<int> INPOLS, int N) {
  crystal::shellSortExchange(
      N, [&](int i, int j) { return outOfOrder(POLANG[i] - POLANG[j]); },
      [&](int i, int j) {
        // The angle and its corner number are swapped together, keeping each angle paired with its
        // corner.
        std::swap(POLANG[i], POLANG[j]);
        std::swap(INPOLS[i], INPOLS[j]);
      });
}

}  // namespace shape
