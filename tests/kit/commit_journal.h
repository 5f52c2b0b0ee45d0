// Journals of a commit of a set of files, laid out as the file sets write
// them: for tests that lay out by hand what a commit cut short leaves in a
// folder, or a journal that no commit wrote.
//
// The journal: a first line "<program> commit", then fields each ended by a
// NUL: the mark "/identities", then five a file: the file, its temporary,
// the identity of the temporary, its backup, the identity of the earlier
// file moved there. An identity is "<kind> <size> <digest>": kind f (a
// file) or l (a link), the size in bytes, the 64-bit FNV-1a digest of the
// bytes (of a link: of the path it holds) in 16 hexadecimal digits.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace test_journal {

// The identity of a file holding `text`.
inline std::string identityOfText(std::string_view text, char kind = 'f') {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
  return std::string(1, kind) + " " + std::to_string(text.size()) + " " + digest;
}

// The identity of the file or link at `p` (not followed).
inline std::string identityOf(const std::filesystem::path& p) {
  if (std::filesystem::is_symlink(p))
    return identityOfText(std::filesystem::read_symlink(p).string(), 'l');
  std::ifstream in(p, std::ios::binary);
  return identityOfText(std::string(std::istreambuf_iterator<char>(in), {}));
}

// An identity that no file of the tests has.
inline const std::string kNoFile = "f 0 0000000000000000";

inline std::string field(std::string_view text) { return std::string(text) + '\0'; }

// The first line and the mark of the journal of `program`.
inline std::string header(std::string_view program) {
  return std::string(program) + " commit\n" + field("/identities");
}

// One file of the journal.
inline std::string entry(std::string_view file, std::string_view temp, std::string_view tempId,
                         std::string_view backup, std::string_view backupId) {
  return field(file) + field(temp) + field(tempId) + field(backup) + field(backupId);
}

// A journal that a neighbour who may write a shared job folder lays
// against the user's file there, with the refusal that it meets.
struct ForeignJournal {
  std::string what;
  std::string journal;
  bool neighbours;      // the journal is the neighbour's (else the user's)
  std::string refused;  // the refusal, without the cure
};

// Against the user's file `file` holding `text`: the neighbour's journal of
// `program` that puts the neighbour's ".<file>.earlier" (holding `theirs`)
// back over it, the neighbour's journal that removes it, and the user's
// journal that names the neighbour's backup. Each names besides the files
// `always` that every commit of the program puts in place, as new files
// whose temporaries are gone (none of them stands in the folder).
inline std::vector<ForeignJournal> foreignJournals(std::string_view program,
                                                   const std::string& file, std::string_view text,
                                                   std::string_view theirs,
                                                   const std::vector<std::string>& always) {
  std::string others;
  for (const std::string& name : always)
    others += entry(name, "." + name + ".part-Ab12Cd", kNoFile, "", "");
  const std::string temp = "." + file + ".part-Ab12Cd", backup = "." + file + ".earlier";
  const std::string putBack = header(program) +
                              entry(file, temp, identityOfText(text), backup,
                                    identityOfText(theirs)) +
                              others;
  const std::string removed =
      header(program) + entry(file, temp, identityOfText(text), "", "") + others;
  const std::string notOwn = "The journal of an earlier run is not your own";
  return {{"the neighbour's journal putting their file back", putBack, true, notOwn},
          {"the neighbour's journal removing " + file, removed, true, notOwn},
          {"the user's journal naming the neighbour's backup", putBack, false,
           "The journal of an earlier run names " + backup + ", which is not your own"}};
}

}  // namespace test_journal
