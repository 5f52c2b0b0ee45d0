/*
 * Fills the atom-type pair table from htypcon.dat line by line, handing each line to the window
 * first, skipping REM lines and stopping at END. The count is reset first, so a second read starts
 * from an empty table.
 */
#include "shell/atom_types.h"

#include "context/file_units.h"
#include "textio.h"

namespace shell {

bool readAtomTypeTable(std::istream& in, const std::string& fileName, AtomTypePairs& pairs,
                       RunLog& log, const std::function<void(const std::string&)>& show) {
  pairs.count = 0;
  int dropped = 0;
  textio::LineReader lines(in, 256);
  std::string line;
  while (lines.next(line)) {
    if (show) show(line);
    if (textio::fixed::startsWith(line, "REM")) continue;
    if (textio::fixed::startsWith(line, "END")) {
      if (dropped > 0) {
        log.free("htypcon.dat holds", AtomTypePairs::kCapacity + dropped,
                 "atom-type pairs: only the first", AtomTypePairs::kCapacity, "are used");
      }
      return true;
    }
    // Pairs past capacity are counted but not parsed, so a bad line after the table is full is not
    // fatal. At END the log gives the total: 13 pair lines give dropped 2, so it reports 13 held
    // and the first 11 used.
    if (pairs.count == AtomTypePairs::kCapacity) {
      ++dropped;
      continue;
    }
    int habit = 0, forceField = 0;
    if (textio::readFree(line, {&habit, &forceField}) != textio::ReadStatus::Ok) {
      throw textio::FileError("bad atom-type pair '" + line + "'", fileName, unit::AtomTypes);
    }
    pairs.IHAGP[static_cast<std::size_t>(pairs.count)] = habit;
    pairs.IMM3P[static_cast<std::size_t>(pairs.count)] = forceField;
    ++pairs.count;
  }
  return false;
}

}  // namespace shell
