// Links in the job folder at every name the suite writes or removes, each
// leading to a file in another folder (symbolic links, and hard links that
// share the file itself), as a neighbour who can write the folder would lay
// them: a start, the commands and the close of the real vorfax (with the
// real kest and viewer), and slabcomposer, replace each link by the file
// they write, or remove the link, and leave every file outside the job
// folder as it was. And the same neighbour swapping each temporary a
// program writes for a link right after it is created, or turning a link
// to /dev/null to a private file while a program looks at it: nothing is
// written through either. And the suite where /proc is not mounted.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "vorfax_process.h"

namespace {

namespace fs = std::filesystem;

// What the exit steps delete: present during the run, gone after it.
const char* const kDeletedAtTheEnd[] = {"kest",        "pliron",       "slabcomposer",
                                        "htypcon.dat", "PLIRON.INP",   "pli_face.lst",
                                        "dummy.dat",   "youngs.dat",   "l_j_17.dat",
                                        "l_j_103.dat"};

// One job of the examples and what is done with it.
struct Job {
  const char* what;
  const char* example;  // the folder of examples/
  const char* name;
  std::string script;   // vorfax's commands
  bool blocks;          // slabcomposer makes the blocks first
  std::vector<std::string> written;  // some of the files the run writes
};

std::string textOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry of the folder: a file with its text, a link as where it leads.
std::map<std::string, std::string> entries(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink()) {
      found[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      found[name] = textOf(e.path());
    }
  }
  return found;
}

// The names whose entry differs between two listings (or is in one only),
// so that a failure names the files rather than printing them.
std::vector<std::string> differing(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
  std::set<std::string> names;
  for (const auto& [name, text] : a)
    if (!b.contains(name) || b.at(name) != text) names.insert(name);
  for (const auto& [name, text] : b)
    if (!a.contains(name)) names.insert(name);
  return {names.begin(), names.end()};
}

class OutsideFiles {
 public:
  explicit OutsideFiles(const Job& job) : job_(job) {
    fs::create_directories(exe_ / "pelvan");
    fs::create_directories(rec_);
    for (const char* name : {"kest", "vupl", "SPG_A.LST", "htypcon.dat", "pliron", "slabcomposer",
                             "pfe32", "console", "Zelkor"})
      fs::copy_file(fs::path(SUITE_EXE_DIR) / name, exe_ / name);
    t.write("exe/pelvan/dir1.def", jobFolder().string() + "\n");
  }

  fs::path jobFolder() const { return t.path() / "job"; }
  fs::path outside() const { return t.path() / "outside"; }

  // The example in the job folder, without the files slabcomposer makes
  // when it is run first.
  void layOutTheJob() {
    fs::remove_all(jobFolder());
    fs::copy(fs::path(EXAMPLES_DIR) / job_.example, jobFolder(), fs::copy_options::recursive);
    if (job_.blocks)
      for (const char* block : {"block_a.ins", "block_b.ins", "block_c.ins"})
        fs::remove(jobFolder() / block);
  }

  // slabcomposer, then vorfax with the job's commands, in the job folder;
  // `environment` is added to both programs' own.
  VorfaxProcess run(const std::string& environment = {}) {
    if (job_.blocks) {
      const int status = runInJobFolder(environment, "slabcomposer' VORFAX", "");
      if (environment.empty()) {
        EXPECT_EQ(status, 0);
      }
    }
    return runVorfax(VORFAX_EXE, jobFolder(), exe_, {job_.name, "1"}, job_.script, rec_,
                     environment);
  }

  // The installed program `command` (its name, a closing quote, then its
  // arguments) in the job folder with `environment` added, `input` its
  // standard input; its exit status.
  int runInJobFolder(const std::string& environment, const std::string& command,
                     const std::string& input) {
    t.write("rec/input.txt", input);
    const std::string line = "cd '" + jobFolder().string() + "' && " + environment + " '" +
                             (exe_ / command).string() + " < '" + (rec_ / "input.txt").string() +
                             "' > /dev/null 2>&1";
    return std::system(line.c_str());
  }

  TempDir t;

 private:
  Job job_;
  fs::path exe_ = t.path() / "exe", rec_ = t.path() / "rec";
};

// The two examples and the commands run on each.
const Job kJobs[] = {
    {"a plain job", "aspirin", "aspirin",
     "Calc. Face Angles\nPlane 1=1 0 0\nPlane 2=0 0 1\nCalculate\nExit\n"
     "Calc.BFDH Xtal\nQuavel\nSetup\nASEM=1\nOK\nQuavel\nEdit_Vorfax.log\n"
     "Setup\nUse Dummy=1\nYM=1\nOK\nQuavel\nRun_Habit\nDOSwindow\nclose\n",
     false,
     {"VORFAX.LOG", "haten.dat", "aspirin.AGL", "aspirin.NGL", "aspirin_qev.tgl", "aspirin.svg"}},
    {"a molecule job", "aspirin_QEV", "aspirin_QEV",
     "Analyse Faces\nEdit_Vorfax.log\nAnalyse Slice\nblock_a.ins\n1065=1\n1075=0\n1008=0\nOK\n"
     "close\n",
     true,
     {"VORFAX.LOG", "block_a.ins", "block_c.ins", "bl_100_hit.ins", "bl_001n_hit.ins",
      "bl_010_mhit.ins", "hits_block_a.ins"}},
};

// The environment that preloads the test's neighbour (swap_temporaries)
// into a program, with its `settings` ("NAME='value' ...").
std::string preloaded(const std::string& settings) {
  // A sanitizer runtime need not come first where the shim is preloaded.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS='" + std::string(asan != nullptr ? asan : "") +
         ":verify_asan_link_order=0' LD_PRELOAD='" + std::string(SWAP_TEMPORARIES) + "' " +
         settings;
}

enum class Link { Symbolic, Hard };

// Each job run plainly, then again with a link of the kind `kind` at every
// name the plain run wrote or removed, each to a file of its own in another
// folder: the files outside stay as they were, and the job folder ends as
// after the plain run.
void checkLinksAtEveryName(Link kind) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.what);
    OutsideFiles suite(job);

    // Every name the run writes or removes: what it leaves that was not
    // there, and what its end deletes.
    suite.layOutTheJob();
    const std::map<std::string, std::string> before = entries(suite.jobFolder());
    const VorfaxProcess plain = suite.run();
    ASSERT_EQ(plain.status, 0) << plain.out;
    const std::map<std::string, std::string> made = entries(suite.jobFolder());
    std::set<std::string> names(std::begin(kDeletedAtTheEnd), std::end(kDeletedAtTheEnd));
    for (const auto& [name, text] : made)
      if (!before.contains(name) && name != "vorfax.lock") names.insert(name);
    for (const std::string& name : job.written) ASSERT_TRUE(names.contains(name)) << name;

    // The same run again, each of those names a link to a file of its own
    // in another folder.
    suite.layOutTheJob();
    fs::create_directories(suite.outside());
    for (const std::string& name : names) {
      suite.t.write("outside/" + name, "outside " + name + "\n");
      if (kind == Link::Symbolic)
        fs::create_symlink(suite.outside() / name, suite.jobFolder() / name);
      else
        fs::create_hard_link(suite.outside() / name, suite.jobFolder() / name);
    }
    const std::map<std::string, std::string> outsideBefore = entries(suite.outside());
    const VorfaxProcess linked = suite.run();
    EXPECT_EQ(linked.status, 0) << linked.out;
    EXPECT_EQ(differing(entries(suite.outside()), outsideBefore), std::vector<std::string>{});
    // Each link gave way to the file the run writes, or went with the
    // scratch files: the folder holds what the plain run left.
    EXPECT_EQ(differing(entries(suite.jobFolder()), made), std::vector<std::string>{});
  }
}

TEST(OutsideFiles, LinksAtEveryNameTheSuiteWritesOrRemovesLeaveTheFilesTheyLeadTo) {
  checkLinksAtEveryName(Link::Symbolic);
}

TEST(OutsideFiles, HardLinksAtEveryNameTheSuiteWritesOrRemovesLeaveTheFilesTheyShare) {
  checkLinksAtEveryName(Link::Hard);
}

// One writer of the suite at one of its files: vorfax with its commands,
// or another program of the installation run in the job folder.
struct Writer {
  const char* writer;
  const Job& job;
  const char* name;
  std::string script;  // vorfax's commands; empty: the program below is run instead
  const char* program = "";
  const char* input = "";
};

const std::string kQuavelScript = "Calc.BFDH Xtal\nQuavel\nDOSwindow\nclose\n";
const std::string kPlironCell = "CELL 0.7 10 11 12 80 85 95\n";
const char* const kPlironInput = "1\n\n\n6\n4\n";

// A fresh installation for `w`, its job laid out (pliron given its cell).
std::unique_ptr<OutsideFiles> suiteFor(const Writer& w) {
  Job job = w.job;
  job.script = w.script;
  auto suite = std::make_unique<OutsideFiles>(job);
  suite->layOutTheJob();
  if (w.program == std::string("pliron'")) suite->t.write("job/PLIRON.INP", kPlironCell);
  return suite;
}

// Runs `w` with `environment` added; what vorfax said (nothing for the
// other programs).
std::string runWriter(OutsideFiles& suite, const Writer& w, const std::string& environment) {
  if (!w.script.empty()) return suite.run(environment).out;
  suite.runInJobFolder(environment, w.program, w.input);
  return {};
}

// A file of the user's own outside the job folder that nobody else may
// read or write (mode 600), holding `text`.
fs::path privateFile(OutsideFiles& suite, const std::string& text) {
  const fs::path file = suite.outside() / "private.dat";
  suite.t.write("outside/private.dat", text);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  return file;
}

// Every writer of the suite, each with the temporary of one of its files
// swapped for a link to a file outside the job folder (mode 600) the moment
// it is created (the preloaded swap_temporaries): the outside file keeps
// its text and its bits, and no link is left in the job folder, neither at
// the temporary's name nor at the file's. The writer may fail; it never
// writes through the link.
TEST(OutsideFiles, ATemporarySwappedForALinkIsNeverWrittenThrough) {
  const Job& plainJob = kJobs[0];
  const Job& moleculeJob = kJobs[1];
  const Writer cases[] = {
      {"vorfax, the cell for kest", plainJob, "PLIRON.INP", kQuavelScript},
      {"vorfax, a program copied", plainJob, "kest", kQuavelScript},
      {"vorfax, a data file copied", plainJob, "htypcon.dat", kQuavelScript},
      {"vorfax, a program copied for the console", plainJob, "slabcomposer", kQuavelScript},
      {"kest, its face list", plainJob, "pli_face.lst", kQuavelScript},
      {"vorfax, Quavel's face file", plainJob, "haten.dat", kQuavelScript},
      {"vorfax, Quavel's viewer file", plainJob, "aspirin.AGL", kQuavelScript},
      {"vorfax, Quavel's journal", plainJob, ".quavel-commit", kQuavelScript},
      {"vupl, its picture", plainJob, "aspirin.svg", kQuavelScript},
      {"vorfax, the H-bond template", plainJob, "aspirin_hb.lst", "Edit_hb.lst\nclose\n"},
      {"vorfax, Analyse Faces' slab", moleculeJob, "bl_110.ins", "Analyse Faces\nclose\n"},
      {"vorfax, Analyse Faces' hits", moleculeJob, "bl_100_hit.ins", "Analyse Faces\nclose\n"},
      {"slabcomposer, a block", moleculeJob, "block_a.ins", "", "slabcomposer'"},
      {"slabcomposer, a layer", moleculeJob, "bl_111.ins", "", "slabcomposer'"},
      {"slabcomposer, its journal", moleculeJob, ".slabcomposer-commit", "", "slabcomposer'"},
      {"pliron, its list file", plainJob, "PLIRON.LST", "", "pliron'", kPlironInput},
  };
  for (const Writer& c : cases) {
    SCOPED_TRACE(std::string(c.writer) + ": " + c.name);
    const std::unique_ptr<OutsideFiles> suite = suiteFor(c);
    if (c.name == std::string("aspirin_hb.lst")) fs::remove(suite->jobFolder() / c.name);
    const fs::path target = privateFile(*suite, "outside\n");
    const fs::path log = suite->t.path() / "swaps.txt";
    const std::string out = runWriter(
        *suite, c,
        preloaded("SWAP_NAME='" + std::string(c.name) + "' SWAP_TARGET='" + target.string() +
                  "' SWAP_LOG='" + log.string() + "'"));
    EXPECT_TRUE(fs::exists(log)) << "nothing swapped\n" << out;
    EXPECT_TRUE(textOf(target) == "outside\n") << "the file outside was written\n" << out;
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& e : fs::directory_iterator(suite->jobFolder()))
      EXPECT_FALSE(e.is_symlink()) << e.path().filename() << " is a link";
  }
}

// A link to /dev/null at a name a writer writes, which the neighbour turns
// to a private file of the user (mode 600) and back right after each look
// of the writer through it (the preloaded swap_temporaries), from its first
// look or from its second: whichever file the writer's open finds, the
// private file keeps its text and its bits. A link that leads to the
// device then is written as the device, one that leads to the file is
// replaced.
TEST(OutsideFiles, ALinkTurnedAfterItIsLookedAtIsNeverWrittenThrough) {
  const Job& plainJob = kJobs[0];
  const Job& moleculeJob = kJobs[1];
  const Writer cases[] = {
      {"vorfax, Quavel's viewer file", plainJob, "aspirin.AGL", kQuavelScript},
      {"vorfax, Quavel's face file", plainJob, "haten.dat", kQuavelScript},
      {"vorfax, the cell for kest", plainJob, "PLIRON.INP", kQuavelScript},
      {"vorfax, its run log", plainJob, "VORFAX.LOG", kQuavelScript},
      {"vorfax, the dummy face file", plainJob, "dummy.dat",
       "Setup\nUse Dummy=1\nYM=1\nOK\nclose\n"},
      {"slabcomposer, a block", moleculeJob, "block_a.ins", "", "slabcomposer'"},
      {"pliron, its list file", plainJob, "PLIRON.LST", "", "pliron'", kPlironInput},
  };
  for (const Writer& c : cases) {
    for (const char* skipped : {"0", "1"}) {
      SCOPED_TRACE(std::string(c.writer) + ": " + c.name + ", looks left alone: " + skipped);
      const std::unique_ptr<OutsideFiles> suite = suiteFor(c);
      const fs::path target = privateFile(*suite, "private\n");
      fs::remove(suite->jobFolder() / c.name);
      fs::create_symlink("/dev/null", suite->jobFolder() / c.name);
      const fs::path log = suite->t.path() / "turns.txt";
      const std::string out = runWriter(
          *suite, c,
          preloaded("TURN_NAME='" + std::string(c.name) + "' TURN_TARGET='" + target.string() +
                    "' TURN_SKIP=" + skipped + " SWAP_LOG='" + log.string() + "'"));
      EXPECT_TRUE(fs::exists(log)) << "nothing turned\n" << out;
      EXPECT_TRUE(textOf(target) == "private\n") << "the private file was written\n" << out;
      EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
  }
}

// Where /proc is not mounted (a chroot, a container; the preloaded
// swap_temporaries hides it): vorfax with kest and the viewer, slabcomposer
// and pliron write every file as they do with it, byte for byte.
TEST(WithoutProc, EveryProgramWritesItsFilesAsWithProc) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.what);
    OutsideFiles suite(job);
    suite.layOutTheJob();
    const VorfaxProcess plain = suite.run();
    ASSERT_EQ(plain.status, 0) << plain.out;
    const std::map<std::string, std::string> made = entries(suite.jobFolder());
    suite.layOutTheJob();
    const VorfaxProcess hidden = suite.run(preloaded("HIDE_PROC=1"));
    EXPECT_EQ(hidden.status, 0) << hidden.out;
    EXPECT_EQ(differing(entries(suite.jobFolder()), made), std::vector<std::string>{});
  }
  OutsideFiles suite(kJobs[0]);
  suite.layOutTheJob();
  suite.t.write("job/PLIRON.INP", kPlironCell);
  ASSERT_EQ(suite.runInJobFolder("", "pliron'", kPlironInput), 0);
  const std::string list = textOf(suite.jobFolder() / "PLIRON.LST");
  fs::remove(suite.jobFolder() / "PLIRON.LST");
  EXPECT_EQ(suite.runInJobFolder(preloaded("HIDE_PROC=1"), "pliron'", kPlironInput), 0);
  EXPECT_TRUE(textOf(suite.jobFolder() / "PLIRON.LST") == list) << "pliron's list differs";
  // A system that refuses to check the write right on a descriptor (EPERM
  // from a container's filter): the list it replaces is checked by name.
  suite.t.write("job/PLIRON.LST", "an earlier list\n");
  EXPECT_EQ(suite.runInJobFolder(preloaded("NO_FD_ACCESS=1"), "pliron'", kPlironInput), 0);
  EXPECT_TRUE(textOf(suite.jobFolder() / "PLIRON.LST") == list) << "pliron's list differs";
}

// A start that fails before it writes the first line of its run log (here
// no stream can be had over the log's descriptor) leaves the earlier run
// log as it was: it is emptied only once it can be written.
TEST(WithoutProc, AStartThatFailsBeforeItsFirstLogLineKeepsTheEarlierLog) {
  OutsideFiles suite(kJobs[0]);
  suite.layOutTheJob();
  const std::string earlier = " Vorfax run for aspirin\n earlier lines\n";
  suite.t.write("job/VORFAX.LOG", earlier);
  const VorfaxProcess failed = suite.run(preloaded("HIDE_PROC=1 NO_FDOPEN=1"));
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_TRUE(has(failed.out, "VORFAX.LOG")) << failed.out;
  EXPECT_EQ(textOf(suite.jobFolder() / "VORFAX.LOG"), earlier);
}

}  // namespace
