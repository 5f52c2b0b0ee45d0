// slabcomposer on a packed cell, in a job folder that may hold what an
// earlier run left. The parts of the input (cut at NUL bytes), in order:
//   0  p1p.ins
//   1  the command line, one argument a line ("VORFAX" for the reduced
//      mode, nothing for the full mode)
//   2  the journal of an earlier commit cut short: its first line as
//      written, then one field a line (each line ends in the NUL byte
//      that ends the field in the journal); empty: no journal
//   3  the leftovers of earlier runs: one file a line, named from the job
//      folder (".block_a.ins.earlier", ".bl_110.ins.part-AbC123",
//      "../other/block_a.ins")
// In a journal field and a leftover name, a leading "@" stands for the
// scratch folder, so that whole paths can be given.
// The re-read rules of the block files are tried on p1p.ins itself; then
// the whole program runs: the recovery of the earlier run, the block
// builder and, in the full mode, the layer extraction, which reads the
// blocks just written back. A read either gives a structure or ends in the
// file error naming the file; the program ends with one of its own
// statuses (0 done, 1 refused input, 2 file error), never crashes or hangs,
// and says why when it does not end with 0. A run that ends with 0 leaves
// no journal, and no file whose name starts with a dot that was not there
// before it (a temporary, a backup or the journal of its own) but the
// files the journal names, which the recovery may put back.
//
// Harness precondition: every journal field and leftover name stays within
// the scratch folder (taken lexically: the harness lays no links), so that
// the recovery never touches a file of the machine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "crystal/block_exchange.h"
#include "fuzz_support.h"
#include "slabcomposer/slabcomposer.h"
#include "slabcomposer/structure_reader.h"
#include "textio.h"

namespace {

enum Part { Cell, CommandLine, Journal, Leftovers, kParts };

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A name of the input as it is meant: "@" first stands for the scratch
// folder.
std::string meant(const std::string& name) {
  return name.starts_with('@') ? fuzz::scratch().string() + name.substr(1) : name;
}

// Whether `name`, taken from `folder`, names a file within the scratch
// folder.
bool withinScratch(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path p = (folder / name).lexically_normal();
  const std::filesystem::path& root = fuzz::scratch();
  return std::mismatch(root.begin(), root.end(), p.begin(), p.end()).first == root.end();
}

// The names in `folder` that start with a dot.
std::set<std::string> dotFiles(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string leaf = e.path().filename().string();
    if (leaf.starts_with('.')) names.insert(leaf);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), kParts);
  const std::filesystem::path job = fuzz::scratch() / "job";
  std::vector<std::pair<std::string, std::string>> files = {{"job/p1p.ins", p[Cell]}};
  std::set<std::string> named;  // the leaves of the journal's fields
  if (!p[Journal].empty()) {
    const std::size_t header = p[Journal].find('\n');
    std::string journal = p[Journal].substr(0, header == std::string::npos ? header : header + 1);
    if (header != std::string::npos) {
      for (const std::string& field : lines(p[Journal].substr(header + 1))) {
        if (!withinScratch(job, meant(field))) return 0;
        journal += meant(field);
        named.insert(std::filesystem::path(field).filename().string());
        journal += '\0';
      }
    }
    files.emplace_back("job/" + std::string(crystal::kUnfinishedBlocksMark), journal);
  }
  for (const std::string& name : lines(p[Leftovers])) {
    if (name.empty()) continue;
    if (!withinScratch(job, meant(name))) return 0;
    const std::filesystem::path file = (job / meant(name)).lexically_normal();
    files.emplace_back(file.lexically_relative(fuzz::scratch()).string(), "earlier " + name + "\n");
  }
  fuzz::lay(files);

  for (const auto* rules : {&slabcomposer::kPackedCellRules, &slabcomposer::kRereadRules}) {
    try {
      (void)slabcomposer::readStructure("p1p.ins", job, *rules);
    } catch (const textio::FileError&) {
    }
  }
  std::set<std::string> before = dotFiles(job);
  before.insert(named.begin(), named.end());
  std::ostringstream out, err;
  const int status = slabcomposer::run(lines(p[CommandLine]), job, out, err);
  // For writing seeds: VORFAX_FUZZ_ECHO=1 shows what the program wrote.
  if (std::getenv("VORFAX_FUZZ_ECHO") != nullptr)
    std::fprintf(stderr, "%s%sstatus %d\n", out.str().c_str(), err.str().c_str(), status);
  if (status != slabcomposer::kExitOk && status != slabcomposer::kExitRefused &&
      status != slabcomposer::kExitFileError) {
    __builtin_trap();
  }
  // Every refusal and file error says why.
  if (status != slabcomposer::kExitOk && err.str().empty()) __builtin_trap();
  if (status == slabcomposer::kExitOk) {
    const std::set<std::string> after = dotFiles(job);
    if (after.contains(std::string(crystal::kUnfinishedBlocksMark))) __builtin_trap();
    if (!std::includes(before.begin(), before.end(), after.begin(), after.end())) __builtin_trap();
  }
  return 0;
}
