#include "crystal/hbond.h"

#include <string>
#include <string_view>

#include "textio.h"

namespace crystal {

namespace {

enum class Section { BeforeDonors, Donors, Acceptors };

using textio::fixed::startsWith;

void addEntry(HBondList& list, std::string_view line, int role) {
  if (list.count >= HBondList::kCapacity) return;
  AtomName name = toAtomName(line);
  ULCASE(name);
  list.IHB[list.count] = role;
  list.HBNM[list.count] = name;
  ++list.count;
}

}  // namespace

void H_BCHK(std::istream& in, HBondList& list) {
  textio::LineReader reader(in, kLineColumns, textio::LineReader::Tabs::Separating);
  Section section = Section::BeforeDonors;
  // Entries are numbered from the first slot on every read, whatever count
  // the caller left.
  list.count = 0;
  std::string line;
  while (reader.next(line)) {
    LUCASE(line);
    switch (section) {
      case Section::BeforeDonors:
        if (startsWith(line, "H-BOND_DONORS") || startsWith(line, "REM")) break;
        if (startsWith(line, "H-BOND_ACCEPTORS")) {
          section = Section::Acceptors;
          break;
        }
        addEntry(list, line, kDonor);
        section = Section::Donors;
        break;
      case Section::Donors:
        if (startsWith(line, "H-BOND_ACCEPTORS")) {
          section = Section::Acceptors;
        } else if (startsWith(line, "REM")) {
          section = Section::BeforeDonors;
        } else {
          addEntry(list, line, kDonor);
        }
        break;
      case Section::Acceptors:
        if (startsWith(line, "REM")) break;
        if (startsWith(line, "END")) return;
        addEntry(list, line, kAcceptor);
        break;
    }
  }
}

}  // namespace crystal
