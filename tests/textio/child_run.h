// One piece of code in a forked child: what the tests run under limits or
// rights that must not reach the test process itself.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Runs `setUp` and then `body` in a forked child. The child's exit status
// is what `body` returns (an exception: 99), `setUpFailed` when `setUp`
// returned false; -1 when the child did not end normally.
template <typename SetUp, typename Body>
int runInChild(SetUp setUp, int setUpFailed, Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!setUp()) ::_exit(setUpFailed);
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
