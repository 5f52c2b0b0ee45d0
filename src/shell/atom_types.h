// The atom-type table htypcon.dat: pairs of a HABIT atom type and a
// force-field atom type, "REM" comment lines, and "END".
#pragma once

#include <functional>
#include <istream>
#include <string>

#include "context/run_log.h"
#include "context/vorfax_state.h"

namespace shell {

// Reads the table from `in` into `pairs`. Every line is first handed to
// `show` (the window text output). Lines starting "REM" are skipped, "END"
// ends the table (both matched in upper case as written); any other line
// gives one pair: its first two integers, HABIT type then force-field type.
// Past 11 pairs the first 11 are kept and the log says so. Returns false
// when the file ends before "END". A pair line whose integers cannot be read
// is a fatal file error naming `fileName`.
bool readAtomTypeTable(std::istream& in, const std::string& fileName, AtomTypePairs& pairs,
                       RunLog& log, const std::function<void(const std::string&)>& show);

}  // namespace shell
