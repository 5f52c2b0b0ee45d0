// Which atom does a probe sphere touch? The probe scans of the face analysis
// ask this at every probe position: among the atoms whose contact counts (the
// caller's window), the first one in table order whose centre lies closer to
// the probe centre than the probe radius plus the atom radius.
//
// Two searches give that answer. firstContactInOrder walks the table in order
// and is the plain statement of the rule; ContactGrid files the atoms into a
// Cartesian cell grid and visits only the cells in reach, and returns the same
// atom: it applies the identical single-precision test and keeps the lowest
// table index among the atoms that pass.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "crystal/types.h"

namespace faces {

// Table index returned when no atom is touched.
inline constexpr int kNoContact = -1;

// The atoms a probe may touch, in table order: Cartesian position (angstrom),
// radius (angstrom), and whether a contact with the atom counts. An atom that
// does not count is passed over as if it were not there. An empty `counts`
// lets every atom count.
struct ContactTable {
  std::vector<crystal::Vec3> position;
  std::vector<float> radius;
  std::vector<std::uint8_t> counts;

  int size() const { return static_cast<int>(position.size()); }
  bool countsAt(int i) const { return counts.empty() || counts[i] != 0; }
};

// The contact test: the distance between the centres, sqrt((dx² + dy²) + dz²)
// in single precision, is strictly less than probe radius + atom radius. An
// atom exactly at that distance is not touched.
inline bool touches(const crystal::Vec3& atom, float atomRadius, const crystal::Vec3& probe,
                    float probeRadius) {
  const float dx = atom[0] - probe[0];
  const float dy = atom[1] - probe[1];
  const float dz = atom[2] - probe[2];
  return std::sqrt((dx * dx + dy * dy) + dz * dz) < probeRadius + atomRadius;
}

// The first atom in table order that counts and is touched by a probe of
// radius `probeRadius` centred at `probe`; kNoContact when there is none.
int firstContactInOrder(const ContactTable& atoms, const crystal::Vec3& probe, float probeRadius);

// The same answer as firstContactInOrder for a fixed table and probe radius,
// from a cell grid over the atoms that count. The grid copies what it needs;
// the table may change or go after construction.
class ContactGrid {
 public:
  ContactGrid(const ContactTable& atoms, float probeRadius);

  // Lowest table index of a touched atom that counts, or kNoContact.
  int firstContact(const crystal::Vec3& probe) const;

  // False when no atom that counts can be within reach of the probe at
  // `probe` (a cheap test on the bounding box of those atoms); a scan may
  // skip such positions.
  bool mayReach(const crystal::Vec3& probe) const;

 private:
  struct Entry {
    crystal::Vec3 position;
    float radius;
    int index;
  };
  float probeRadius_;
  float reach_ = 0.0f;             // probe radius + largest radius + a margin
  double cellSize_ = 1.0;
  crystal::Vec3 low_{};            // bounding box of the atoms that count
  crystal::Vec3 high_{};
  int n_[3] = {0, 0, 0};           // cells along x, y, z
  std::vector<int> cellStart_;     // entries of cell k: [cellStart_[k], cellStart_[k + 1])
  std::vector<Entry> entries_;     // by cell, ascending table index within a cell

  int cellOf(double coordinate, int axis) const;
};

// Which search a probe scan uses. The program uses the grid; the walk in table
// order is kept as the measure of what the grid must return.
enum class ContactMethod { Grid, InOrder };

// Threads a scan starts when it is not told: the CPUs this process may run
// on (its affinity mask, which taskset, cpuset cgroups and batch systems
// narrow), at most 4, at least 1.
int scanThreads();

// How a probe scan runs: its contact search, and the number of threads over
// which it spreads the searches of its probe columns (0: scanThreads()).
// The output is the same in every case.
struct ScanOptions {
  ContactMethod method = ContactMethod::Grid;
  int threads = 0;
};

// The contact search of one scan: a table and a probe radius, searched by
// the method asked for.
class ProbeContacts {
 public:
  ProbeContacts(ContactTable atoms, float probeRadius, ContactMethod method);

  // First atom in table order that counts and is touched, or kNoContact.
  int first(const crystal::Vec3& probe) const;

 private:
  ContactTable atoms_;
  float probeRadius_;
  std::optional<ContactGrid> grid_;
};

// Runs work(begin, end) over [0, count) in contiguous chunks, on the number of
// threads `options` asks for. The chunks must not write anything shared.
void forEachChunk(int count, const ScanOptions& options,
                  const std::function<void(int begin, int end)>& work);

}  // namespace faces
