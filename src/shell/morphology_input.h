// RPLIRON: the morphology-program input PLIRON.INP, from the structure cell
// and the space-group table SPG_A.LST, and the run of kest.
#pragma once

#include <array>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "context/run_log.h"
#include "context/vorfax_state.h"

namespace shell {

// MORESYM: the 30 slots of absence codes "zone condition modulus", each
// left-justified and blank-filled to 9 characters; slots 17 and 27-30 hold
// no code (an empty text). Index 0 is unused so that slot K is MORESYM[K].
// Filled from the code table of the space-group library (spacegroups).
const std::array<std::string, 31>& MORESYM();

// How the space-group table lists a group, and so whether kest runs.
enum class GroupListing {
  Codes,       // found with a code count other than 999, its codes read whole: kest runs
  NotListed,   // not in the table
  NotHandled,  // found with the count 999: the table marks it as a group kest is not run for
  Cut,         // the table ends inside the group's index lines
};

// Writes PLIRON.INP to `out` for the group ISPGR as listed in the table
// `spgTable` (read from its start) and tells how the group was listed:
// only GroupListing::Codes gives "SYMMOK" ... "99 0 0", the input on which
// kest is to run. An index that is outside 1-30 or names a slot without a
// code is skipped and noted in `log`. A group line without two integers or
// an index line that does not begin with an integer is a fatal file error
// naming `tableName`.
GroupListing writeMorphologyInput(std::istream& spgTable, const std::string& tableName,
                                  const Cell& cell, int ISPGR, std::ostream& out, RunLog& log);

// Why the CELL line of PLIRON.INP cannot carry `cell`, or nothing when it
// can: every value must fit its field of "(A4,3F8.3,3F8.2)" with a blank
// before it, so that the readers get it back (an edge of 10000 or more would
// be asterisks, b or c of 1000 or more run into the value before, a value
// that is not finite is a word; a right after the keyword may fill its
// field, as the readers drop the keyword's columns), and every edge be more
// than 0.0005 (a smaller one is written 0.000 or doubled to 0.001). Checked
// before PLIRON.INP is written.
std::optional<std::string> morphologyCellMisfit(const Cell& cell);

struct Vorfax;

// RPLIRON: writes PLIRON.INP in the job folder from <DRIVE>/SPG_A.LST and,
// when the group is handled, copies kest into the job folder and runs the
// installation's kest hidden, waiting for it to end. A group that the table
// marks as not handled is kept in Vorfax::groupWithoutKest. What kest writes
// on its standard error goes to the run log; a kest that fails (an exit
// status other than 0) is also reported in a box with its message, since the
// BFDH face list is then missing. `cell` must have passed
// morphologyCellMisfit.
void RPLIRON(Vorfax& vx, const Cell& cell, int ISPGR);

}  // namespace shell
