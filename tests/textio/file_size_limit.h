// A full disk for one piece of code: `body` runs in a forked child whose
// files may not grow beyond `limit` bytes, with SIGXFSZ ignored, so that a
// write past the limit fails (EFBIG) as a write to a full device does; and
// a whole program run under such a limit.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include "child_run.h"

namespace testing_support {

// The child's exit status is what `body` returns (an exception: 99);
// -1 when the child did not end normally.
template <typename Body>
int runWithFileSizeLimit(rlim_t limit, Body body) {
  return runInChild(
      [limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        return ::setrlimit(RLIMIT_FSIZE, &r) == 0;
      },
      98, body);
}

// What a program run under a file-size limit did: its exit status (-1 when
// it did not exit), the signal that ended it (0 when none), and its standard
// output and error together.
struct LimitedRun {
  int status = -1;
  int signal = 0;
  std::string output;
};

// Runs the program `exe` (no arguments, standard input /dev/null) in
// `folder` with a file-size limit of `limit` bytes and SIGXFSZ at its
// default action, as a user's `ulimit -f` leaves it: what keeps the
// program alive past the limit is the program's own doing.
inline LimitedRun runProgramWithFileSizeLimit(const std::string& exe,
                                              const std::filesystem::path& folder, rlim_t limit) {
  LimitedRun run;
  int out[2];
  if (::pipe(out) != 0) return run;
  const std::string where = folder.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const int none = ::open("/dev/null", O_RDONLY);
    if (none < 0 || ::dup2(none, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(out[1], 2) < 0 ||
        ::chdir(where.c_str()) != 0)
      ::_exit(98);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(98);
    ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return run;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace testing_support
