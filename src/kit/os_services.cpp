#include "os_services.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "pending_file.h"
#include "textio.h"

namespace fs = std::filesystem;

namespace kit::os {

namespace {

// A write to `out` that failed, named `name`, with the reason the system
// gave for it (a full disk, a file-size limit). Called at once after the
// failing write, so that errno is still the write's own.
textio::FileError writeFailure(const std::string& name) {
  return textio::files::writeError(name, 0, errno);
}

void copyBytes(std::istream& in, std::ostream& out, const std::string& name) {
  std::array<char, 65536> buffer;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    errno = 0;
    out.write(buffer.data(), in.gcount());
    if (!out) throw writeFailure(name);
  }
  // A short file is written only now.
  errno = 0;
  out.flush();
  if (!out) throw writeFailure(name);
}

}  // namespace

bool changeFolder(std::string_view folder, std::string& error) {
  std::string f(folder);
  if (::chdir(f.c_str()) != 0) {
    error = f + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string currentFolder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

std::vector<std::string> listFiles(std::string_view pattern, std::size_t room) {
  std::vector<std::string> names = textio::files::list(pattern, ".");
  if (names.size() > room) names.resize(room);
  return names;
}

void copyFileOrFail(std::string_view from, std::string_view to) {
  std::error_code ec;
  fs::path source = textio::files::resolve(from);
  if (!fs::is_regular_file(source, ec)) {
    throw textio::FileError("no such file", std::string(from), 0);
  }
  fs::path target = textio::files::resolve(to);
  if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return;

  // Copied beside the target and renamed over it: a reader never sees half a
  // file, and a running program of that name is not written into.
  std::ifstream in(source, std::ios::binary);
  if (!in) throw textio::FileError("Cannot open file", source.string(), 0);
  textio::PendingFile copy(to, 0, ".", textio::PendingFile::Protected::Replaced);
  copyBytes(in, copy.out(), std::string(to));
  if (in.bad()) throw textio::FileError("read error", source.string(), 0);
  const fs::perms mode = fs::status(source, ec).permissions();
  if (ec) throw textio::FileError(ec.message(), source.string(), 0);
  copy.setPermissions(mode);
  copy.commit();
}

bool copyFile(std::string_view from, std::string_view to, std::string& error) {
  try {
    copyFileOrFail(from, to);
  } catch (const textio::FileError& e) {
    error = std::string(to) + ": " + e.what();
    return false;
  }
  return true;
}

int deleteFiles(std::string_view pattern, std::string& error) {
  if (pattern.empty() || pattern.find('/') != std::string_view::npos) {
    error = std::string(pattern) + ": not a name in the job folder";
    return 0;
  }
  int deleted = 0;
  for (const std::string& name : textio::files::list(pattern, ".")) {
    if (textio::files::matches(kFolderLockName, name)) continue;
    std::error_code ec;
    if (fs::remove(fs::path(name), ec)) ++deleted;
    else if (ec) error = name + ": " + ec.message();
  }
  return deleted;
}

namespace {

// The mark of a running vorfax on the job folder itself, beside the lock
// on the lock file: the lock file can be removed under a running vorfax
// (a clean-up, a neighbour), and a second one would then lock a new file
// of that name; the folder cannot be removed while it is in use. The mark
// is a read lock on the folder's first byte, owned by the open folder (an
// open-file-description lock, so that it goes with the descriptor and the
// process, and does not touch the flock that slabcomposer and Analyse
// Faces take on the folder). Read locks never exclude each other: each
// vorfax sets its own, then asks whether another one's is there.
struct flock firstByte(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return range;
}

enum class Mark { Set, Taken, NotPossible };

// Sets the mark on the folder open at `fd` and says whether another
// vorfax's mark is there. Where the folder takes no such lock, the lock
// file alone guards it.
Mark setFolderMark(int fd) {
  struct flock mine = firstByte(F_RDLCK);
  if (::fcntl(fd, F_OFD_SETLK, &mine) != 0) return Mark::NotPossible;
  // A write lock would conflict with every read lock but this descriptor's
  // own: the answer names one of another vorfax, or none.
  struct flock others = firstByte(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &others) != 0) return Mark::NotPossible;
  return others.l_type == F_UNLCK ? Mark::Set : Mark::Taken;
}

}  // namespace

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
  if (folderFd_ >= 0) ::close(folderFd_);
  if (fd_ >= 0) ::close(fd_);
  folderFd_ = fd_ = -1;
}

FolderLock::Result FolderLock::markFolder() {
  folderFd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) return Result::Held;
  switch (setFolderMark(folderFd_)) {
    case Mark::Set:
      return Result::Held;
    case Mark::Taken:
      release();
      return Result::InUse;
    case Mark::NotPossible:
      break;
  }
  ::close(folderFd_);
  folderFd_ = -1;
  return Result::Held;
}

FolderLock::Result FolderLock::acquire() {
  if (fd_ >= 0) return Result::Held;
  problem_.clear();
  const fs::path path = textio::files::resolve(kFolderLockName);
  const std::string name = path.filename().string();
  const auto unavailable = [&](const std::string& why) {
    problem_ = name + " " + why;
    return Result::Unavailable;
  };
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_symlink(status)) return unavailable("is a link");
  if (fs::is_directory(status)) return unavailable("is a folder");
  const bool made = !fs::exists(status);
  // Read-only and without truncation: the file's contents never matter. No
  // symbolic link is followed (one put there since), and a FIFO of that
  // name does not block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    const std::string reason = std::strerror(errno);
    return unavailable((made ? "cannot be created (" : "cannot be opened (") + reason + ")");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return Result::InUse;
    return unavailable("cannot be locked (" + std::string(std::strerror(error)) + ")");
  }
  fd_ = fd;
  return markFolder();
}

}  // namespace kit::os
