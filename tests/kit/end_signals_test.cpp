// The ending signals, each in a forked child that installs the handler: what
// the handler deletes and the status it ends with.
#include "end_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include "pending_file.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs `body` in a forked child with the three signals at their default
// action first; the wait status of the child.
int inChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

TEST(EndSignals, TheHandlerDeletesTemporariesAndScratchFilesAndEndsWith128PlusTheSignal) {
  // How the signal reaches the program: to the main thread, or to another
  // thread that hands it on.
  const struct {
    const char* how;
    int signal;
    bool fromThread;
  } cases[] = {{"SIGTERM to the main thread", SIGTERM, false},
               {"SIGINT to the main thread", SIGINT, false},
               {"SIGHUP to a worker thread", SIGHUP, true}};
  for (const auto& c : cases) {
    TempFolder folder;
    folder.write("PLIRON.INP", "scratch\n");
    folder.write("Kest", "copy\n");
    folder.write("keep.txt", "kept\n");
    folder.write("block_a.ins", "earlier\n");
    fs::create_directory(folder.path() / "pli_face.lst");  // a folder is not deleted
    const int status = inChild([&] {
      kit::endsignals::install();
      if (!kit::endsignals::setScratchFiles(".", {"pliron.inp", "kest", "pli_face.lst"}))
        ::_exit(2);
      textio::PendingFile block("block_a.ins", 0);
      block.out() << "cut" << std::flush;
      ::chdir("/");  // the list keeps to the job folder
      if (c.fromThread) {
        std::thread worker([&] { ::pthread_kill(::pthread_self(), c.signal); });
        worker.join();
        ::pause();
      } else {
        ::raise(c.signal);
      }
      ::_exit(3);  // the signal did not end the program
    });
    ASSERT_TRUE(WIFEXITED(status)) << c.how;
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << c.how;
    EXPECT_EQ(namesIn(folder.path()), (Names{"block_a.ins", "keep.txt", "pli_face.lst"})) << c.how;
    std::ifstream block(folder.path() / "block_a.ins");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(block), {}), "earlier\n") << c.how;
  }
}

// While a child is awaited a signal is passed on to it and ends the program
// once the child has ended; Ctrl-C belongs to a child that reads the
// terminal and does nothing here.
TEST(EndSignals, WhileAChildIsAwaitedTheSignalIsPassedOnAndEndsThisProgramAfterIt) {
  const struct {
    const char* what;
    int signal;
    bool readsTerminal;
    int status;       // of this program
    bool childKilled;  // by the signal passed on
  } cases[] = {
      {"SIGTERM", SIGTERM, false, 128 + SIGTERM, true},
      {"SIGINT, hidden child", SIGINT, false, 128 + SIGINT, true},
      {"SIGHUP, child on the terminal", SIGHUP, true, 128 + SIGHUP, true},
      {"SIGINT, child on the terminal", SIGINT, true, 0, false},
  };
  for (const auto& c : cases) {
    const int status = inChild([&] {
      kit::endsignals::install();
      // The child runs until this program lets it go (it closes the pipe),
      // or until the signal passed on ends it.
      int release[2];
      if (::pipe(release) != 0) ::_exit(5);
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(release[1]);
        char byte = 0;
        while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
      }
      ::close(release[0]);
      kit::endsignals::awaitChild(child, c.readsTerminal);
      ::raise(c.signal);
      ::close(release[1]);
      int childStatus = 0;
      ::waitpid(child, &childStatus, 0);
      const bool killed = WIFSIGNALED(childStatus) && WTERMSIG(childStatus) == c.signal;
      if (killed != c.childKilled) ::_exit(4);
      kit::endsignals::childEnded();  // ends here when a signal is due
    });
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.what;
  }
}

TEST(EndSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  const int status = inChild([] {
    std::signal(SIGHUP, SIG_IGN);
    kit::endsignals::install();
    ::raise(SIGHUP);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
