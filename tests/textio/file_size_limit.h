// A full disk for one piece of code: `body` runs in a forked child whose
// files may not grow beyond `limit` bytes, with SIGXFSZ ignored, so that a
// write past the limit fails (EFBIG) as a write to a full device does.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace testing_support {

// The child's exit status is what `body` returns (an exception: 99);
// -1 when the child did not end normally.
template <typename Body>
int runWithFileSizeLimit(rlim_t limit, Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(98);
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
