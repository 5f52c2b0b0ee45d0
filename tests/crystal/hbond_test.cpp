/*
 * Checks H_BCHK, which reads hydrogen-bond donor and acceptor names from a stream into an
 * HBondList holding a count, kinds (IHB) and four-column names (HBNM). Lines before any heading
 * and after the donors heading are donors, and lines after the acceptors heading are acceptors.
 * REM lines are skipped and names are cut to four columns in element case. Reading ends at END or
 * at the end of the stream.
 */
#include "crystal/hbond.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace crystal {
namespace {

using Entry = std::pair<int, std::string>;

std::vector<Entry> read(const std::string& file) {
  std::istringstream in(file);
  HBondList list;
  H_BCHK(in, list);
  std::vector<Entry> entries;
  // Only the first count slots are read.
  for (int i = 0; i < list.count; ++i) entries.emplace_back(list.IHB[i], std::string(nameText(list.HBNM[i])));
  return entries;
}

// The template that "Edit_hb.lst" writes.
const std::string kTemplate =
    "H-bond_donors\n"
    "REM put H-Bond Donor atoms 1 per line here\n"
    "REM H3 etc. without the REM\n"
    "H-bond_acceptors\n"
    "REM put H-Bond Acceptor atoms 1 per line here\n"
    "REM O6 etc. without the REM\n"
    "END\n";

TEST(HBondList, ReadsDonorsThenAcceptors) {
  EXPECT_TRUE(read(kTemplate).empty());
  EXPECT_TRUE(read("").empty());
  // The carriage return after H3 is dropped, "cl1 extra" keeps its first four columns as "Cl1 ",
  // and O7 after END is never read.
  const std::string edited =
      "H-bond_donors\n"
      "REM put H-Bond Donor atoms 1 per line here\n"
      "H3\r\n"
      "h5\n"
      "H-bond_acceptors\n"
      "REM put H-Bond Acceptor atoms 1 per line here\n"
      "O6\n"
      "cl1 extra\n"
      "END\n"
      "O7\n";
  EXPECT_EQ(read(edited), (std::vector<Entry>{
                              {kDonor, "H3  "}, {kDonor, "H5  "}, {kAcceptor, "O6  "}, {kAcceptor, "Cl1 "}}));
}

TEST(HBondList, LinesAreEntriesUnlessTheyAreKeywords) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"no END: acceptors run to the end of the file",
       "H-BOND_ACCEPTORS\nO1\nO2", {{kAcceptor, "O1  "}, {kAcceptor, "O2  "}}},
      {"blank line is an entry with a blank name",
       "H-BOND_DONORS\nH1\n\nH2\n", {{kDonor, "H1  "}, {kDonor, "    "}, {kDonor, "H2  "}}},
      {"END among the donors is a donor",
       "H-BOND_DONORS\nEND\n", {{kDonor, "EnD "}}},
      {"second heading right after a donor is a donor",
       "H-BOND_DONORS\nH1\nH-BOND_DONORS\n", {{kDonor, "H1  "}, {kDonor, "H-BO"}}},
      {"second heading after a comment is skipped",
       "H-BOND_DONORS\nH1\nREM x\nH-BOND_DONORS\nH2\n", {{kDonor, "H1  "}, {kDonor, "H2  "}}},
      {"names are cut to four characters",
       "H12AB\n", {{kDonor, "H12A"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.file), c.entries) << c.name;
}

// 60 donors and 45 acceptors make 105 lines, but the list stops at 100: O61 to O100 are the last
// 40 kept, and O101 to O105 are lost.
TEST(HBondList, KeepsTheFirstHundredEntries) {
  std::string file = "H-bond_donors\n";
  for (int i = 1; i <= 60; ++i) file += "H" + std::to_string(i) + "\n";
  file += "H-bond_acceptors\n";
  for (int i = 61; i <= 105; ++i) file += "O" + std::to_string(i) + "\n";
  file += "END\n";
  const std::vector<Entry> entries = read(file);
  ASSERT_EQ(entries.size(), 100u);
  EXPECT_EQ(entries[59], (Entry{kDonor, "H60 "}));
  EXPECT_EQ(entries[60], (Entry{kAcceptor, "O61 "}));
  EXPECT_EQ(entries[99], (Entry{kAcceptor, "O100"}));
}

// A second call starts the count again from zero rather than appending. It also stops at END
// without reading on, so the stream still holds "after".
TEST(HBondList, RefillsFromTheFirstEntryAndLeavesTheFileAfterEnd) {
  HBondList list;
  std::istringstream first("H1\nH2\nH3\n");
  H_BCHK(first, list);
  ASSERT_EQ(list.count, 3);
  std::istringstream second("H-BOND_ACCEPTORS\nO9\nEND\nafter\n");
  H_BCHK(second, list);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.IHB[0], kAcceptor);
  EXPECT_EQ(nameText(list.HBNM[0]), "O9  ");
  std::string rest;
  std::getline(second, rest);
  EXPECT_EQ(rest, "after");
}

}  // namespace
}  // namespace crystal
