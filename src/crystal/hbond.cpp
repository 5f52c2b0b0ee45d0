/*
 * Reads the H-bond list as a three-state machine: before the donors, among them, and among the
 * acceptors. HBondReader::take moves between the states on headings and on REM and END lines, and
 * hands every other line to addEntry, which appends it to the shared HBondList. H_BCHK feeds take
 * one stream line at a time.
 */
#include "crystal/hbond.h"

#include <string>
#include <string_view>

#include "textio.h"

namespace crystal {

namespace {

using textio::fixed::startsWith;

void addEntry(HBondList& list, std::string_view line, int role) {
  // Lines past the 100th entry are dropped here but still drive the state changes in take.
  if (list.count >= HBondList::kCapacity) return;
  AtomName name = toAtomName(line);
  ULCASE(name);
  list.IHB[list.count] = role;
  list.HBNM[list.count] = name;
  ++list.count;
}

}  // namespace

// Entries are numbered from the first slot on every read, whatever count
// the caller left.
HBondReader::HBondReader(HBondList& list) : list_(list) { list_.count = 0; }

bool HBondReader::take(std::string_view text) {
  std::string line(text.substr(0, kLineColumns));
  LUCASE(line);
  switch (section_) {
    case Section::BeforeDonors:
      if (startsWith(line, "H-BOND_DONORS") || startsWith(line, "REM")) break;
      if (startsWith(line, "H-BOND_ACCEPTORS")) {
        section_ = Section::Acceptors;
        break;
      }
      // The first entry line also switches to Donors, where a further H-BOND_DONORS line is stored
      // as a donor.
      addEntry(list_, line, kDonor);
      section_ = Section::Donors;
      break;
    case Section::Donors:
      if (startsWith(line, "H-BOND_ACCEPTORS")) {
        section_ = Section::Acceptors;
      } else if (startsWith(line, "REM")) {
        section_ = Section::BeforeDonors;
      } else {
        addEntry(list_, line, kDonor);
      }
      break;
    case Section::Acceptors:
      if (startsWith(line, "REM")) break;
      if (startsWith(line, "END")) return false;
      addEntry(list_, line, kAcceptor);
      break;
  }
  return true;
}

void H_BCHK(std::istream& in, HBondList& list) {
  textio::LineReader reader(in, kLineColumns, textio::LineReader::Tabs::Separating);
  HBondReader entries(list);
  std::string line;
  // All the work is in the condition: reading stops at end of file or once take meets END among
  // the acceptors.
  while (reader.next(line) && entries.take(line)) {
  }
}

}  // namespace crystal
