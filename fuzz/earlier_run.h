// What earlier runs left in a job folder, laid from two parts of an input:
// the journal of a commit cut short and the leftovers (temporaries, backups,
// files of either set). For the targets whose programs recover from an
// earlier run before they write anything.
//   the journal   its first line as written, then one field a line (each
//                 line ends in the NUL byte that ends the field in the
//                 journal); empty: no journal
//   the leftovers one file a line, named from the job folder
//                 (".block_a.ins.earlier", ".bl_110.ins.part-AbC123",
//                 "../other/block_a.ins")
// In a journal field and a leftover name, a leading "@" stands for the
// scratch folder, so that whole paths can be given. Every name must stay
// within the scratch folder (taken lexically: the targets lay no links), so
// that a recovery never touches a file of the machine.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"

namespace fuzz {

struct EarlierRun {
  // The files to lay, named from the scratch folder.
  std::vector<std::pair<std::string, std::string>> files;
  // The last part of every field of the journal.
  std::set<std::string> named;
  // False when a name leaves the scratch folder: the input is passed over.
  bool withinScratch = true;
};

namespace detail {

// A name of the input as it is meant: "@" first stands for the scratch
// folder.
inline std::string meant(const std::string& name) {
  return name.starts_with('@') ? scratch().string() + name.substr(1) : name;
}

inline bool withinScratch(const std::filesystem::path& p) {
  const std::filesystem::path normal = p.lexically_normal();
  const std::filesystem::path& root = scratch();
  return std::mismatch(root.begin(), root.end(), normal.begin(), normal.end()).first == root.end();
}

}  // namespace detail

// What `journal` and `leftovers` lay in the folder `job` (named from the
// scratch folder); the journal is laid as `journalName`.
inline EarlierRun earlierRun(const std::string& job, std::string_view journalName,
                             const std::string& journal, const std::string& leftovers) {
  EarlierRun run;
  const std::filesystem::path folder = scratch() / job;
  if (!journal.empty()) {
    const std::size_t header = journal.find('\n');
    std::string text = journal.substr(0, header == std::string::npos ? header : header + 1);
    if (header != std::string::npos) {
      for (const std::string& field : lines(journal.substr(header + 1))) {
        const std::string name = detail::meant(field);
        if (!detail::withinScratch(folder / name)) run.withinScratch = false;
        text += name;
        text += '\0';
        run.named.insert(std::filesystem::path(name).filename().string());
      }
    }
    run.files.emplace_back(job + "/" + std::string(journalName), text);
  }
  for (const std::string& leftover : lines(leftovers)) {
    if (leftover.empty()) continue;
    const std::filesystem::path file = (folder / detail::meant(leftover)).lexically_normal();
    if (!detail::withinScratch(file)) run.withinScratch = false;
    run.files.emplace_back(file.lexically_relative(scratch()).string(),
                           "earlier " + leftover + "\n");
  }
  return run;
}

// The bytes of `file`; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files under the scratch folder, outside `folder`, and their texts.
inline std::map<std::string, std::string> filesOutside(const std::filesystem::path& folder) {
  std::map<std::string, std::string> texts;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(scratch(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path() == folder) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    texts[it->path().string()] = fileText(it->path());
  }
  return texts;
}

// The names in `folder` that start with a dot.
inline std::set<std::string> dotFiles(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string leaf = e.path().filename().string();
    if (leaf.starts_with('.')) names.insert(leaf);
  }
  return names;
}

}  // namespace fuzz
