#include "faces/contact_search.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace faces {
namespace {

using crystal::Vec3;

ContactTable tableOf(std::vector<Vec3> positions, std::vector<float> radii,
                     std::vector<std::uint8_t> counts = {}) {
  return ContactTable{std::move(positions), std::move(radii), std::move(counts)};
}

// Both searches on one probe; they must agree, and the answer is returned.
int bothSearches(const ContactTable& atoms, const Vec3& probe, float probeRadius) {
  const int reference = firstContactInOrder(atoms, probe, probeRadius);
  const int fast = ContactGrid(atoms, probeRadius).firstContact(probe);
  EXPECT_EQ(fast, reference);
  return reference;
}

TEST(ContactSearch, FirstTouchedAtomThatCounts) {
  // Probe of radius 1.5 at the origin; all distances below are exact in
  // single precision (3.25 = 1.5 + 1.75, 3.0 = 1.5 + 1.5).
  const Vec3 origin{0.0f, 0.0f, 0.0f};
  struct Case {
    const char* what;
    ContactTable atoms;
    int expected;
  };
  const Case cases[] = {
      {"empty table", tableOf({}, {}), kNoContact},
      {"exactly at contact distance is no contact",
       tableOf({{3.25f, 0.0f, 0.0f}}, {1.75f}), kNoContact},
      {"just inside contact distance",
       tableOf({{3.2499998f, 0.0f, 0.0f}}, {1.75f}), 0},
      {"two touched atoms: the earlier in the table",
       tableOf({{9.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, {1.5f, 1.5f, 1.5f}), 1},
      {"the earlier one even when it is farther",
       tableOf({{0.0f, 2.9f, 0.0f}, {0.0f, 0.0f, 0.1f}}, {1.5f, 1.5f}), 0},
      {"an atom that does not count is passed over",
       tableOf({{0.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 0.0f}}, {1.5f, 1.5f}, {0, 1}), 1},
      {"no atom counts", tableOf({{0.0f, 0.0f, 1.0f}}, {1.5f}, {0}), kNoContact},
      {"same position twice: the first", tableOf({{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}, {1.0f, 1.0f}), 0},
      {"a position that is not a number never touches",
       tableOf({{std::nanf(""), 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}}, {1.5f, 1.5f}), 1},
      {"distance over all three axes, inside", tableOf({{1.5f, 2.0f, 1.5f}}, {1.5f}), 0},  // 2.92
      {"distance over all three axes, outside", tableOf({{1.5f, 2.0f, 2.0f}}, {1.5f}), kNoContact},  // 3.2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bothSearches(c.atoms, origin, 1.5f), c.expected);
  }
}

TEST(ContactSearch, ProbeFarOutsideOrNotANumberTouchesNothing) {
  const ContactTable atoms = tableOf({{0.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}}, {1.5f, 1.5f});
  const ContactGrid grid(atoms, 1.5f);
  for (const Vec3& probe : {Vec3{50.0f, 0.0f, 0.0f}, Vec3{-1e30f, 0.0f, 0.0f},
                            Vec3{std::nanf(""), 0.0f, 0.0f},
                            Vec3{0.0f, std::numeric_limits<float>::infinity(), 0.0f}}) {
    EXPECT_EQ(grid.firstContact(probe), kNoContact);
    EXPECT_EQ(firstContactInOrder(atoms, probe, 1.5f), kNoContact);
    EXPECT_FALSE(grid.mayReach(probe));
  }
  EXPECT_TRUE(grid.mayReach({2.5f, 2.5f, 2.5f}));
}

TEST(ContactSearch, FarOutlierKeepsTheGridSmallAndTheAnswerExact) {
  // One atom a kilometre away would ask for millions of cells of the usual
  // size; the grid grows its cells instead and still answers exactly.
  ContactTable atoms = tableOf({{0.0f, 0.0f, 0.0f}, {1.0e4f, 1.0e4f, 1.0e4f}, {1.0f, 0.0f, 0.0f}},
                               {1.5f, 1.5f, 1.5f});
  EXPECT_EQ(bothSearches(atoms, {1.0e4f, 1.0e4f, 1.0e4f + 2.0f}, 1.5f), 1);
  EXPECT_EQ(bothSearches(atoms, {2.0f, 0.0f, 0.0f}, 1.5f), 0);
}

// Random tables on a lattice of quarter angstroms, so that exact contact
// distances, equal positions and equal distances from the probe are common;
// radii from a few values, some atoms that do not count.
TEST(ContactSearch, GridAgreesWithTableOrderOnRandomTables) {
  std::mt19937 rng(20261216);
  const float radii[] = {1.2f, 1.5f, 1.7f, 1.75f, 1.8f};
  const float probeRadii[] = {0.0f, 1.5f, 1.7f, 3.5f};
  std::uniform_int_distribution<int> coordinate(0, 80);  // 0 .. 20 angstrom
  std::uniform_int_distribution<int> radius(0, 4);
  std::uniform_int_distribution<int> percent(0, 99);
  int hits = 0, misses = 0;
  for (int trial = 0; trial < 40; ++trial) {
    ContactTable atoms;
    const int n = 20 + trial * 10;
    for (int i = 0; i < n; ++i) {
      Vec3 p{coordinate(rng) * 0.25f, coordinate(rng) * 0.25f, coordinate(rng) * 0.25f};
      if (i > 0 && percent(rng) < 5) p = atoms.position[i - 1];  // a tie of positions
      atoms.position.push_back(p);
      atoms.radius.push_back(radii[radius(rng)]);
      atoms.counts.push_back(percent(rng) < 80 ? 1 : 0);
    }
    const float probeRadius = probeRadii[trial % 4];
    const ContactGrid grid(atoms, probeRadius);
    for (int q = 0; q < 400; ++q) {
      // Probes on the lattice, around it, and on atoms' contact spheres.
      Vec3 probe{coordinate(rng) * 0.25f - 2.0f, coordinate(rng) * 0.25f - 2.0f,
                 coordinate(rng) * 0.25f - 2.0f};
      if (q % 3 == 0) {
        const int i = q % n;
        probe = atoms.position[i];
        probe[q % 2] += probeRadius + atoms.radius[i];
      }
      const int reference = firstContactInOrder(atoms, probe, probeRadius);
      ASSERT_EQ(grid.firstContact(probe), reference) << "trial " << trial << " probe " << q;
      (reference == kNoContact ? misses : hits) += 1;
    }
  }
  // Both outcomes must have been exercised plentifully.
  EXPECT_GT(hits, 2000);
  EXPECT_GT(misses, 2000);
}

// The threads of a scan follow the CPUs the process may use: a child pinned
// to n of them (n = 1, 2, and all) chooses min(n, 4) threads.
TEST(ScanThreads, FollowTheAffinityOfTheProcess) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  const int available = CPU_COUNT(&all);
  EXPECT_EQ(scanThreads(), std::min(available, 4));
  for (int want : {1, 2, available}) {
    if (want > available) continue;
    SCOPED_TRACE(want);
    // The first `want` CPUs of the mask.
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; taken < want && cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (sched_setaffinity(0, sizeof(some), &some) != 0) _exit(100);
      _exit(scanThreads());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), std::min(want, 4));
  }
}

}  // namespace
}  // namespace faces
