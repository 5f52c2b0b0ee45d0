// The start-up of the real vorfax with the real kest, space-group table and
// atom-type table of the build, on a copy of the example job aspirin
// (P2₁/c): the BFDH face list that kest leaves in the job folder holds the
// forms that pliron ranks for the same cell and conditions.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "form_table.h"
#include "temp_dir.h"
#include "vorfax_process.h"

namespace {

namespace fs = std::filesystem;

// What vorfax writes for kest from the example's cell and "REM SG 14":
// the codes of h0l: l = 2n and 0k0: k = 2n.
const std::string kAspirinInput =
    "CELL  11.721   6.328  11.392   90.00   94.27   90.00\n"
    "SYMMOK\n"
    "10 8 2   \n"
    "7 9 2    \n"
    "99 0 0\n";

// The form lines of that input, most important first.
const std::string kAspirinFaces =
    "   1   0   0\n"
    "   2   0   0\n"
    "   0   0   2\n"
    "   1  -1   0\n"
    "   0   1  -1\n"
    "   1   0  -2\n"
    "   1   1  -1\n"
    "   1   0   2\n"
    "   1  -1   1\n"
    "   2  -1   0\n"
    "   2   0  -2\n"
    "   0   1  -2\n"
    "   2  -1  -1\n"
    "   1   1  -2\n"
    "   2  -1   1\n"
    "\n";

// The h k l columns of the form table that pliron prints for the answers
// "morphological importance, determine the forms, keep the cell, no list
// file, default plane count and scan ranges" and the conditions of
// `kestInput` (a PLIRON.INP as vorfax writes it), for its cell read from a
// PLIRON.INP with a wavelength in front. Each form line, then an empty line.
std::string plironForms(const fs::path& folder, const std::string& kestInput) {
  std::istringstream in(kestInput);
  std::string cellLine, line, codes;
  std::getline(in, cellLine);
  std::getline(in, line);  // SYMMOK
  while (std::getline(in, line) && line != "99 0 0") codes += line + "\n";
  std::ofstream(folder / "PLIRON.INP", std::ios::binary)
      << "CELL 0.71069" << cellLine.substr(4) << "\r\n";
  std::ofstream(folder / "answers.txt", std::ios::binary)
      << "2\n\nn\nn\n\n\n" << codes << "99 0 0\n\n\n3\n4\n";
  const std::string cmd = "cd '" + folder.string() + "' && '" PLIRON_EXE
                          "' < answers.txt > report.txt 2>&1";
  const int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "pliron status " << st;

  std::ifstream report(folder / "report.txt", std::ios::binary);
  std::ostringstream text;
  text << report.rdbuf();
  return pliron::test::formLinesOfReport(text.str());
}

TEST(VorfaxKest, StartUpLeavesTheFormsPlironRanksInTheJobFolder) {
  TempDir t;
  const fs::path exe = t.path() / "exe", job = t.path() / "aspirin", rec = t.path() / "rec";
  fs::create_directories(exe / "pelvan");
  fs::create_directories(rec);
  fs::copy(EXAMPLE_DIR, job);
  fs::copy_file(KEST_EXE, exe / "kest");
  fs::copy_file(fs::path(SUITE_EXE_DIR) / "SPG_A.LST", exe / "SPG_A.LST");
  fs::copy_file(fs::path(SUITE_EXE_DIR) / "htypcon.dat", exe / "htypcon.dat");
  t.write("exe/pelvan/dir1.def", job.string() + "\n");
  // The editor keeps what it is given; the exit steps delete both files.
  writeRecordingDouble(exe, "pfe32", rec / "calls.txt",
                       "cp \"$1\" '" + (rec / "faces.seen").string() +
                           "'\ncp PLIRON.INP '" + (rec / "input.seen").string() + "'\n");
  writeRecordingDouble(exe, "Zelkor", rec / "calls.txt", "");

  const VorfaxProcess r =
      runVorfax(VORFAX_EXE, job, exe, {"aspirin", "1"}, "Edit BFDH face list\nclose\n", rec);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(t.read("rec/calls.txt"), "pfe32 [pli_face.lst]\nZelkor [aspirin] [1]\n") << r.out;
  EXPECT_EQ(t.read("rec/input.seen"), kAspirinInput);
  const std::string list = t.read("rec/faces.seen");
  EXPECT_EQ(pliron::test::formLinesOfFaceList(list), kAspirinFaces);
  EXPECT_EQ(pliron::test::formLinesOfFaceList(list), plironForms(rec, t.read("rec/input.seen")));
  EXPECT_FALSE(fs::exists(job / "pli_face.lst"));
}

}  // namespace
