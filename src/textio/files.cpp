// The file layer: names in a job folder are looked up without regard to
// case (the system's files were written on a case-blind file system), and a
// file that cannot be opened is a FileError.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input_names.h"
#include "textio.h"

namespace fs = std::filesystem;

namespace textio {

namespace {

std::string fileErrorMessage(const std::string& error, const std::string& file, int unit) {
  std::string message = error + ": " + file;
  if (unit != 0) message += " (unit " + std::to_string(unit) + ")";
  return message;
}

// The name and unit of an input, held by the stream itself (in its pword
// slot) so that every reader of the stream can name it.
struct InputName {
  std::string name;
  int unit = 0;
};

int inputNameSlot() {
  static const int slot = std::ios_base::xalloc();
  return slot;
}

// Keeps the slot's InputName owned by exactly one stream: deleted with the
// stream, duplicated when copyfmt copies the slot.
void onInputNameEvent(std::ios_base::event event, std::ios_base& stream, int slot) {
  void*& held = stream.pword(slot);
  if (held == nullptr) return;
  if (event == std::ios_base::erase_event) {
    delete static_cast<InputName*>(held);
    held = nullptr;
  } else if (event == std::ios_base::copyfmt_event) {
    held = new InputName(*static_cast<const InputName*>(held));
  }
}

// Closes `fd`, keeping errno as it was.
void closeKeepingErrno(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
}

}  // namespace

namespace detail {

FileError readError(std::istream& in, const std::exception& cause) {
  const auto* named = static_cast<const InputName*>(in.pword(inputNameSlot()));
  std::string reason;
  if (const auto* failure = dynamic_cast<const std::system_error*>(&cause)) {
    reason = failure->code().message();
  } else {
    reason = cause.what();
  }
  return FileError("read error (" + reason + ")", named ? named->name : std::string("input"),
                   named ? named->unit : 0);
}

}  // namespace detail

FileError::FileError(std::string error, std::string file, int unit)
    : std::runtime_error(fileErrorMessage(error, file, unit)),
      error_(std::move(error)),
      file_(std::move(file)),
      unit_(unit) {}

OutputFile::OutputFile() { init(&buffer_); }

OutputFile::OutputFile(int fd, std::ios::openmode mode) : buffer_(fd, mode) {
  init(&buffer_);
  if (!buffer_.is_open()) {
    closeKeepingErrno(fd);
    setstate(std::ios::failbit);
  }
}

OutputFile::OutputFile(OutputFile&& other)
    : std::ostream(std::move(other)), buffer_(std::move(other.buffer_)) {
  set_rdbuf(&buffer_);
}

OutputFile& OutputFile::operator=(OutputFile&& other) {
  std::ostream::operator=(std::move(other));
  buffer_ = std::move(other.buffer_);
  return *this;
}

void OutputFile::close() {
  if (!buffer_.close()) setstate(std::ios::failbit);
}

namespace files {

namespace {

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldCase(x) == foldCase(y); });
}

namespace {

// `dir / relative`, leaving out a leading "." so that names stay as short
// as the caller gave them.
fs::path join(const fs::path& dir, const fs::path& relative) {
  if (dir.empty() || dir == ".") return relative;
  return dir / relative;
}

fs::path listable(const fs::path& dir) { return dir.empty() ? fs::path(".") : dir; }

bool entryExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The entry of `dir` named `component` in some case: the exact name when it
// exists, else the first case variant in name order; empty when none.
std::string findComponent(const fs::path& dir, const std::string& component) {
  if (entryExists(listable(dir) / component)) return component;
  std::string best;
  std::error_code ec;
  for (fs::directory_iterator it(listable(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (sameIgnoringCase(candidate, component) && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

// Looks up each component of the relative `name` in turn below `base`;
// from the first one that does not exist on, the components stay as
// spelled. The result is relative, like `name`.
fs::path resolveBelow(const fs::path& base, const fs::path& name) {
  fs::path out;
  bool present = true;
  for (const fs::path& part : name) {
    const std::string component = part.string();
    if (component.empty()) continue;
    if (present && component != "." && component != "..") {
      const std::string found = findComponent(join(base, out), component);
      if (!found.empty()) {
        out /= found;
        continue;
      }
      present = false;
    }
    out /= component;
  }
  return out;
}

fs::path resolvePath(const fs::path& name, const fs::path& dir) {
  if (name.is_absolute()) return name.root_path() / resolveBelow(name.root_path(), name.relative_path());
  return join(dir, resolveBelow(dir, name));
}

std::string describeErrno(int error) {
  return error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

bool isFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Creates `path` anew: the name is removed (a link, or a file that shares
// its text with another) and a new file created in its place (O_EXCL, so
// that whatever is put back meanwhile is refused, not followed). `earlier`
// is the file found at the name, open, or -1 when the name was a link: the
// new file has its permission bits when the name removed was that very
// file (its count of names fell), else those of any new file. The
// descriptor, or -1 with errno set.
int createAnew(const fs::path& path, int earlier) {
  struct stat before {};
  struct stat after {};
  const bool file = earlier >= 0 && ::fstat(earlier, &before) == 0 && S_ISREG(before.st_mode);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  const bool removed = file && ::fstat(earlier, &after) == 0 && after.st_nlink < before.st_nlink;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0 && removed && ::fchmod(fd, before.st_mode & 0777) != 0) {
    closeKeepingErrno(fd);
    return -1;
  }
  return fd;
}

// Writes the whole `text` to `fd`; false with errno set when it cannot.
bool writeWhole(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A file of the folder's own in place of the one open as `fd`, which
// shares its text with another name, holding that text (read through `fd`
// itself): the other name keeps its file as it was. Closes `fd`; the new
// descriptor, or -1 with errno set.
int copyAnew(const fs::path& path, int fd) {
  std::string text;
  // Opened for writing alone, it may not be read: as when no copy can be
  // opened for reading.
  const int flags = ::fcntl(fd, F_GETFL);
  const bool writeOnly = flags != -1 && (flags & O_ACCMODE) == O_WRONLY;
  if (writeOnly) errno = EACCES;
  if (flags == -1 || writeOnly || !readToEnd(fd, [&](std::string_view piece) { text += piece; })) {
    closeKeepingErrno(fd);
    return -1;
  }
  const int own = createAnew(path, fd);
  closeKeepingErrno(fd);
  if (own >= 0 && !writeWhole(own, text)) {
    const int error = errno != 0 ? errno : EIO;
    ::close(own);
    errno = error;
    return -1;
  }
  return own;
}

// Opens `path` for writing (from its start, or appending) without writing
// through a link of that name: a symbolic link there is replaced by a new
// file, and so is a file that shares its text with another name (a hard
// link, which a neighbour who can write the folder may lay to a file of
// theirs), the new one holding that text when it is appended to, and
// anything else that is no file (a pipe put there since the name was looked
// at). A file of its own is written in place, as it is (its bits, its
// owner), and not emptied here. The descriptor, or -1 with errno set.
int openOwnFile(const fs::path& path, bool append) {
  // Readable too when appending, so that the text of a shared file is read
  // from the very file opened; a file the user may write but not read is
  // appended to all the same.
  const int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0);
  int fd = ::open(path.c_str(), flags | (append ? O_RDWR : O_WRONLY), 0666);
  if (fd < 0 && append && errno == EACCES) fd = ::open(path.c_str(), flags | O_WRONLY, 0666);
  if (fd < 0) return errno == ELOOP ? createAnew(path, -1) : -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    closeKeepingErrno(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return createAnew(path, -1);
  }
  if (st.st_nlink > 1) {
    if (append) return copyAnew(path, fd);
    const int own = createAnew(path, fd);
    closeKeepingErrno(fd);
    return own;
  }
  return fd;
}

// The stream over `fd`, open for writing with `mode`; throws FileError
// (`what`, naming `path` and `unit`) when there is none, `fd` then closed.
OutputFile streamOver(int fd, std::ios::openmode mode, const fs::path& path, int unit,
                      std::string_view what) {
  errno = 0;
  OutputFile out(fd, mode);
  if (!out.is_open()) throw FileError(std::string(what) + describeErrno(errno), path.string(), unit);
  return out;
}

OutputFile openForWriting(std::string_view name, int unit, const fs::path& dir, bool append,
                          const char* what) {
  const fs::path path = resolve(name, dir);
  if (isFolder(path)) throw FileError(std::string(what) + " (is a folder)", path.string(), unit);
  const std::ios::openmode mode =
      std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc);
  if (OutputFile device = openDeviceOrPipe(path, unit, what, mode); device.is_open())
    return device;
  errno = 0;
  const int fd = openOwnFile(path, append);
  if (fd < 0) throw FileError(what + describeErrno(errno), path.string(), unit);
  OutputFile out = streamOver(fd, mode, path, unit, what);
  // Emptied only now that it is known to be the folder's own and its
  // stream stands: a start that fails before then leaves the earlier text.
  if (!append && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    out.close();
    throw FileError(what + describeErrno(error), path.string(), unit);
  }
  return out;
}

// Opens the resolved `path` for reading and names the stream for its read
// errors; a folder in its place is a file error. The stream is closed when
// the file could not be opened (errno tells why).
std::ifstream openResolved(const fs::path& path, int unit) {
  if (isFolder(path)) throw FileError("Cannot open file (is a folder)", path.string(), unit);
  errno = 0;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (in) nameInput(in, path.string(), unit);
  return in;
}

}  // namespace

bool readToEnd(int fd, const std::function<void(std::string_view)>& take) {
  char block[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    take(std::string_view(block, static_cast<std::size_t>(n)));
    at += n;
  }
}

OutputFile openDeviceOrPipe(const fs::path& path, int unit, std::string_view what,
                            std::ios::openmode mode) {
  // Neither created nor emptied: whatever the name leads to when it is
  // opened (a link may be turned meanwhile) is only looked at, and a file
  // that is no device or pipe is closed untouched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0) {
    if (::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
      return streamOver(fd, mode, path, unit, what);
    ::close(fd);
    return {};
  }
  // Only the reason is told: a device or pipe there that does not open is
  // the error of writing it, anything else is left to the other ways.
  const int error = errno;
  if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
    throw FileError(std::string(what) + describeErrno(error), path.string(), unit);
  return {};
}

fs::path resolve(std::string_view name, const fs::path& dir) {
  return resolvePath(fs::path(name), dir);
}

bool exists(std::string_view name, const fs::path& dir) {
  const fs::path path = resolve(name, dir);
  std::error_code ec;
  return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

std::optional<Stamp> stamp(std::string_view name, const fs::path& dir) {
  struct stat st{};
  if (::stat(resolve(name, dir).c_str(), &st) != 0) return std::nullopt;
  const auto nanoseconds = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
               static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim),
               nanoseconds(st.st_ctim)};
}

std::ifstream openRead(std::string_view name, int unit, const fs::path& dir) {
  const fs::path path = resolve(name, dir);
  std::error_code ec;
  if (!fs::exists(path, ec)) throw FileError("File not found", path.string(), unit);
  std::ifstream in = openResolved(path, unit);
  if (!in) throw FileError("Cannot open file" + describeErrno(errno), path.string(), unit);
  return in;
}

std::ifstream openIfPresent(std::string_view name, int unit, const fs::path& dir) {
  return openResolved(resolve(name, dir), unit);
}

std::string unreadableReason(std::string_view name, const fs::path& dir) {
  const fs::path path = resolve(name, dir);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A folder on the way that cannot be searched is not a missing file.
    if (errno == ENOENT || errno == ENOTDIR) return std::string(kNotFound);
    return std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return std::string(kIsFolder);
  errno = 0;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (in) return {};
  return errno != 0 ? std::string(std::strerror(errno)) : std::string("cannot be opened");
}

void nameInput(std::istream& in, std::string name, int unit) {
  const int slot = inputNameSlot();
  void*& held = in.pword(slot);
  if (held != nullptr) {
    *static_cast<InputName*>(held) = InputName{std::move(name), unit};
    return;
  }
  held = new InputName{std::move(name), unit};
  in.register_callback(onInputNameEvent, slot);
}

OutputFile openWrite(std::string_view name, int unit, const fs::path& dir) {
  return openForWriting(name, unit, dir, false, "Cannot create file");
}

OutputFile openAppend(std::string_view name, int unit, const fs::path& dir) {
  return openForWriting(name, unit, dir, true, "Cannot open file for appending");
}

FileError writeError(std::string_view name, int unit, int error) {
  return FileError("write error" + describeErrno(error), std::string(name), unit);
}

namespace {

// Whether `error` is one that the system gives for a write to a file that
// is open: what a full disk, a quota, a file-size limit or the device made
// of it, never what a later call of another kind left in errno.
bool isWriteFailure(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO;
}

}  // namespace

void closeWritten(OutputFile& out, std::string_view name, int unit) {
  // A write that failed before left its lines in the buffer, and the close
  // tries them again: the system then tells why, as it did the first time.
  // A text written past the buffer in one write left nothing there: its
  // reason is still in errno when the writer closes right after it.
  const int earlier = !out && isWriteFailure(errno) ? errno : 0;
  errno = 0;
  out.close();
  if (!out) throw writeError(name, unit, errno != 0 ? errno : earlier);
}

bool removeAll(std::string_view name, const fs::path& dir) {
  const fs::path given(name);
  const std::string leaf = given.filename().string();
  if (leaf.empty() || leaf == "." || leaf == "..") return false;
  const fs::path folder = given.has_parent_path() ? resolvePath(given.parent_path(), dir) : dir;
  std::vector<fs::path> doomed;
  std::error_code ec;
  for (fs::directory_iterator it(listable(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    if (sameIgnoringCase(it->path().filename().string(), leaf) &&
        !fs::is_directory(it->symlink_status(statusError))) {
      doomed.push_back(it->path());
    }
  }
  bool removed = false;
  for (const fs::path& path : doomed) {
    std::error_code removeError;
    if (fs::remove(path, removeError)) removed = true;
  }
  return removed;
}

std::vector<std::string> list(std::string_view pattern, const fs::path& dir) {
  const fs::path given(pattern);
  const std::string leafPattern = given.filename().string();
  // A folder part is looked up like any name and kept in front of each
  // result, so that a result opens from the same `dir`.
  fs::path folderPart;
  if (given.has_parent_path()) {
    const fs::path parent = given.parent_path();
    folderPart = parent.is_absolute() ? resolvePath(parent, dir) : resolveBelow(dir, parent);
  }
  const fs::path folder = folderPart.is_absolute() ? folderPart : join(dir, folderPart);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(listable(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    const std::string leaf = it->path().filename().string();
    if (matches(leafPattern, leaf) && fs::is_regular_file(it->status(statusError))) {
      names.push_back(folderPart.empty() ? leaf : (folderPart / leaf).string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool matches(std::string_view pattern, std::string_view name) {
  // Classic wildcard match: on a mismatch, let the latest `*` swallow one
  // more character and try again from there.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && foldCase(pattern[p]) == foldCase(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace files

}  // namespace textio
