#include "faces/contact_search.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>
#include <utility>

namespace faces {

int firstContactInOrder(const ContactTable& atoms, const crystal::Vec3& probe, float probeRadius) {
  for (int i = 0; i < atoms.size(); ++i) {
    if (touches(atoms.position[i], atoms.radius[i], probe, probeRadius) && atoms.countsAt(i)) return i;
  }
  return kNoContact;
}

namespace {

bool finite(const crystal::Vec3& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Cells of about half the reach keep the searched volume close to the sphere
// in reach while the number of cells visited stays small.
constexpr double kCellsPerReach = 2.0;
// Cells per atom that count, at most: a table with a far outlier gets coarser
// cells rather than an enormous grid.
constexpr double kMaxCellsPerAtom = 8.0;

}  // namespace

ContactGrid::ContactGrid(const ContactTable& atoms, float probeRadius) : probeRadius_(probeRadius) {
  // Only atoms that count and can pass the test at all go into the grid: a
  // position or radius that is not finite never passes it.
  std::vector<int> members;
  float largestRadius = 0.0f;
  for (int i = 0; i < atoms.size(); ++i) {
    if (!atoms.countsAt(i) || !finite(atoms.position[i]) || !std::isfinite(atoms.radius[i])) continue;
    if (members.empty()) {
      low_ = high_ = atoms.position[i];
      largestRadius = atoms.radius[i];
    }
    for (int a = 0; a < 3; ++a) {
      low_[a] = std::min(low_[a], atoms.position[i][a]);
      high_[a] = std::max(high_[a], atoms.position[i][a]);
    }
    largestRadius = std::max(largestRadius, atoms.radius[i]);
    members.push_back(i);
  }
  cellStart_.assign(1, 0);
  if (members.empty() || !std::isfinite(probeRadius) || !(probeRadius + largestRadius > 0.0f)) return;

  // The reach bounds the distance of any atom that passes the test; the margin
  // covers the rounding of the single-precision distance and sum.
  const double exactReach = static_cast<double>(probeRadius) + largestRadius;
  reach_ = static_cast<float>(exactReach * 1.0001 + 0.001);
  cellSize_ = std::max(static_cast<double>(reach_) / kCellsPerReach, 0.25);
  const double maxCells = std::max(64.0, kMaxCellsPerAtom * static_cast<double>(members.size()));
  for (;;) {
    double cells = 1.0;
    for (int a = 0; a < 3; ++a) {
      cells *= std::floor((static_cast<double>(high_[a]) - low_[a]) / cellSize_) + 1.0;
    }
    if (cells <= maxCells) break;
    cellSize_ *= 2.0;
  }
  for (int a = 0; a < 3; ++a) {
    n_[a] = static_cast<int>(std::floor((static_cast<double>(high_[a]) - low_[a]) / cellSize_)) + 1;
  }

  // Counting sort by cell; within a cell the table order is kept.
  const auto cellIndex = [&](const crystal::Vec3& p) {
    return (cellOf(p[2], 2) * n_[1] + cellOf(p[1], 1)) * n_[0] + cellOf(p[0], 0);
  };
  cellStart_.assign(static_cast<size_t>(n_[0]) * n_[1] * n_[2] + 1, 0);
  for (int i : members) ++cellStart_[cellIndex(atoms.position[i]) + 1];
  for (size_t k = 1; k < cellStart_.size(); ++k) cellStart_[k] += cellStart_[k - 1];
  std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
  entries_.resize(members.size());
  for (int i : members) {
    entries_[fill[cellIndex(atoms.position[i])]++] = Entry{atoms.position[i], atoms.radius[i], i};
  }
}

int ContactGrid::cellOf(double coordinate, int axis) const {
  const double k = std::floor((coordinate - low_[axis]) / cellSize_);
  if (k < 0.0) return 0;
  if (k >= n_[axis]) return n_[axis] - 1;
  return static_cast<int>(k);
}

bool ContactGrid::mayReach(const crystal::Vec3& probe) const {
  if (entries_.empty()) return false;
  for (int a = 0; a < 3; ++a) {
    // Written so that a coordinate that is not a number fails.
    if (!(probe[a] >= low_[a] - reach_ && probe[a] <= high_[a] + reach_)) return false;
  }
  return true;
}

int ContactGrid::firstContact(const crystal::Vec3& probe) const {
  if (!mayReach(probe)) return kNoContact;
  int lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = cellOf(static_cast<double>(probe[a]) - reach_, a);
    hi[a] = cellOf(static_cast<double>(probe[a]) + reach_, a);
  }
  int best = kNoContact;
  for (int z = lo[2]; z <= hi[2]; ++z) {
    for (int y = lo[1]; y <= hi[1]; ++y) {
      const int row = (z * n_[1] + y) * n_[0];
      for (int k = cellStart_[row + lo[0]], end = cellStart_[row + hi[0] + 1]; k < end; ++k) {
        const Entry& e = entries_[k];
        // Entries of one cell run in table order, but a row of cells is
        // several cells in sequence: an index above the best so far is
        // skipped, not a reason to stop.
        if (best != kNoContact && e.index >= best) continue;
        if (touches(e.position, e.radius, probe, probeRadius_)) best = e.index;
      }
    }
  }
  return best;
}

ProbeContacts::ProbeContacts(ContactTable atoms, float probeRadius, ContactMethod method)
    : atoms_(std::move(atoms)), probeRadius_(probeRadius) {
  if (method == ContactMethod::Grid) grid_.emplace(atoms_, probeRadius_);
}

int ProbeContacts::first(const crystal::Vec3& probe) const {
  return grid_ ? grid_->firstContact(probe) : firstContactInOrder(atoms_, probe, probeRadius_);
}

int scanThreads() {
  constexpr int kMostThreads = 4;
  int cpus = 0;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
    cpus = CPU_COUNT(&mask);
  } else {
    // A mask wider than cpu_set_t (over 1024 CPUs): plenty for four threads.
    cpus = static_cast<int>(std::thread::hardware_concurrency());
  }
  return std::clamp(cpus, 1, kMostThreads);
}

void forEachChunk(int count, const ScanOptions& options,
                  const std::function<void(int begin, int end)>& work) {
  int threads = options.threads;
  if (threads <= 0) threads = scanThreads();
  // Small chunks share the uneven cost of columns (a column that ends on the
  // first atoms is cheap, one through a channel is not) among the threads.
  threads = std::min(threads, std::max(count, 1));
  if (threads == 1) {
    work(0, count);
    return;
  }
  const int chunk = std::max(1, count / (threads * 16));
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int begin; (begin = next.fetch_add(chunk)) < count;) work(begin, std::min(count, begin + chunk));
    });
  }
  for (std::thread& th : pool) th.join();
}

}  // namespace faces
