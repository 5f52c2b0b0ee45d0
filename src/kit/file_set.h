// The files of one run of a program that writes a set of files into the job
// folder (slabcomposer's blocks and layers, the results of Analyse Faces),
// replaced together. Each file is written whole to its temporary as soon as
// its text is complete, so that a write error names it at that point; the
// earlier files stay until commit() puts every temporary in place in one
// last step, with the ending signals held back (a signal that comes during
// the commit takes effect once the new set stands). Temporaries not
// committed are removed with the set, and by the ending signals.
//
// The renames of the commit cannot happen all at once, so they run under a
// journal (kJournalName in the folder), written before the first rename and
// removed once every file is in place:
//   1. the journal names the program, then lists each file, its temporary
//      (none for a file the run deletes) and, when the file exists, the name
//      its earlier text is moved to (".<file>.earlier"), each by its bare
//      name in the folder, with the identity of the temporary and of the
//      earlier file (kind, size and a digest of the bytes: a rename keeps
//      it, and so does a copy of the whole folder);
//   2. for each file in turn: the earlier file to its backup, the temporary
//      over the file;
//   3. the journal is removed: from here on the new set stands;
//   4. the backups are removed.
// A rename that fails in step 2 puts the earlier files back (undo(), which
// reads what each file has reached from the folder itself, and touches a
// file only when it is what the journal says the commit made or set aside)
// and removes the journal, so the earlier set stands whole. A run killed
// within steps 1-3
// leaves the journal: the next run of the same program undoes the commit
// the same way before it writes anything (recoverEarlierRun), when the
// journal and the temporaries and backups it names are the user's own; a
// run of the other program refuses to start while it is there. What a kill leaves
// otherwise (the temporaries of files not yet committed, backups after step
// 3) the next run removes. This guards against a process that stops; the
// files are not synced to disk.
//
// Every file is replaced by name: a symbolic link of a file's name is
// replaced (or, for a deleted file, removed) like a file, and what it leads
// to is never written or deleted.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pending_file.h"

namespace kit::fileset {

// The journal of a commit that is under way, in the job folder.
inline constexpr std::string_view kJournalName = ".slabcomposer-commit";

// How the commit renames a file (rename(2) unless a test gives another).
using Rename = std::function<std::error_code(const std::filesystem::path& from,
                                             const std::filesystem::path& to)>;
std::error_code systemRename(const std::filesystem::path& from, const std::filesystem::path& to);

class FileSet {
 public:
  // The files of a run of the program `owner` (its name in the journal and
  // in the messages about it) in the folder `dir`, committed under the
  // journal `journal` (a program whose files no other program shares may
  // keep a journal of its own).
  FileSet(std::filesystem::path dir, std::string owner, Rename rename = systemRename,
          std::string journal = std::string(kJournalName))
      : dir_(std::move(dir)),
        owner_(std::move(owner)),
        rename_(std::move(rename)),
        journal_(std::move(journal)) {}

  // Writes `text` as the file `name` of the folder to its temporary; a name
  // added again replaces what was added before. Throws textio::FileError
  // naming the file and `unit` when the temporary cannot be created or
  // written.
  void add(std::string_view name, std::string text, int unit = 0);

  // Whether `name` has been added, and its text, read back as the file
  // would be.
  bool holds(std::string_view name) const;
  const std::string& text(std::string_view name) const;

  // The files of the folder that match `pattern` (`*` the only wildcard,
  // case ignored) and are not added by the run are deleted by the commit,
  // under the same journal: until the new set stands they stay.
  void removeAtCommit(std::string pattern);

  // Puts every file in place, in the order added, and deletes the files of
  // removeAtCommit, under the journal. Throws textio::FileError naming the
  // file when the journal cannot be written or a file cannot be put in
  // place; the earlier files then stand, or, when even they cannot all be
  // put back, the journal stays for the next run. The set is empty
  // afterwards.
  void commit();

 private:
  // Writes the journal `text` whole into the folder; returns its path.
  // Throws textio::FileError naming the journal, the program and the
  // system's reason when it cannot.
  std::filesystem::path writeJournal(const std::string& text) const;

  struct Entry {
    std::string name;
    std::string text;
    std::unique_ptr<textio::PendingFile> file;
  };
  std::filesystem::path dir_;
  std::string owner_;
  Rename rename_;
  std::string journal_;
  std::vector<Entry> entries_;
  std::vector<std::string> removed_;
};

// One writer at a time in a folder: a second run would take the first one's
// commit for one cut short and undo it, or remove its temporaries. Held
// (flock on the folder) from construction to destruction; busy() when
// another holds it. A program that writes its files holds it Exclusive;
// Analyse Faces holds it Shared for its whole command, so that no
// slabcomposer replaces the blocks while it reads them (vorfax's own lock
// keeps a second vorfax out of the folder). Where the folder cannot be
// locked, runs go unguarded.
class FolderLock {
 public:
  enum class Mode { Exclusive, Shared };
  explicit FolderLock(const std::filesystem::path& dir, Mode mode = Mode::Exclusive);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

// The program named by the journal in `dir`, when there is one: what stands
// on its first line before " commit" (empty when the first line is not of
// that form, or the journal is not a plain file of the user's own); nothing
// when there is no journal.
std::optional<std::string> unfinishedCommit(const std::filesystem::path& dir);

// The files of the commits of one program, case ignored: `names` those a
// run writes or deletes (`*` the only wildcard), `always` those that every
// commit of it puts in place (no wildcard).
struct CommitFiles {
  std::vector<std::string_view> names;
  std::vector<std::string_view> always;
};

// What a run of `owner` finds of earlier runs in `dir`, before it writes
// anything. A commit of `owner` cut short (its journal present) is undone:
// the earlier files back, the new ones and the temporaries removed, the
// journal last; a file is touched only when it is what the journal says the
// commit made or set aside (a file made since at the name of a new one
// stays). Then the temporaries and backups of the files that match one of
// `files.names` and that no run owns any more are removed. Returns true
// when a commit was undone. Throws textio::FileError when the journal is
// not a plain file or cannot be read, is another user's (its owner is not
// the effective user), is another program's or an earlier version's,
// names anything but a file of its own folder by its bare name,
// names a file that matches none of `files.names`, holds what no commit
// writes, names a set of files that no commit makes (a file twice, or
// without one of `files.always`), when a temporary or backup it names
// stands in the folder as another user's, when the folder does not hold
// what such a commit cut short leaves, or when the earlier files cannot be
// put back; the journal and every file then stay as they are.
// The journal is kJournalName unless `journal` names the program's own.
bool recoverEarlierRun(const std::filesystem::path& dir, std::string_view owner,
                       const CommitFiles& files, const Rename& rename = systemRename,
                       std::string_view journal = kJournalName);

// Removes from `dir` the temporaries and backups (".<file>.earlier") of the
// files that match one of `names` (`*` the only wildcard), and the
// temporaries of the journal `journal` unless it is empty: what a run
// killed outside its commit leaves. Only a program that no other run can be
// writing those names with meanwhile may call it; links are removed, never
// followed.
void removeLeftovers(const std::filesystem::path& dir, const std::vector<std::string_view>& names,
                     std::string_view journal = {});

// Removes from `dir` only the temporaries (".<file>.part-XXXXXX") of the
// files that match one of `names`: what a program that writes each file
// aside and renames it leaves when it is killed. Backups stay: they belong
// to the commit of a file set, whose own recovery puts them back.
void removeTemporaries(const std::filesystem::path& dir,
                       const std::vector<std::string_view>& names);

}  // namespace kit::fileset
