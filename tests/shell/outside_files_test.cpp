// Links in the job folder at every name the suite writes or removes, each
// leading to a file in another folder, as a neighbour who can write the
// folder would lay them: a start, the commands and the close of the real
// vorfax (with the real kest and viewer), and slabcomposer, replace each
// link by the file they write, or remove the link, and leave every file
// outside the job folder as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

  // slabcomposer, then vorfax with the job's commands, in the job folder.
  VorfaxProcess run() {
    if (job_.blocks) {
      const std::string line = "cd '" + jobFolder().string() + "' && '" +
                               (exe_ / "slabcomposer").string() + "' VORFAX > /dev/null 2>&1";
      EXPECT_EQ(std::system(line.c_str()), 0);
    }
    return runVorfax(VORFAX_EXE, jobFolder(), exe_, {job_.name, "1"}, job_.script, rec_);
  }

  TempDir t;

 private:
  Job job_;
  fs::path exe_ = t.path() / "exe", rec_ = t.path() / "rec";
};

TEST(OutsideFiles, LinksAtEveryNameTheSuiteWritesOrRemovesLeaveTheFilesTheyLeadTo) {
  const Job jobs[] = {
      {"a plain job", "aspirin", "aspirin",
       "Calc. Face Angles\nPlane 1=1 0 0\nPlane 2=0 0 1\nCalculate\nExit\n"
       "Calc.BFDH Xtal\nQuavel\nSetup\nASEM=1\nOK\nQuavel\nEdit_Vorfax.log\n"
       "Setup\nUse Dummy=1\nOK\nQuavel\nDOSwindow\nclose\n",
       false,
       {"VORFAX.LOG", "haten.dat", "aspirin.AGL", "aspirin.NGL", "aspirin_qev.tgl", "aspirin.svg"}},
      {"a molecule job", "aspirin_QEV", "aspirin_QEV",
       "Analyse Faces\nEdit_Vorfax.log\nAnalyse Slice\nblock_a.ins\n1065=1\n1075=0\n1008=0\nOK\n"
       "close\n",
       true,
       {"VORFAX.LOG", "block_a.ins", "block_c.ins", "bl_100_hit.ins", "bl_001n_hit.ins",
        "bl_010_mhit.ins", "hits_block_a.ins"}},
  };
  for (const Job& job : jobs) {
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
      fs::create_symlink(suite.outside() / name, suite.jobFolder() / name);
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

}  // namespace
