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

// An installation folder (exe/) with the build's space-group and atom-type
// tables, a copy of the example job (aspirin/) that pelvan/dir1.def names,
// and a folder for what the doubles record (rec/), in `t`.
struct Folders {
  fs::path exe, job, rec;
};
Folders layInstallation(const TempDir& t) {
  const Folders f{t.path() / "exe", t.path() / "aspirin", t.path() / "rec"};
  fs::create_directories(f.exe / "pelvan");
  fs::create_directories(f.rec);
  fs::copy(EXAMPLE_DIR, f.job);
  fs::copy_file(fs::path(SUITE_EXE_DIR) / "SPG_A.LST", f.exe / "SPG_A.LST");
  fs::copy_file(fs::path(SUITE_EXE_DIR) / "htypcon.dat", f.exe / "htypcon.dat");
  t.write("exe/pelvan/dir1.def", f.job.string() + "\n");
  return f;
}

TEST(VorfaxKest, StartUpLeavesTheFormsPlironRanksInTheJobFolder) {
  TempDir t;
  const auto [exe, job, rec] = layInstallation(t);
  fs::copy_file(KEST_EXE, exe / "kest");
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

// kest that cannot write its list whole (a file-size limit, as `ulimit -f 1`
// sets it) leaves the list of an earlier start as it was, and vorfax, told
// so at the start, builds no BFDH crystal from that list: "Quavel" says why
// in a box and the run log, and the earlier haten.dat stays.
TEST(VorfaxKest, AListKestCouldNotWriteWholeBuildsNoCrystal) {
  TempDir t;
  const auto [exe, job, rec] = layInstallation(t);
  // The real kest, under a file-size limit far below its list.
  writeRecordingDouble(exe, "kest", rec / "calls.txt", "ulimit -f 1\nexec '" KEST_EXE "'\n");
  writeRecordingDouble(exe, "pfe32", rec / "calls.txt",
                       "cp \"$1\" '" + (rec / "faces.seen").string() + "'\n");
  writeRecordingDouble(exe, "Zelkor", rec / "calls.txt", "");
  writeRecordingDouble(exe, "vupl", rec / "calls.txt", "");
  const std::string earlierList = "   0   0   1\n   1   0   0\n   0   1   0\n\n";
  t.write("aspirin/pli_face.lst", earlierList);
  t.write("aspirin/haten.dat", "earlier faces\n");

  const VorfaxProcess r =
      runVorfax(VORFAX_EXE, job, exe, {"aspirin", "1"}, "Calc.BFDH Xtal\nQuavel\nclose\n", rec);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string failed = "kest ended with status 1: no BFDH face list pli_face.lst";
  const std::string said = "kest: write error (File too large): pli_face.lst";
  const std::string refused = "pli_face.lst is not this start's list: no BFDH crystal built";
  const std::string again = "kest ended with status 1 at this start: " + said;
  EXPECT_TRUE(has(r.out, "Message: " + failed + "\n         " + said + "\n")) << r.out;
  EXPECT_TRUE(has(r.out, "Message: " + refused + "\n         " + again + "\n")) << r.out;
  // The editor was shown the earlier list, whole; the face file stays.
  EXPECT_EQ(t.read("rec/faces.seen"), earlierList);
  EXPECT_EQ(t.read("aspirin/haten.dat"), "earlier faces\n");
  const std::string log = t.read("aspirin/VORFAX.LOG");
  for (const std::string& line : {failed, said, refused, again})
    EXPECT_TRUE(has(log, " " + line + "\n")) << line << "\n" << log;
  // Nothing of kest's list is left beside the job's files.
  for (const auto& e : fs::directory_iterator(job))
    EXPECT_FALSE(e.path().filename().string().starts_with(".pli_face.lst"))
        << e.path().filename();
}

// The box for a space group that kest is not run for names bfdh_list.py by
// its path in the installation folder, one that a shell in the job folder
// runs as typed, also where the path holds a blank or a quote: the list it
// writes there is the one the next start's "Quavel" builds the crystal from.
TEST(VorfaxKest, TheBfdhListCommandOfTheBoxRunsInTheJobFolder) {
  const struct {
    const char* installation;  // under a name that a shell would take apart
    const char* quoted;        // its path's end as the box quotes it
  } cases[] = {{"the suite", "the suite/bfdh_list.py'"},
               {"the suite's", "the suite'\\''s/bfdh_list.py'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installation);
    TempDir t;
    const auto [plainExe, job, rec] = layInstallation(t);
    const fs::path exe = t.path() / c.installation;
    fs::rename(plainExe, exe);
    fs::copy_file(fs::path(SUITE_EXE_DIR) / "bfdh_list.py", exe / "bfdh_list.py");
    for (const char* program : {"Zelkor", "pfe32", "vupl", "kest"})
      writeRecordingDouble(exe, program, rec / "calls.txt", "");
    // alpha-sulfur's cell, Fddd: a group that SPG_A.LST marks as not handled.
    t.write("aspirin/aspirin.INS",
            "TITL s8\nCELL 0.71073 10.4646 12.8660 24.4860 90 90 90\nREM SG 70\nFVAR\nHKLF 4\n");
    const std::string commands = "Calc.BFDH Xtal\nQuavel\nclose\n";

    VorfaxProcess r = runVorfax(VORFAX_EXE, job, exe, {"aspirin", "1"}, commands, rec);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string lead = "in the job folder run\n";
    const std::size_t at = r.out.find(lead);
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string command = r.out.substr(at + lead.size());
    command = command.substr(0, command.find('\n'));
    command = command.substr(command.find_first_not_of(' '));
    EXPECT_EQ(command, "'" + t.path().string() + "/" + c.quoted + " aspirin.INS > pli_face.lst");
    EXPECT_FALSE(fs::exists(job / "pli_face.lst"));

    const std::string shell = "cd '" + job.string() + "' && " + command;
    const int st = std::system(shell.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << command;
    const std::string list = t.read("aspirin/pli_face.lst");
    ASSERT_GT(list.size(), 13u);

    r = runVorfax(VORFAX_EXE, job, exe, {"aspirin", "1"}, commands, rec);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "pli_face.lst not found")) << r.out;
    // The face file begins with the list's first plane and its opposite.
    std::istringstream lines(list);
    std::string first;
    std::getline(lines, first);
    EXPECT_TRUE(t.read("aspirin/haten.dat").find("\n" + first + "       10.\n") !=
                std::string::npos)
        << first << "\n" << t.read("aspirin/haten.dat");
  }
}

}  // namespace
