// The real pliron binary stopped in the middle of a session, by a signal or
// by its input: a list file not yet complete never replaces the earlier
// PLIRON.LST, and nothing of it is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support.h"

namespace pliron {
namespace {

using test::angleMenu;
using test::crlf;
using test::line;
using test::mainMenu;
using test::TempDir;

// pliron in `folder`, its answers and its console on this side.
class Session {
 public:
  explicit Session(const std::filesystem::path& folder) {
    // The answers go through a socket, so that a program that has ended
    // makes a write fail rather than raise SIGPIPE here.
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 ||
        ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, SIG_DFL);
      const int null = ::open("/dev/null", O_WRONLY);
      if (::chdir(folder.c_str()) != 0 || null < 0) ::_exit(127);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(null, 2);
      ::execl(PLIRON_EXE, "pliron", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    answers_ = in[1];
    console_ = out[0];
  }
  ~Session() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      end();
    }
    ::close(answers_);
    ::close(console_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void answer(const std::string& text) const {
    ASSERT_EQ(::send(answers_, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
  }

  // Reads the console until it ends with `text`; false when the program
  // ends first or nothing comes for a long time (a hang guard only).
  bool waitFor(const std::string& text) {
    while (!seen_.ends_with(text)) {
      pollfd p{console_, POLLIN, 0};
      if (::poll(&p, 1, 120000) != 1) return false;
      char buf[4096];
      const ssize_t got = ::read(console_, buf, sizeof buf);
      if (got <= 0) return false;
      seen_.append(buf, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Sends `signal` and returns the wait status.
  int endWith(int signal) {
    ::kill(pid_, signal);
    return end();
  }

  // Closes this side of the console: the program's next write finds no
  // reader.
  void closeConsole() {
    ::close(console_);
    console_ = -1;
  }

  // Waits for the program to end and returns the wait status.
  int ended() { return end(); }

  const std::string& console() const { return seen_; }

 private:
  int end() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  pid_t pid_ = -1;
  int answers_ = -1;
  int console_ = -1;
  std::string seen_;
};

std::set<std::string> filesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// The list files of the sessions below: one left by an earlier session, and
// the list of one angle between two planes of the cell in PLIRON.INP.
const std::string earlier = crlf("results of an earlier session\n");
const std::string header = test::resultsHeader("   4.00000", "   6.00000", "   8.00000",
                                               "  90.00000", "  90.00000", "  90.00000");
const std::string result =
    crlf("     (  1  1  0  )     (  0  1  1  )       ANGLE=  63.66(DEGREES)\n\n");
constexpr std::string_view kCellFile =
    "TITL example\r\nCELL 0.71069   4.0 6.0 8.0  90 90 90\r\nEND\r\n";

TEST(InterruptedSession, AListNotYetClosedNeverReplacesTheEarlierOne) {
  const std::string returnQ = line("Return to angle menu (y/n)?    default=n");
  const struct {
    const char* what;
    int signal;
    std::string answers;
    std::string waitFor;  // the end of the console when the signal is sent
    std::string list;     // PLIRON.LST afterwards
  } cases[] = {
      {"list opened, header written", SIGINT, "1\n\n\n", angleMenu(), earlier},
      {"a result written", SIGTERM, "1\n\n\n1\n1 1 0\n0 1 1\n", returnQ, earlier},
      {"list closed by the return to the main menu", SIGHUP, "1\n\n\n1\n1 1 0\n0 1 1\ny\n6\n",
       angleMenu() + mainMenu(), header + result},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("PLIRON.INP", kCellFile);
    dir.write("PLIRON.LST", earlier);
    int status = 0;
    {
      Session pliron(dir.path());
      pliron.answer(c.answers);
      ASSERT_TRUE(pliron.waitFor(c.waitFor)) << pliron.console();
      status = pliron.endWith(c.signal);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal)
        << "wait status " << status << ", expected exit status " << 128 + c.signal;
    EXPECT_EQ(dir.read("PLIRON.LST"), c.list);
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"PLIRON.INP", "PLIRON.LST"}));
  }
}

// A console whose reader has gone (pliron | head) ends the session as a
// signal does: the earlier list stays, and no part of the new one is left.
TEST(InterruptedSession, AConsoleThatIsGoneLeavesTheEarlierList) {
  TempDir dir;
  dir.write("PLIRON.INP", kCellFile);
  dir.write("PLIRON.LST", earlier);
  int status = 0;
  {
    Session pliron(dir.path());
    pliron.answer("1\n\n\n");
    ASSERT_TRUE(pliron.waitFor(angleMenu())) << pliron.console();
    pliron.closeConsole();
    pliron.answer("1\n1 1 0\n0 1 1\n");
    status = pliron.ended();
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGPIPE)
      << "wait status " << status << ", expected exit status " << 128 + SIGPIPE;
  EXPECT_EQ(dir.read("PLIRON.LST"), earlier);
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"PLIRON.INP", "PLIRON.LST"}));
}

// Every stop of the input while a list file is open (its end, a letter
// where a number is read) leaves PLIRON.LST as the last completed list made
// it: the earlier file, or none when there was none.
TEST(InterruptedSession, AnInputThatStopsTheSessionKeepsTheLastCompletedList) {
  const struct {
    const char* what;
    std::string answers;
    std::string completed;  // the list a completed activity wrote, if any
  } cases[] = {
      {"importance: the input ends after the list-file question", "\n\n\n\n", ""},
      {"importance: a letter where the conditions are read", "2\n2\n\n\n\n\nxyz\n", ""},
      {"spacings: a letter among the indices", "2\n1\n\n\n1 1 x\n", ""},
      {"angles: the input ends after a result", "1\n\n\n1\n1 1 0\n0 1 1\n", ""},
      {"aid: a letter at the MAID MENU", "3\n\n\n\n99 0 0\n\n\nx\n", ""},
      {"a completed list, then the next one cut short",
       "1\n\n\n1\n1 1 0\n0 1 1\ny\n6\n1\n\n\n", header + result},
  };
  for (const auto& c : cases) {
    for (const bool hadList : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (hadList ? ", earlier list" : ", no earlier list"));
      TempDir dir;
      dir.write("PLIRON.INP", kCellFile);
      if (hadList) dir.write("PLIRON.LST", earlier);
      const test::RunResult r = test::runBinary(dir.path(), c.answers);
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("input error"), std::string::npos) << r.err;
      const std::string kept = !c.completed.empty() ? c.completed : hadList ? earlier : "";
      if (kept.empty()) {
        EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"PLIRON.INP"});
      } else {
        EXPECT_EQ(dir.read("PLIRON.LST"), kept);
        EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"PLIRON.INP", "PLIRON.LST"}));
      }
    }
  }
}

}  // namespace
}  // namespace pliron
