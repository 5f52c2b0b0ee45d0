// pliron: the BFDH calculation `morph1`: spacing list, forms and report.
#include "bfdh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "absences.h"
#include "conditions.h"
#include "metric.h"

namespace pliron {

// ---------------------------------------------------------- spacing list

SpacingList::SpacingList(int nmax) : nmax_(nmax) {
  entries_.reserve(static_cast<std::size_t>(std::clamp(nmax, 1, kListRoom)));
  entries_.push_back(Plane{0, 0, 0, kSentinelSpacing});
}

void SpacingList::insert(const Plane& plane) {
  // The list stands by non-increasing d, so the first entry of smaller d
  // is found by bisection; equal spacings stay in the order of insertion.
  const auto at = std::upper_bound(entries_.begin(), entries_.end(), plane.d,
                                   [](float d, const Plane& e) { return e.d < d; });
  const auto place = at - entries_.begin();  // 0-based; the list counts from 1
  if (place >= nmax_) {
    overflowed_ = true;
    largestDropped_ = std::max(largestDropped_, plane.d);
    return;
  }
  entries_.insert(at, plane);
  if (static_cast<int>(entries_.size()) > nmax_) {
    largestDropped_ = std::max(largestDropped_, entries_.back().d);
    entries_.pop_back();
    overflowed_ = true;
  }
}

bool SpacingList::lastFormComplete() const {
  if (!overflowed_) return true;
  const float gap = entries_.back().d - largestDropped_;
  return !(std::fabs(gap) <= kFormTolerance);
}

// ----------------------------------------------------------------- scan

SpacingList scanPlanes(const Session& s, const ScanRanges& r, int nmax) {
  SpacingList list(nmax);
  // 64-bit counters, so a range that ends at the largest integer ends.
  for (std::int64_t h = r.IHMIN; h <= r.IHMAX; ++h) {
    for (std::int64_t k = r.IKMIN; k <= r.IKMAX; ++k) {
      for (std::int64_t l = r.ILMIN; l <= r.ILMAX; ++l) {
        const int ih = static_cast<int>(h), ik = static_cast<int>(k), il = static_cast<int>(l);
        if (isAbsent(ih, ik, il, s.con)) continue;  // (0 0 0) included
        list.insert(Plane{ih, ik, il, spacing(s, ih, ik, il)});
      }
    }
  }
  return list;
}

namespace {

// The largest index along `edge` that a plane can have whose spacing is
// no more than the form tolerance below `d`: edge / spacing. Spacings are
// single precision, from a metric of single precision, so they are given a
// few parts in a million of room.
double reach(float edge, float d) {
  const double lowest = static_cast<double>(d) * (1.0 - 1.0e-5) - kFormTolerance;
  if (!(lowest > 0.0)) return HUGE_VAL;
  return std::floor(static_cast<double>(edge) / lowest);
}

}  // namespace

SpacingList scanDefaultRanges(const Session& s, int nmax, ScanRanges& used,
                              bool& stoppedAtBudget) {
  stoppedAtBudget = false;
  used = defaultRanges(s.cell);
  for (;;) {
    SpacingList list = scanPlanes(s, used, nmax);
    if (list.planeCount() == 0) return list;
    const float last = list.entries().back().d;
    const double mh = std::max<double>(used.IHMAX, reach(s.cell.a, last));
    const double mk = std::max<double>(used.IKMAX, reach(s.cell.b, last));
    const double ml = std::max<double>(used.ILMAX, reach(s.cell.c, last));
    if (mh == used.IHMAX && mk == used.IKMAX && ml == used.ILMAX) return list;
    if (!(symmetricTriples(mh, mk, ml) <= kScanBudget)) {
      stoppedAtBudget = true;
      return list;
    }
    used = symmetricRanges(mh, mk, ml);
  }
}

std::string budgetStopText() {
  return "The scan stops at " + scanBudgetText() +
         " - planes outside these ranges may be missing";
}

// ---------------------------------------------------------------- forms

std::vector<Form> formsOf(const SpacingList& list) {
  std::vector<Form> forms;
  const std::vector<Plane>& e = list.entries();
  Form current;
  for (std::size_t i = 1; i < e.size(); ++i) {
    const float gap = e[i - 1].d - e[i].d;
    if (std::fabs(gap) <= kFormTolerance && current.multiplicity > 0) {
      ++current.multiplicity;
    } else {
      if (current.multiplicity > 0) forms.push_back(current);
      current.multiplicity = 1;
      current.planes.clear();
    }
    current.planes.push_back(e[i]);
    current.h = e[i].h;
    current.k = e[i].k;
    current.l = e[i].l;
    current.d = e[i].d;
  }
  if (current.multiplicity > 0 && list.lastFormComplete()) forms.push_back(current);
  return forms;
}

bool cellIsUsable(Session& s) {
  const Cell& c = s.cell;
  for (float edge : {c.a, c.b, c.c}) {
    if (!(edge > 0.0f) || !std::isfinite(edge)) return false;
  }
  const float volume = cellVolume(c);
  if (!(volume > 0.0f) || !std::isfinite(volume)) return false;
  // At extreme edges the reciprocal metric can still overflow or vanish.
  setup(s);
  for (float g : s.tenr) {
    if (!std::isfinite(g)) return false;
  }
  return s.tenr[0] > 0.0f && s.tenr[1] > 0.0f && s.tenr[2] > 0.0f;
}

std::optional<std::string> cellBeyondReport(const Cell& cell) {
  const std::size_t at = firstValueBeyondCellBlock(cell);
  if (at == textio::fmt::kAllFit) return std::nullopt;
  static const char* const names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  const float values[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  return "The report shows cell values from " + std::string(kCellBlockValues) + ", not " +
         textio::fmt::free(names[at], "=", values[at]).substr(1) +
         " - check the cell in PLIRON.INP";
}

// --------------------------------------------------------------- morph1

namespace {

// Planes in list order to IH, IK, IL of the aid, at most NANG of them.
void copyToAid(Inter& inter, const SpacingList& list) {
  const int room = std::min(inter.NANG, Inter::kPlanes);
  const std::vector<Plane>& e = list.entries();
  for (int n = 0; n < room && n + 1 < static_cast<int>(e.size()); ++n) {
    const Plane& p = e[static_cast<std::size_t>(n + 1)];
    inter.IH[static_cast<std::size_t>(n)] = p.h;
    inter.IK[static_cast<std::size_t>(n)] = p.k;
    inter.IL[static_cast<std::size_t>(n)] = p.l;
  }
}

// "I3" for a scan value, or the narrowest wider field that holds it:
// default ranges, which the program computes, are shown whole (typed values
// are kept within I3).
std::string rangeField(int value) {
  const std::size_t digits = std::to_string(value).size();
  return "I" + std::to_string(std::max<std::size_t>(3, digits));
}

void writeReportHeader(Session& s, int iout, const ScanRanges& r) {
  resultf(s, iout, "(/////1H ,5X,A50//)", s.TITLE);
  resultCellBlock(s, iout);
  resultf(s, iout,
          "(5X,'MILLER INDICIES ARE:-',/,10X,'H='," + rangeField(r.IHMIN) + ",' TO'," +
              rangeField(r.IHMAX) + ",', K='," + rangeField(r.IKMIN) + ",' TO'," +
              rangeField(r.IKMAX) + ",', L='," + rangeField(r.ILMIN) + ",' TO'," +
              rangeField(r.ILMAX) + ")",
          r.IHMIN, r.IHMAX, r.IKMIN, r.IKMAX, r.ILMIN, r.ILMAX);
  listConditions(s, iout);
  result(s, iout,
         "(/,2X,' FACE    ',5X,'MORPHOLOGICAL',4X,'MULTIPLICITY',5X,'SLICE THICKNESS',/,"
         "1X,'  H   K   L',5X,' IMPORTANCE ',22X,'(ANGSTROMS)')");
}

void writeForms(Session& s, int iout, const std::vector<Form>& forms) {
  int rank = 0;
  for (const Form& f : forms) {
    ++rank;
    resultf(s, iout, "(3I4,8X,I3,10X,I4,7X,F15.5)", f.h, f.k, f.l, rank, f.multiplicity, f.d);
  }
}

// One calculation, from the clearing of the conditions to the report.
Morph1Outcome calculateOnce(Session& s, int mode) {
  clearConditions(s.con);
  int iout = 0;
  if (mode == 1) show(s, "(///)");

  // A cell that the report cannot show in full is refused at the cell
  // question, which is asked again: PLIRON.INP may be mended meanwhile.
  for (;;) {
    message(s, "Change current cell dimensions (y/n)?  default=n");
    if (isYes(readChar(s))) input(s);
    if (!cellIsUsable(s)) {
      message(s, kUnusableCell);
      return {};
    }
    const std::optional<std::string> hidden = cellBeyondReport(s.cell);
    if (!hidden) break;
    message(s, *hidden);
  }

  int nmax = 0;
  if (mode == 1) {
    iout = askListFile(s, "Write results to file   (y/n)?   default=y");
    // The list holds at most kListRoom entries, the sentinel included.
    nmax = askPlaneCount(s, "Give the number of planes to be generated",
                         "Default is 50 planes   Maximum 100 planes", kDefaultPlanes, kListRoom);
  } else {
    nmax = s.inter.NANG + 10;
  }

  const ScanChoice choice = scal(s);
  enterConditions(s);

  // The metric tensors are those cellIsUsable set up: the cell has not
  // changed since. Default ranges are widened as the planes require, so
  // the header shows the ranges scanned; typed ranges are scanned as typed.
  ScanRanges ranges = choice.ranges;
  bool stoppedAtBudget = false;
  const SpacingList list = choice.typed ? scanPlanes(s, ranges, nmax)
                                        : scanDefaultRanges(s, nmax, ranges, stoppedAtBudget);
  if (mode == 1) writeReportHeader(s, iout, ranges);
  copyToAid(s.inter, list);
  if (mode == 1) {
    writeForms(s, iout, formsOf(list));
    // The report ends with the note; the aid shows it on the console.
    if (stoppedAtBudget) resultf(s, iout, "(1X,A)", budgetStopText());
    if (iout == 1) output(s, 2);
  } else if (stoppedAtBudget) {
    message(s, budgetStopText());
  }
  return {true, list.planeCount()};
}

}  // namespace

Morph1Outcome morph1(Session& s, int mode) {
  for (;;) {
    const Morph1Outcome outcome = calculateOnce(s, mode);
    if (mode != 1 || !outcome.calculated) return outcome;
    show(s, "(///)");
    message(s, "A new calculation (Y/N) ?  default=n");
    if (!isYes(readChar(s))) return outcome;
  }
}

}  // namespace pliron
