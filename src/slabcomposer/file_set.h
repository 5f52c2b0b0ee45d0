// The files of one slabcomposer run, replaced together. Each file is written
// whole to its temporary as soon as its text is complete, so that a write
// error names it at that point; the earlier files stay until commit() puts
// every temporary in place in one last step, with the ending signals held
// back. Temporaries not committed are removed with the set, and by the
// ending signals.
//
// The renames of the commit cannot happen all at once, so they run under a
// journal (crystal::kUnfinishedBlocksMark in the folder), written before the
// first rename and removed once every file is in place:
//   1. the journal lists each file, its temporary and, when the file exists,
//      the name its earlier text is moved to (".<file>.earlier");
//   2. for each file in turn: the earlier file to its backup, the temporary
//      over the file;
//   3. the journal is removed: from here on the new set stands;
//   4. the backups are removed.
// A rename that fails in step 2 puts the earlier files back (undo(), which
// reads what each file has reached from the folder itself) and removes the
// journal, so the earlier set stands whole. A run killed within steps 1-3
// leaves the journal: the next run undoes the commit the same way before it
// writes anything (recoverEarlierRun), and the face analysis refuses the
// blocks while the journal is there. What a kill leaves otherwise (the
// temporaries of files not yet committed, backups after step 3) the next
// run removes. This guards against a process that stops; the files are not
// synced to disk.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pending_file.h"

namespace slabcomposer {

// How the commit renames a file (rename(2) unless a test gives another).
using Rename = std::function<std::error_code(const std::filesystem::path& from,
                                             const std::filesystem::path& to)>;
std::error_code systemRename(const std::filesystem::path& from, const std::filesystem::path& to);

class FileSet {
 public:
  explicit FileSet(std::filesystem::path dir, Rename rename = systemRename)
      : dir_(std::move(dir)), rename_(std::move(rename)) {}

  // Writes `text` as the file `name` of the folder to its temporary (each
  // name is added once a run). Throws textio::FileError when the
  // temporary cannot be created or written.
  void add(std::string_view name, std::string text);

  // The text added as `name`, read back as the file would be.
  const std::string& text(std::string_view name) const;

  // Puts every file in place, in the order added, under the journal. Throws
  // textio::FileError naming the file when the journal cannot be written or
  // a file cannot be put in place; the earlier files then stand, or, when
  // even they cannot all be put back, the journal stays for the next run.
  void commit();

 private:
  struct Entry {
    std::string name;
    std::string text;
    std::unique_ptr<textio::PendingFile> file;
  };
  std::filesystem::path dir_;
  Rename rename_;
  std::vector<Entry> entries_;
};

// One run at a time in a folder: a second run would take the first one's
// commit for one cut short and undo it, or remove its temporaries. Held
// (flock on the folder) from construction to destruction; busy() when
// another holds it. Where the folder cannot be locked, runs go unguarded.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& dir);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

// What a run finds of earlier runs in `dir`, before it writes anything. A
// commit cut short (its journal present) is undone: the earlier files back,
// the new ones and the temporaries removed, the journal last. Then the
// temporaries and backups of the files `names` that no run owns any more
// are removed. Returns true when a commit was undone. Throws
// textio::FileError when the journal cannot be read, holds what no commit
// writes, or the earlier files cannot be put back; the journal then stays.
bool recoverEarlierRun(const std::filesystem::path& dir, const std::vector<std::string_view>& names,
                       const Rename& rename = systemRename);

}  // namespace slabcomposer
