// Folder and file services shared by every kit: the in-process listing,
// copy and delete that stand where the platform's own services stood.
// Names are looked up without regard to case, as the job files may come
// from a system that ignored case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kit::os {

// Changes the current folder; on failure fills `error` and returns false.
bool changeFolder(std::string_view folder, std::string& error);

// The current folder ("" when it cannot be told).
std::string currentFolder();

// Regular files matching `pattern` (`*` the only wildcard, any case), at
// most `room`, sorted; a folder part ("qev/...") is looked up in any case.
std::vector<std::string> listFiles(std::string_view pattern, std::size_t room);

// Copies `from` to `to` through a temporary file and a rename, keeping the
// permission bits of `from`; an existing case variant of `to` is replaced
// under its own name. Throws textio::FileError naming the file that could
// not be read or written and why (a write error carries the system's
// reason: no space, a file-size limit); the earlier `to` then stays.
void copyFileOrFail(std::string_view from, std::string_view to);

// copyFileOrFail for the kit's copies, whose failures are recorded, not
// shown: false and `error` on failure.
bool copyFile(std::string_view from, std::string_view to, std::string& error);

// Deletes the regular files of the current folder matching `pattern`
// without regard to case (`*` the only wildcard), never the folder's lock
// file. A pattern with a folder part is refused. Returns the number deleted;
// `error` tells a failure.
int deleteFiles(std::string_view pattern, std::string& error);

// The lock file of a job folder. A running vorfax holds an advisory lock
// (flock) on it; the file itself is left in the folder, as deleting a file
// that others may be about to lock would let two runs lock two files.
inline constexpr const char* kFolderLockName = "vorfax.lock";

// An exclusive advisory lock on the lock file of the current folder, held
// while the object lives, with a mark on the folder itself that holds when
// the lock file is removed under it; the kernel drops both when the
// process ends, so a crash never leaves a folder locked. Programs this
// process starts do not inherit them.
class FolderLock {
 public:
  enum class Result {
    Held,         // this process holds the folder
    InUse,        // another process holds it
    Unavailable,  // no lock can be had here: problem() says why
  };

  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Opens the lock file (created when missing, never truncated) and locks
  // it without waiting, then marks the folder. A link at its name is not
  // followed. Another vorfax's lock or mark is InUse; a lock refused for
  // any other reason is Unavailable.
  Result acquire();

  // Why the last acquire() found no lock to be had, naming the lock file:
  // it is a folder or a link, or what the system said when it was
  // created, opened or locked.
  const std::string& problem() const { return problem_; }

 private:
  // The folder's mark, set once the lock file is locked: InUse (and
  // nothing held) when another vorfax has marked it.
  Result markFolder();
  void release();
  int fd_ = -1;        // the lock file
  int folderFd_ = -1;  // the folder, marked
  std::string problem_;
};

}  // namespace kit::os
