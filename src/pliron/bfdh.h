// pliron: morphological importance by the BFDH rule.
//
// The larger the interplanar spacing d of a plane, the more important its
// form. The scan takes every index triple of the scan ranges that the
// absence test lets through, keeps the planes of largest spacing in a list
// sorted by decreasing d, and groups neighbouring planes of (nearly) equal
// spacing into forms.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scanrange.h"
#include "session.h"

namespace pliron {

// A plane of the spacing list: indices and spacing in angstrom.
struct Plane {
  int h = 0, k = 0, l = 0;
  float d = 0.0f;
  bool operator==(const Plane&) const = default;
};

inline constexpr float kSentinelSpacing = 9.0E29f;  // larger than any plane's
inline constexpr float kFormTolerance = 0.0001f;    // angstrom
inline constexpr int kListRoom = 1000;              // entries, sentinel included
inline constexpr int kDefaultPlanes = 50;           // the default `NMAX`

// The spacing list `DLIST`: entry 0 is the sentinel (0 0 0, 9.0E29); the
// planes follow by non-increasing d, planes of equal d in the order they
// were inserted. It holds at most `nmax` entries, sentinel included.
class SpacingList {
 public:
  explicit SpacingList(int nmax);

  // Puts the plane before the first entry of strictly smaller spacing. A
  // plane that finds no place within `nmax` entries is dropped; so is an
  // entry pushed past the last place.
  void insert(const Plane& plane);

  // All entries, the sentinel first (`NLIST` is their number).
  const std::vector<Plane>& entries() const { return entries_; }
  int planeCount() const { return static_cast<int>(entries_.size()) - 1; }

  // False when a dropped plane lay within the form tolerance of the last
  // entry: the form that ends the list then misses some of its planes.
  bool lastFormComplete() const;

 private:
  int nmax_;
  std::vector<Plane> entries_;
  bool overflowed_ = false;
  float largestDropped_ = 0.0f;  // spacing of the largest dropped plane
};

// The scan: every triple of the ranges (h outermost, l innermost) that the
// absence test under `s.con` lets through, inserted with its spacing into a
// list of `nmax` entries. Expects ranges in order and `setup` done.
SpacingList scanPlanes(const Session& s, const ScanRanges& ranges, int nmax);

// The scan of the default ranges of `s.cell`, widened until the list is
// complete: a plane that the absence test lets through and whose spacing
// lies above that of the last plane listed (or within the form tolerance
// below it) has every index within its range, since the index along an
// edge e of a plane of spacing d is at most e / d. Widening stops where
// one scan would exceed kScanBudget triples: `stoppedAtBudget` then tells
// that planes outside the ranges scanned may be missing from the list.
// `used` receives the ranges of the list returned. Expects `setup` done.
SpacingList scanDefaultRanges(const Session& s, int nmax, ScanRanges& used,
                              bool& stoppedAtBudget);

// What the report, and kest, say when the default scan stopped at the
// budget: "The scan stops at 5000000 index triples - planes outside these
// ranges may be missing".
std::string budgetStopText();

// One form of the report: the indices and spacing of its last plane (the
// one of smallest spacing, among equal spacings the one reached last) and
// the number of its planes. Its rank is its place in the list of forms.
// `planes` holds all of them in list order, the last plane last: planes of
// one spacing need not be related by the crystal's symmetry.
struct Form {
  int h = 0, k = 0, l = 0;
  int multiplicity = 0;
  float d = 0.0f;
  std::vector<Plane> planes;
};

// The forms of the list, most important first. A plane joins the form of
// the entry before it when their spacings differ by at most the tolerance.
// The form that ends the list is left out when it is incomplete.
std::vector<Form> formsOf(const SpacingList& list);

// Whether the cell can be used for a calculation: positive edges, a finite
// positive cell volume and, from `setup`, a reciprocal metric of finite
// elements with positive diagonal. Runs `setup`.
bool cellIsUsable(Session& s);

// Why the report cannot show `cell` in full, naming the first value beyond
// its cell block and the values it shows; nothing when it can.
std::optional<std::string> cellBeyondReport(const Cell& cell);

// The message shown when the cell cannot be used.
inline constexpr std::string_view kUnusableCell =
    "The cell dimensions give no cell volume - check the cell in PLIRON.INP";

// `morph1` in its two modes: 1, the whole dialogue and the report of the
// forms; 2, for the morphology aid, only the cell question, the scan ranges
// and the conditions, with NMAX = NANG + 10. In both modes the planes of
// largest spacing, at most NANG, go to IH, IK, IL of `s.inter`.
struct Morph1Outcome {
  bool calculated = false;  // false: the cell could not be used
  int planesFound = 0;      // planes of the list of the last calculation
};
Morph1Outcome morph1(Session& s, int mode);

}  // namespace pliron
