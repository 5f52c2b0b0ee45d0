// "&Analyse Faces" through the real vorfax with the console kit, on the
// example molecule job examples/aspirin_QEV copied into a scratch job
// folder, with the installation data of the build and doubles of kest and
// the launcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "temp_dir.h"
#include "vorfax_process.h"

namespace {

namespace fs = std::filesystem;

TEST(VorfaxFaceRun, AnalyseFacesOnTheAspirinJob) {
  TempDir t;
  const fs::path exe = t.path() / "exe", job = t.path() / "job", rec = t.path() / "rec";
  fs::create_directories(rec);
  fs::create_directories(exe / "pelvan");
  for (const char* data : {"htypcon.dat", "SPG_A.LST"}) {
    fs::copy_file(fs::path(SUITE_EXE_DIR) / data, exe / data);
  }
  for (const char* program : {"kest", "Zelkor"}) {
    writeRecordingDouble(exe, program, rec / "calls.txt", "");
  }
  fs::copy(EXAMPLE_DIR, job, fs::copy_options::recursive);
  t.write("exe/pelvan/dir1.def", job.string() + "\n");

  const VorfaxProcess r =
      runVorfax(VORFAX_EXE, job, exe, {"aspirin_QEV", "1"}, "Analyse Faces\nclose\n", rec);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Dialog 101: Face Analysis Progress")) << r.out;
  EXPECT_TRUE(has(r.out, "Progress 101: 94")) << r.out;
  EXPECT_TRUE(has(r.out, "Status 3: Probe   1.50")) << r.out;
  EXPECT_FALSE(has(r.out, "Message:")) << r.out;  // code 0: the shell says nothing

  std::ifstream in(job / "VORFAX.LOG");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  EXPECT_TRUE(has(log, " aspirin_QEV  crystal face analysis\n"
                       " CELL  11.721  6.328 11.392    90.00    94.27    90.00\n \n"
                       "H-bond_donors\nH7\nH15\nH23\nH31\nH-bond_acceptors\n"))
      << log;
  EXPECT_TRUE(has(log, " 1 0 0      72.081")) << log;
  EXPECT_TRUE(has(log, " Probe Radius  1.50\n")) << log;
  const std::string zero =
      "  0.00   0.00   0.00  0.00   0.00   0.00     0.0     0.0 0.00   0   0   0.0   0.0\n";
  EXPECT_TRUE(has(log, " 0 1 1" + zero + " 1 1 1" + zero)) << log;
  EXPECT_TRUE(has(log, "Acc.\nO4  ")) << log;
  EXPECT_TRUE(has(log, " 001n_hits ")) << log;
  EXPECT_FALSE(has(log, "NaN")) << log;
  EXPECT_FALSE(has(log, "Inf")) << log;
}

}  // namespace
