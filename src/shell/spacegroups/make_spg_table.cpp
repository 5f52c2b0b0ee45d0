// Build step: turns the source table of reflection conditions into
// SPG_A.LST.
//
//   make_spg_table SOURCE OUTPUT
//       writes the table for the 230 groups of SOURCE into OUTPUT.
//   make_spg_table SOURCE --absences RANGE
//       prints, for each group, "number " and one character per triple
//       (h, k, l each from -RANGE to RANGE, l fastest, (0,0,0) skipped):
//       '1' absent by the source conditions, '0' present. The tests compare
//       this with an independent reference.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>

#include "spg_table.h"

namespace {

std::vector<spacegroups::SpaceGroupConditions> readSource(const char* path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot open ") + path);
  auto groups = spacegroups::readConditionTable(in);
  if (groups.size() != 230) {
    throw std::runtime_error(std::string(path) + ": " + std::to_string(groups.size()) +
                             " groups, 230 expected");
  }
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
  return groups;
}

void printAbsences(const std::vector<spacegroups::SpaceGroupConditions>& groups, int range) {
  for (const auto& g : groups) {
    const spacegroups::GroupAbsences absences(g);
    std::string bits;
    for (int h = -range; h <= range; ++h)
      for (int k = -range; k <= range; ++k)
        for (int l = -range; l <= range; ++l)
          if (h != 0 || k != 0 || l != 0) bits += absences.absent({h, k, l}) ? '1' : '0';
    std::cout << g.number << ' ' << bits << '\n';
  }
}

void writeTable(const std::vector<spacegroups::SpaceGroupConditions>& groups, const char* path) {
  std::vector<spacegroups::SpgTableEntry> entries;
  for (const auto& g : groups) entries.push_back(spacegroups::spgTableEntry(g));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  spacegroups::writeSpgTable(out, entries);
  out.close();
  if (!out) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[2]) == "--absences") {
      printAbsences(readSource(argv[1]), std::stoi(argv[3]));
    } else if (argc == 3) {
      writeTable(readSource(argv[1]), argv[2]);
    } else {
      std::cerr << "usage: make_spg_table SOURCE OUTPUT | SOURCE --absences RANGE\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << "make_spg_table: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
