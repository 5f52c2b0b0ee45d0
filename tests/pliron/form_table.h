// The h k l columns of the form table in a pliron importance report: each
// form line's first twelve columns, then an empty line, which is how kest
// writes the form lines of pli_face.lst. Shared by the kest tests and
// vorfax's start-up test.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace pliron::test {

// The rows of the form table, without their CR.
inline std::vector<std::string> formRowsOfReport(const std::string& report) {
  std::istringstream in(report);
  std::string row;
  std::vector<std::string> rows;
  bool inTable = false;
  while (std::getline(in, row)) {
    if (row.rfind("   H   K   L", 0) == 0) {
      inTable = true;
    } else if (inTable) {
      if (row == "\r") break;
      rows.push_back(row);
    }
  }
  return rows;
}

inline std::string formLinesOfReport(const std::string& report) {
  std::string forms;
  for (const std::string& row : formRowsOfReport(report)) forms += row.substr(0, 12) + "\n";
  return forms + "\n";
}

// The multiplicity column of the form table.
inline std::vector<int> multiplicitiesOfReport(const std::string& report) {
  std::vector<int> counts;
  for (const std::string& row : formRowsOfReport(report)) counts.push_back(std::stoi(row.substr(33, 4)));
  return counts;
}

// A line of pli_face.lst that holds a further plane of the form before it.
inline bool isSameSpacingLine(const std::string& line) {
  return line.size() > 12 && line.substr(12) == "  same spacing";
}

// The form lines of pli_face.lst, the empty last line included.
inline std::string formLinesOfFaceList(const std::string& list) {
  std::istringstream in(list);
  std::string forms;
  for (std::string line; std::getline(in, line);) {
    if (!isSameSpacingLine(line)) forms += line + "\n";
  }
  return forms;
}

// The number of planes of each form of pli_face.lst: its form line and the
// marked lines after it.
inline std::vector<int> formSizesOfFaceList(const std::string& list) {
  std::istringstream in(list);
  std::vector<int> sizes;
  for (std::string line; std::getline(in, line) && !line.empty();) {
    if (isSameSpacingLine(line) && !sizes.empty()) {
      ++sizes.back();
    } else {
      sizes.push_back(1);
    }
  }
  return sizes;
}

}  // namespace pliron::test
