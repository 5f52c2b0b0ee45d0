// Output files written under a temporary name beside their own name and
// renamed over it only when complete: a run that stops half way (a fatal
// file error, a full disk, a bad input line, a signal) leaves the earlier
// file as it was and no cut file.
//
// Every temporary in existence is listed in a fixed-size registry that a
// signal handler may read: removeTemporaries() unlinks them all and is
// async-signal-safe.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "textio.h"

namespace textio {

class PendingFile {
 public:
  // What becomes of an earlier file the user may not write: refused, as
  // writing it in place would be, or replaced all the same (a copy, whose
  // permissions are its source's whatever the earlier copy had).
  enum class Protected { Refused, Replaced };

  // Nothing pending until open().
  PendingFile() = default;
  // Same as open().
  PendingFile(std::string_view name, int unit, const std::filesystem::path& dir = ".",
              Protected earlier = Protected::Refused);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // A file not committed is discarded.
  ~PendingFile();

  // Creates the temporary ".<leaf>.part-XXXXXX" beside the file `name`
  // (looked up in `dir` without regard to case, as files::openWrite does),
  // with the permission bits of the file it replaces (those of any new file
  // when there is none), and opens it for writing. The temporary is created
  // exclusively (never an existing name, never through a link) and then
  // written and given its bits only through the descriptor of that
  // creation, never again by its name. The name itself is
  // replaced: a symbolic link of that name is replaced by the new file, and
  // the file it leads to is never written. A file the user may not write is
  // not replaced unless `earlier` says so: FileError, as when it is opened
  // for writing in place. A name that stands for a character device or a
  // pipe (/dev/null, also through a link) cannot be replaced and is written
  // as it is, through the descriptor that decided so
  // (files::openDeviceOrPipe). A file still pending
  // from an earlier open() is discarded first. Throws FileError naming the
  // file and `unit` when the file cannot be started.
  void open(std::string_view name, int unit, const std::filesystem::path& dir = ".",
            Protected earlier = Protected::Refused);

  // Whether a file is open and not yet committed or discarded.
  bool isOpen() const { return !temp_.empty() || direct_; }

  OutputFile& out() { return out_; }

  // Gives the temporary the permission bits `mode` (a copied program stays
  // runnable), through its descriptor; throws FileError on failure.
  void setPermissions(std::filesystem::perms mode);

  // Closes the temporary; a failed write or close is FileError("write
  // error", name, unit), as files::closeWritten. Lets a set of files be
  // checked whole before any of them replaces its earlier file. Each call
  // also checks that the temporary's name still holds the file written (a
  // link or another file put in its place would be renamed over the
  // result): FileError("write error (its temporary ... was replaced by
  // another file)") when it does not.
  void finishWriting();

  // Finishes writing when that is still to do, then renames the temporary
  // over the file, replacing an existing case variant under its existing
  // name. Nothing pending does nothing.
  void commit();

  // Closes and removes the temporary; the earlier file stays.
  void discard() noexcept;

  // For a caller that puts the file in place itself (a set of files
  // replaced under a journal): the file replaced and its temporary (empty
  // when nothing is pending or the file is written in place), and release(),
  // which forgets a temporary that the caller has renamed.
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temp_; }
  void release() noexcept;

 private:
  // Whether the temporary's name still stands for the file created.
  bool holdsWhatWasWritten() const;
  void closeDescriptor() noexcept;

  std::string name_;
  int unit_ = 0;
  std::filesystem::path target_;  // absolute: a later change of folder does not move it
  std::filesystem::path temp_;    // absolute; empty when nothing is pending
  OutputFile out_;                // over a descriptor of its own
  int fd_ = -1;                   // the temporary as created, until it is put in place
  int slot_ = -1;                 // the registry slot that lists temp_
  bool direct_ = false;           // a device or pipe written as it is
};

namespace pending {

// How many temporaries may exist at one time (a set of files committed
// together holds one for each: about 40 for the results of Analyse Faces),
// and the longest absolute path (with its terminating zero) a temporary may
// have.
inline constexpr std::size_t kCapacity = 64;
inline constexpr std::size_t kPathRoom = 4096;

// Unlinks every temporary listed in the registry. Async-signal-safe: only
// lock-free atomics and unlink(2).
void removeTemporaries() noexcept;

// Whether `leaf` names a temporary of a file named `name` (in any case):
// one that a run stopped by SIGKILL or a power cut leaves behind.
bool isTemporaryOf(std::string_view leaf, std::string_view name);

}  // namespace pending

}  // namespace textio
