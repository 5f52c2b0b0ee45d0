#include "os_services.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "textio.h"

namespace fs = std::filesystem;

namespace kit::os {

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

bool copyFile(std::string_view from, std::string_view to, std::string& error) {
  std::error_code ec;
  fs::path source = textio::files::resolve(from);
  if (!fs::is_regular_file(source, ec)) {
    error = std::string(from) + ": no such file";
    return false;
  }
  fs::path target = textio::files::resolve(to);
  if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return true;

  // Copy beside the target and rename over it: a reader never sees half a
  // file, and a running program of that name is not written into.
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string tmpl = (dir / ("." + target.filename().string() + ".copy-XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    error = std::string(to) + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  fs::path tmp(tmpl);
  fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    const fs::perms mode = fs::status(source, ec).permissions();
    if (!ec) fs::permissions(tmp, mode, fs::perm_options::replace, ec);
  }
  if (!ec) fs::rename(tmp, target, ec);
  if (ec) {
    error = std::string(to) + ": " + ec.message();
    std::error_code ignored;
    fs::remove(tmp, ignored);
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

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

FolderLock::Result FolderLock::acquire() {
  if (fd_ >= 0) return Result::Held;
  const std::string path = textio::files::resolve(kFolderLockName).string();
  // Read-only and without truncation: the file's contents never matter. No
  // symbolic link is followed, and a FIFO of that name does not block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return Result::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Result::InUse : Result::Unavailable;
  }
  fd_ = fd;
  return Result::Held;
}

}  // namespace kit::os
