// Running outside programs: argument vectors passed literally, hidden and
// awaited runs, detached runs that are reaped, missing programs.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console_kit.h"
#include "kit.h"
#include "runner.h"
#include "temp_folder.h"

namespace {

struct ProbeReport {
  std::vector<std::string> args;
  std::map<std::string, std::string> values;
};

ProbeReport readReport(const std::filesystem::path& file) {
  ProbeReport r;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "arg") r.args.push_back(value);
    else r.values[key] = value;
  }
  return r;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (briefly) for a report of a program that was not awaited.
bool waitForFile(const std::filesystem::path& file) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = folder_.path() / "report.txt";
    ::setenv("KIT_PROBE_OUT", report_.c_str(), 1);
    ::unsetenv("KIT_PROBE_EXIT");
  }
  void TearDown() override {
    ::unsetenv("KIT_PROBE_OUT");
    ::unsetenv("KIT_PROBE_EXIT");
  }
  TempFolder folder_;
  std::filesystem::path report_;
};

TEST_F(RunnerTest, ArgumentsReachTheProgramLiterallyWithoutAShell) {
  const std::vector<std::string> tricky = {
      "job name with blanks", "x; touch injected", "$(touch injected2)", "*",
      "'quoted' \"double\"",  "a && b | c > out.txt", "",
  };
  kit::Argv argv{KIT_PROBE};
  argv.insert(argv.end(), tricky.begin(), tricky.end());

  kit::RunResult r = kit::runProgram(argv, kit::CommandHidden | kit::CommandWait, folder_.path());
  ASSERT_TRUE(r.started) << r.error;
  ProbeReport report = readReport(report_);
  EXPECT_EQ(report.args, tricky);
  EXPECT_EQ(report.values["cwd"], folder_.path().string());
  EXPECT_FALSE(folder_.has("injected"));
  EXPECT_FALSE(folder_.has("injected2"));
  EXPECT_FALSE(folder_.has("out.txt"));
}

TEST_F(RunnerTest, HiddenAwaitedRunHasNoInputOrOutputAndGivesItsStatus) {
  ::setenv("KIT_PROBE_EXIT", "3", 1);
  // A file of ours, open without close-on-exec (as a log may be), is not
  // handed to the program.
  folder_.write("VORFAX.LOG");
  int log = ::open((folder_.path() / "VORFAX.LOG").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  kit::RunResult r = kit::runProgram({KIT_PROBE}, kit::CommandHidden | kit::CommandWait);
  ::close(log);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.status, 3);
  ProbeReport report = readReport(report_);
  EXPECT_EQ(report.values["stdin"], "/dev/null");
  EXPECT_EQ(report.values["stdout"], "/dev/null");
  EXPECT_EQ(report.values["fds"], "");
  EXPECT_EQ(report.values["cwd"], folder_.path().string());  // the current folder
  EXPECT_EQ(report.values["session"], std::to_string(::getsid(0)));
}

// A hidden, awaited run may keep its standard error for the caller: the
// first Kit::kCommandErrorRoom bytes of it, never its output; without the
// flag, or not awaited, nothing is kept. What lies beyond the room is read
// and dropped while the program runs: a program that writes far more than
// a pipe holds runs to its end and gives its status.
TEST_F(RunnerTest, KeptStandardErrorComesBackCutToItsRoom) {
  const int keep = kit::CommandHidden | kit::CommandWait | kit::CommandKeepErrors;
  const std::string full(kit::Kit::kCommandErrorRoom, 'x');
  const struct {
    std::string script;
    int flags;
    int status;
    std::string errors;
  } cases[] = {
      {"echo out; echo 'kest: bad cell' >&2; exit 1", keep, 1, "kest: bad cell\n"},
      {"head -c 10000 /dev/zero | tr '\\0' x >&2", keep, 0, full},
      {"head -c 4000000 /dev/zero | tr '\\0' x >&2; echo done > done.txt; exit 4", keep, 4,
       full},
      {"printf 'a\\0b' >&2", keep, 0, std::string("a\0b", 3)},
      {"exit 2", keep, 2, ""},
      {"echo said >&2", kit::CommandHidden | kit::CommandWait, 0, ""},
      {"echo said >&2", kit::CommandHidden | kit::CommandKeepErrors, 0, ""},
  };
  for (const auto& c : cases) {
    kit::RunResult r = kit::runProgram({"/bin/sh", "-c", c.script}, c.flags, folder_.path());
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.errors, c.errors) << c.script;
    if ((c.flags & kit::CommandWait) != 0) {
      EXPECT_EQ(r.status, c.status) << c.script;
    }
  }
  EXPECT_EQ(readFile(folder_.path() / "done.txt"), "done\n");
}

// A program that leaves a process of its own running with the kept
// standard error open (a background job) is awaited, not that process: the
// run returns once the program has ended, with what it wrote.
TEST_F(RunnerTest, KeptStandardErrorDoesNotWaitForWhatTheProgramLeftRunning) {
  const std::string pidFile = (folder_.path() / "left.pid").string();
  kit::RunResult r = kit::runProgram(
      {"/bin/sh", "-c", "sleep 300 & echo $! > '" + pidFile + "'; echo 'kest: said' >&2; exit 5"},
      kit::CommandHidden | kit::CommandWait | kit::CommandKeepErrors);
  const pid_t left = static_cast<pid_t>(std::stol(readFile(pidFile)));
  const bool stillRunning = ::kill(left, 0) == 0;
  ::kill(left, SIGKILL);
  EXPECT_TRUE(stillRunning);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.errors, "kest: said\n");
}

// Started with standard input and output closed, we still hand a hidden
// program /dev/null on both, not a closed stream that its first file fills.
[[noreturn]] void runHiddenWithStandardStreamsClosed(const std::filesystem::path& report) {
  ::close(0);
  ::close(1);
  kit::RunResult r = kit::runProgram({KIT_PROBE}, kit::CommandHidden | kit::CommandWait);
  ProbeReport p = readReport(report);
  const bool ok = r.started && p.values["stdin"] == "/dev/null" && p.values["stdout"] == "/dev/null";
  if (!ok) std::fprintf(stderr, "stdin=%s stdout=%s\n", p.values["stdin"].c_str(),
                        p.values["stdout"].c_str());
  std::_Exit(ok ? 0 : 1);
}

// The death tests fork without starting the test program again ("fast"
// style): the child works in the folder of this test, which the parent
// removes. A child started afresh would make a folder of its own and end
// (by _Exit or by becoming another program) before it could remove it.
TEST_F(RunnerTest, HiddenRunGetsDevNullEvenWhenOurStandardStreamsAreClosed) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(runHiddenWithStandardStreamsClosed(report_), ::testing::ExitedWithCode(0), "");
}

TEST_F(RunnerTest, VisibleRunNeverTakesAScriptsInput) {
  kit::RunResult r = kit::runProgram({KIT_PROBE}, kit::CommandWait);
  ASSERT_TRUE(r.started) << r.error;
  ProbeReport report = readReport(report_);
  if (::isatty(0) != 1) {
    EXPECT_EQ(report.values["stdin"], "/dev/null");
  }
  EXPECT_NE(report.values["stdout"], "/dev/null");
}

TEST_F(RunnerTest, ProgramNotAwaitedRunsDetachedAndIsReaped) {
  ::setenv("KIT_PROBE_EXIT", "5", 1);
  kit::RunResult r = kit::runProgram({KIT_PROBE, "detached"}, kit::CommandHidden);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(waitForFile(report_));
  ProbeReport report = readReport(report_);
  EXPECT_EQ(report.args, std::vector<std::string>{"detached"});
  EXPECT_NE(report.values["session"], std::to_string(::getsid(0)));
  EXPECT_EQ(report.values["stdin"], "/dev/null");
  // No child of ours is left to become a zombie.
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(RunnerTest, RelativeProgramIsFoundFromOurFolderNotTheChilds) {
  std::filesystem::create_directories(folder_.path() / "tools");
  std::filesystem::create_directories(folder_.path() / "job");
  std::filesystem::copy_file(KIT_PROBE, folder_.path() / "tools/probe");
  kit::RunResult r = kit::runProgram({"tools/probe", "x"}, kit::CommandHidden | kit::CommandWait,
                                     folder_.path() / "job");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(readReport(report_).values["cwd"], (folder_.path() / "job").string());
}

TEST_F(RunnerTest, MissingOrUnrunnableProgramIsNotStarted) {
  folder_.write("not_a_program.txt");
  for (const std::string& program :
       {(folder_.path() / "Zelkor").string(), (folder_.path() / "not_a_program.txt").string(),
        folder_.path().string()}) {
    for (int flags : {0, kit::CommandWait, kit::CommandHidden | kit::CommandWait}) {
      kit::RunResult r = kit::runProgram({program, "arg"}, flags);
      EXPECT_FALSE(r.started) << program;
      EXPECT_FALSE(r.error.empty()) << program;
    }
  }
}

TEST_F(RunnerTest, ExecuteEndsThisProgramWithOrWithoutTheOther) {
  GTEST_FLAG_SET(death_test_style, "fast");
  kit::ResourceSet none;
  std::istringstream in;
  std::ostringstream out;
  kit::ConsoleKit k(none, in, out, {"vorfax"}, false);
  ::setenv("KIT_PROBE_EXIT", "4", 1);
  // The launcher takes this process's place: its status is the status.
  EXPECT_EXIT(k.IOsExecute({KIT_PROBE, "JOB", "3"}), ::testing::ExitedWithCode(4), "");
  EXPECT_EXIT(k.IOsExecute({(folder_.path() / "Zelkor").string(), "JOB", "3"}),
              ::testing::ExitedWithCode(0), "");
}

TEST(InstallFolder, RelativeVorfaxHomeStaysTheSameFolderAfterAFolderChange) {
  TempFolder folder;
  std::filesystem::create_directories(folder.path() / "exe");
  std::filesystem::create_directories(folder.path() / "job");
  ::setenv("VORFAX_HOME", "exe", 1);
  EXPECT_EQ(kit::installFolder(), folder.path() / "exe");
  // vorfax enters the job folder; the programs it starts look there too.
  std::filesystem::current_path(folder.path() / "job");
  EXPECT_EQ(kit::installFolder(), folder.path() / "exe");
  EXPECT_EQ(std::string(std::getenv("VORFAX_HOME")), (folder.path() / "exe").string());
  ::unsetenv("VORFAX_HOME");
}

TEST(InstallFolder, IsVorfaxHomeElseTheFolderOfTheProgram) {
  ::setenv("VORFAX_HOME", "/opt/vorfax/exe", 1);
  EXPECT_EQ(kit::installFolder(), std::filesystem::path("/opt/vorfax/exe"));
  ::setenv("VORFAX_HOME", "", 1);
  EXPECT_EQ(kit::installFolder(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path());
  ::unsetenv("VORFAX_HOME");
  EXPECT_EQ(kit::installFolder(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
