// Running outside programs from an argument vector: fork and exec, never a
// shell, so that blanks, quotes, `;`, `&` or `*` in an argument are just
// characters of that argument.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "end_signals.h"
#include "program.h"
#include "runner.h"

#ifdef __linux__
#include <linux/close_range.h>
#endif

namespace kit {
namespace {

// Marks every descriptor above 2 close-on-exec, so that a child gets only
// its standard input, output and error.
void closeExtraDescriptorsOnExec() {
#if defined(__linux__) && defined(CLOSE_RANGE_CLOEXEC)
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
}

// Moves a descriptor of ours above the standard ones (close-on-exec).
// When this process was started with standard input or output closed, a new
// descriptor takes that number, and the child's dup2 onto it would leave it
// close-on-exec: the child would start with that stream closed, and the
// first file it opens would become its input or output.
int aboveStandard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int err = errno;
  ::close(fd);
  errno = err;
  return moved;
}

std::string describeErrno(const std::string& what, int err) {
  return what + ": " + std::strerror(err);
}

// Checks before forking that argv[0] names a runnable regular file.
std::string checkRunnable(const Argv& argv) {
  if (argv.empty() || argv[0].empty()) return "no program given";
  struct stat st{};
  if (::stat(argv[0].c_str(), &st) != 0) return describeErrno(argv[0], errno);
  if (!S_ISREG(st.st_mode)) return argv[0] + ": not a regular file";
  if (::access(argv[0].c_str(), X_OK) != 0) return describeErrno(argv[0], errno);
  return {};
}

// The argument vector as execv takes it, ending with a null pointer. The
// pointers lead into `argv`, which must outlive them.
std::vector<char*> execArgs(const Argv& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

void flushOurOutput() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

// In the child: sets up its standard descriptors and folder, then execs.
// Only async-signal-safe calls from here on. Reports a failure as an errno
// value through `errFd` and ends.
[[noreturn]] void childExec(const char* path, char* const* args, const char* folder,
                            int devNull, bool hidden, bool keepStdin, int errFd, int keptErrors) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (folder != nullptr && ::chdir(folder) != 0) {
    int err = errno;
    (void)!::write(errFd, &err, sizeof err);
    _exit(127);
  }
  if (!keepStdin) ::dup2(devNull, 0);
  if (hidden) {
    ::dup2(devNull, 1);
    ::dup2(keptErrors >= 0 ? keptErrors : devNull, 2);
  }
  ::execv(path, args);
  int err = errno;
  (void)!::write(errFd, &err, sizeof err);
  _exit(127);
}

// Waits until the child has ended, leaving it to be reaped: while it is not
// reaped its process id cannot be given to another process.
void waitUntilEnded(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) return;
  }
}

// Whether the child `pid` has ended (it is left to be reaped).
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno != EINTR;
  return info.si_pid != 0;
}

// What the child `pid` writes into the pipe `fd` while it runs: the first
// `room` bytes are kept, the rest is read and dropped, so that the child
// never stops on a full pipe and nothing grows with what it writes. The
// reading ends when every writer has closed the pipe, or once the child has
// ended while the pipe stays open in a process of its own that it left
// running (which would otherwise keep the caller waiting for that one).
std::string readWhileRunning(int fd, pid_t pid, std::size_t room) {
  // How often the child is looked at while the pipe is silent.
  constexpr int kLookMilliseconds = 100;
  std::string kept;
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int n = ::poll(&ready, 1, kLookMilliseconds);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) {
      if (hasEnded(pid)) break;
      continue;
    }
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::size_t take = std::min(room - kept.size(), static_cast<std::size_t>(got));
    kept.append(buffer, take);
  }
  return kept;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

RunResult runProgram(const Argv& argv, int flags, const std::filesystem::path& folder) {
  RunResult result;
  result.error = checkRunnable(argv);
  if (!result.error.empty()) return result;

  const bool hidden = (flags & CommandHidden) != 0;
  const bool wait = (flags & CommandWait) != 0;
  // A script's input is never handed to a child: only an awaited, visible
  // program shares a terminal on standard input.
  const bool keepStdin = !hidden && wait && ::isatty(0) == 1;

  // Everything the child needs is prepared before fork.
  std::vector<char*> args = execArgs(argv);
  // The program is found from this process's folder, whatever folder the
  // child is started in.
  std::error_code ec;
  const std::string path = std::filesystem::absolute(argv[0], ec).string();
  const std::string folderText = folder.string();
  const char* folderArg = folderText.empty() ? nullptr : folderText.c_str();

  int devNull = aboveStandard(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull < 0) {
    result.error = describeErrno("/dev/null", errno);
    return result;
  }
  // Standard error kept for the caller: a pipe, read while the program
  // runs. Where none can be had it is discarded, as without the flag.
  int keptErrors[2] = {-1, -1};
  if (hidden && wait && (flags & CommandKeepErrors) != 0 &&
      ::pipe2(keptErrors, O_CLOEXEC) == 0) {
    keptErrors[0] = aboveStandard(keptErrors[0]);
    keptErrors[1] = aboveStandard(keptErrors[1]);
    if (keptErrors[0] < 0 || keptErrors[1] < 0) {
      for (int& fd : keptErrors) {
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
    }
  }
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    result.error = describeErrno("pipe", errno);
    for (int fd : {devNull, keptErrors[0], keptErrors[1]})
      if (fd >= 0) ::close(fd);
    return result;
  }
  errPipe[0] = aboveStandard(errPipe[0]);
  errPipe[1] = aboveStandard(errPipe[1]);
  if (errPipe[0] < 0 || errPipe[1] < 0) {
    result.error = describeErrno("pipe", errno);
    for (int fd : {errPipe[0], errPipe[1], devNull, keptErrors[0], keptErrors[1]})
      if (fd >= 0) ::close(fd);
    return result;
  }

  flushOurOutput();
  // A signal now waits until the child, if any, is known to the handler.
  endsignals::SignalsHeld held;
  pid_t pid = ::fork();
  if (pid < 0) {
    result.error = describeErrno("fork", errno);
    for (int fd : {errPipe[0], errPipe[1], devNull, keptErrors[0], keptErrors[1]})
      if (fd >= 0) ::close(fd);
    return result;
  }
  if (pid == 0) {
    endsignals::resetInChild();
    ::close(errPipe[0]);
    closeExtraDescriptorsOnExec();
    if (!wait) {
      // Detached: a session of its own, and a grandchild that init reaps,
      // while the intermediate child ends at once and is reaped below.
      ::setsid();
      pid_t grandchild = ::fork();
      if (grandchild < 0) {
        int err = errno;
        (void)!::write(errPipe[1], &err, sizeof err);
        _exit(127);
      }
      if (grandchild > 0) _exit(0);
    }
    childExec(path.c_str(), args.data(), folderArg, devNull, hidden, keepStdin, errPipe[1],
              keptErrors[1]);
  }

  if (wait) endsignals::awaitChild(pid, keepStdin);
  held.release();
  ::close(errPipe[1]);
  ::close(devNull);
  if (keptErrors[1] >= 0) ::close(keptErrors[1]);
  // The pipe closes on a successful exec; a failure sends its errno first.
  int childErr = 0;
  ssize_t n;
  do {
    n = ::read(errPipe[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  ::close(errPipe[0]);

  if (keptErrors[0] >= 0) {
    result.errors = readWhileRunning(keptErrors[0], pid, Kit::kCommandErrorRoom);
    ::close(keptErrors[0]);
  }
  if (wait) {
    waitUntilEnded(pid);
    endsignals::childEnded();
  }
  int status = waitFor(pid);
  if (n == static_cast<ssize_t>(sizeof childErr)) {
    result.error = describeErrno(argv[0], childErr);
    return result;
  }
  result.started = true;
  result.status = wait ? status : 0;
  return result;
}

std::string execProgram(const Argv& argv) {
  std::string error = checkRunnable(argv);
  if (!error.empty()) return error;
  std::vector<char*> args = execArgs(argv);
  flushOurOutput();
  closeExtraDescriptorsOnExec();
  // The program that takes over gets SIGXFSZ as this one found it.
  const bool restored = textio::program::restoreFileSizeSignal();
  ::execv(args[0], args.data());
  const int execError = errno;
  if (restored) textio::program::ignoreFileSizeSignal();
  return describeErrno(argv[0], execError);
}

}  // namespace kit
