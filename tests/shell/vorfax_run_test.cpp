// Scripted runs of the real vorfax with the console kit: a temporary
// installation folder (VORFAX_HOME) with test doubles of the outside
// programs that record their arguments, a job folder named by
// pelvan/dir<digit>.def, and menu commands on standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "commit_journal.h"
#include "shared_folder.h"
#include "temp_dir.h"
#include "vorfax_child.h"
#include "vorfax_process.h"

namespace {

const std::string kIns =
    "TITL asp\n"
    "CELL 0.71069 11.7207 6.3276 11.3916 90.000 94.273 90.000\n"
    "REM SG  ASUN 2\n"
    "REM SG 14\n"
    "FVAR\n"
    "O1     1   0.08776   0.22083   0.46210    11.000   0.05000\n"
    "HKLF 4\n";

const std::string kPlironInp =
    "CELL  11.721   6.328  11.392   90.00   94.27   90.00\n"
    "SYMMOK\n"
    "10 8 2   \n"
    "7 9 2    \n"
    "99 0 0\n";

const std::string kProgramDoubles[] = {"Zelkor", "kest", "pfe32", "vupl", "console", "help"};

using RunResult = VorfaxProcess;

// One installation folder (exe/), one job folder (job/), and the folder
// where the doubles record their calls (rec/).
class Installation {
 public:
  Installation() {
    t.write("exe/htypcon.dat", "REM types\n1 5\n2 21\nEND\n");
    t.write("exe/SPG_A.LST", "1 0\n14 2\n 2\n 8\n227 999\n");
    t.write("exe/pliron", "pliron program\n");
    t.write("exe/slabcomposer", "slabcomposer program\n");
    t.write("exe/vorfax_help.txt", "help\n");
    t.write("rec/calls.txt", "");
    for (const std::string& p : kProgramDoubles) double_(p, "");
    double_("kest",
            "cp PLIRON.INP \"" + rec() + "/PLIRON.INP.seen\"\n"
            "printf '0 0 1\\n1 0 0\\n\\n' > pli_face.lst\n");
    double_("pfe32", "ls > \"" + rec() + "/ls.txt\"\n");
    setInstance('1', (t.path() / "job").string());
    std::filesystem::create_directories(t.path() / "job");
  }

  // A test double: records "<name> [arg] [arg]..." and runs `body` in the
  // job folder.
  void double_(const std::string& name, const std::string& body) {
    writeRecordingDouble(t.path() / "exe", name, t.path() / "rec" / "calls.txt", body);
  }
  void setInstance(char digit, const std::string& folder) {
    t.write(std::string("exe/pelvan/dir") + digit + ".def", folder + "\n");
  }
  void job(const std::string& name, const std::string& text) { t.write("job/" + name, text); }
  bool jobHas(const std::string& name) const { return t.exists("job/" + name); }
  std::string jobFile(const std::string& name) const { return t.read("job/" + name); }
  std::string rec() const { return (t.path() / "rec").string(); }
  std::string exe() const { return (t.path() / "exe").string(); }
  std::string calls() const { return t.read("rec/calls.txt"); }
  std::string seen(const std::string& name) const { return t.read("rec/" + name); }
  // The lines of the job's run log after its heading.
  std::vector<std::string> logLines() const {
    std::vector<std::string> log;
    std::istringstream lines(jobFile("VORFAX.LOG"));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) log.push_back(line);
    return log;
  }

  // Runs vorfax in the job folder with `args` and `script` as its input.
  RunResult run(const std::vector<std::string>& args, const std::string& script) {
    return runVorfax(VORFAX_EXE, t.path() / "job", exe(), args, script, rec());
  }

  // Programs that vorfax starts without waiting record their call a moment
  // later: wait (bounded) until `line` is recorded.
  bool waitForCall(const std::string& line) const {
    for (int i = 0; i < 500; ++i) {
      if (calls().find(line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TempDir t;
};

// Every entry of `folder` with what it holds (a folder's entry shows its
// name alone), sorted: what a run left there.
std::vector<std::string> folderState(const std::filesystem::path& folder) {
  std::vector<std::string> state;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string entry = e.path().filename().string();
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      entry += ": " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    state.push_back(entry);
  }
  std::sort(state.begin(), state.end());
  return state;
}

// ------------------------------------------------------------ normal run

TEST(VorfaxRun, NormalStartAndExit) {
  Installation in;
  in.job("asp.INS", kIns);
  for (const char* f : {"dummy.dat", "L_J_17.DAT", "l_j_103.dat", "youngs.dat", "keep.txt"}) {
    in.job(f, "x\n");
  }
  // The run log of a longer run before: the new one keeps none of its tail.
  in.job("VORFAX.LOG", " Vorfax run for asp" + std::string(47, ' ') + "\n" +
                           std::string(20, '\n') + " earlier lines\n");
  const RunResult r = in.run({"asp", "1"}, "close\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // kest ran (awaited, in the job folder, on PLIRON.INP), then the launcher.
  EXPECT_EQ(in.calls(), "kest\nZelkor [asp] [1]\n");
  EXPECT_EQ(in.seen("PLIRON.INP.seen"), kPlironInp);
  EXPECT_EQ(in.jobFile("VORFAX.LOG"), " Vorfax run for asp" + std::string(47, ' ') + "\n");
  EXPECT_TRUE(has(r.out, "Vorfax  "));
  EXPECT_FALSE(has(r.out, "Add SG"));
  EXPECT_FALSE(has(r.out, "usage:"));
  // The copied programs and the scratch files are gone; the rest stays.
  for (const char* f : {"kest", "PLIRON.INP", "pli_face.lst", "htypcon.dat", "dummy.dat",
                        "L_J_17.DAT", "l_j_103.dat", "youngs.dat"}) {
    EXPECT_FALSE(in.jobHas(f)) << f;
  }
  EXPECT_TRUE(in.jobHas("keep.txt"));
  EXPECT_TRUE(in.jobHas("asp.INS"));
  EXPECT_FALSE(in.jobHas("HABSYM.LST"));  // not a P4P job
}

// What a vorfax killed at work leaves: the temporaries of the files it,
// kest and the viewer write, and a commit of Quavel's files cut short
// between two files (its journal, the atom file new and its earlier text
// aside, the edge file's new text still a temporary, as are those of the
// triangle and label files). The next start puts the earlier crystal back,
// says so in a box and the run log, and removes those leftovers, backups
// that are links among them (what they lead to stays); the leftovers of
// slabcomposer and of Analyse Faces, which their own next runs need, and
// the user's files stay.
TEST(VorfaxRun, AStartRemovesTheLeftoversOfItsOwnProgramsAndUndoesACutQuavel) {
  Installation in;
  in.job("asp.INS", kIns);
  using test_journal::entry;
  using test_journal::identityOfText;
  in.job(".quavel-commit",
         test_journal::header("Quavel") +
             entry("asp.AGL", ".asp.AGL.part-Ab12Cd", identityOfText("new atoms\n"),
                   ".asp.AGL.earlier", identityOfText("earlier atoms\n")) +
             entry("asp.BGL", ".asp.BGL.part-Ef34Gh", identityOfText("new edges\n"),
                   ".asp.BGL.earlier", identityOfText("earlier edges\n")) +
             entry("asp.TGL", ".asp.TGL.part-Ij56Kl", identityOfText("new triangles\n"),
                   ".asp.TGL.earlier", identityOfText("earlier triangles\n")) +
             entry("asp.NGL", ".asp.NGL.part-Mn78Op", identityOfText("new labels\n"), "", ""));
  in.job("asp.AGL", "new atoms\n");
  in.job(".asp.AGL.earlier", "earlier atoms\n");
  in.job("asp.BGL", "earlier edges\n");
  in.job(".asp.BGL.part-Ef34Gh", "new edges\n");
  in.job("asp.TGL", "earlier triangles\n");
  in.job(".asp.TGL.part-Ij56Kl", "new triangles\n");
  in.job(".asp.NGL.part-Mn78Op", "new labels\n");
  const char* const leftovers[] = {
      ".htypcon.dat.part-Ab12Cd", ".PLIRON.INP.part-Ab12Cd", ".kest.part-Ab12Cd",
      ".pli_face.lst.part-Ab12Cd", ".asp.NGL.part-Ab12Cd", ".asp_qev.agl.part-Ab12Cd",
      ".asp.svg.part-Ab12Cd", ".haten.dat.part-Ab12Cd", ".haten.dat.earlier",
      ".HABSYM.LST.part-Ab12Cd", ".habit.inp.part-Ab12Cd", "..quavel-commit.part-Ab12Cd",
      ".asp.INS.part-Ab12Cd", ".ru_aty.lst.part-Ab12Cd", ".asp_hb.lst.part-Ab12Cd"};
  const char* const kept[] = {".block_a.ins.part-Ab12Cd", ".bl_100_hit.ins.earlier",
                              "..slabcomposer-commit.part-Ab12Cd", "notes.part-Ab12Cd",
                              ".notes.txt.part-Ab12Cd"};
  for (const char* name : leftovers) in.job(name, "left\n");
  for (const char* name : kept) in.job(name, "kept\n");
  // Backups that are links: to a file outside the folder, and to a folder.
  const std::filesystem::path job = in.t.path() / "job", outside = in.t.path() / "outside";
  std::filesystem::create_directories(outside / "folder");
  in.t.write("outside/faces.txt", "the user's file\n");
  std::filesystem::create_symlink(outside / "faces.txt", job / ".asp_qev.agl.earlier");
  std::filesystem::create_symlink(outside / "folder", job / ".asp.svg.earlier");

  const RunResult r = in.run({"asp", "1"}, "close\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string back = "Quavel stopped while it replaced its files: the earlier files are back";
  EXPECT_TRUE(has(r.out, "Message: " + back + "\n")) << r.out;
  EXPECT_TRUE(has(in.jobFile("VORFAX.LOG"), " " + back + "\n")) << in.jobFile("VORFAX.LOG");
  EXPECT_EQ(in.jobFile("asp.AGL"), "earlier atoms\n");
  EXPECT_EQ(in.jobFile("asp.BGL"), "earlier edges\n");
  EXPECT_EQ(in.jobFile("asp.TGL"), "earlier triangles\n");
  for (const char* name : {".quavel-commit", ".asp.AGL.earlier", ".asp.BGL.part-Ef34Gh",
                           ".asp.TGL.part-Ij56Kl", ".asp.NGL.part-Mn78Op", "asp.NGL"})
    EXPECT_FALSE(in.jobHas(name)) << name;
  for (const char* name : leftovers) EXPECT_FALSE(in.jobHas(name)) << name;
  for (const char* name : kept) EXPECT_EQ(in.jobFile(name), "kept\n") << name;
  for (const char* link : {".asp_qev.agl.earlier", ".asp.svg.earlier"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(job / link))) << link;
  EXPECT_EQ(in.t.read("outside/faces.txt"), "the user's file\n");
  EXPECT_TRUE(std::filesystem::is_directory(outside / "folder"));
}

// A journal is followed only as a commit of Quavel cut short leaves it.
// Crafted to name haten.dat alone, with a "backup" beside it, it would put
// that file over the user's ASEM face file (Quavel under ASEM never writes
// haten.dat, and every commit of Quavel writes the viewer files): the start
// refuses it whole with the cure, in a box and the run log, in the form of
// an earlier version (no identities) and in this version's with the
// identities of the files beside it, and touches nothing.
TEST(VorfaxRun, AStartFollowsNoJournalOfAFileSetNoQuavelWrites) {
  for (const bool identities : {false, true}) {
    SCOPED_TRACE(identities ? "with identities" : "an earlier version's");
    Installation in;
    in.job("asp.INS", kIns);
    in.job("haten.dat", "the user's ASEM faces\n");
    in.job(".haten.dat.earlier", "not the user's faces\n");
    const std::filesystem::path job = in.t.path() / "job";
    const std::string nul(1, '\0');
    const std::string journal =
        identities ? test_journal::header("Quavel") +
                         test_journal::entry("haten.dat", ".haten.dat.part-Ab12Cd",
                                             test_journal::identityOf(job / "haten.dat"),
                                             ".haten.dat.earlier",
                                             test_journal::identityOf(job / ".haten.dat.earlier"))
                   : "Quavel commit\nhaten.dat" + nul + nul + ".haten.dat.earlier" + nul;
    in.job(".quavel-commit", journal);

    const RunResult r = in.run({"asp", "1"}, "close\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string refused =
        std::string("The journal of an earlier run ") +
        (identities ? "names files that no run of Quavel replaces together"
                    : "is of an earlier version of Quavel") +
        " (check the files it names, then remove it)";
    EXPECT_TRUE(has(r.out, "Message: " + refused)) << r.out;
    EXPECT_TRUE(has(in.jobFile("VORFAX.LOG"), " " + refused)) << in.jobFile("VORFAX.LOG");
    EXPECT_EQ(in.jobFile("haten.dat"), "the user's ASEM faces\n");
    EXPECT_EQ(in.jobFile(".haten.dat.earlier"), "not the user's faces\n");
    EXPECT_EQ(in.jobFile(".quavel-commit"), journal);
  }
}

// In a shared job folder (group-writable and sticky) a neighbour of the
// user's group cannot replace the user's face file, but can add a journal
// of Quavel's and a "backup" of their own beside it, with the identities a
// commit records: the user's next start would put the neighbour's file at
// haten.dat, or remove haten.dat. A journal is followed only when it and
// the temporaries and backups it names are the user's own: the start
// refuses it whole with the cure, in a box and the run log, and haten.dat
// keeps its bytes and its owner.
TEST(VorfaxRun, AStartFollowsNoJournalThatIsNotTheUsersOwn) {
  if (!testing_support::canActAsTwoUsers())
    GTEST_SKIP() << "needs the superuser, acting as other users";
  const std::string faces = "the user's ASEM faces\n", other = "the neighbour's faces\n";
  const std::string cure = " (check the files it names, then remove it)";
  // Every commit of Quavel names the four viewer files.
  const std::vector<std::string> viewerFiles = {"asp.AGL", "asp.BGL", "asp.TGL", "asp.NGL"};
  for (const auto& c :
       test_journal::foreignJournals("Quavel", "haten.dat", faces, other, viewerFiles)) {
    SCOPED_TRACE(c.what);
    Installation in;
    in.job("asp.INS", kIns);
    in.job("haten.dat", faces);
    const std::filesystem::path job = in.t.path() / "job";
    testing_support::giveTo(in.t.path(), testing_support::kUser);
    testing_support::shareFolder(job);
    testing_support::writeAsNeighbour(job / ".quavel-commit", c.journal);
    if (!c.neighbours) testing_support::giveTo(job / ".quavel-commit", testing_support::kUser);
    testing_support::writeAsNeighbour(job / ".haten.dat.earlier", other);

    const int status =
        testing_support::runAsUser([&] { return in.run({"asp", "1"}, "close\n").status; });
    const std::string out = in.t.read("rec/out.txt");
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(has(out, "Message: " + c.refused + cure)) << out;
    EXPECT_FALSE(has(out, "the earlier files are back")) << out;
    EXPECT_TRUE(has(in.jobFile("VORFAX.LOG"), " " + c.refused + cure))
        << in.jobFile("VORFAX.LOG");
    EXPECT_EQ(in.jobFile("haten.dat"), faces);
    EXPECT_EQ(testing_support::ownerOf(job / "haten.dat"), testing_support::kUser);
    EXPECT_EQ(in.jobFile(".haten.dat.earlier"), other);
    EXPECT_EQ(in.jobFile(".quavel-commit"), c.journal);
  }
}

// pack_cell.py replaces p1p.ins and the structure file under the journal of
// the folder's file sets: a run killed among its renames leaves it, and the
// start names the pair that may be torn, goes on, and leaves the journal to
// pack_cell.py.
TEST(VorfaxRun, AStartNamesThePackedCellThatPackCellLeftCutShort) {
  Installation in;
  in.job("asp.INS", kIns);
  const std::string journal = "pack_cell.py commit\np1p.ins .p1p.ins.part-aaaaaa .p1p.ins.earlier\n";
  in.job(".slabcomposer-commit", journal);
  const RunResult r = in.run({"asp", "1"}, "close\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string torn =
      "pack_cell.py stopped while it replaced p1p.ins and the structure file: they may be of "
      "two different runs";
  EXPECT_TRUE(has(r.out, "Message: " + torn)) << r.out;
  EXPECT_TRUE(has(in.jobFile("VORFAX.LOG"), " " + torn)) << in.jobFile("VORFAX.LOG");
  EXPECT_EQ(in.jobFile(".slabcomposer-commit"), journal);

  // No such line without the journal, nor for a journal of slabcomposer,
  // whose blocks are no concern of the start.
  Installation plain;
  plain.job("asp.INS", kIns);
  plain.job(".slabcomposer-commit", "slabcomposer commit\n");
  const RunResult quiet = plain.run({"asp", "1"}, "close\n");
  EXPECT_FALSE(has(quiet.out, "pack_cell.py")) << quiet.out;
}

TEST(VorfaxRun, ARunLogOnAFullDeviceIsAFatalFileError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Installation in;
  in.job("asp.INS", kIns);
  std::filesystem::create_symlink("/dev/full", in.t.path() / "job" / "VORFAX.LOG");
  const RunResult r = in.run({"asp", "1"}, "close\n");
  // The log's lines are lost: the error box names the log and its unit, and
  // vorfax ends with status 1 without the exit steps or the launcher.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "File error: write error (No space left on device)")) << r.out;
  EXPECT_TRUE(has(r.out, "File: VORFAX.LOG")) << r.out;
  EXPECT_TRUE(has(r.out, "Unit: 12")) << r.out;
  EXPECT_FALSE(has(in.calls(), "Zelkor"));
}

// The run log is written out at the end of every command: a user can read
// a command's lines while vorfax waits for the next one.
TEST(VorfaxRun, TheRunLogIsWrittenOutAfterEachCommand) {
  Installation in;
  in.job("asp.INS", kIns);
  VorfaxChild v(VORFAX_EXE, in.t.path() / "job", in.exe(), {"asp", "1"});
  const std::string header = " Vorfax run for asp" + std::string(47, ' ') + "\n";
  EXPECT_TRUE(waitFor([&] { return in.jobFile("VORFAX.LOG") == header; }))
      << in.jobFile("VORFAX.LOG");
  v.send("Calc. Face Angles\nPlane 1=1 0 0\nPlane 2=0 0 1\nExit");
  const std::string angle = "  1  0  0    0  0  1    85.73\n";
  EXPECT_TRUE(waitFor([&] { return in.jobFile("VORFAX.LOG") == header + angle; }))
      << in.jobFile("VORFAX.LOG");
  v.closeInput();
  ASSERT_TRUE(v.finish());
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_EQ(in.jobFile("VORFAX.LOG"), header + angle);
}

// A log that cannot take a command's lines (the file size limit reached) is
// the fatal file error of VORFAX.LOG at that command: the next command never
// runs, and neither do the exit steps.
TEST(VorfaxRun, ARunLogWriteErrorIsReportedAtItsCommand) {
  Installation in;
  in.job("asp.INS", kIns);
  std::string angles = "Calc. Face Angles\nPlane 1=1 0 0\nPlane 2=0 0 1\n";
  for (int i = 0; i < 60; ++i) angles += "Calculate\n";  // 60 log lines, 1860 bytes
  VorfaxChild v(VORFAX_EXE, in.t.path() / "job", in.exe(), {"asp", "1"}, 1024);
  v.send(angles + "Exit\nHelp\nclose");
  ASSERT_TRUE(v.finish());
  EXPECT_EQ(v.status, 1) << v.out;
  const std::string out = v.out;
  EXPECT_TRUE(has(out, "File error: write error (File too large)")) << out;
  EXPECT_TRUE(has(out, "File: VORFAX.LOG")) << out;
  EXPECT_TRUE(has(out, "Unit: 12")) << out;
  EXPECT_EQ(in.calls(), "kest\n");  // no help, no launcher
}

// One job folder, one vorfax: a second start on a folder that a running
// vorfax holds is refused and touches nothing; the folder is free again
// once the holder has ended, however it ended, and programs it started do
// not keep it.
TEST(VorfaxRun, ASecondVorfaxOnAHeldJobFolderIsRefused) {
  Installation in;
  in.job("asp.INS", kIns);
  const std::filesystem::path job = in.t.path() / "job";
  {
    VorfaxChild first(VORFAX_EXE, job, in.exe(), {"asp", "1"});
    // The log's first line is written out when the menu waits for a command.
    ASSERT_TRUE(waitFor([&] { return !in.jobFile("VORFAX.LOG").empty(); }));
    const std::vector<std::string> before = folderState(job);
    const RunResult second = in.run({"asp", "1"}, "Edit_Habit.inp\nclose\n");
    EXPECT_EQ(second.status, 1) << second.out;
    EXPECT_TRUE(has(second.out, "Job folder in use by another Vorfax: " + job.string()))
        << second.out;
    EXPECT_EQ(folderState(job), before);
    EXPECT_EQ(in.calls(), "kest\n");
    first.closeInput();
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.status, 0) << first.out;
  }
  EXPECT_TRUE(in.jobHas("vorfax.lock"));  // left in place, unlocked
  {  // Killed: the kernel drops the lock.
    VorfaxChild killed(VORFAX_EXE, job, in.exe(), {"asp", "1"});
    ASSERT_TRUE(waitFor([&] { return has(in.calls(), "Zelkor [asp] [1]\nkest\n"); }));
    killed.signal(SIGKILL);
    ASSERT_TRUE(killed.finish());
  }
  EXPECT_EQ(in.run({"asp", "1"}, "close\n").status, 0);
  // A console window still open after its vorfax ended does not hold the
  // folder: the console double stays until the test lets it go, by opening
  // the FIFO it waits on.
  const std::filesystem::path release = in.t.path() / "rec" / "release";
  ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
  in.double_("console", "read line < '" + release.string() + "'\n");
  EXPECT_EQ(in.run({"asp", "1"}, "DOSwindow\nclose\n").status, 0);
  ASSERT_TRUE(in.waitForCall("console"));
  const RunResult after = in.run({"asp", "1"}, "close\n");
  EXPECT_EQ(after.status, 0) << after.out;
  // The console waits on the FIFO (without a reader the open fails at once,
  // so a console that never came cannot hang the test).
  int fifo = -1;
  ASSERT_TRUE(waitFor([&] { return (fifo = ::open(release.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
  EXPECT_EQ(::write(fifo, "\n", 1), 1);
  ::close(fifo);
}

TEST(VorfaxRun, KestIsAwaitedAndLeavesTheFaceList) {
  Installation in;
  in.setInstance('3', (in.t.path() / "job").string());
  in.job("asp.INS", kIns);
  // The face list is there when the next command looks for it.
  const RunResult r = in.run({"asp", "3"}, "Edit BFDH face list\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(in.calls(), "kest\npfe32 [pli_face.lst]\nZelkor [asp] [3]\n");
}

TEST(VorfaxRun, UnlistedOrUnhandledGroupWritesSymm00AndSkipsKest) {
  for (const char* sg : {"227", "2"}) {
    Installation in;
    in.double_("Zelkor", "cp PLIRON.INP \"" + in.rec() + "/PLIRON.INP.seen\"\n");
    std::string ins = kIns;
    ins.replace(ins.find("REM SG 14"), 9, std::string("REM SG ") + sg);
    in.job("asp.INS", ins);
    // The launcher runs after the exit steps have deleted PLIRON.INP: copy
    // it from the editor instead.
    in.double_("pfe32", "cp PLIRON.INP \"" + in.rec() + "/PLIRON.INP.seen\"\n");
    in.job("habit.inp", "h\n");
    const RunResult r = in.run({"asp", "1"}, "Edit_Habit.inp\n");
    EXPECT_EQ(in.calls(), "pfe32 [habit.inp]\nZelkor [asp] [1]\n") << sg;
    EXPECT_EQ(in.seen("PLIRON.INP.seen"), kPlironInp.substr(0, 53) + "SYMM00\n") << sg;
  }
}

// What kest says on its standard error reaches the run log, and a kest that
// fails is reported in a box with its message; a kest that says nothing and
// succeeds leaves no trace.
TEST(VorfaxRun, KestsMessagesReachTheRunLogAndItsFailureABox) {
  const struct {
    const char* kest;         // the double's body
    const char* box;          // nullptr: no box
    std::vector<std::string> log;  // run-log lines after the heading
  } cases[] = {
      {"echo 'kest: PLIRON.INP: the cell has no volume' >&2\nexit 1\n",
       "kest ended with status 1: no BFDH face list pli_face.lst\n"
       "         kest: PLIRON.INP: the cell has no volume\n",
       {" kest ended with status 1: no BFDH face list pli_face.lst",
        " kest: PLIRON.INP: the cell has no volume"}},
      {"exit 3\n", "kest ended with status 3: no BFDH face list pli_face.lst\n"
                   "         kest said nothing\n",
       {" kest ended with status 3: no BFDH face list pli_face.lst"}},
      {"echo 'kest: a note' >&2\necho 'for the log' >&2\nprintf '1 0 0\\n\\n' > pli_face.lst\n",
       nullptr, {" kest: a note", " for the log"}},
      {"printf '1 0 0\\n\\n' > pli_face.lst\n", nullptr, {}},
  };
  for (const auto& c : cases) {
    Installation in;
    in.job("asp.INS", kIns);
    in.double_("kest", c.kest);
    const RunResult r = in.run({"asp", "1"}, "");
    EXPECT_EQ(r.status, 0) << r.out;
    if (c.box != nullptr) {
      EXPECT_TRUE(has(r.out, std::string("Message: ") + c.box)) << c.kest << r.out;
    } else {
      EXPECT_FALSE(has(r.out, "Message:")) << c.kest << r.out;
    }
    EXPECT_EQ(in.logLines(), c.log) << c.kest;
  }
}

// ------------------------------------------------------- failed starts

struct FailedStart {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> jobFiles;
  bool noAtomTypes;
  std::vector<std::string> messages;   // shown, in this order
  // The lines of the run log after its heading: the box's text, when the
  // start got as far as the run log. Empty: no run log was written.
  std::vector<std::string> log;
};

// Every start that does not reach the menu ends with status 1 and starts no
// launcher. Once the run log is open, the box names the cause and the log
// says the same; the "Add SG" box stands only for a missing space group.
TEST(VorfaxRun, FailedStarts) {
  const std::string addSg = "Add SG to .INS: a line REM SG <number> after the CELL line of asp.INS";
  const FailedStart cases[] = {
      {"no htypcon.dat", {"asp", "1"}, {{"asp.INS", kIns}}, true,
       {"htypcon.dat not found in the installation folder "},
       {" htypcon.dat not found in the installation folder <exe>: the start ends here"}},
      {"htypcon.dat without END", {"asp", "1"}, {{"asp.INS", kIns}}, false,
       {"htypcon.dat ends without an END line: the start ends here"},
       {" htypcon.dat ends without an END line: the start ends here"}},
      {"empty htypcon.dat", {"asp", "1"}, {{"asp.INS", kIns}}, false,
       {"htypcon.dat ends without an END line: the start ends here"},
       {" htypcon.dat ends without an END line: the start ends here"}},
      // A table line that does not read is a fatal file error; the run log
      // gets the box's lines, as it gets the cause of every refused start,
      // with each control character of the line shown as '?' (the line is
      // cut at 256 columns).
      {"htypcon.dat of NULs", {"asp", "1"}, {{"asp.INS", kIns}}, false,
       {"File error: bad atom-type pair '" + std::string(256, '?') + "'\n",
        "File: htypcon.dat\n", "Unit: 13\n"},
       {" File error: bad atom-type pair '" + std::string(256, '?') + "'", " File: htypcon.dat",
        " Unit: 13"}},
      // A mistyped job name: the structure file it names is missing. The
      // start ends before the folder is touched, without the launcher.
      {"molecule job without INS", {"asp_qev", "1"}, {}, false,
       {"INS file not found: asp_qev.INS\n", "Check the job name"}, {}},
      {"molecule job with only a P4P file", {"asp_qev", "1"},
       {{"asp_qev.p4p", "CELL 5 6 7 90 90 90\n"}}, false,
       {"INS file not found: asp_qev.INS\n", "Check the job name"}, {}},
      {"no CELL line", {"asp", "1"}, {{"asp.INS", "TITL x\nREM SG 14\nFVAR\n"}}, false,
       {"No CELL line in asp.INS\n"},
       {" No CELL line in asp.INS",
        " Add a line CELL <wavelength> a b c alpha beta gamma before its atoms"}},
      {"no valid REM SG line", {"asp", "1"},
       {{"asp.INS", "CELL 0.7 5 6 7 90 90 90\nREM SG  ORGN 1\nREM SG  ASUN 1\n"}}, false, {addSg},
       {" " + addSg}},
      {"P4P job without a CELL line", {"asp", "1"}, {{"asp.p4p", "FACE 1 0 0 .1\n"}}, false,
       {"No CELL line in asp.p4p", "No dummy INS file written"},
       {" No CELL line in asp.p4p", " No dummy INS file written"}},
      {"P4P cell too large for the dummy INS", {"asp", "1"},
       {{"asp.p4p", "FILEID x\nCELL 5 6 7 90 1000000 90\n"}}, false,
       {"asp.p4p line 2: a cell value too large for the CELL line of asp.INS",
        "No dummy INS file written"},
       {" asp.p4p line 2: a cell value too large for the CELL line of asp.INS",
        " No dummy INS file written"}},
      // An edge of 1000 would run into the wavelength before it.
      {"P4P edge that fills its field of the dummy INS", {"asp", "1"},
       {{"asp.p4p", "CELL 1000 6 7 90 90 90\n"}}, false,
       {"asp.p4p line 1: a cell value too large for the CELL line of asp.INS",
        "No dummy INS file written"},
       {" asp.p4p line 1: a cell value too large for the CELL line of asp.INS",
        " No dummy INS file written"}},
      // An escape sequence in the line reaches neither the terminal nor the
      // run log.
      {"CELL value that is not a number", {"asp", "1"},
       {{"asp.INS", "TITL x\nCELL 0.7 5 six\x1b]0;x\x07 7 90 90 90\nREM SG 14\n"}}, false,
       {"File error: bad number in '     0.7 5 six?]0;x? 7 90 90 90'\n", "File: asp.INS\n",
        "Unit: 14\n"},
       {" File error: bad number in '     0.7 5 six?]0;x? 7 90 90 90'", " File: asp.INS",
        " Unit: 14"}},
      {"REM SG number that is not a number", {"asp", "1"},
       {{"asp.INS", "CELL 0.7 5 6 7 90 90 90\nREM SG P21/c\n"}}, false,
       {"File error: bad number in '       P21/c'\n", "File: asp.INS\n", "Unit: 14\n"},
       {" File error: bad number in '       P21/c'", " File: asp.INS", " Unit: 14"}},
      {"degenerate cell", {"asp", "1"}, {{"asp.INS", "CELL 0.7 0 6 7 90 90 90\nREM SG 14\n"}},
       false, {"CELL of asp.INS is not a valid unit cell"},
       {" CELL of asp.INS is not a valid unit cell"}},
      // A cell that the CELL line of PLIRON.INP cannot carry never reaches
      // kest as asterisks.
      {"cell edge too long for PLIRON.INP", {"asp", "1"},
       {{"asp.INS", "TITL x\nCELL 0.7 10000 6 7 90 90 90\nREM SG 14\n"}}, false,
       {"asp.INS line 2: a 10000 does not fit the CELL line of PLIRON.INP\n",
        "Mend the CELL line and start the job again"},
       {" asp.INS line 2: a 10000 does not fit the CELL line of PLIRON.INP",
        " Mend the CELL line and start the job again"}},
      {"cell edge that would run into the one before in PLIRON.INP", {"asp", "1"},
       {{"asp.INS", "TITL x\nCELL 0.7 10 1000 7 90 90 90\nREM SG 14\n"}}, false,
       {"asp.INS line 2: b 1000 does not fit the CELL line of PLIRON.INP\n",
        "Mend the CELL line and start the job again"},
       {" asp.INS line 2: b 1000 does not fit the CELL line of PLIRON.INP",
        " Mend the CELL line and start the job again"}},
      {"cell edge too short for PLIRON.INP", {"asp", "1"},
       {{"asp.INS", "CELL 0.7 5 6 0.0005 90 90 90\nREM SG 14\n"}}, false,
       {"asp.INS line 1: c 0.0005 is too small for the CELL line of PLIRON.INP\n"},
       {" asp.INS line 1: c 0.0005 is too small for the CELL line of PLIRON.INP",
        " Mend the CELL line and start the job again"}},
      {"job name refused", {"-asp", "1"}, {}, false, {"Job name not usable: -asp"}, {}},
      {"job name with a blank", {"a sp", "1"}, {}, false, {"Job name not usable: a sp"}, {}},
      // Neither taken as "aspirin" nor as a start without a job name.
      {"job name with a trailing blank", {"asp ", "1"}, {{"asp.INS", kIns}}, false,
       {"Job name not usable: asp \n"}, {}},
      {"empty job name", {"", "1"}, {{"asp.INS", kIns}}, false,
       {"Job name not usable: \n", "A job name has 1 to 50 characters"}, {}},
      // A line break would split the run log's heading; the box keeps its lines.
      {"job name with a line break", {"a\nsp", "1"}, {{"a\nsp.INS", kIns}}, false,
       {"Job name not usable: a^Jsp\n"}, {}},
      {"job name with a tab", {"asp\t", "1"}, {{"asp\t.INS", kIns}}, false,
       {"Job name not usable: asp^I\n"}, {}},
      // Cut to 50 characters it would name another job (whose INS is there).
      {"job name of 51 characters", {std::string(51, 'a'), "1"},
       {{std::string(50, 'a') + ".INS", kIns}}, false,
       {"Job name not usable: " + std::string(51, 'a')}, {}},
      {"digit out of range", {"asp", "12"}, {{"asp.INS", kIns}}, false,
       {"Launcher instance must be one digit 0-9, not 12"}, {}},
      {"digit not a number", {"asp", "x"}, {{"asp.INS", kIns}}, false,
       {"File error: launcher instance is not an integer: 'x'"}, {}},
      {"instance file missing", {"asp", "5"}, {{"asp.INS", kIns}}, false, {"dir5.def"}, {}},
      {"plain job without INS or P4P", {"asp", "1"}, {}, false,
       {"INS file not found: asp.INS\n", "nor asp.p4p in ", "Check the job name"}, {}},
  };
  for (const FailedStart& c : cases) {
    SCOPED_TRACE(c.name);
    Installation in;
    if (c.noAtomTypes) std::filesystem::remove(in.t.path() / "exe/htypcon.dat");
    if (c.name == "htypcon.dat without END") in.t.write("exe/htypcon.dat", "1 5\n");
    if (c.name == "empty htypcon.dat") in.t.write("exe/htypcon.dat", "");
    if (c.name == "htypcon.dat of NULs") in.t.write("exe/htypcon.dat", std::string(3000, '\0'));
    for (const auto& [name, text] : c.jobFiles) in.job(name, text);
    const RunResult r = in.run(c.args, "Edit_Habit.inp\n");
    EXPECT_EQ(r.status, 1) << r.out;
    std::size_t at = 0;
    for (const std::string& m : c.messages) {
      const std::size_t found = r.out.find(m, at);
      EXPECT_NE(found, std::string::npos) << m << "\n" << r.out;
      if (found != std::string::npos) at = found + m.size();
    }
    if (c.messages.back() != addSg) {
      EXPECT_FALSE(has(r.out, "Add SG")) << r.out;
    }
    EXPECT_FALSE(has(r.out, "DARLEV"));  // a program the suite does not have
    for (const char control : {'\x1b', '\x07', '\0'}) {
      EXPECT_FALSE(has(r.out, std::string(1, control))) << static_cast<int>(control);
    }
    if (c.name.rfind("P4P", 0) == 0) {
      EXPECT_FALSE(in.jobHas("asp.INS"));
    }
    // The menu never takes a command; neither kest nor the launcher runs.
    EXPECT_EQ(in.calls(), "");
    if (c.log.empty()) {
      // A refused start touches no file.
      EXPECT_FALSE(in.jobHas("VORFAX.LOG"));
      continue;
    }
    std::vector<std::string> expected = c.log;
    for (std::string& e : expected) {
      if (const std::size_t exe = e.find("<exe>"); exe != std::string::npos) {
        e.replace(exe, 5, in.exe());
      }
    }
    EXPECT_EQ(in.logLines(), expected);
    // The exit steps ran: the copies and scratch files are gone.
    EXPECT_FALSE(in.jobHas("htypcon.dat"));
  }
}

// The C1 control CSI (0x9B, as a byte of its own or as U+009B in UTF-8)
// reaches the terminal from neither a typed line nor a line of an input
// file that the file-error box quotes; the run log quotes the line the same
// way. UTF-8 text of other code points passes unchanged.
TEST(VorfaxRun, C1ControlsOfTypedLinesAndInputFilesReachNeitherTerminalNorLog) {
  Installation in;
  in.job("asp.INS", kIns);
  in.job("haten.dat", "title\n1 0 0 x\x9b[2J\xc2\x9b[1m\xe2\x82\x81\xc3\xa9\n99 0 0 0\n");
  const RunResult r = in.run({"asp", "1"}, "\x9b[2J\n\xc2\x9b[2J\n\xe2\x82\x81\nQuavel\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "unknown command: ?[2J\nunknown command: ?[2J\n"
                         "unknown command: \xe2\x82\x81\n"))
      << r.out;
  const std::string quoted = "x?[2J?[1m\xe2\x82\x81\xc3\xa9";
  EXPECT_TRUE(has(r.out, quoted + "'\n")) << r.out;
  EXPECT_FALSE(has(r.out, "\x9b")) << r.out;

  // A line of the structure file that the start-up cannot read: the box
  // and the run log quote it.
  Installation start;
  start.job("asp.INS", "TITL x\nCELL 0.7 5 x\x9b[2J\xc2\x9b[1m\xe2\x82\x81\xc3\xa9 7 90 90 90\n"
                       "REM SG 14\n");
  const RunResult s = start.run({"asp", "1"}, "close\n");
  EXPECT_EQ(s.status, 1) << s.out;
  EXPECT_TRUE(has(s.out, quoted + " 7 90 90 90'\n")) << s.out;
  EXPECT_FALSE(has(s.out, "\x9b")) << s.out;
  const std::string log = start.jobFile("VORFAX.LOG");
  EXPECT_TRUE(has(log, quoted + " 7 90 90 90'\n")) << log;
  EXPECT_FALSE(has(log, "\x9b")) << log;
}

// A mistyped job name, whose structure file (and P4P file) the folder
// lacks: the start ends before anything is written, so that the folder of
// the real job keeps every file as the last real run left it, its run log
// among them, and gains none, not even the lock file in a folder that never
// had one. Neither kest nor the launcher runs; the status is 1.
TEST(VorfaxRun, AMistypedJobNameLeavesTheJobFolderAsItWas) {
  const struct {
    const char* what;
    bool earlierRun;
    std::string job;
  } cases[] = {
      {"plain job after a run", true, "aspirn"},
      {"molecule job after a run", true, "aspirn_QEV"},
      {"plain job in a folder without a run", false, "aspirn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation in;
    const std::filesystem::path job = in.t.path() / "job";
    in.job("asp.INS", kIns);
    in.job("asp.p4p", "CELL 5.0 6.25 7.125 90 100.5 90 1 1\n");
    if (c.earlierRun) {
      const RunResult real =
          in.run({"asp", "1"}, "Calc. Face Angles\nPlane 2=1 1 0\nExit\nclose\n");
      ASSERT_EQ(real.status, 0) << real.out;
      ASSERT_TRUE(has(in.jobFile("VORFAX.LOG"), "  1  0  0    1  1  0 "));
    }
    const std::vector<std::string> before = folderState(job);
    const std::string calls = in.calls();
    const RunResult r = in.run({c.job, "1"}, "close\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "INS file not found: " + c.job + ".INS\n")) << r.out;
    EXPECT_FALSE(has(r.out, "Add SG")) << r.out;
    EXPECT_EQ(folderState(job), before);
    EXPECT_EQ(in.calls(), calls);
  }
}

// The box and the run log name the atom-type table as the cause, not a
// missing space group.
TEST(VorfaxRun, AtomTypeTableFailuresAreNamedInTheLog) {
  const struct {
    const char* table;  // nullptr: no htypcon.dat in the installation
    const char* cause;
  } cases[] = {
      {nullptr, " htypcon.dat not found in the installation folder "},
      {"REM types\n1 5\n", " htypcon.dat ends without an END line: the start ends here\n"},
  };
  for (const auto& c : cases) {
    Installation in;
    if (c.table == nullptr) {
      std::filesystem::remove(in.t.path() / "exe/htypcon.dat");
    } else {
      in.t.write("exe/htypcon.dat", c.table);
    }
    in.job("asp.INS", kIns);
    const RunResult r = in.run({"asp", "1"}, "");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, std::string("Message:") + c.cause)) << r.out;
    EXPECT_FALSE(has(r.out, "Add SG")) << r.out;
    EXPECT_TRUE(has(in.jobFile("VORFAX.LOG"), c.cause)) << in.jobFile("VORFAX.LOG");
  }
}

// Runs vorfax on the job "asp" with its input closed: only the start-up
// runs. With `ordinaryRights` file permissions hold for it even under the
// superuser; kNoOrdinaryRights as the status when they cannot be made to.
VorfaxProcess startOnly(Installation& in, rlim_t fileSizeLimit, bool ordinaryRights,
                        const std::string& job = "asp") {
  VorfaxChild v(VORFAX_EXE, in.t.path() / "job", in.exe(), {job, "1"}, fileSizeLimit,
                ordinaryRights);
  v.closeInput();
  VorfaxProcess r;
  if (!v.finish()) return r;
  r.status = v.status;
  r.out = v.out;
  return r;
}

// The atom-type table that cannot be copied into the job folder (a
// read-only folder, a full disk, a file-size limit) is a file error: the
// box names the copy in the job folder and the system's reason, the run log
// says the same where it can still be written, and vorfax ends with status
// 1, without the launcher and without the box for a space group.
TEST(VorfaxRun, AnAtomTypeTableThatCannotBeCopiedIsAFileErrorWithItsReason) {
  const struct {
    const char* what;
    std::string reason;
    bool readOnlyFolder;
    bool fullDevice;  // the copy's name a link to /dev/full
    rlim_t fileSizeLimit;
    bool logged;
  } cases[] = {
      {"read-only job folder", "Cannot create file (Permission denied)", true, false,
       RLIM_INFINITY, true},
      {"full disk", "write error (No space left on device)", false, true, RLIM_INFINITY, true},
      {"file-size limit", "write error (File too large)", false, false, 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fullDevice && !std::filesystem::exists("/dev/full")) continue;
    Installation in;
    const std::filesystem::path job = in.t.path() / "job";
    in.job("asp.INS", kIns);
    in.job("VORFAX.LOG", "earlier\n");  // a folder that vorfax ran in before
    if (c.fullDevice) std::filesystem::create_symlink("/dev/full", job / "htypcon.dat");
    if (c.readOnlyFolder) {
      in.job("vorfax.lock", "");  // the lock of a folder vorfax ran in before it was made so
      std::filesystem::permissions(job, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_exec);
    }
    const RunResult r = startOnly(in, c.fileSizeLimit, c.readOnlyFolder);
    std::filesystem::permissions(job, std::filesystem::perms::owner_all);
    if (r.status == kNoOrdinaryRights) {
      ADD_FAILURE() << "cannot run vorfax without the superuser's file rights";
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "File error: " + c.reason + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "File: " + (job / "htypcon.dat").string() + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Unit: 13\n")) << r.out;
    EXPECT_FALSE(has(r.out, "not found")) << r.out;
    EXPECT_FALSE(has(r.out, "Add SG")) << r.out;
    EXPECT_EQ(in.calls(), "");
    if (c.logged) {
      EXPECT_TRUE(has(in.jobFile("VORFAX.LOG"), " htypcon.dat not copied into the job folder " +
                                                    job.string() + ": " + c.reason + "\n"))
          << in.jobFile("VORFAX.LOG");
    }
    EXPECT_EQ(temporaries(job), std::vector<std::string>{});
  }
}

// A job folder whose lock cannot be taken is not used unguarded: held by
// another process, the start is refused as in use; a lock file that is a
// folder, a link (followed nowhere, whether it leads to a file of another
// folder or to nothing) or unreadable, and a read-only folder without one,
// refuse the start with the cause and the cure, in the box and in the run
// log where it can be written. Status 1, no program runs, and no other file
// of the folder, nor the one a link leads to, is made, changed or removed.
// The lock file removed under a running vorfax (a clean-up, a neighbour):
// a second start on the folder is still refused and touches nothing (it
// would take the first one's commit journal for a cut commit and undo it),
// and the first goes on: its Quavel puts its files in place.
TEST(VorfaxRun, ASecondVorfaxIsRefusedWhenTheLockFileIsRemoved) {
  Installation in;
  in.job("asp.INS", kIns);
  in.job("HABSYM.LST", " 1\n \n   1   0   0\n   0   1   0\n   0   0   1\n");
  in.job("haten.dat", "cube\n1 0 0 10\n-1 0 0 10\n0 1 0 10\n0 -1 0 10\n0 0 1 10\n"
                      "0 0 -1 10\n");
  const std::filesystem::path job = in.t.path() / "job";
  VorfaxChild first(VORFAX_EXE, job, in.exe(), {"asp", "1"});
  ASSERT_TRUE(waitFor([&] { return !in.jobFile("VORFAX.LOG").empty(); }));
  std::filesystem::remove(job / "vorfax.lock");
  const std::vector<std::string> before = folderState(job);
  for (int start = 0; start < 2; ++start) {
    const RunResult second = in.run({"asp", "1"}, "Quavel\nclose\n");
    EXPECT_EQ(second.status, 1) << second.out;
    EXPECT_TRUE(has(second.out, "Job folder in use by another Vorfax: " + job.string()))
        << second.out;
    std::vector<std::string> after = folderState(job);
    std::erase(after, "vorfax.lock: ");  // the lock file made again, empty
    EXPECT_EQ(after, before);
  }
  first.send("Quavel");
  first.closeInput();
  ASSERT_TRUE(first.finish());
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(has(first.out, "Quavel finished")) << first.out;
  EXPECT_EQ(in.calls(), "kest\nvupl [asp] [1]\nZelkor [asp] [1]\n");
  for (const char* name : {"asp.AGL", "asp.BGL", "asp.NGL", "asp.TGL"}) {
    EXPECT_TRUE(in.jobHas(name)) << name;
  }
  // Free again once the first has ended.
  const RunResult after = in.run({"asp", "1"}, "close\n");
  EXPECT_EQ(after.status, 0) << after.out;
}

TEST(VorfaxRun, AJobFolderThatCannotBeLockedIsNotUsed) {
  const std::string cure =
      "Make it a plain file Vorfax can open, or remove it (Vorfax makes one), in a folder "
      "Vorfax can write, then start the job again";
  enum Lock { HeldByAnother, Folder, LinkToAFile, LinkToNothing, Unreadable, ReadOnlyFolder };
  const struct {
    const char* what;
    Lock lock;
    std::string cause;  // empty: in use
  } cases[] = {
      {"held by another process", HeldByAnother, ""},
      {"a folder", Folder, "vorfax.lock is a folder"},
      {"a link to a file of another folder", LinkToAFile, "vorfax.lock is a link"},
      {"a link to nothing", LinkToNothing, "vorfax.lock is a link"},
      {"an unreadable file", Unreadable, "vorfax.lock cannot be opened (Permission denied)"},
      {"a read-only folder without one", ReadOnlyFolder,
       "vorfax.lock cannot be created (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation in;
    const std::filesystem::path job = in.t.path() / "job";
    const std::filesystem::path lock = job / "vorfax.lock";
    const std::filesystem::path outside = in.t.path() / "other" / "some.lock";
    in.job("asp.INS", kIns);
    in.t.write("other/some.lock", "another folder's file\n");
    int release[2] = {-1, -1};
    pid_t holder = -1;
    switch (c.lock) {
      case HeldByAnother: {
        // A second process that holds the lock until the test lets it go.
        in.job("vorfax.lock", "");
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
        holder = ::fork();
        if (holder == 0) {
          // Holds the lock until the test closes its end of `release`.
          ::close(ready[0]);
          ::close(release[1]);
          const int fd = ::open(lock.c_str(), O_RDONLY);
          char done = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
          if (::write(ready[1], &done, 1) != 1 || ::read(release[0], &done, 1) < 0) ::_exit(1);
          ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char held = 0;
        ASSERT_EQ(::read(ready[0], &held, 1), 1);
        ASSERT_EQ(held, 'y');
        ::close(ready[0]);
        break;
      }
      case Folder:
        in.job("vorfax.lock/inside", "kept\n");
        break;
      case LinkToAFile:
        std::filesystem::create_symlink(outside, lock);
        break;
      case LinkToNothing:
        std::filesystem::create_symlink(in.t.path() / "other" / "none.lock", lock);
        break;
      case Unreadable:
        in.job("vorfax.lock", "");
        std::filesystem::permissions(lock, std::filesystem::perms::none);
        break;
      case ReadOnlyFolder:
        std::filesystem::permissions(job, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_exec);
        break;
    }
    const std::vector<std::string> before = folderState(job);
    const bool ordinary = c.lock == Unreadable || c.lock == ReadOnlyFolder;
    const RunResult r = startOnly(in, RLIM_INFINITY, ordinary);
    std::filesystem::permissions(job, std::filesystem::perms::owner_all);
    if (holder > 0) {
      ::close(release[1]);
      ::waitpid(holder, nullptr, 0);
    }
    if (r.status == kNoOrdinaryRights) {
      ADD_FAILURE() << "cannot run vorfax without the superuser's file rights";
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(in.calls(), "");
    EXPECT_EQ(in.t.read("other/some.lock"), "another folder's file\n");
    EXPECT_FALSE(in.t.exists("other/none.lock"));
    std::vector<std::string> after = folderState(job);
    if (c.cause.empty()) {
      EXPECT_TRUE(has(r.out, "Job folder in use by another Vorfax: " + job.string())) << r.out;
      EXPECT_EQ(after, before);
      continue;
    }
    const std::vector<std::string> lines = {
        "Job folder cannot be locked against a second Vorfax: " + job.string(), c.cause, cure};
    EXPECT_TRUE(has(r.out, "Message: " + lines[0] + "\n         " + lines[1] + "\n         " +
                               lines[2] + "\n"))
        << r.out;
    if (c.lock == ReadOnlyFolder) {
      EXPECT_FALSE(in.jobHas("VORFAX.LOG"));
    } else {
      std::vector<std::string> logged;
      for (const std::string& line : in.logLines()) logged.push_back(line.substr(1));
      EXPECT_EQ(logged, lines);
      after.erase(std::remove_if(after.begin(), after.end(),
                                 [](const std::string& e) { return e.starts_with("VORFAX.LOG"); }),
                  after.end());
    }
    EXPECT_EQ(after, before);
  }
}

// The atom-type table or the structure file that is there but is a folder
// or cannot be read is named as what it is, not as missing: the file error
// box says what is wrong with it (status 1, no launcher). A structure file
// is checked before anything is written in the job folder.
TEST(VorfaxRun, AnAtomTypeTableOrStructureFileThatCannotBeReadIsNamedAsSuch) {
  const struct {
    const char* what;
    std::string job;
    std::string folder;      // made a folder (within the test's folder)
    std::string unreadable;  // made unreadable (within the test's folder)
    std::string error, file, unit;
  } cases[] = {
      {"installation's table a folder", "asp", "exe/htypcon.dat", "",
       "Cannot open file (is a folder)", "exe/htypcon.dat", "13"},
      {"installation's table unreadable", "asp", "", "exe/htypcon.dat",
       "Cannot open file (Permission denied)", "exe/htypcon.dat", "13"},
      {"job folder's copy a folder", "asp", "job/htypcon.dat", "",
       "Cannot create file (is a folder)", "job/htypcon.dat", "13"},
      {"structure file a folder", "asp", "job/asp.INS", "", "Cannot open file (is a folder)",
       "asp.INS", "14"},
      {"molecule job's structure file a folder", "asp_QEV", "job/asp_QEV.INS", "",
       "Cannot open file (is a folder)", "asp_QEV.INS", "14"},
      {"structure file unreadable", "asp", "", "job/asp.INS",
       "Cannot open file (Permission denied)", "asp.INS", "14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation in;
    const std::filesystem::path job = in.t.path() / "job";
    in.job("VORFAX.LOG", "earlier\n");
    if (c.folder != "job/" + c.job + ".INS") in.job(c.job + ".INS", kIns);
    if (!c.folder.empty()) {
      std::filesystem::remove(in.t.path() / c.folder);
      std::filesystem::create_directories(in.t.path() / c.folder / "x");
    }
    if (!c.unreadable.empty()) {
      std::filesystem::permissions(in.t.path() / c.unreadable, std::filesystem::perms::none);
    }
    const std::vector<std::string> before = folderState(job);
    const RunResult r = startOnly(in, RLIM_INFINITY, !c.unreadable.empty(), c.job);
    if (r.status == kNoOrdinaryRights) {
      ADD_FAILURE() << "cannot run vorfax without the superuser's file rights";
      continue;
    }
    const std::string file =
        c.file.find('/') == std::string::npos ? c.file : (in.t.path() / c.file).string();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "File error: " + c.error + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "File: " + file + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Unit: " + c.unit + "\n")) << r.out;
    EXPECT_FALSE(has(r.out, "not found")) << r.out;
    EXPECT_FALSE(has(r.out, "Add SG")) << r.out;
    EXPECT_EQ(in.calls(), "");
    if (c.unit == "14") {
      EXPECT_EQ(folderState(job), before);
    }
  }
}

// An instance file naming a folder that is not there: vorfax says so and
// ends, leaving nothing in the folder it was started from.
TEST(VorfaxRun, MissingJobFolderEndsTheStartTouchingNothing) {
  Installation in;
  const std::string nowhere = (in.t.path() / "gone").string();
  in.setInstance('1', nowhere);
  in.job("asp.INS", kIns);
  const RunResult r = in.run({"asp", "1"}, "close\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "Job folder not usable: " + nowhere)) << r.out;
  EXPECT_TRUE(has(r.out, "dir1.def")) << r.out;
  EXPECT_FALSE(has(r.out, "Add SG"));
  EXPECT_EQ(in.calls(), "");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(in.t.path() / "job")) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"asp.INS"});
}

// A job kept in the installation folder itself, named there by another
// spelling of the folder: the exit keeps the installation's programs and
// data and still clears the scratch files.
TEST(VorfaxRun, JobInTheInstallationFolderKeepsTheInstallation) {
  Installation in;
  std::filesystem::create_directory_symlink(in.t.path() / "exe", in.t.path() / "link");
  in.setInstance('1', (in.t.path() / "link" / ".").string());
  const std::vector<std::string> installation = {"kest",       "pliron",      "slabcomposer",
                                                 "l_j_17.dat", "l_j_103.dat", "htypcon.dat",
                                                 "Zelkor",     "SPG_A.LST"};
  in.t.write("exe/l_j_17.dat", "lj17\n");
  in.t.write("exe/l_j_103.dat", "lj103\n");
  in.t.write("exe/asp.INS", kIns);
  in.t.write("exe/dummy.dat", "d\n");
  for (int start = 0; start < 2; ++start) {
    const RunResult r = in.run({"asp", "1"}, "close\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "not found")) << r.out;
    for (const std::string& f : installation) EXPECT_TRUE(in.t.exists("exe/" + f)) << f;
    for (const char* f : {"PLIRON.INP", "pli_face.lst", "dummy.dat"}) {
      EXPECT_FALSE(in.t.exists(std::string("exe/") + f)) << f;
    }
  }
  EXPECT_EQ(in.calls(), "kest\nZelkor [asp] [1]\nkest\nZelkor [asp] [1]\n");
}

// The dummy structure file has no space group: the start asks for one and
// ends as a refused start does (status 1, no launcher). The P4P cell is
// read as "Calc. P4p Xtal" reads it: the CELL keyword in either case, the
// lines of its standard deviations (CELLSD) passed over.
TEST(VorfaxRun, P4pJobGetsADummyInsAndTheIdentitySymmetry) {
  const std::string addSg =
      "Add SG to .INS: a line REM SG <number> after the CELL line of Asp.INS";
  for (const std::string p4p :
       {"TITLE x\nCELL 5.0 6.25 7.125 90 100.5 90 1 1\nFACE 1 0 0 .1\n",
        "TITLE x\nCELLSD 0.001 0.001 0.001 0.01 0.01 0.01\ncell 5.0 6.25 7.125 90 100.5 90\n"}) {
    SCOPED_TRACE(p4p);
    Installation in;
    in.job("Asp.P4P", p4p);
    const RunResult r = in.run({"Asp", "1"}, "");
    EXPECT_EQ(r.status, 1) << r.out;
    // The box names the cure: the line to add, and the file to add it to.
    EXPECT_TRUE(has(r.out, addSg + "\n")) << r.out;
    EXPECT_TRUE(has(in.jobFile("VORFAX.LOG"), "\n " + addSg + "\n"));
    EXPECT_EQ(in.calls(), "");
    EXPECT_EQ(in.jobFile("Asp.INS"),
              "TITL Dummy INS file\n"
              "CELL 0.71069   5.000   6.250   7.125    90.00   100.50    90.00\n"
              "ZERR 4 0.001 0.001 0.001 0. 0. 0.\nFVAR\nHKLF 4\n");
    EXPECT_EQ(in.jobFile("HABSYM.LST"), " 1\n \n   1   0   0\n   0   1   0\n   0   0   1\n");
    // The next start finds the structure file (still without a space group).
    const RunResult again = in.run({"Asp", "1"}, "");
    EXPECT_EQ(again.status, 1) << again.out;
    EXPECT_EQ(in.jobFile("Asp.INS").substr(0, 19), "TITL Dummy INS file");
    EXPECT_TRUE(has(again.out, addSg));
  }
}

// A job with a P4P file gets the identity symmetry file at every start. A
// HABSYM.LST the user wrote is not lost: it is kept under the first free
// name (any case counts as taken), and a box and the run log say where;
// the identity, as Vorfax writes it, is replaced silently.
TEST(VorfaxRun, AHandWrittenSymmetryFileOfAP4pJobIsKept) {
  const std::string identity = " 1\n \n   1   0   0\n   0   1   0\n   0   0   1\n";
  const std::string mine = " 2\n \n   1   0   0\n   0   1   0\n   0   0   1\n"
                           "  -1   0   0\n   0   1   0\n   0   0  -1\n";
  const struct Case {
    const char* what;
    std::string name, text;  // the HABSYM.LST found
    std::vector<std::pair<std::string, std::string>> others;
    std::string kept;  // where it is kept; empty: not kept
  } cases[] = {
      {"the identity", "HABSYM.LST", identity, {}, ""},
      {"the user's", "habsym.lst", mine, {}, "HABSYM_user.LST"},
      {"the identity with other line ends", "HABSYM.LST",
       " 1\r\n \r\n   1   0   0\r\n   0   1   0\r\n   0   0   1\r\n", {}, "HABSYM_user.LST"},
      {"the user's, with a kept one there", "HABSYM.LST", mine,
       {{"habsym_USER.lst", "earlier\n"}}, "HABSYM_user2.LST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation in;
    in.job("asp.INS", kIns);
    in.job("asp.p4p", "CELL 11.7207 6.3276 11.3916 90.000 94.273 90.000\n");
    in.job(c.name, c.text);
    for (const auto& [name, text] : c.others) in.job(name, text);
    const RunResult r = in.run({"asp", "1"}, "close\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(in.jobFile(c.name), identity);  // under the name it had
    for (const auto& [name, text] : c.others) EXPECT_EQ(in.jobFile(name), text);
    const std::string log = in.jobFile("VORFAX.LOG");
    if (c.kept.empty()) {
      EXPECT_FALSE(has(r.out, "HABSYM")) << r.out;
      EXPECT_FALSE(has(log, "HABSYM")) << log;
      EXPECT_FALSE(in.jobHas("HABSYM_user.LST"));
      continue;
    }
    EXPECT_EQ(in.jobFile(c.kept), c.text);
    const std::string note = c.name + " is not the identity: kept as " + c.kept;
    EXPECT_TRUE(has(r.out, "Message: " + note + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "rename " + c.kept + " to HABSYM2.LST")) << r.out;
    EXPECT_TRUE(has(log, "\n " + note + "\n")) << log;
  }
}

TEST(VorfaxRun, StartWithoutJobArgumentChoosesTheJob) {
  Installation in;
  in.setInstance('1', in.t.path().string());  // the folder used last
  in.job("asp.INS", kIns);
  in.job("asp.mmf", "");
  const RunResult r = in.run({}, "job/asp.mmf\nclose\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // The usage comes first: how to name a job, then the job file is asked for.
  EXPECT_TRUE(r.out.starts_with("usage: vorfax JOB DIGIT\n")) << r.out;
  EXPECT_EQ(in.calls(), "kest\n");  // no launcher without a job argument
  const std::string folder = (in.t.path() / "job").string();
  EXPECT_EQ(in.t.read("exe/pelvan/dir1.def"), folder + std::string(256 - folder.size(), ' ') + "\n");
  EXPECT_TRUE(has(in.jobFile("VORFAX.LOG"), "Vorfax run for asp "));
}

TEST(VorfaxRun, StartWithoutJobArgumentCancelled) {
  Installation in;
  in.setInstance('1', in.t.path().string());
  const RunResult r = in.run({}, "\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(in.calls(), "");
  EXPECT_EQ(in.t.read("exe/pelvan/dir1.def"), in.t.path().string() + "\n");
  EXPECT_FALSE(in.jobHas("VORFAX.LOG"));
}

// -h and --help show the usage, naming the installation folder, and do
// nothing else: no window, no job folder entered, no program run.
TEST(VorfaxRun, HelpShowsTheUsageAndTouchesNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"asp", "--help"}}) {
    SCOPED_TRACE(args.front());
    Installation in;
    in.job("asp.INS", kIns);
    const RunResult r = in.run(args, "close\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.starts_with("usage: vorfax JOB DIGIT\n")) << r.out;
    EXPECT_TRUE(has(r.out, "pelvan/dir<DIGIT>.def")) << r.out;
    EXPECT_TRUE(has(r.out, "$VORFAX_HOME")) << r.out;
    EXPECT_TRUE(has(r.out, "here: " + in.exe() + "\n")) << r.out;
    EXPECT_FALSE(has(r.out, "Window:")) << r.out;
    EXPECT_EQ(in.calls(), "");
    EXPECT_FALSE(in.jobHas("VORFAX.LOG"));
  }
}

// A job name without its launcher digit names no job folder: the usage
// says what is missing, as the usage refusals of the other programs do
// (status 1), and nothing is touched.
TEST(VorfaxRun, AJobNameWithoutItsDigitIsRefusedWithTheUsage) {
  for (const std::string name : {"asp", ""}) {
    SCOPED_TRACE(name);
    Installation in;
    in.job("asp.INS", kIns);
    const RunResult r = in.run({name}, "close\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.out.starts_with("vorfax: no launcher digit after the job name '" + name +
                                  "'\nusage: vorfax JOB DIGIT\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, "Window:")) << r.out;
    EXPECT_FALSE(has(r.out, "File error")) << r.out;
    EXPECT_EQ(in.calls(), "");
    EXPECT_FALSE(in.jobHas("VORFAX.LOG"));
  }
}

// A structure file written with its keywords in lower case, or with tabs,
// starts the job as the one written "CELL" and "REM SG" does.
TEST(VorfaxRun, StructureKeywordsInEitherCaseOrWithTabsStartTheJob) {
  for (const std::string ins :
       {"TITL asp\ncell 0.71069 11.7207 6.3276 11.3916 90.000 94.273 90.000\n"
        "rem sg  asun 2\nrem sg 14\n",
        "TITL asp\nCELL\t0.71069\t11.7207\t6.3276\t11.3916\t90.000\t94.273\t90.000\n"
        "REM\tSG\tASUN 2\nREM\tSG\t14\n"}) {
    SCOPED_TRACE(ins);
    Installation in;
    in.job("asp.INS", ins);
    const RunResult r = in.run({"asp", "1"}, "close\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "Add SG")) << r.out;
    EXPECT_EQ(in.calls(), "kest\nZelkor [asp] [1]\n");
    EXPECT_EQ(in.seen("PLIRON.INP.seen"), kPlironInp);
  }
}

// -------------------------------------------------------- menu commands

TEST(VorfaxRun, EditCommandsRunTheEditorOnPresentFilesOnly) {
  Installation in;
  in.job("asp.INS", kIns);
  in.job("HABIT.INP", "h\n");
  in.job("haten.dat", "t\n");
  const RunResult r = in.run({"asp", "1"},
                       "Edit_Habit.inp\nEdit_HABIT.lst\nEdit_haten.dat\nEdit_Pliron.lst\n"
                       "40018\n");
  EXPECT_EQ(in.calls(),
            "kest\npfe32 [HABIT.INP]\npfe32 [haten.dat]\npfe32 [pli_face.lst]\n"
            "Zelkor [asp] [1]\n");
}

TEST(VorfaxRun, HbListTemplate) {
  Installation in;
  in.job("asp.INS", kIns);
  in.run({"asp", "1"}, "Edit_hb.lst\n");
  EXPECT_EQ(in.jobFile("asp_hb.lst"),
            "H-bond_donors\nREM put H-Bond Donor atoms 1 per line here\n"
            "REM H3 etc. without the REM\nH-bond_acceptors\n"
            "REM put H-Bond Acceptor atoms 1 per line here\nREM O6 etc. without the REM\nEND\n");
  in.job("asp_hb.lst", "H-bond_donors\nH3\nEND\n");
  in.run({"asp", "1"}, "Edit_hb.lst\n");
  EXPECT_EQ(in.jobFile("asp_hb.lst"), "H-bond_donors\nH3\nEND\n");
  EXPECT_EQ(in.calls(), "kest\npfe32 [asp_hb.lst]\nZelkor [asp] [1]\n"
                        "kest\npfe32 [asp_hb.lst]\nZelkor [asp] [1]\n");
}

TEST(VorfaxRun, RunLogEditKeepsTheLogOpen) {
  {  // The editor's lines stay; the log is appended to afterwards.
    Installation in;
    in.job("asp.INS", kIns);
    in.double_("pfe32", "echo ' edited' >> \"$1\"\n");
    in.run({"asp", "1"}, "Edit_Vorfax.log\n");
    EXPECT_EQ(in.calls(), "kest\npfe32 [VORFAX.LOG]\nZelkor [asp] [1]\n");
    EXPECT_EQ(in.jobFile("VORFAX.LOG"),
              " Vorfax run for asp" + std::string(47, ' ') + "\n edited\n");
  }
  {  // The editor removed the log: it is opened again all the same.
    Installation in;
    in.job("asp.INS", kIns);
    in.double_("pfe32", "rm -f \"$1\"\n");
    const RunResult r = in.run({"asp", "1"}, "Edit_Vorfax.log\nEdit_Vorfax.log\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(in.calls(), "kest\npfe32 [VORFAX.LOG]\npfe32 [VORFAX.LOG]\nZelkor [asp] [1]\n");
    EXPECT_TRUE(in.jobHas("VORFAX.LOG"));
  }
}

TEST(VorfaxRun, ConsoleWindow) {
  Installation in;
  in.job("asp.INS", kIns);
  in.job("asp_hb.lst", "END\n");
  const RunResult r = in.run({"asp", "1"}, "DOSwindow\nEdit_hb.lst\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(in.waitForCall("console"));
  // While the console is open the two programs lie in the job folder and
  // PLIRON.INP is gone; the exit steps delete the copies.
  const std::string ls = in.seen("ls.txt");
  EXPECT_TRUE(has(ls, "pliron\n"));
  EXPECT_TRUE(has(ls, "slabcomposer\n"));
  EXPECT_FALSE(has(ls, "PLIRON.INP"));
  EXPECT_FALSE(in.jobHas("pliron"));
  EXPECT_FALSE(in.jobHas("slabcomposer"));
}

TEST(VorfaxRun, HelpFile) {
  Installation in;
  in.job("asp.INS", kIns);
  in.run({"asp", "1"}, "help\n");
  EXPECT_TRUE(in.waitForCall("help [" + in.exe() + "/vorfax_help.txt]"));
}

TEST(VorfaxRun, QuavelAndBfdh) {
  Installation in;
  in.setInstance('4', (in.t.path() / "job").string());
  in.job("asp.INS", kIns);
  // No face file: under ASEM no viewer. Under BFDH the editor shows kest's
  // list, whose four planes (0 0 1), (1 0 0) and their opposites, without a
  // symmetry file, enclose no crystal: one box says so, the viewer is
  // started on the files without a crystal, and nothing claims success.
  const RunResult r = in.run({"asp", "4"}, "Quavel\nCalc.BFDH Xtal\nQuavel\n");
  EXPECT_EQ(in.calls(), "kest\npfe32 [pli_face.lst]\nvupl [asp] [4]\nZelkor [asp] [4]\n");
  EXPECT_TRUE(has(r.out, "Quavel running ASEM"));
  EXPECT_TRUE(has(r.out, "Quavel running 1 / d"));
  EXPECT_TRUE(has(r.out, "Message: No crystal built\n")) << r.out;
  EXPECT_FALSE(has(r.out, "Quavel finished")) << r.out;
}

// Without kest's face list, BFDH builds no crystal. For a space group that
// SPG_A.LST marks as not handled kest never runs, so the box names the
// group and the script that makes the list, and the run log gets the box's
// text; every other job keeps the box that sends the user to start again.
// A list put in the job folder as that box says is built from.
TEST(VorfaxRun, NoBfdhListForAGroupKestIsNotRunFor) {
  const std::string unhandled =
      "Space group 227 is one that SPG_A.LST marks as not handled: kest does not run for it, "
      "so its BFDH list is not made";
  // The script by its full path in the installation folder, runnable as
  // typed in the job folder (VorfaxKest.TheBfdhListCommandOfTheBoxRunsInTheJobFolder).
  const auto script = [](const Installation& in) {
    return std::vector<std::string>{
        "The suite's bfdh_list.py makes the list for any space group; in the job folder run",
        in.exe() + "/bfdh_list.py asp.INS > pli_face.lst",
        "while vorfax runs or before it starts, or paste its output into the editor that "
        "Quavel opens; then choose Quavel again"};
  };
  const struct {
    const char* sg;
    bool kestLeavesNoList;
    bool listInFolder;  // pli_face.lst written into the job folder before the start
    bool named;         // the box names the group and the script
  } cases[] = {
      {"227", false, false, true},  // marked 999
      {"227", false, true, false},  // marked 999, the script's list in place
      {"2", false, false, false},   // not listed
      {"14", true, false, false},   // handled, but kest left no list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sg) + (c.listInFolder ? ", list in the job folder" : ""));
    Installation in;
    if (c.kestLeavesNoList) in.double_("kest", "");
    if (c.listInFolder) in.job("pli_face.lst", "   1   1   1\n  -1  -1  -1  same spacing\n\n");
    std::string ins = kIns;
    ins.replace(ins.find("REM SG 14"), 9, std::string("REM SG ") + c.sg);
    in.job("asp.INS", ins);
    const RunResult r = in.run({"asp", "1"}, "Calc.BFDH Xtal\nQuavel\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string log = in.jobFile("VORFAX.LOG");
    EXPECT_EQ(has(r.out, "pli_face.lst not found: no BFDH crystal built\n"), !c.listInFolder)
        << r.out;
    const std::vector<std::string> lines = script(in);
    EXPECT_EQ(has(r.out, unhandled + "\n         " + lines[0] + "\n         " + lines[1] +
                             "\n         " + lines[2] + "\n"),
              c.named)
        << r.out;
    EXPECT_EQ(has(log, " pli_face.lst not found: no BFDH crystal built\n " + unhandled + "\n " +
                           lines[0] + "\n " + lines[1] + "\n " + lines[2] + "\n"),
              c.named)
        << log;
    EXPECT_FALSE(has(r.out, "pliron (DOSwindow)")) << r.out;
    EXPECT_EQ(has(r.out, "start the job again"), !c.named && !c.listInFolder) << r.out;
    if (c.listInFolder) {
      EXPECT_TRUE(has(in.jobFile("haten.dat"), "   1   1   1       10.\n  -1  -1  -1       10.\n"))
          << in.jobFile("haten.dat");
    }
  }
}

// A REM SG number outside 1 to 230 names no space group. The start goes on
// (only kest's BFDH list needs the group) but says so in a box and the run
// log, naming the line; 0 is left to the "Add SG" box at the exit, as ever.
// Quavel under BFDH then names the line too, where starting again as it is
// cannot help.
TEST(VorfaxRun, SpaceGroupNumbersThatNameNoGroupAreNamedWithTheirLine) {
  const std::string generic =
      "kest writes it when vorfax starts on a job whose space group SPG_A.LST lists: start the "
      "job again, or write h k l per line and an empty line at the end";
  const struct {
    const char* sg;
    bool noted;    // the start's box
    bool noGroup;  // Quavel's box names the line
    bool generic;  // Quavel's box of a group that SPG_A.LST does not list
  } cases[] = {
      {"231", true, true, false}, {"-4", true, true, false}, {"999999", true, true, false},
      {"0", false, true, false},
      // Groups: 1 is listed (kest runs and leaves its list), 230 is not.
      {"1", false, false, false}, {"230", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sg);
    Installation in;
    std::string ins = kIns;
    ins.replace(ins.find("REM SG 14"), 9, std::string("REM SG ") + c.sg);
    in.job("asp.INS", ins);
    const RunResult r = in.run({"asp", "1"}, "Calc.BFDH Xtal\nQuavel\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string line = std::string("asp.INS line 4: REM SG ") + c.sg;
    const std::vector<std::string> note = {
        line + " names no space group (1 to 230)",
        "kest makes no BFDH list for it; the other commands work. Mend the REM SG line and "
        "start the job again for a BFDH crystal"};
    EXPECT_EQ(has(r.out, "Message: " + note[0] + "\n         " + note[1] + "\n"), c.noted)
        << r.out;
    const std::vector<std::string> log = in.logLines();
    EXPECT_EQ(log.size() >= 2 && log[0] == " " + note[0] && log[1] == " " + note[1], c.noted);
    EXPECT_EQ(has(r.out, "Message: pli_face.lst not found: no BFDH crystal built\n         " +
                             line +
                             " names no space group (1 to 230), so kest made no list: mend the "
                             "REM SG line and start the job again, or write h k l per line and "
                             "an empty line at the end\n"),
              c.noGroup)
        << r.out;
    EXPECT_EQ(has(r.out, generic), c.generic) << r.out;
    EXPECT_EQ(has(r.out, "Add SG"), std::string(c.sg) == "0") << r.out;
    EXPECT_EQ(has(in.calls(), "kest\n"), std::string(c.sg) == "1") << in.calls();
  }
}

TEST(VorfaxRun, FaceAnalysisChecks) {
  {  // No ru_aty.lst: both analyses send the user to RID2adozu.
    Installation in;
    in.job("asp.INS", kIns);
    const RunResult r = in.run({"asp", "1"}, "Analyse Faces\nAnalyse Slice\n");
    const std::string m = "Click RID2adozu to generate input";
    EXPECT_NE(r.out.find(m, r.out.find(m) + 1), std::string::npos) << r.out;
    EXPECT_EQ(in.calls(), "kest\nZelkor [asp] [1]\n");
  }
  {  // A plain job is told to use a molecule job, and the help opens.
    Installation in;
    in.job("asp.INS", kIns);
    in.job("ru_aty.lst", "C1 1 0.1\n");
    const RunResult r = in.run({"asp", "1"}, "Analyse Faces\n");
    EXPECT_TRUE(has(r.out, "INS file with QEV options required"));
    EXPECT_TRUE(in.waitForCall("help [" + in.exe() + "/vorfax_help.txt]"));
  }
  {  // A molecule job: the analysis is called, and finds no H-bond list
     // (named in its box) before the earlier hit files are deleted.
    Installation in;
    in.job("asp_QEV.INS", kIns);
    in.job("ru_aty.lst", "C1 1 0.1\n");
    in.job("bl_100_hit.ins", "x\n");
    const RunResult r = in.run({"asp_QEV", "1"}, "Analyse Faces\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Message: No asp_QEV_hb.lst file found Use Edit_hb.lst\n")) << r.out;
    EXPECT_TRUE(in.jobHas("bl_100_hit.ins"));
    EXPECT_FALSE(has(r.out, "Click RID2adozu"));
    EXPECT_FALSE(has(r.out, "QEV options"));
  }
}

TEST(VorfaxRun, GreyedAndUnknownCommandsDoNothing) {
  Installation in;
  in.job("asp.INS", kIns);
  const RunResult r = in.run({"asp", "1"}, "Model Faces\n40013\nno such command\nclose\nHelp\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // Nothing after "close" is taken.
  EXPECT_EQ(in.calls(), "kest\nZelkor [asp] [1]\n");
}

// ------------------------------------------------ full disk and signals

// The files that the start-up writes for kest and for the crystal shape are
// checked as every other file: on a full disk (a file-size limit, whose
// signal vorfax ignores) the run ends with the error box naming the file and
// its unit, the earlier file stays (a scratch file goes, as the exit steps
// delete it), kest never runs.
TEST(VorfaxRun, StartUpFilesOnAFullDiskAreFatalFileErrors) {
  const struct {
    std::string file;
    std::string unit;
    std::pair<std::string, std::string> jobFile;
    rlim_t limit;  // bytes a file may have
    bool scratch;
  } cases[] = {
      {"PLIRON.INP", "Unit: 18", {"asp.INS", kIns}, 80, true},
      {"HABSYM.LST", "Unit: 16", {"asp.p4p", "CELL 5.0 6.25 7.125 90 100.5 90 1 1\n"}, 40, false},
  };
  for (const auto& c : cases) {
    Installation in;
    in.job(c.jobFile.first, c.jobFile.second);
    in.job(c.file, "earlier\n");
    VorfaxChild v(VORFAX_EXE, in.t.path() / "job", in.exe(), {"asp", "1"}, c.limit);
    v.closeInput();
    ASSERT_TRUE(v.finish()) << c.file;
    EXPECT_EQ(v.status, 1) << c.file << "\n" << v.out;
    EXPECT_TRUE(has(v.out, "File error: write error (File too large)")) << v.out;
    EXPECT_TRUE(has(v.out, "File: " + c.file)) << v.out;
    EXPECT_TRUE(has(v.out, c.unit)) << v.out;
    if (c.scratch) {
      EXPECT_FALSE(in.jobHas(c.file));
    } else {
      EXPECT_EQ(in.jobFile(c.file), "earlier\n");
    }
    EXPECT_EQ(in.calls(), "") << c.file;
    EXPECT_EQ(temporaries(in.t.path() / "job"), std::vector<std::string>{}) << c.file;
  }
}

// The dummy structure file of a P4P job is read as the structure at every
// later start: on a full disk no cut one is left, and the next start writes
// it whole.
TEST(VorfaxRun, ADummyInsCutShortIsNotLeftForTheNextStart) {
  Installation in;
  in.job("asp.p4p", "CELL 5.0 6.25 7.125 90 100.5 90 1 1\n");
  {
    VorfaxChild v(VORFAX_EXE, in.t.path() / "job", in.exe(), {"asp", "1"}, 100);
    v.closeInput();
    ASSERT_TRUE(v.finish());
    EXPECT_EQ(v.status, 1) << v.out;
    EXPECT_TRUE(has(v.out, "File error: write error (File too large)")) << v.out;
    EXPECT_TRUE(has(v.out, "File: asp.INS")) << v.out;
    EXPECT_TRUE(has(v.out, "Unit: 14")) << v.out;
  }
  EXPECT_FALSE(in.jobHas("asp.INS"));
  EXPECT_EQ(temporaries(in.t.path() / "job"), std::vector<std::string>{});
  EXPECT_EQ(in.calls(), "");

  in.run({"asp", "1"}, "");
  EXPECT_EQ(in.jobFile("asp.INS"),
            "TITL Dummy INS file\n"
            "CELL 0.71069   5.000   6.250   7.125    90.00   100.50    90.00\n"
            "ZERR 4 0.001 0.001 0.001 0. 0. 0.\nFVAR\nHKLF 4\n");
}

// SIGINT, SIGTERM and SIGHUP at the prompt end vorfax as "close" would,
// without the launcher: the exit's scratch files deleted in any case (the
// installation's own programs kept when the job lies in the installation
// folder), status 128 + the signal number.
TEST(VorfaxRun, EndingSignalsAtThePromptDeleteTheScratchFilesWithoutTheLauncher) {
  const struct {
    int signal;
    bool inInstallation;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
  const std::vector<std::string> copies = {"kest", "htypcon.dat"};
  const std::vector<std::string> scratch = {"PLIRON.INP", "pli_face.lst", "DUMMY.DAT"};
  for (const auto& c : cases) {
    const std::string name = strsignal(c.signal) + std::string(c.inInstallation ? " in exe" : "");
    Installation in;
    const std::string folder = c.inInstallation ? "exe" : "job";
    const std::filesystem::path job = in.t.path() / folder;
    if (c.inInstallation) in.setInstance('1', job.string());
    in.t.write(folder + "/asp.INS", kIns);
    in.t.write(folder + "/keep.txt", "x\n");
    in.t.write(folder + "/DUMMY.DAT", "d\n");  // deleted in any case, as the exit deletes it
    VorfaxChild v(VORFAX_EXE, job, in.exe(), {"asp", "1"});
    // A command that finished before the signal keeps its lines in the log.
    for (const char* line : {"Calc. Face Angles", "Plane 2=1 1 0", "Exit", "hello"}) v.send(line);
    ASSERT_TRUE(v.waitForOutput("unknown command: hello")) << name << "\n" << v.out;
    for (const std::string& f : copies) ASSERT_TRUE(in.t.exists(folder + "/" + f)) << f;
    for (const std::string& f : scratch) ASSERT_TRUE(in.t.exists(folder + "/" + f)) << f;

    v.signal(c.signal);
    ASSERT_TRUE(v.finish()) << name;
    EXPECT_EQ(v.status, 128 + c.signal) << name << "\n" << v.out;
    for (const std::string& f : copies) EXPECT_EQ(in.t.exists(folder + "/" + f), c.inInstallation) << name << ": " << f;
    for (const std::string& f : scratch) EXPECT_FALSE(in.t.exists(folder + "/" + f)) << name << ": " << f;
    for (const char* f : {"keep.txt", "asp.INS"}) EXPECT_TRUE(in.t.exists(folder + "/" + f)) << f;
    EXPECT_EQ(temporaries(job), std::vector<std::string>{}) << name;
    EXPECT_EQ(in.calls(), "kest\n") << name;  // no launcher
    EXPECT_NE(in.t.read(folder + "/VORFAX.LOG").find("  1  0  0    1  1  0 "), std::string::npos)
        << name;
  }
}

// A signal while vorfax waits for the editor is passed on to it; vorfax
// ends, as at the prompt, once the editor has ended, and never leaves it
// running behind.
TEST(VorfaxRun, AnEndingSignalWhileTheEditorRunsIsPassedOnToIt) {
  Installation in;
  in.job("asp.INS", kIns);
  in.job("haten.dat", "t\n");
  const std::string started = in.rec() + "/editor-started", ended = in.rec() + "/editor-ended";
  in.double_("pfe32", "trap 'touch \"" + ended + "\"; exit 0' TERM\n"
                      "touch \"" + started + "\"\n"
                      "while :; do sleep 0.05; done\n");
  VorfaxChild v(VORFAX_EXE, in.t.path() / "job", in.exe(), {"asp", "1"});
  v.send("Edit_haten.dat");
  for (int i = 0; i < 2000 && !std::filesystem::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(started)) << v.out;

  v.signal(SIGTERM);
  ASSERT_TRUE(v.finish()) << v.out;
  EXPECT_EQ(v.status, 128 + SIGTERM) << v.out;
  EXPECT_TRUE(std::filesystem::exists(ended));
  for (const char* f : {"kest", "PLIRON.INP", "pli_face.lst", "htypcon.dat"}) EXPECT_FALSE(in.jobHas(f)) << f;
  EXPECT_TRUE(in.jobHas("haten.dat"));
  EXPECT_EQ(in.calls(), "kest\npfe32 [haten.dat]\n");
}

// --------------------------------------------- unreadable inputs, lost folder

// The scratch files that the exit steps delete, in the spellings the runs
// leave them.
const char* const kScratch[] = {"kest", "PLIRON.INP", "pli_face.lst", "htypcon.dat"};

// An input that cannot be read (a folder in its place, or a link to
// /proc/self/mem, which gives EIO on every read) is a fatal file error (a
// block file that is a folder is named in a box of the face analysis): the
// box names the error, the file and its unit, the scratch files are deleted
// as the exit steps delete them, and vorfax ends with status 1 without the
// launcher.
TEST(VorfaxRun, UnreadableInputsAreFatalFileErrorsThatLeaveNoScratchFiles) {
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  const std::string eio = "read error (Input/output error)";
  const struct Case {
    std::string what;
    std::string job;
    std::string script;
    std::string brokenFile;  // a link to /proc/self/mem
    std::string folderFile;  // a folder in place of the file
    std::string error, file, unit;
  } cases[] = {
      {"structure", "asp", "close\n", "asp.INS", "", eio, "asp.INS", "14"},
      {"face file a folder", "asp", "Quavel\n", "", "haten.dat", "is a folder", "haten.dat", "21"},
      {"face file", "asp", "Quavel\n", "haten.dat", "", eio, "haten.dat", "21"},
      {"symmetry file", "asp", "Calc.BFDH Xtal\nQuavel\n", "HABSYM.LST", "", eio, "HABSYM.LST",
       "16"},
      {"BFDH face list", "asp", "Calc.BFDH Xtal\nQuavel\n", "pli_face.lst", "", eio, "pli_face.lst",
       "30"},
      {"H-bond list", "asp_QEV", "Analyse Faces\n", "asp_QEV_hb.lst", "", eio, "asp_QEV_hb.lst",
       "19"},
      {"block file", "asp_QEV", "Analyse Faces\n", "block_a.ins", "", eio, "block_a.ins", "21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation in;
    const std::filesystem::path job = in.t.path() / "job";
    in.job(c.job + ".INS", kIns);
    in.job("ru_aty.lst", "O1   1 0.1\n");
    in.job("asp_QEV_hb.lst", "H-bond_donors\nH-bond_acceptors\nEND\n");
    // kest leaves the face list unless it is the broken file.
    in.double_("kest", "[ -e pli_face.lst ] || printf '0 0 1\\n1 0 0\\n\\n' > pli_face.lst\n");
    if (!c.brokenFile.empty()) {
      std::filesystem::remove(job / c.brokenFile);
      std::filesystem::create_symlink("/proc/self/mem", job / c.brokenFile);
    }
    if (!c.folderFile.empty()) std::filesystem::create_directories(job / c.folderFile);
    const RunResult r = in.run({c.job, "1"}, c.script);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "File error: ") && has(r.out, c.error)) << r.out;
    EXPECT_TRUE(has(r.out, "File: " + c.file + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Unit: " + c.unit + "\n")) << r.out;
    EXPECT_FALSE(has(in.calls(), "Zelkor"));
    for (const char* f : kScratch) {
      if (c.brokenFile != f) {
        EXPECT_FALSE(in.jobHas(f)) << f;
      }
    }
    EXPECT_EQ(temporaries(job), std::vector<std::string>{});
  }
}

// A folder chosen in the P4P file dialog is refused with a box saying so;
// a chosen file that cannot be read is a fatal file error naming it.
TEST(VorfaxRun, TheChosenP4pFileIsReadOrRefused) {
  Installation in;
  in.job("asp.INS", kIns);
  in.job("haten.dat", "earlier\n");
  const std::filesystem::path folder = in.t.path() / "crystal.p4p";
  std::filesystem::create_directories(folder);
  const RunResult refused =
      in.run({"asp", "1"}, "Calc. P4p Xtal\n" + folder.string() + "\nclose\n");
  EXPECT_EQ(refused.status, 0) << refused.out;
  EXPECT_FALSE(has(refused.out, "File error"));
  EXPECT_TRUE(has(refused.out, "Message: " + folder.string() + " cannot be read: is a folder\n"))
      << refused.out;
  EXPECT_EQ(in.jobFile("haten.dat"), "earlier\n");
  EXPECT_EQ(in.calls(), "kest\nZelkor [asp] [1]\n");
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  const std::filesystem::path broken = in.t.path() / "broken.p4p";
  std::filesystem::create_symlink("/proc/self/mem", broken);
  const RunResult failed = in.run({"asp", "1"}, "Calc. P4p Xtal\n" + broken.string() + "\n");
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_TRUE(has(failed.out, "File: " + broken.string() + "\n")) << failed.out;
  EXPECT_TRUE(has(failed.out, "Unit: 29\n")) << failed.out;
}

// The job folder deleted while vorfax waits for a command: "close" ends the
// run with a line saying so, deletes nothing, and ends normally.
TEST(VorfaxRun, AJobFolderDeletedWhileVorfaxWaitsEndsTheRunCleanly) {
  Installation in;
  in.job("asp.INS", kIns);
  const std::filesystem::path job = in.t.path() / "job";
  VorfaxChild v(VORFAX_EXE, job, in.exe(), {"asp", "1"});
  ASSERT_TRUE(waitFor([&] { return !in.jobFile("VORFAX.LOG").empty(); }));
  std::filesystem::remove_all(job);
  v.send("close");
  ASSERT_TRUE(v.finish());
  EXPECT_EQ(v.killedBy, 0) << v.out;
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_TRUE(has(v.out, "Job folder is gone: " + job.string())) << v.out;
}

// Under a file-size limit smaller than the programs vorfax copies, the copy
// fails (SIGXFSZ does not end vorfax, no temporary is left) and the run
// goes on with the installation's kest.
TEST(VorfaxRun, AFileSizeLimitFailsTheCopyOfKestWithoutEndingTheRun) {
  Installation in;
  in.job("asp.INS", kIns);
  const std::filesystem::path job = in.t.path() / "job";
  ASSERT_GT(std::filesystem::file_size(in.exe() + "/kest"), 100u);
  VorfaxChild v(VORFAX_EXE, job, in.exe(), {"asp", "1"}, 100);
  v.send("close");
  ASSERT_TRUE(v.finish());
  EXPECT_EQ(v.killedBy, 0) << v.out;
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_EQ(in.calls(), "kest\nZelkor [asp] [1]\n");
  EXPECT_EQ(temporaries(job), std::vector<std::string>{});
  EXPECT_FALSE(in.jobHas("kest"));
}

}  // namespace
