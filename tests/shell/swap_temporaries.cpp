// Preloaded (LD_PRELOAD) into the programs a test runs, it plays the
// neighbour who can write the job folder, with certain timing, or a system
// without /proc. Set by the environment:
//   SWAP_NAME    the file whose temporaries are swapped (exact name): right
//                after a temporary ".<name>.part-XXXXXX" is created
//                exclusively, the new file is replaced by a symbolic link;
//   SWAP_TARGET  where that link leads (without it nothing is swapped);
//   TURN_NAME    a symbolic link (its exact name) that is turned right
//                after each look of the program through it (a stat that
//                follows it, or an open of it that creates nothing): from
//                /dev/null to TURN_TARGET, and back at the next look, and so
//                on. Each process counts its own looks, and leaves its
//                first TURN_SKIP looks (0 when unset) alone;
//   SWAP_LOG     a file that gets a line for each swap or turn;
//   HIDE_PROC    when set, every open, stat, access and readlink of a path
//                under /proc/ fails with ENOENT, as where /proc is not
//                mounted;
//   NO_FDOPEN    when set, fdopen fails (ENOMEM): no stream can be had over
//                a descriptor;
//   NO_FD_ACCESS when set, a check of access rights on a descriptor
//                (faccessat with AT_EMPTY_PATH) fails with EPERM, as a
//                container's system-call filter that does not know the call
//                makes it fail.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename F> F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenAt = int (*)(int, const char*, int, ...);

OpenAt realOpenAt() {
  static OpenAt openAt = real<OpenAt>("openat");
  return openAt;
}

std::string leafOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool isSwapped(const char* path, int flags) {
  const char* name = std::getenv("SWAP_NAME");
  if (std::getenv("SWAP_TARGET") == nullptr || name == nullptr) return false;
  if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL)) return false;
  const std::string leaf = leafOf(path);
  const std::string stem = "." + std::string(name) + ".part-";
  return leaf.size() == stem.size() + 6 && leaf.compare(0, stem.size(), stem) == 0;
}

void note(const std::string& what) {
  const char* log = std::getenv("SWAP_LOG");
  if (log == nullptr) return;
  const int fd = realOpenAt()(AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = what + "\n";
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

// Whether `path` lies under /proc, when the system is to have none.
bool hidden(const char* path) {
  return std::getenv("HIDE_PROC") != nullptr && path != nullptr &&
         std::strncmp(path, "/proc/", 6) == 0;
}

// Called after each look through `path` (relative to `dir`): turns the
// link from where it leads to the other of its two targets.
void looked(int dir, const char* path) {
  const char* name = std::getenv("TURN_NAME");
  const char* target = std::getenv("TURN_TARGET");
  if (name == nullptr || target == nullptr || path == nullptr || leafOf(path) != name) return;
  static std::atomic<int> looks{0};
  const char* skip = std::getenv("TURN_SKIP");
  if (++looks <= (skip != nullptr ? std::atoi(skip) : 0)) return;
  const int error = errno;
  char led[4096];
  const ssize_t n = ::readlinkat(dir, path, led, sizeof led - 1);
  if (n >= 0) {
    const std::string next =
        std::string(led, static_cast<std::size_t>(n)) == target ? "/dev/null" : target;
    if (::unlinkat(dir, path, 0) == 0 && ::symlinkat(next.c_str(), dir, path) == 0)
      note("turned " + std::string(path) + " to " + next);
  }
  errno = error;
}

int openAndSwap(int dir, const char* path, int flags, mode_t mode) {
  if (hidden(path)) {
    errno = ENOENT;
    return -1;
  }
  const int fd = realOpenAt()(dir, path, flags, mode);
  if (fd >= 0 && isSwapped(path, flags) && ::unlinkat(dir, path, 0) == 0 &&
      ::symlinkat(std::getenv("SWAP_TARGET"), dir, path) == 0)
    note(path);
  if ((flags & (O_CREAT | O_NOFOLLOW)) == 0) looked(dir, path);
  return fd;
}

mode_t modeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// A call on a path: refused under a hidden /proc, else made, and counted
// as a look through the path when it follows a link.
template <typename Call> int onPath(int dir, const char* path, bool follows, Call call) {
  if (hidden(path)) {
    errno = ENOENT;
    return -1;
  }
  const int result = call();
  if (follows) looked(dir, path);
  return result;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openAndSwap(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openAndSwap(AT_FDCWD, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openAndSwap(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openAndSwap(dir, path, flags, mode);
}

// The C library opens files for its streams by itself, past the calls
// above.
FILE* fopen(const char* path, const char* mode) {
  using Fopen = FILE* (*)(const char*, const char*);
  static Fopen call = real<Fopen>("fopen");
  if (hidden(path)) {
    errno = ENOENT;
    return nullptr;
  }
  FILE* file = call(path, mode);
  if (mode[0] == 'r') looked(AT_FDCWD, path);
  return file;
}

FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

FILE* fdopen(int fd, const char* mode) {
  using Fdopen = FILE* (*)(int, const char*);
  static Fdopen call = real<Fdopen>("fdopen");
  if (std::getenv("NO_FDOPEN") != nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  return call(fd, mode);
}

int stat(const char* path, struct stat* st) {
  using Stat = int (*)(const char*, struct stat*);
  static Stat call = real<Stat>("stat");
  return onPath(AT_FDCWD, path, true, [&] { return call(path, st); });
}

int stat64(const char* path, struct stat64* st) {
  using Stat = int (*)(const char*, struct stat64*);
  static Stat call = real<Stat>("stat64");
  return onPath(AT_FDCWD, path, true, [&] { return call(path, st); });
}

int lstat(const char* path, struct stat* st) {
  using Stat = int (*)(const char*, struct stat*);
  static Stat call = real<Stat>("lstat");
  return onPath(AT_FDCWD, path, false, [&] { return call(path, st); });
}

int lstat64(const char* path, struct stat64* st) {
  using Stat = int (*)(const char*, struct stat64*);
  static Stat call = real<Stat>("lstat64");
  return onPath(AT_FDCWD, path, false, [&] { return call(path, st); });
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  using Stat = int (*)(int, const char*, struct stat*, int);
  static Stat call = real<Stat>("fstatat");
  return onPath(dir, path, (flags & AT_SYMLINK_NOFOLLOW) == 0 && *path != '\0',
                [&] { return call(dir, path, st, flags); });
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
  using Stat = int (*)(int, const char*, struct stat64*, int);
  static Stat call = real<Stat>("fstatat64");
  return onPath(dir, path, (flags & AT_SYMLINK_NOFOLLOW) == 0 && *path != '\0',
                [&] { return call(dir, path, st, flags); });
}

int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st) {
  using Statx = int (*)(int, const char*, int, unsigned, struct statx*);
  static Statx call = real<Statx>("statx");
  return onPath(dir, path, (flags & AT_SYMLINK_NOFOLLOW) == 0 && *path != '\0',
                [&] { return call(dir, path, flags, mask, st); });
}

int access(const char* path, int mode) {
  using Access = int (*)(const char*, int);
  static Access call = real<Access>("access");
  return onPath(AT_FDCWD, path, true, [&] { return call(path, mode); });
}

int faccessat(int dir, const char* path, int mode, int flags) {
  using Access = int (*)(int, const char*, int, int);
  static Access call = real<Access>("faccessat");
  if ((flags & AT_EMPTY_PATH) != 0 && std::getenv("NO_FD_ACCESS") != nullptr) {
    errno = EPERM;
    return -1;
  }
  return onPath(dir, path, (flags & AT_SYMLINK_NOFOLLOW) == 0 && *path != '\0',
                [&] { return call(dir, path, mode, flags); });
}

ssize_t readlink(const char* path, char* text, size_t room) {
  using Readlink = ssize_t (*)(const char*, char*, size_t);
  static Readlink call = real<Readlink>("readlink");
  if (hidden(path)) {
    errno = ENOENT;
    return -1;
  }
  return call(path, text, room);
}

}  // extern "C"
