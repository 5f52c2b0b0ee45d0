#include "shell/morphology_input.h"

#include <sstream>
#include <vector>

#include "context/file_units.h"
#include "crystal/metric/bfdh_list.h"
#include "shell/spacegroups/absence_codes.h"
#include "context/services.h"
#include "pending_file.h"
#include "textio.h"

namespace shell {

const std::array<std::string, 31>& MORESYM() {
  // The codes are the ones the SPG_A.LST generator chooses its slots from,
  // so that the table and the texts written for its slots cannot drift apart.
  static const std::array<std::string, 31> table = [] {
    std::array<std::string, 31> t;
    for (const spacegroups::AbsenceCode& code : spacegroups::absenceCodes()) {
      std::string& slot = t.at(static_cast<std::size_t>(code.slot));
      slot = spacegroups::codeText(code);
      slot.resize(9, ' ');
    }
    return t;
  }();
  return table;
}

namespace {

// The CELL line of PLIRON.INP. Its readers (kest, pliron) drop the keyword
// columns 1-4 and split the rest at blanks.
constexpr const char* kCellLayout = "(A4,3F8.3,3F8.2)";
constexpr std::size_t kKeywordColumns = 4;
// An edge must be more than this to be written as itself in F8.3.
constexpr float kSmallestEdge = 0.0005f;

void putLine(std::ostream& out, std::string_view layout, const std::string& text) {
  textio::fmt::put(out, "\n", layout, text);
}

// What kest wrote on its standard error, line by line, to the run log; and,
// when it failed, in a box too: without it no BFDH crystal can be built.
// A failure is kept with the list kest left, which Quavel then refuses.
void reportKest(Vorfax& vx, const kit::CommandResult& run) {
  std::vector<std::string> said;
  std::istringstream errors(run.errors);
  for (std::string line; std::getline(errors, line);) {
    if (!line.empty()) said.push_back(line);
  }
  // Not started: a missing program shows nothing, as for every outside
  // program.
  const bool failed = run.status > 0;
  const std::string head = "kest ended with status " + std::to_string(run.status) +
                           ": no BFDH face list " + crystal::bfdh_list::kFileName;
  if (failed) vx.log.free(head);
  for (const std::string& line : said) vx.log.free(line);
  if (!failed) return;
  const std::string first = said.empty() ? std::string("kest said nothing") : said.front();
  vx.kestFailure = Vorfax::KestFailure{run.status, first,
                                       textio::files::stamp(crystal::bfdh_list::kFileName)};
  messageBox(vx, joinLines({head, first}));
}

}  // namespace

std::optional<std::string> morphologyCellMisfit(const Cell& cell) {
  static const char* const names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  const std::size_t misfit =
      textio::fmt::firstUnreadable(kCellLayout,
                                   {textio::fmt::item("CELL"), textio::fmt::item(cell[0]),
                                    textio::fmt::item(cell[1]), textio::fmt::item(cell[2]),
                                    textio::fmt::item(cell[3]), textio::fmt::item(cell[4]),
                                    textio::fmt::item(cell[5])},
                                   kKeywordColumns);
  if (misfit != textio::fmt::kAllFit) {
    const std::size_t i = misfit - 1;
    return textio::fmt::free(names[i], cell[i], "does not fit the CELL line of PLIRON.INP")
        .substr(1);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(cell[i] > kSmallestEdge)) {
      return textio::fmt::free(names[i], cell[i], "is too small for the CELL line of PLIRON.INP")
          .substr(1);
    }
  }
  return std::nullopt;
}

GroupListing writeMorphologyInput(std::istream& spgTable, const std::string& tableName,
                                  const Cell& cell, int ISPGR, std::ostream& out, RunLog& log) {
  textio::fmt::put(out, "\n", kCellLayout, "CELL", cell[0], cell[1], cell[2], cell[3], cell[4],
                   cell[5]);

  textio::LineReader lines(spgTable, 80);
  std::string line;
  int count = 0;
  bool found = false;
  while (lines.next(line)) {
    if (line.empty() || line[0] == ' ') continue;  // index lines and blank lines
    int group = 0;
    if (textio::readFree(line, {&group, &count}) != textio::ReadStatus::Ok) {
      throw textio::FileError("bad group line '" + line + "'", tableName, unit::SpgTable);
    }
    if (group == ISPGR) {
      found = true;
      break;
    }
  }
  if (!found || count == 999) {
    putLine(out, "(A6)", "SYMM00");
    return found ? GroupListing::NotHandled : GroupListing::NotListed;
  }

  putLine(out, "(A6)", "SYMMOK");
  textio::FreeReader reader(lines);
  for (int i = 0; i < count; ++i) {
    int slot = 0;
    textio::ReadStatus st = reader.read({&slot});
    if (st == textio::ReadStatus::End) {
      putLine(out, "(A6)", "SYMM00");
      return GroupListing::Cut;
    }
    if (st == textio::ReadStatus::Bad) {
      throw textio::FileError(reader.error(), tableName, unit::SpgTable);
    }
    if (slot < 1 || slot > 30 || MORESYM()[static_cast<std::size_t>(slot)].empty()) {
      log.free("SPG_A.LST: space group", ISPGR, "names absence slot", slot,
               "which holds no code; skipped");
      continue;
    }
    putLine(out, "(A9)", MORESYM()[static_cast<std::size_t>(slot)]);
  }
  putLine(out, "(A6)", "99 0 0");
  return GroupListing::Codes;
}

void RPLIRON(Vorfax& vx, const Cell& cell, int ISPGR) {
  GroupListing listing = GroupListing::NotListed;
  {
    std::ifstream table = textio::files::openRead("SPG_A.LST", unit::SpgTable, vx.job.DRIVE);
    textio::PendingFile out("PLIRON.INP", unit::PlironInp);
    listing = writeMorphologyInput(table, (vx.job.DRIVE / "SPG_A.LST").string(), cell, ISPGR,
                                   out.out(), vx.log);
    out.commit();
  }
  if (listing == GroupListing::NotHandled) vx.groupWithoutKest = ISPGR;
  if (listing != GroupListing::Codes) return;
  // The copy in the job folder is what the exit steps delete; the
  // installation's kest is the one that runs.
  copyFromInstallation(vx, "kest");
  reportKest(vx, vx.kit.IOsCommand({installPath(vx, "kest")},
                                   kit::CommandHidden | kit::CommandWait | kit::CommandKeepErrors));
}

}  // namespace shell
