// Preloaded (LD_PRELOAD) into the programs a test runs, it plays the
// neighbour who can write the job folder, with certain timing: right after
// a temporary ".<name>.part-XXXXXX" is created exclusively, it replaces the
// new file by a symbolic link. Set by the environment:
//   SWAP_NAME    the file whose temporaries are swapped (exact name);
//   SWAP_TARGET  where the link leads;
//   SWAP_LOG     a file that gets the temporary's name, one line per swap.
// Without SWAP_TARGET nothing is swapped.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

OpenAt realOpenAt() {
  static OpenAt real = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat"));
  return real;
}

bool isSwapped(const char* path, int flags) {
  const char* name = std::getenv("SWAP_NAME");
  if (std::getenv("SWAP_TARGET") == nullptr || name == nullptr) return false;
  if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL)) return false;
  const char* slash = std::strrchr(path, '/');
  const std::string leaf = slash != nullptr ? slash + 1 : path;
  const std::string stem = "." + std::string(name) + ".part-";
  return leaf.size() == stem.size() + 6 && leaf.compare(0, stem.size(), stem) == 0;
}

void note(const char* path) {
  const char* log = std::getenv("SWAP_LOG");
  if (log == nullptr) return;
  const int fd = realOpenAt()(AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = std::string(path) + "\n";
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

int openAndSwap(int dir, const char* path, int flags, mode_t mode) {
  const int fd = realOpenAt()(dir, path, flags, mode);
  if (fd >= 0 && isSwapped(path, flags) && ::unlinkat(dir, path, 0) == 0 &&
      ::symlinkat(std::getenv("SWAP_TARGET"), dir, path) == 0)
    note(path);
  return fd;
}

mode_t modeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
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

}  // extern "C"
