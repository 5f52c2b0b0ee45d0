// The stand-ins shipped in the installation folder: without a terminal they
// return at once and start nothing; the help viewer shows its text on the
// controlling terminal.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

// Sets an environment variable for one test and puts back what it held.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// A fake program `name` in `folder` that notes its name and arguments in
// calls.txt of the current folder.
void writeFakeProgram(const TempFolder& t, const std::string& folder, const std::string& name) {
  t.write(folder + "/" + name, "#!/bin/sh\necho \"" + name + " $*\" >> calls.txt\n");
  std::filesystem::permissions(t.path() / folder / name, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` (a shell command line) with standard input on /dev/null, so
// that no terminal is attached; returns what it wrote on standard error.
std::string errorsWithoutTerminal(const TempFolder& t, const std::string& command, int& status) {
  const std::string out = (t.path() / "out.txt").string(), err = (t.path() / "err.txt").string();
  status = std::system((command + " < /dev/null > '" + out + "' 2> '" + err + "'").c_str());
  return readFile(t.path() / "err.txt");
}

// On a terminal the editor stand-in runs $VISUAL or $EDITOR, else the first
// of sensible-editor and editor on PATH; with none of them it names the
// file and says how to set an editor. Without a terminal it starts nothing.
TEST(StandIns, EditorRunsTheUsersEditorOrSaysWhichFileItWouldOpen) {
  TempFolder t;
  t.write("habit.inp");
  writeFakeProgram(t, "both", "sensible-editor");
  writeFakeProgram(t, "both", "editor");
  writeFakeProgram(t, "plain", "editor");
  writeFakeProgram(t, "mine", "ed-x");
  t.write("none/.keep");
  const std::string file = (t.path() / "habit.inp").string();
  const std::string folder = t.path().string() + "/";
  struct Case {
    const char* what;
    std::string editor;  // $EDITOR; empty: unset
    std::string path;    // $PATH
    std::string calls;   // calls.txt afterwards
    std::string shown;   // a part of what the terminal shows
  } cases[] = {
      {"sensible-editor first", "", folder + "none:" + folder + "both", "sensible-editor habit.inp\n",
       ""},
      {"then editor", "", folder + "plain", "editor habit.inp\n", ""},
      {"$EDITOR before both", folder + "mine/ed-x -n", folder + "both", "ed-x -n habit.inp\n", ""},
      {"no editor at all", "", folder + "none", "",
       "pfe32: no editor found to open " + file + "\n  set one, for example: export EDITOR=nano"},
      {"$EDITOR not found", "no-such-editor", folder + "both", "",
       "pfe32: cannot start no-such-editor: No such file or directory; " + file +
           " is not opened\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(t.path() / "calls.txt");
    ScopedEnv visual("VISUAL", nullptr);
    ScopedEnv editor("EDITOR", c.editor.empty() ? nullptr : c.editor.c_str());
    ScopedEnv path("PATH", c.path.c_str());
    int status = -1;
    const std::string shown =
        runInSession({shipped("pfe32"), "habit.inp"}, kit::CommandWait, true, status);
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(readFile(t.path() / "calls.txt"), c.calls) << c.what;
    if (c.shown.empty()) EXPECT_EQ(shown, "") << c.what;
    else EXPECT_NE(shown.find(c.shown), std::string::npos) << c.what << ":\n" << shown;
  }

  // A script's run stays silent and starts nothing.
  std::filesystem::remove(t.path() / "calls.txt");
  ScopedEnv path("PATH", (folder + "both:/usr/bin:/bin").c_str());
  int status = -1;
  EXPECT_EQ(errorsWithoutTerminal(t, "'" + shipped("pfe32") + "' habit.inp", status), "");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(t.has("calls.txt"));
}

// Without a terminal (as vorfax starts it) the console says how to work in
// the job folder: its cd and PATH lines work as printed, even for folders
// whose names hold blanks and quotes.
TEST(StandIns, ConsoleWithoutTerminalPrintsLinesThatWorkAsTyped) {
  TempFolder t;
  t.write("exe o'dd/.keep");
  t.write("job 'one'/.keep");
  const std::string install = (t.path() / "exe o'dd").string();
  const std::string job = (t.path() / "job 'one'").string();
  ScopedEnv home("VORFAX_HOME", install.c_str());
  ScopedEnv shell("SHELL", "/bin/false");
  int status = -1;
  const std::string errors = errorsWithoutTerminal(
      t, "cd \"" + job + "\" && '" + shipped("console") + "'", status);
  EXPECT_EQ(status, 0);
  std::istringstream lines(errors);
  std::string head, cd, exportPath, pliron, slabcomposer;
  std::getline(lines, head), std::getline(lines, cd), std::getline(lines, exportPath);
  std::getline(lines, pliron), std::getline(lines, slabcomposer);
  EXPECT_EQ(head, "console: the terminal stays with vorfax. To run pliron and slabcomposer on"
                  " this job, type in another terminal:") << errors;
  EXPECT_EQ(pliron.substr(0, 9), "  pliron ") << errors;
  EXPECT_EQ(slabcomposer.substr(0, 15), "  slabcomposer ") << errors;

  t.write("typed.sh", cd + "\n" + exportPath + "\npwd > \"" + (t.path() / "pwd.txt").string() +
                          "\"\necho \"${PATH%%:*}\" >> \"" + (t.path() / "pwd.txt").string() +
                          "\"\n");
  ASSERT_EQ(std::system(("cd / && /bin/sh '" + (t.path() / "typed.sh").string() + "'").c_str()), 0);
  EXPECT_EQ(readFile(t.path() / "pwd.txt"), job + "\n" + install + "\n");
}

}  // namespace
