// "&Setup", "&RID2adozu", "&Run_Habit", "Calc. Face Angles" and
// "Calc. &P4p Xtal" in a scripted run of the real vorfax with the console
// kit: a temporary installation folder (VORFAX_HOME) with doubles of habit
// and the viewer that record their calls, and a job folder.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "vorfax_process.h"

namespace {

class Job {
 public:
  Job() {
    t.write("exe/htypcon.dat", "REM types\n1 5\nEND\n");
    t.write("exe/SPG_A.LST", "14 0\n");
    t.write("exe/l_j_17.dat", "lj 17\n");
    t.write("exe/l_j_103.dat", "lj 103\n");
    t.write("exe/pelvan/dir2.def", (t.path() / "job").string() + "\n");
    t.write("rec/calls.txt", "");
    program("habit", "cp habit.inp '" + rec("habit.inp.seen") + "'\n"
                     "printf 'HABIT\\n 1 0 0 -1.0\\n99 0 0 0\\n' > haten.dat\n");
    program("vupl", "");
    t.write("job/asp.INS",
            "TITL asp\nCELL 0.71069 5.0 6.0 7.0 90.0 100.0 90.0\nREM SG 14\nFVAR\nHKLF 4\n");
  }

  // A double that records "<name> [arg]..." and then runs `body` in the job folder.
  void program(const std::string& name, const std::string& body) {
    writeRecordingDouble(t.path() / "exe", name, rec("calls.txt"), body);
  }
  std::string rec(const std::string& name) const { return (t.path() / "rec" / name).string(); }

  VorfaxProcess run(const std::string& script) {
    return runVorfax(VORFAX_EXE, t.path() / "job", t.path() / "exe", {"asp", "2"}, script,
                     t.path() / "rec");
  }

  TempDir t;
};

TEST(CommandsRun, SetupAnglesHabitAndP4pFromTheMenu) {
  Job job;
  job.t.write("job/habit_s.inp", "t1\nt2\nt3\nt4\n1 1\n1 0.5 0.5\n1\n1\nK1     0\n0 0 0 0\nend\n");
  job.t.write("job/data/crystal.p4p",
              "CELL 5 6 7 90 100 90\nFACE 1 0 0 0.1\nFACE -1 0 0 0.1\nFACE 0 1 0 0.1\n"
              "FACE 0 -1 0 0.1\nFACE 0 0 1 0.1\nFACE 0 0 -1 0.1\n");
  // Under BFDH the crystal shape builds the crystal from the face list.
  job.t.write("job/pli_face.lst", "1 0 0\n-1 0 0\n0 1 0\n0 -1 0\n0 0 1\n0 0 -1\n\n");
  const VorfaxProcess r = job.run(
      // Settings: BFDH, SCHG 0.5, dummy faces.
      "Setup\nBFDH=1\nSCHG=0.5\nUse Dummy=1\nOK\n"
      // Two angles in the monoclinic cell, a typing error in between.
      "40010\nPlane 2=0 0 1\nCalculate\nPlane 1=1 x 0\nCalculate\nPlane 1=1 0 0\nExit\n"
      // HABIT input with one isolated atom, then the HABIT run.
      "RID2adozu\n1065=-1\n1075=19\n1008=7\nOK\n"
      "Run_Habit\n"
      // The crystal command on the P4P file's faces: under BFDH every result
      // of the crystal shape counts as made, so the viewer follows.
      "Calc. P4p Xtal\ndata/crystal.p4p\n"
      "close\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Dialog 106: 6  Vorfax Settings")) << r.out;
  EXPECT_TRUE(has(r.out, "Habit input generated")) << r.out;
  EXPECT_TRUE(has(r.out, "Habit running")) << r.out;
  EXPECT_TRUE(has(r.out, "Quavel finished")) << r.out;

  const std::string log = job.t.read("job/VORFAX.LOG");
  EXPECT_TRUE(has(log, "\n  1  0  0    0  0  1    80.00\n  1  0  0    0  0  1    80.00\n")) << log;
  EXPECT_EQ(job.t.read("rec/habit.inp.seen"),
            "t1\nt2\nt3\nt4\n1 1\n  1   0.500   0.500\n1\n1\nK1    19\n"
            "   0.0000   0.0000   0.0000  -1.0000\nend\n");
  EXPECT_EQ(job.t.read("job/ru_aty.lst"), "K1       7   -1.0000\n");
  EXPECT_EQ(job.t.read("rec/calls.txt"), "habit\nvupl [asp] [2]\n");
}

// Emptying a real field of the settings dialog keeps its value: the probe
// radius cannot slip to 0 past its range, nor SCHG to 0.
TEST(CommandsRun, EmptiedSettingsFieldsKeepTheirValues) {
  Job job;
  const VorfaxProcess r = job.run("Setup\nProbe Radius=\nSCHG=\nOK\nSetup\nOK\nclose\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string shown = "  1078  real    Probe Radius = \"1.50\"  (0.20 to 10.00)\n";
  const std::size_t first = r.out.find(shown);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(shown, first + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  1081  real    SCHG = \"1.00\"\n", r.out.find(shown, first + 1)),
            std::string::npos)
      << r.out;
}

}  // namespace
