// pliron: the extinction-condition dialogue and listing.
#include "conditions.h"

#include <string>
#include <vector>

#include "absences.h"

namespace pliron {

namespace {

// The condition lines of every zone that has a condition, in zone order.
std::vector<std::string> conditionLines(const Conditions& table) {
  std::vector<std::string> lines;
  for (int id = 1; id <= kNamedZones; ++id) {
    if (table.icon[static_cast<std::size_t>(id - 1)] != 0) lines.push_back(conditionLine(table, id));
  }
  return lines;
}

void showHelp(Session& s) {
  show(s, "(/)");
  message(s, "Extinction conditions have to be entered");
  show(s,
       "(1X,'---------- Name identifiers are :',/,1X,"
       "'hkl:--(1), hhl:--(2), hkh:--(3), hll:--(4), hh0:--(5),',"
       "'0kl:--(6), hol:--(7)',/,"
       "1X,'hk0:--(8), h00:--(9), 0k0:--(10), 00l:--(11)',/)");
  show(s,
       "(1X,'--------- Extinction conditions are :',/,"
       "1X,'h+k,h+l= --(1) h+k= --(2)  h+l= --(3)  k+l= --(4)',/,"
       "1X,'h+k+l= --(5) -h+k+l= --(6)   h= --(7)  k=  --(8)',/,"
       "1X,'l= --(9) 2h+l= --(10) 2h+k= --(11)  2l+h= --(12)')");
  show(s, "(/)");
  show(s,
       "(1X,'General form of input is IDENTIFIER CONDITION INTEGER',/,"
       "5X,'I.E. 0k0   k=2n    BECOMES  10  8  2 ')");
  message(s, "Give the extinction conditions terminate with 99 0 0");
}

// Entries until identifier 99. A value that an entry leaves unset (slash,
// null value) keeps what the previous entry gave, 0 before the first.
void readEntries(Session& s) {
  int id = 0, code = 0, modulus = 0;
  for (;;) {
    readFree(s, {&id, &code, &modulus});
    if (storeCondition(s.con, id, code, modulus) == Entry::End) return;
  }
}

}  // namespace

void enterConditions(Session& s) {
  for (;;) {
    showHelp(s);
    readEntries(s);
    message(s, "Extinction conditions choosen are");
    const std::vector<std::string> lines = conditionLines(s.con);
    for (const std::string& line : lines) show(s, "(A)", {textio::fmt::item(line)});
    if (lines.empty()) message(s, "No extinction conditions choosen");
    message(s, "Is this correct (y/n) ?     default=y");
    if (!isNo(readChar(s))) return;
    clearConditions(s.con);
  }
}

void listConditions(Session& s, int iout) {
  result(s, iout, "(/,5X,'EXTINCTION CONDITIONS'/)");
  for (const std::string& line : conditionLines(s.con)) {
    result(s, iout, "(A)", {textio::fmt::item(line)});
  }
}

}  // namespace pliron
