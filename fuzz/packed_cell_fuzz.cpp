// slabcomposer on a packed cell, in a job folder that may hold what an
// earlier run left. The parts of the input (cut at NUL bytes), in order:
//   0  p1p.ins
//   1  the command line, one argument a line ("VORFAX" for the reduced
//      mode, nothing for the full mode)
//   2  the journal of an earlier commit cut short, 3 the leftovers of
//      earlier runs (earlier_run.h)
// The re-read rules of the block files are tried on p1p.ins itself; then
// the whole program runs: the recovery of the earlier run, the block
// builder and, in the full mode, the layer extraction, which reads the
// blocks just written back. A read either gives a structure or ends in the
// file error naming the file; the program ends with one of its own
// statuses (0 done, 1 refused input, 2 file error), never crashes or hangs,
// and says why when it does not end with 0. A run that recovers from the
// earlier one and ends with 0 leaves no journal (a run that only shows its
// usage ends with 0 before it looks at the folder: the journal rightly
// stays). No run that ends with 0 leaves a file whose name starts with a
// dot that was not there before it (a temporary, a backup or the journal
// of its own) but the files the journal names, which the recovery may put
// back. No run changes a file outside the job folder, whatever the journal
// names, nor its input p1p.ins, which no journal of slabcomposer names.
//
// Harness precondition: the journal and the leftovers stay within the
// scratch folder (earlier_run.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "command_line.h"
#include "earlier_run.h"
#include "fuzz_support.h"
#include "kit/file_set.h"
#include "slabcomposer/slabcomposer.h"
#include "slabcomposer/structure_reader.h"
#include "textio.h"

namespace {

enum Part { Cell, CommandLine, Journal, Leftovers, kParts };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), kParts);
  const std::filesystem::path job = fuzz::scratch() / "job";
  fuzz::EarlierRun earlier = fuzz::earlierRun(
      "job", kit::fileset::kJournalName, p[Journal], p[Leftovers]);
  if (!earlier.withinScratch) return 0;
  std::vector<std::pair<std::string, std::string>> files = {{"job/p1p.ins", p[Cell]}};
  files.insert(files.end(), earlier.files.begin(), earlier.files.end());
  fuzz::lay(files);

  for (const auto* rules : {&slabcomposer::kPackedCellRules, &slabcomposer::kRereadRules}) {
    try {
      (void)slabcomposer::readStructure("p1p.ins", job, *rules);
    } catch (const textio::FileError&) {
    }
  }
  const std::map<std::string, std::string> outside = fuzz::filesOutside(job);
  const std::string input = fuzz::fileText(job / "p1p.ins");
  std::set<std::string> before = fuzz::dotFiles(job);
  before.insert(earlier.named.begin(), earlier.named.end());
  std::ostringstream out, err;
  const std::vector<std::string> args = fuzz::lines(p[CommandLine]);
  const bool recovers = !textio::asksForHelp(args);
  const int status = slabcomposer::run(args, job, out, err);
  // For writing seeds: VORFAX_FUZZ_ECHO=1 shows what the program wrote.
  if (std::getenv("VORFAX_FUZZ_ECHO") != nullptr)
    std::fprintf(stderr, "%s%sstatus %d, %zu files outside the job folder\n", out.str().c_str(),
                 err.str().c_str(), status, outside.size());
  if (status != slabcomposer::kExitOk && status != slabcomposer::kExitRefused &&
      status != slabcomposer::kExitFileError) {
    __builtin_trap();
  }
  // Every refusal and file error says why.
  if (status != slabcomposer::kExitOk && err.str().empty()) __builtin_trap();
  if (fuzz::filesOutside(job) != outside) __builtin_trap();
  if (fuzz::fileText(job / "p1p.ins") != input) __builtin_trap();
  if (status == slabcomposer::kExitOk) {
    const std::set<std::string> after = fuzz::dotFiles(job);
    if (recovers && after.contains(std::string(kit::fileset::kJournalName))) __builtin_trap();
    if (!std::includes(before.begin(), before.end(), after.begin(), after.end())) __builtin_trap();
  }
  return 0;
}
