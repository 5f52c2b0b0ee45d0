/*
 * Writes an output file under a temporary name and renames it over the target only in commit. If
 * commit is never reached, or its rename fails, the destructor removes the temporary file, so the
 * target keeps its earlier content.
 */
#include "shell/pending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio.h"

namespace shell {

namespace fs = std::filesystem;

PendingFile::PendingFile(const char* name, int unit)
    : name_(name), unit_(unit), target_(textio::files::resolve(name)) {
  // The temporary name is a hidden file starting with a dot; mkstemp replaces the six X's in place
  // with a unique suffix, which is why tmpl must end in them.
  std::string tmpl = "." + target_.filename().string() + ".part-XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw textio::FileError(std::strerror(errno), name_, unit_);
  // mkstemp makes the file private; the finished file gets the permissions
  // of any other file the program creates.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temp_ = tmpl;
  out_.open(temp_, std::ios::binary | std::ios::trunc);
  if (!out_) {
    // A constructor that throws gets no destructor call, so the file mkstemp created must be
    // removed here.
    drop();
    throw textio::FileError("cannot open for writing", name_, unit_);
  }
}

PendingFile::~PendingFile() {
  if (!committed_) drop();
}

void PendingFile::commit() {
  textio::files::closeWritten(out_, name_, unit_);
  std::error_code ec;
  // The rename comes after closeWritten, so a write error is reported before the target is
  // touched; if the rename fails, committed_ stays false and the destructor removes the temporary
  // file.
  fs::rename(temp_, target_, ec);
  if (ec) throw textio::FileError(ec.message(), name_, unit_);
  committed_ = true;
}

void PendingFile::drop() {
  if (out_.is_open()) out_.close();
  std::error_code ec;
  fs::remove(temp_, ec);
}

}  // namespace shell
