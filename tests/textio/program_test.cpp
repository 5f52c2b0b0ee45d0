#include "program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "job_folder.h"
#include "pending_file.h"
#include "textio.h"

namespace {

using ProgramEnd = JobFolder;

// What escapes a main is named after the program, the temporaries of
// unfinished files go, and the status is 1.
TEST_F(ProgramEnd, AnEscapedExceptionIsNamedAndLeavesNoTemporary) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a file error",
       [] { throw textio::FileError("read error (Input/output error)", "a.lst", 7); },
       "prog: read error (Input/output error): a.lst (unit 7)\n"},
      {"a library error", [] { throw std::runtime_error("filesystem error: gone"); },
       "prog: filesystem error: gone\n"},
      {"something else", [] { throw 42; }, "prog: unexpected error\n"},
  };
  for (const Case& c : cases) {
    textio::PendingFile out("result.lst", 3, dir_);
    out.out() << "half";
    std::ostringstream err;
    int status = -1;
    try {
      c.raise();
    } catch (...) {
      status = textio::program::escaped("prog", err);
    }
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(err.str(), c.message) << c.what;
    EXPECT_EQ(entries(), std::vector<std::string>{}) << c.what;
    out.discard();
  }
}

// With SIGXFSZ ignored a write beyond the file-size limit fails with EFBIG
// and the program lives on; restored, the signal has its default action
// again (for the programs it starts).
TEST_F(ProgramEnd, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
  const std::string path = (dir_ / "big.dat").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    textio::program::ignoreFileSizeSignal();
    const rlimit r{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(98);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char text[32] = {};
    if (fd < 0 || ::write(fd, text, 16) != 16) ::_exit(97);
    const bool failed = ::write(fd, text, 16) < 0 && errno == EFBIG;
    if (!failed) ::_exit(96);
    if (!textio::program::restoreFileSizeSignal()) ::_exit(95);
    struct sigaction now {};
    ::sigaction(SIGXFSZ, nullptr, &now);
    ::_exit(now.sa_handler == SIG_DFL ? 0 : 94);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
