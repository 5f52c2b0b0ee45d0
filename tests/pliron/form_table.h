// The h k l columns of the form table in a pliron importance report: each
// form line's first twelve columns, then an empty line, which is how kest
// writes pli_face.lst. Shared by the kest tests and vorfax's start-up test.
#pragma once

#include <sstream>
#include <string>

namespace pliron::test {

inline std::string formLinesOfReport(const std::string& report) {
  std::istringstream in(report);
  std::string row, forms;
  bool inTable = false;
  while (std::getline(in, row)) {
    if (row.rfind("   H   K   L", 0) == 0) {
      inTable = true;
    } else if (inTable) {
      if (row == "\r") break;
      forms += row.substr(0, 12) + "\n";
    }
  }
  return forms + "\n";
}

}  // namespace pliron::test
