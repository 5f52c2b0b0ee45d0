/*
 * Chooses absence-code slots for a group by brute force over a fixed cube of triples. Each triple
 * of the cube gets one bit, so the truly absent triples and the triples each code makes absent
 * become bit sets of equal length. Codes whose absences reach beyond the truth are dropped. If the
 * rest together still miss a truly absent triple, there is no answer. Otherwise a depth-first
 * search over the zones takes at most one code per zone and keeps the best exact cover.
 */
#include "slot_choice.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace spacegroups {

namespace {

// A set of triples of the search cube, one bit per triple.
using TripleSet = std::vector<std::uint64_t>;

std::vector<Hkl> searchTriples() {
  std::vector<Hkl> triples;
  for (int h = -kSearchRange; h <= kSearchRange; ++h)
    for (int k = -kSearchRange; k <= kSearchRange; ++k)
      for (int l = -kSearchRange; l <= kSearchRange; ++l)
        if (h != 0 || k != 0 || l != 0) triples.push_back(Hkl{h, k, l});
  return triples;
}

TripleSet collect(const std::vector<Hkl>& triples, const std::function<bool(const Hkl&)>& absent) {
  // Rounds up to whole 64-bit words: the cube of -12..12 holds 15625 triples, less (0,0,0) gives
  // 15624, and (15624 + 63) / 64 = 245 words. Triple i is bit i % 64 of word i / 64, so every set
  // compared must come from the same triple list.
  TripleSet set((triples.size() + 63) / 64, 0);
  for (std::size_t i = 0; i < triples.size(); ++i) {
    if (absent(triples[i])) set[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  return set;
}

// A word of a with a bit outside b means a is not a subset; both sets must have the same length.
bool isSubset(const TripleSet& a, const TripleSet& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] & ~b[i]) return false;
  return true;
}

void addTo(TripleSet& into, const TripleSet& more) {
  for (std::size_t i = 0; i < into.size(); ++i) into[i] |= more[i];
}

// A code that makes only truly absent triples absent, with the triples it
// makes absent.
struct SoundCode {
  int slot;
  TripleSet absences;
};

// Ranks candidate slot sets: fewer slots, then more preferred slots, then
// the smaller sorted list.
struct Candidate {
  std::vector<int> slots;
  int preferredCount = 0;

  bool betterThan(const Candidate& o) const {
    return std::make_tuple(slots.size(), -preferredCount, slots) <
           std::make_tuple(o.slots.size(), -o.preferredCount, o.slots);
  }
};

// Depth-first over the zones: for each, no code or one of its sound codes.
class Search {
 public:
  Search(const std::vector<std::vector<SoundCode>>& zones, const TripleSet& truth,
         const std::set<int>& preferred)
      : zones_(zones), truth_(truth), preferred_(preferred) {}

  std::optional<Candidate> run() {
    TripleSet none(truth_.size(), 0);
    std::vector<int> slots;
    visit(0, none, slots);
    return best_;
  }

 private:
  void visit(std::size_t zone, const TripleSet& covered, std::vector<int>& slots) {
    // A partial set already larger than the best cannot win; one of equal size is still searched,
    // since the tie-breaks may prefer it.
    if (best_ && slots.size() > best_->slots.size()) return;
    if (zone == zones_.size()) {
      // Only exact covers count. covered never exceeds truth, since every sound code's absences
      // are a subset of it.
      if (covered != truth_) return;
      Candidate c{slots, 0};
      std::sort(c.slots.begin(), c.slots.end());
      c.preferredCount = static_cast<int>(
          std::count_if(c.slots.begin(), c.slots.end(), [&](int s) { return preferred_.count(s) > 0; }));
      if (!best_ || c.betterThan(*best_)) best_ = c;
      return;
    }
    visit(zone + 1, covered, slots);
    for (const SoundCode& code : zones_[zone]) {
      TripleSet more = covered;
      addTo(more, code.absences);
      slots.push_back(code.slot);
      visit(zone + 1, more, slots);
      slots.pop_back();
    }
  }

  const std::vector<std::vector<SoundCode>>& zones_;
  const TripleSet& truth_;
  const std::set<int>& preferred_;
  std::optional<Candidate> best_;
};

}  // namespace

std::optional<std::vector<int>> chooseSlots(const std::function<bool(const Hkl&)>& trulyAbsent,
                                            const std::set<int>& preferred) {
  // Built once per process and shared by every call, so bit positions agree across calls.
  static const std::vector<Hkl> triples = searchTriples();
  const TripleSet truth = collect(triples, trulyAbsent);

  // Codes that would make a present reflection absent can never be used.
  std::vector<std::vector<SoundCode>> byZone(kZoneCount + 1);
  TripleSet reachable(truth.size(), 0);
  for (const AbsenceCode& code : absenceCodes()) {
    ConditionTable table;
    table.store(code);
    // One code alone in an empty table gives exactly the triples that this code makes absent.
    TripleSet absences = collect(triples, [&](const Hkl& t) { return table.absent(t); });
    if (!isSubset(absences, truth)) continue;
    addTo(reachable, absences);
    byZone[static_cast<std::size_t>(code.zone)].push_back(SoundCode{code.slot, std::move(absences)});
  }
  // Even all sound codes together leave a truly absent triple present, so no set can work.
  if (reachable != truth) return std::nullopt;

  // A zone without sound codes offers only the no-code branch; dropping it shortens the search
  // without changing the result.
  std::erase_if(byZone, [](const std::vector<SoundCode>& z) { return z.empty(); });
  std::optional<Candidate> best = Search(byZone, truth, preferred).run();
  if (!best) return std::nullopt;
  return best->slots;
}

}  // namespace spacegroups
