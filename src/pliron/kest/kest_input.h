// kest: the stand-in for the outside morphology program that vorfax runs at
// start-up. It reads the PLIRON.INP that vorfax writes (the cell and the
// absence codes of the space group), ranks the planes by the BFDH rule with
// pliron's own importance calculation, and leaves the face list
// pli_face.lst: the forms, most important first, then an empty line. Each
// form is its form line (the h k l that pliron's report shows) followed by
// the other planes of its spacing, each marked "same spacing".
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "bfdh.h"
#include "command_line.h"
#include "session.h"

namespace kest {

// What vorfax writes into PLIRON.INP: "CELL" with a, b, c, alpha, beta,
// gamma (no wavelength), then "SYMMOK" and the absence codes up to "99 0 0",
// or "SYMM00" for a space group that the system does not handle.
struct MorphologyInput {
  pliron::Cell cell;
  pliron::Conditions conditions;
};

enum class ReadResult {
  Ok,
  NotHandled,  // "SYMM00": no face list is made
  Unreadable,  // the file does not have the layout above
};

// Reads PLIRON.INP from `in`. On Unreadable, `why` says what is wrong.
ReadResult readMorphologyInput(std::istream& in, MorphologyInput& input, std::string& why);

// The forms that pliron's importance calculation lists by default (default
// scan ranges, widened as the planes require, and the default number of
// planes) under the input's conditions.
// Empty when the cell has no volume; `usable` tells that case apart.
// `stoppedAtBudget` tells that the scan stopped at its budget, so that
// planes outside `ranges`, the ranges scanned, may be missing.
std::vector<pliron::Form> rankForms(const MorphologyInput& input, bool& usable,
                                    pliron::ScanRanges& ranges, bool& stoppedAtBudget);

// The first plane of `forms` with an index beyond what pli_face.lst holds
// (crystal/metric/bfdh_list.h: h -999 .. 999, k and l -99 .. 99, the limits
// vorfax reads it with), or nothing: such a list is not written.
const pliron::Plane* planeBeyondTheList(const std::vector<pliron::Form>& forms);

// pli_face.lst (crystal/metric/bfdh_list.h): for each form its form line,
// then each other plane of the form, marked "same spacing", in list order;
// an empty line ends the list; LF ends each line. vorfax keeps a marked
// plane only when the symmetry of the planes before it does not give it.
void writeFaceList(std::ostream& out, const std::vector<pliron::Form>& forms);

// The usage that -h and --help show and that an argument, which kest does not
// take, is refused with.
extern const textio::Usage kUsage;

// The whole run in `folder`: 0 when the list was written or the group is
// not handled, 1 when PLIRON.INP cannot be read, its cell has no volume, a
// plane is beyond the list or the list cannot be written whole (a message
// goes to `err`). The list is written under a temporary name and replaces
// the earlier one only when complete: a failed run leaves the earlier list
// as it was. A list whose scan stopped at its budget is written, and `err`
// says so. Nothing is written to standard output.
int runKest(const std::filesystem::path& folder, std::ostream& err);

}  // namespace kest
