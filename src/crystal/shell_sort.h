// The Shell sort with a halving gap, exchange form, that the atom-table and
// plane sorts share. The order it leaves among equal keys is part of the
// results of its callers, so the exchange sequence is kept exactly.
#pragma once

namespace crystal {

// Sorts entries 0..n-1 (nothing when n < 2). Gaps n/2, n/4, ..., 1; for each
// gap and each entry j from the start, entries i and i + gap are exchanged
// while `outOfOrder(i, i + gap)` holds, stepping i back by the gap.
template <typename OutOfOrder, typename Exchange>
void shellSortExchange(int n, OutOfOrder outOfOrder, Exchange exchange) {
  for (int gap = n / 2; gap >= 1; gap /= 2) {
    for (int j = 0; j < n - gap; ++j) {
      for (int i = j; i >= 0 && outOfOrder(i, i + gap); i -= gap) exchange(i, i + gap);
    }
  }
}

}  // namespace crystal
