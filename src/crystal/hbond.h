// The H-bond list: which atoms of the structures are hydrogen-bond donors
// and which acceptors, read from the job's <job>_hb.lst.
#pragma once

#include <array>
#include <istream>
#include <string_view>

#include "crystal/lines.h"

namespace crystal {

// Roles of an entry.
inline constexpr int kDonor = 1;
inline constexpr int kAcceptor = -1;

// The shared H-bond list: entries 0..count-1 in file order, donors first,
// each with its role (IHB: +1 donor, -1 acceptor) and its atom name (HBNM,
// case-normalised by ULCASE). Entries past `count` may hold stale values from
// an earlier read and are not used.
struct HBondList {
  static constexpr int kCapacity = 100;
  std::array<int, kCapacity> IHB{};
  std::array<AtomName, kCapacity> HBNM{};
  int count = 0;
};

// Reads the H-bond list from `in`, opened by the caller at its start and left
// open after the last line read; the list is refilled from its first entry.
// Lines are taken as 256 columns with columns 1-80 upper-cased. A heading
// "H-BOND_DONORS" and comments "REM" are skipped; every other line before
// "H-BOND_ACCEPTORS" is a donor, every line after it up to one beginning
// "END" (or the end of the file) an acceptor. A "REM" line among the donors
// goes back to the state before the donors, where a further heading is
// skipped again. The entry's name is columns 1-4, through ULCASE. Entries
// beyond 100 are ignored: the first 100 are kept.
void H_BCHK(std::istream& in, HBondList& list);

// H_BCHK a line at a time, for a caller that reads the lines itself: the
// reader refills `list` from its first entry, and take() reads one line as
// H_BCHK reads it (cut to 256 columns) and says whether the list goes on,
// false once a line beginning "END" among the acceptors has ended it.
class HBondReader {
 public:
  explicit HBondReader(HBondList& list);
  bool take(std::string_view line);

 private:
  enum class Section { BeforeDonors, Donors, Acceptors };
  HBondList& list_;
  Section section_ = Section::BeforeDonors;
};

}  // namespace crystal
