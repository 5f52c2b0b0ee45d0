// kest: PLIRON.INP in, pli_face.lst out.
#include "kest_input.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include "absences.h"
#include "crystal/metric/bfdh_list.h"
#include "pending_file.h"
#include "textio.h"

namespace kest {

namespace bfdh_list = crystal::bfdh_list;

namespace {

// True for an empty line as well as for one of only spaces and tabs.
bool isBlank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// The absence codes after "SYMMOK", one per line, up to identifier 99.
ReadResult readCodes(textio::LineReader& lines, pliron::Conditions& table, std::string& why) {
  std::string line;
  while (lines.next(line)) {
    // Blank lines between codes are skipped rather than ending the list.
    if (isBlank(line)) continue;
    // A "SYMM00" met among the codes still marks the group as not handled.
    if (textio::fixed::startsWith(line, "SYMM00")) return ReadResult::NotHandled;
    int id = 0, code = 0, modulus = 0;
    // Any line that does not give three integers (too few values or a non-number) stops the read
    // as Unreadable.
    if (textio::readFree(line, {&id, &code, &modulus}) != textio::ReadStatus::Ok) {
      why = "bad absence code '" + line + "'";
      return ReadResult::Unreadable;
    }
    // Identifier 99 ends the codes; each other entry is stored and reading goes on.
    if (pliron::storeCondition(table, id, code, modulus) == pliron::Entry::End) {
      return ReadResult::Ok;
    }
  }
  // The input ran out before identifier 99 was met.
  why = "absence codes end without \"99 0 0\"";
  return ReadResult::Unreadable;
}

}  // namespace

ReadResult readMorphologyInput(std::istream& in, MorphologyInput& input, std::string& why) {
  // Lines are read as 80 columns, the width pliron's own input reading uses.
  textio::LineReader lines(in, 80);
  std::string line;
  if (!lines.next(line) || !textio::fixed::startsWith(line, "CELL")) {
    why = "no \"CELL\" line";
    return ReadResult::Unreadable;
  }
  pliron::Cell& c = input.cell;
  // The keyword's four columns are skipped, and six values are read: unlike pliron's CELL line, no
  // wavelength comes first.
  if (textio::readFree(std::string_view(line).substr(4),
                       {&c.a, &c.b, &c.c, &c.alpha, &c.beta, &c.gamma}) !=
      textio::ReadStatus::Ok) {
    why = "bad cell line '" + line + "'";
    return ReadResult::Unreadable;
  }
  // The second line must be the symmetry line itself; blank lines are not skipped here.
  if (!lines.next(line)) {
    why = "no \"SYMMOK\" line";
    return ReadResult::Unreadable;
  }
  // "SYMM00" is checked first, so a group that is not handled is never reported as a missing
  // "SYMMOK".
  if (textio::fixed::startsWith(line, "SYMM00")) return ReadResult::NotHandled;
  if (!textio::fixed::startsWith(line, "SYMMOK")) {
    why = "no \"SYMMOK\" line";
    return ReadResult::Unreadable;
  }
  // Cleared first, so the table holds only the codes of this file.
  pliron::clearConditions(input.conditions);
  return readCodes(lines, input.conditions, why);
}

std::vector<pliron::Form> rankForms(const MorphologyInput& input, bool& usable,
                                    pliron::ScanRanges& ranges, bool& stoppedAtBudget) {
  // A session without a console: nothing is asked and nothing shown.
  std::istringstream noAnswers;
  std::ostringstream noConsole;
  // An empty input stream and a string output stream, so any console output is discarded.
  pliron::Session s(noAnswers, noConsole);
  s.cell = input.cell;
  s.con = input.conditions;
  // Reset first, so an unusable cell leaves it false.
  stoppedAtBudget = false;
  // cellIsUsable runs setup, which scanDefaultRanges expects to be done.
  usable = pliron::cellIsUsable(s);
  if (!usable) return {};
  // kDefaultPlanes is 50 entries with the sentinel included, so at most 49 planes are ranked.
  const pliron::SpacingList list =
      pliron::scanDefaultRanges(s, pliron::kDefaultPlanes, ranges, stoppedAtBudget);
  // formsOf leaves out a last form whose planes were partly dropped from the list.
  return pliron::formsOf(list);
}

// The pointer points into `forms` and is valid only while that vector lives.
const pliron::Plane* planeBeyondTheList(const std::vector<pliron::Form>& forms) {
  for (const pliron::Form& f : forms) {
    for (const pliron::Plane& p : f.planes) {
      if (!bfdh_list::holds(p.h, p.k, p.l)) return &p;
    }
  }
  return nullptr;
}

void writeFaceList(std::ostream& out, const std::vector<pliron::Form>& forms) {
  for (const pliron::Form& f : forms) {
    // The form line carries the form's own indices, those of its last plane.
    textio::fmt::put(out, "\n", bfdh_list::kFormLine, f.h, f.k, f.l);
    // The form line is the form's last plane; the others follow it.
    for (std::size_t i = 0; i + 1 < f.planes.size(); ++i) {
      const pliron::Plane& p = f.planes[i];
      textio::fmt::put(out, "\n", bfdh_list::kSameSpacingLine, p.h, p.k, p.l,
                       bfdh_list::kSameSpacingMark);
    }
  }
  out << '\n';
}

const textio::Usage kUsage{
    "kest",
    "usage: kest\n"
    "  run by vorfax at its start, in the job folder: reads the PLIRON.INP that\n"
    "  vorfax writes (the cell and the absence codes) and writes the BFDH face\n"
    "  list pli_face.lst\n"};

int runKest(const std::filesystem::path& folder, std::ostream& err) {
  try {
    MorphologyInput input;
    std::string why;
    ReadResult read;
    {
      // Opened inside a block, so the input file is closed before the list is written.
      std::ifstream in = textio::files::openRead(pliron::kInputFile, 0, folder);
      read = readMorphologyInput(in, input, why);
    }
    // Exit code 0 and no message; no list is written, so any earlier list stays.
    if (read == ReadResult::NotHandled) return 0;
    if (read == ReadResult::Unreadable) {
      err << "kest: PLIRON.INP: " << why << '\n';
      return 1;
    }
    bool usable = false, stoppedAtBudget = false;
    pliron::ScanRanges r;
    const std::vector<pliron::Form> forms = rankForms(input, usable, r, stoppedAtBudget);
    if (!usable) {
      err << "kest: PLIRON.INP: the cell has no volume\n";
      return 1;
    }
    // Checked before the pending file is made, so a plane beyond the list leaves the earlier list
    // untouched.
    if (const pliron::Plane* p = planeBeyondTheList(forms)) {
      err << "kest: " << bfdh_list::kFileName << ": the plane " << p->h << ' ' << p->k << ' '
          << p->l << " has an index beyond " << bfdh_list::limitsText()
          << ": no list written\n";
      return 1;
    }
    // The list replaces the earlier one only when it is whole: a full disk
    // or a file-size limit leaves the earlier list as it was.
    textio::PendingFile out(bfdh_list::kFileName, 0, folder);
    writeFaceList(out.out(), forms);
    // Only after the whole list has been written does it replace the earlier one.
    out.commit();
    // The budget note follows the commit: the list is kept and the run still returns 0.
    if (stoppedAtBudget) {
      err << "kest: " << bfdh_list::kFileName << ": " << pliron::budgetStopText() << " (h "
          << r.IHMIN << ".." << r.IHMAX << ", k " << r.IKMIN << ".." << r.IKMAX << ", l " << r.ILMIN << ".."
          << r.ILMAX << ")\n";
    }
    return 0;
  } catch (const textio::FileError& e) {
    err << "kest: " << e.error() << ": " << e.file() << '\n';
    return 1;
  }
}

}  // namespace kest
