// "Analyse Slice" in the real vorfax with the console kit, on the example
// molecule job examples/aspirin_QEV copied into a scratch job folder: the
// menu command, the file dialog and dialog 103 answered on standard input.
// The slice is the job's block a, a slab of 36 whole molecules.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "vorfax_process.h"

namespace {

namespace fs = std::filesystem;

struct SliceRun {
  TempDir t;

  SliceRun() {
    fs::create_directories(t.path() / "rec");
    t.write("exe/htypcon.dat", "1 5\nEND\n");
    t.write("exe/SPG_A.LST", "1 0\n");
    t.write("exe/pelvan/dir1.def", (t.path() / "job").string() + "\n");
    fs::copy(EXAMPLE_DIR, t.path() / "job", fs::copy_options::recursive);
  }

  // One run of vorfax: "Analyse Slice" on block_a.ins.
  VorfaxProcess analyse(int h, int k, int l) {
    const std::string script = "Analyse Slice\n" + (t.path() / "job" / "block_a.ins").string() +
                               "\n1065=" + std::to_string(h) + "\n1075=" + std::to_string(k) +
                               "\n1008=" + std::to_string(l) + "\nOK\nclose\n";
    return runScript(script);
  }
  // One run of vorfax on the job with `script` as its standard input.
  VorfaxProcess runScript(const std::string& script) {
    return runVorfax(VORFAX_EXE, t.path() / "job", t.path() / "exe", {"aspirin_QEV", "1"}, script,
                     t.path() / "rec");
  }
  std::string job(const std::string& name) const { return t.read("job/" + name); }
};

// The number that follows `label` on a log line.
double valueAfter(const std::string& log, const std::string& label) {
  const std::size_t at = log.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  return at == std::string::npos ? -1.0 : std::stod(log.substr(at + label.size()));
}

TEST(SliceRun, AspirinSlabSlicesOneHundredAndZeroOneOne) {
  struct Case {
    int h, k, l;
    const char* head;  // PLANE's lines, then the stem line
  };
  const Case cases[] = {
      {1, 0, 0, " AZERO1\n AZERO2\n block_a"},
      {0, 1, 1, " block_a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + std::to_string(c.k) + std::to_string(c.l));
    SliceRun run;
    const VorfaxProcess r = run.analyse(c.h, c.k, c.l);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "File dialog: Find Slice INS file")) << r.out;
    EXPECT_FALSE(has(r.out, "unknown")) << r.out;

    // The slice block follows the start-up's line in the run log.
    const std::string log = run.job("VORFAX.LOG");
    const std::size_t head = log.find('\n') + 1;
    EXPECT_EQ(log.substr(head).rfind(c.head, 0), 0u) << log;
    char hkl[32];
    std::snprintf(hkl, sizeof hkl, " Slice hkl %4d%4d%4d\n", c.h, c.k, c.l);
    EXPECT_TRUE(has(log, hkl)) << log;
    EXPECT_FALSE(has(log, "NaN")) << log;
    EXPECT_FALSE(has(log, "*")) << log;
    // 756 atoms in 36 molecules; the probe radius is the one set at start.
    EXPECT_TRUE(has(log, " NMOL      36 mean atm/mol 21.000\n")) << log;
    EXPECT_TRUE(has(log, " Probe Radius 1.5\n  \n")) << log;

    // The hit file lists as many atoms as the log counts, each with its
    // molecule, under the file's cell.
    const std::string hits = run.job("hits_block_a.ins");
    EXPECT_EQ(hits.rfind("TITL  slice_hits\n"
                         "CELL 0.71069    11.721    6.328   11.392    90.00    94.27    90.00\n"
                         "LATT -1\nFVAR\n",
                         0),
              0u)
        << hits;
    // Atom lines: "(A4,'  1  ',3F9.3,' 11.0 .05 ! mol ',I6)".
    std::istringstream lines(hits.substr(hits.find("FVAR\n") + 5));
    std::string line;
    int count = 0;
    while (std::getline(lines, line) && line != "HKLF 4") {
      ++count;
      ASSERT_EQ(line.size(), 58u) << line;
      EXPECT_EQ(line.substr(4, 5), "  1  ") << line;
      EXPECT_EQ(line.substr(36, 16), " 11.0 .05 ! mol ") << line;
      const int molecule = std::stoi(line.substr(52));
      EXPECT_TRUE(molecule >= 1 && molecule <= 36) << line;
    }
    const double hitCount = valueAfter(log, " tot.atm.hits ");
    EXPECT_EQ(static_cast<double>(count), hitCount) << hits;
    EXPECT_GT(hitCount, 3);
    EXPECT_LT(hitCount, 756);
    EXPECT_EQ(hits.substr(hits.size() - 7), "HKLF 4\n");
  }
}

// A path with a blank is refused without moving vorfax out of the job
// folder: a relative path typed next is found there, a cancel ends the
// command there, and the exit deletes its scratch files from there.
TEST(SliceRun, ARefusedPathKeepsTheJobFolder) {
  const std::string indices = "1065=1\n1075=0\n1008=0\nOK\n";
  struct Case {
    const char* what;
    std::string script;  // after "Analyse Slice" and the refused path
    bool probed;
  };
  const Case cases[] = {
      {"cancel, close", "\nclose\n", false},
      {"a relative path", "block_a.ins\n" + indices + "close\n", true},
      {"cancel, then a relative path at the next command",
       "\nAnalyse Slice\nblock_a.ins\n" + indices + "close\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SliceRun run;
    run.t.write("job/my layers/slab.ins", run.job("block_a.ins"));
    const VorfaxProcess r = run.runScript("Analyse Slice\nmy layers/slab.ins\n" + c.script);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Message: Spaces not allowed in Folder Names\n")) << r.out;
    EXPECT_FALSE(has(r.out, "no such")) << r.out;
    EXPECT_FALSE(has(r.out, "unknown")) << r.out;
    EXPECT_EQ(fs::exists(run.t.path() / "job/hits_block_a.ins"), c.probed);
    EXPECT_EQ(has(run.job("VORFAX.LOG"), " Slice hkl    1   0   0\n"), c.probed);
    // What the start-up copied and wrote is gone again.
    for (const char* scratch : {"htypcon.dat", "PLIRON.INP"}) {
      EXPECT_FALSE(fs::exists(run.t.path() / "job" / scratch)) << scratch;
    }
  }
}

}  // namespace
