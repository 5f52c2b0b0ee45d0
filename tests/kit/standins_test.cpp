// The stand-ins shipped in the installation folder: without a terminal they
// return at once and start nothing; the help viewer shows its text on the
// controlling terminal.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

#include "kit.h"
#include "runner.h"
#include "temp_folder.h"

namespace {

std::string shipped(const char* name) { return std::string(SUITE_EXE) + "/" + name; }

// Runs `argv` as vorfax runs an outside program (`flags` of IOsCommand) from
// a child process in a session of its own: with `terminal`, one whose
// controlling terminal is a new pseudo-terminal, else one with no terminal
// at all, whatever the tests run in. Returns what was written on that
// terminal (line ends as written, without the terminal's CR) and sets
// `status` to the program's exit status (-1 when it was not started).
std::string runInSession(const kit::Argv& argv, int flags, bool terminal, int& status) {
  int master = -1;
  const pid_t pid = terminal ? ::forkpty(&master, nullptr, nullptr, nullptr) : ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    if (!terminal) ::setsid();
    const kit::RunResult r = kit::runProgram(argv, flags);
    std::_Exit(r.started ? r.status : 255);
  }
  std::string shown;
  if (terminal) {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) shown.append(buf, static_cast<std::size_t>(n));
      else if (n < 0 && errno == EINTR) continue;
      else break;  // EIO: the last holder of the terminal has ended
    }
    ::close(master);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  status = WIFEXITED(st) && WEXITSTATUS(st) != 255 ? WEXITSTATUS(st) : -1;
  std::string text;
  for (char c : shown)
    if (c != '\r') text += c;
  return text;
}

TEST(StandIns, ReturnAtOnceWithoutATerminal) {
  TempFolder folder;
  const std::string report = (folder.path() / "report.txt").string();
  ::setenv("KIT_PROBE_OUT", report.c_str(), 1);
  ::setenv("EDITOR", KIT_PROBE, 1);  // an editor that would leave a report
  ::setenv("VISUAL", KIT_PROBE, 1);
  ::setenv("SHELL", KIT_PROBE, 1);
  ::setenv("PAGER", KIT_PROBE, 1);
  folder.write("habit.inp");

  const std::vector<kit::Argv> runs = {
      {shipped("Zelkor"), "JOB name", "3"},
      {shipped("pfe32"), "habit.inp"},
      {shipped("console")},
      {shipped("help")},
  };
  for (const kit::Argv& argv : runs) {
    int status = -1;
    runInSession(argv, kit::CommandHidden | kit::CommandWait, false, status);
    EXPECT_EQ(status, 0) << argv[0];
  }
  EXPECT_FALSE(folder.has("report.txt"));  // no editor, shell or pager was started
  EXPECT_TRUE(std::filesystem::exists(shipped("vorfax_help.txt")));
  for (const char* v : {"KIT_PROBE_OUT", "EDITOR", "VISUAL", "SHELL", "PAGER"}) ::unsetenv(v);
}

// Run hidden and awaited, as "&Help" runs it, the help viewer reaches the
// user's terminal all the same: the text itself, or the text through $PAGER
// (a pager with an option, given the file as its last argument).
TEST(StandIns, HelpShowsItsTextOnTheControllingTerminal) {
  TempFolder folder;
  folder.write("help.txt", "Vorfax help\nMenu commands\n");
  const std::string file = (folder.path() / "help.txt").string();
  struct Case {
    const char* pager;  // nullptr: unset
    std::string shown;
  } cases[] = {
      {nullptr, "Vorfax help\nMenu commands\n"},
      {"", "Vorfax help\nMenu commands\n"},
      {"/bin/sed  s/^/>/", ">Vorfax help\n>Menu commands\n"},
  };
  for (const Case& c : cases) {
    if (c.pager != nullptr) ::setenv("PAGER", c.pager, 1);
    else ::unsetenv("PAGER");
    int status = -1;
    const std::string shown = runInSession({shipped("help"), file},
                                           kit::CommandHidden | kit::CommandWait, true, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, c.shown) << (c.pager ? c.pager : "(unset)");
  }
  ::unsetenv("PAGER");
}

}  // namespace
