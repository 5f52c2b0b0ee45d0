// The stand-ins shipped in the installation folder: without a terminal they
// return at once and start nothing.
#include <cstdlib>

#include <gtest/gtest.h>

#include "kit.h"
#include "runner.h"
#include "temp_folder.h"

namespace {

std::string shipped(const char* name) { return std::string(SUITE_EXE) + "/" + name; }

TEST(StandIns, ReturnAtOnceWithoutATerminal) {
  TempFolder folder;
  const std::string report = (folder.path() / "report.txt").string();
  ::setenv("KIT_PROBE_OUT", report.c_str(), 1);
  ::setenv("EDITOR", KIT_PROBE, 1);  // an editor that would leave a report
  ::setenv("VISUAL", KIT_PROBE, 1);
  ::setenv("SHELL", KIT_PROBE, 1);
  folder.write("habit.inp");

  const std::vector<kit::Argv> runs = {
      {shipped("Zelkor"), "JOB name", "3"},
      {shipped("pfe32"), "habit.inp"},
      {shipped("console")},
      {shipped("help")},
  };
  for (const kit::Argv& argv : runs) {
    kit::RunResult r = kit::runProgram(argv, kit::CommandHidden | kit::CommandWait);
    EXPECT_TRUE(r.started) << argv[0] << ": " << r.error;
    EXPECT_EQ(r.status, 0) << argv[0];
  }
  EXPECT_FALSE(folder.has("report.txt"));  // no editor and no shell was started
  EXPECT_TRUE(std::filesystem::exists(shipped("vorfax_help.txt")));
  for (const char* v : {"KIT_PROBE_OUT", "EDITOR", "VISUAL", "SHELL"}) ::unsetenv(v);
}

}  // namespace
