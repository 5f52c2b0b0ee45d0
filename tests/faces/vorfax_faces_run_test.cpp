// "&Analyse Faces" through the real vorfax with the console kit, on the
// example molecule job examples/aspirin_QEV copied into a scratch job
// folder, with the installation data of the build and doubles of kest and
// the launcher.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commit_journal.h"
#include "shared_folder.h"
#include "temp_dir.h"
#include "vorfax_process.h"

namespace {

namespace fs = std::filesystem;

// The example job in a scratch job folder, an installation folder with the
// build's data files, and doubles of kest and the launcher.
struct ExampleJob {
  TempDir t;
  const fs::path exe = t.path() / "exe", job = t.path() / "job", rec = t.path() / "rec";

  ExampleJob() {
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
  }

  VorfaxProcess analyseFaces() {
    return runVorfax(VORFAX_EXE, job, exe, {"aspirin_QEV", "1"}, "Analyse Faces\nclose\n", rec);
  }
};

// The files of the job folder and below, by their names relative to it,
// with their texts; the run log and the folder lock left out.
std::map<std::string, std::string> jobFiles(const fs::path& folder) {
  std::map<std::string, std::string> texts;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (!entry.is_regular_file() || name == "VORFAX.LOG" || name == "vorfax.lock") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    texts[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return texts;
}

TEST(VorfaxFaceRun, AnalyseFacesOnTheAspirinJob) {
  ExampleJob e;
  const fs::path& job = e.job;
  e.t.write("job/Earlier_HIT.ins", "x\n");
  e.t.write("job/keep_hit.lst", "x\n");

  const VorfaxProcess r = e.analyseFaces();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(job / "Earlier_HIT.ins"));  // the earlier hit files go
  EXPECT_TRUE(fs::exists(job / "keep_hit.lst"));      // what only looks like one stays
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
  // The slab rows (110), (101) and (-101) of the summary: charges hit and a
  // surface path longer than the flat one.
  const std::size_t summary = log.find(" Face   +ve");
  ASSERT_NE(summary, std::string::npos) << log;
  for (const char* label : {"\n 1 1 0", "\n 1 0 1", "\n-1 0 1"}) {
    const std::size_t at = log.find(label, summary);
    ASSERT_NE(at, std::string::npos) << label;
    std::istringstream row(log.substr(at + 7, log.find('\n', at + 1) - at - 7));
    float plus = 0, minus = 0, net = 0, nplus = 0, nminus = 0, nnet = 0, path = 0, flat = 0;
    row >> plus >> minus >> net >> nplus >> nminus >> nnet >> path >> flat;
    EXPECT_GT(plus, 0.0f) << label;
    EXPECT_LT(minus, 0.0f) << label;
    EXPECT_GT(path, flat) << label;
    EXPECT_GT(flat, 0.0f) << label;
  }
  EXPECT_TRUE(has(log, "Acc.\nO4  ")) << log;
  EXPECT_TRUE(has(log, " 001n_hits ")) << log;
  EXPECT_FALSE(has(log, "NaN")) << log;
  EXPECT_FALSE(has(log, "Inf")) << log;
}

// The hydrogen labels of a text (H followed by a digit, at the start of a
// word) written with D for odd numbers and T for even ones, as a neutron
// structure names its deuterium and tritium.
std::string asIsotopes(const std::string& text) {
  static const std::regex hydrogen("(^|[^A-Za-z0-9])H([0-9]+)");
  std::string out;
  std::size_t from = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), hydrogen), end; it != end; ++it) {
    const std::smatch& m = *it;
    const std::string number = m[2].str();
    const bool odd = (number.back() - '0') % 2 == 1;
    out.append(text, from, static_cast<std::size_t>(m.position(0)) - from);
    out += m[1].str() + (odd ? "D" : "T") + number;
    from = static_cast<std::size_t>(m.position(0) + m.length(0));
  }
  return out + text.substr(from);
}

// The labels written by asIsotopes read as hydrogen again.
std::string asHydrogen(const std::string& text) {
  static const std::regex isotope("(^|[^A-Za-z0-9])[DT]([0-9]+)");
  return std::regex_replace(text, isotope, "$1H$2");
}

// Neutron structures write D and T for hydrogen: the job with every
// hydrogen so named in its blocks, charge list and H-bond list gives the
// tables and files of the job with H, the names as it gave them.
TEST(VorfaxFaceRun, DeuteriumAndTritiumGiveTheResultsOfHydrogen) {
  ExampleJob h, d;
  for (const char* input : {"block_a.ins", "block_b.ins", "block_c.ins", "ru_aty.lst",
                            "aspirin_QEV_hb.lst"}) {
    const std::string text = h.t.read(std::string("job/") + input);
    ASSERT_EQ(asIsotopes(text).find("H1 "), std::string::npos) << input;
    d.t.write(std::string("job/") + input, asIsotopes(text));
  }
  ASSERT_TRUE(has(d.t.read("job/block_a.ins"), "\nD1      1 ")) << "every H renamed";
  ASSERT_TRUE(has(d.t.read("job/block_a.ins"), "\nT2      1 "));
  ASSERT_TRUE(has(d.t.read("job/aspirin_QEV_hb.lst"), "H-bond_donors\nD7\nD15\nD23\nD31\n"));

  const VorfaxProcess withH = h.analyseFaces();
  ASSERT_EQ(withH.status, 0) << withH.out;
  const VorfaxProcess withD = d.analyseFaces();
  ASSERT_EQ(withD.status, 0) << withD.out;

  const std::string logH = h.t.read("job/VORFAX.LOG"), logD = d.t.read("job/VORFAX.LOG");
  ASSERT_EQ(asHydrogen(logH), logH) << "no label of the H job reads as D or T";
  EXPECT_TRUE(has(logD, "H-bond_donors\nD7\nD15\nD23\nD31\n")) << logD;
  EXPECT_TRUE(has(logH, " Face   +ve")) << logH;
  EXPECT_EQ(asHydrogen(logD), logH);

  const std::map<std::string, std::string> filesH = jobFiles(h.job), filesD = jobFiles(d.job);
  ASSERT_EQ(filesD.size(), filesH.size());
  for (const auto& [name, text] : filesH) {
    ASSERT_EQ(asHydrogen(text), text) << name;
    ASSERT_TRUE(filesD.count(name)) << name;
    EXPECT_EQ(asHydrogen(filesD.at(name)), text) << name;
  }
  EXPECT_TRUE(has(filesD.at("bl_100_hit.ins"), "\nD")) << "the hit files keep the names";
}

// The analysis's own stops show one box, with the problem and its cure; the
// shell's box about packing the unit cell is kept for a missing block file.
TEST(VorfaxFaceRun, EachStopShowsOneBox) {
  struct Case {
    const char* what;
    std::string file;     // written over the example's file, or removed when empty
    std::string text;
    std::string box;      // the first line of the only box
  };
  const std::vector<Case> cases = {
      {"a charge line without its charge", "ru_aty.lst", "C1   1 0.1\nO1\n",
       "Message: Cannot read line 2 of ru_aty.lst"},
      {"a block without atoms", "block_a.ins",
       "CELL 0.71069 11.7207 6.3276 11.3916 90.000 94.273 90.000\nFVAR\nHKLF 4\n",
       "Message: No atoms in block_a.ins"},
      {"a missing block", "block_b.ins", "", "Message: Run slabcomposer VORFAX in the job folder:"},
      {"blocks whose replacement did not finish", ".slabcomposer-commit",
       std::string("slabcomposer commit\nblock_a.ins") + '\0' + ".block_a.ins.part-Ab12Cd" +
           '\0' + ".block_a.ins.earlier" + '\0',
       "Message: slabcomposer stopped while it replaced the block files"},
      // Neither program's: nothing to run again, the user decides.
      {"a journal of no program", ".slabcomposer-commit", "journal\n",
       "Message: Not a journal of Analyse Faces (check the files it names, then remove it): "
       ".slabcomposer-commit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleJob e;
    if (c.text.empty()) {
      fs::remove(e.job / c.file);
    } else {
      e.t.write("job/" + c.file, c.text);
    }
    const VorfaxProcess r = e.analyseFaces();
    ASSERT_EQ(r.status, 0) << r.out;
    const std::size_t box = r.out.find("Message:");
    ASSERT_NE(box, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Message:", box + 1), std::string::npos) << r.out;
    EXPECT_EQ(r.out.compare(box, c.box.size(), c.box), 0) << r.out;
  }
}

// A block the analysis refuses is refused before anything of the earlier
// analysis is deleted or written over: every file of the job folder but the
// run log stays as it was, whichever block holds the problem.
TEST(VorfaxFaceRun, ARefusedBlockLeavesTheEarlierResults) {
  struct Case {
    const char* what;
    std::string block;     // the example's block the bad line goes into
    std::string written;   // the file it is written to
    std::string atomLine;  // put before HKLF
    std::string setup;     // menu lines before "Analyse Faces"
    std::string box;       // the box's first line, up to the line number
    std::vector<std::string> setUp = {};  // files the setup writes
  };
  const std::string useBlockS = "Setup\nUse block_s=1\nOK\n";
  const std::vector<Case> cases = {
      {"an atom far out in block a", "block_a.ins", "block_a.ins", "N1     1   1e4  0.5  0.5", "",
       "Atom too far out in line "},
      {"an atom far out in block b", "block_b.ins", "block_b.ins", "N1     1   0.5 -1e4  0.5", "",
       "Atom too far out in line "},
      {"an atom far out in block c", "block_c.ins", "block_c.ins", "N1     1   0.5  0.5  1e5", "",
       "Atom too far out in line "},
      {"a line that cannot be read in block c", "block_c.ins", "block_c.ins",
       "N1     1   0.5  x  0.5", "", "Cannot read line "},
      // Setup copies block_s.ins over the three blocks, as it always does.
      {"an atom far out in block_s", "block_a.ins", "block_s.ins", "N1     1   0.5  0.5  1e5",
       useBlockS, "Atom too far out in line ", {"block_a.ins", "block_b.ins", "block_c.ins"}},
  };
  // What an earlier analysis left.
  const std::vector<std::string> earlier = {"bl_a_hit.ins",    "bl_c_n_hit.ins", "bl_110_hit.ins",
                                            "bl_100_mhit.ins", "bl_110.ins",     "a_map.lst"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleJob e;
    for (const std::string& name : earlier) e.t.write("job/" + name, "earlier " + name + "\n");
    std::string text = e.t.read("job/" + c.block);
    const std::size_t hklf = text.find("HKLF");
    ASSERT_NE(hklf, std::string::npos);
    const long line = std::count(text.begin(), text.begin() + hklf, '\n') + 1;
    text.insert(hklf, c.atomLine + "\n");
    e.t.write("job/" + c.written, text);
    const std::map<std::string, std::string> before = jobFiles(e.job);

    const VorfaxProcess r = runVorfax(VORFAX_EXE, e.job, e.exe, {"aspirin_QEV", "1"},
                                      c.setup + "Analyse Faces\nclose\n", e.rec);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string shown =
        c.written == "block_s.ins" ? "block_a.ins (copied from block_s.ins)" : c.block;
    EXPECT_TRUE(has(r.out, "Message: " + c.box + std::to_string(line) + " of " + shown)) << r.out;
    EXPECT_FALSE(has(r.out, "Dialog 101")) << r.out;  // no pass started
    // The names of the files made, changed or gone: only the setup's.
    const std::map<std::string, std::string> after = jobFiles(e.job);
    std::vector<std::string> differ;
    for (const auto& [name, text] : after) {
      const auto was = before.find(name);
      if (was == before.end() || was->second != text) differ.push_back(name);
    }
    for (const auto& [name, text] : before) {
      if (after.count(name) == 0) differ.push_back(name);
    }
    EXPECT_EQ(differ, c.setUp);
    for (const std::string& name : c.setUp) EXPECT_EQ(after.at(name), after.at(c.written));
  }
}

// Every input the analysis opens is checked before anything of the earlier
// analysis is deleted: an H-bond list, charge list or block that is
// missing or a folder, an H-bond list with nothing to read, an empty
// charge list or one with a line it cannot read, block a of another cell,
// or a block cut short gets its box (or the fatal file error) and every
// file of the job folder but the run log stays as it was.
TEST(VorfaxFaceRun, InputsThatDoNotOpenLeaveTheEarlierResults) {
  const std::string cell = "CELL 0.71069 11.7207 6.3276 11.3916 90.000 94.273 90.000\n";
  struct Case {
    const char* what;
    std::string file;
    enum { Remove, Folder, Write } how;
    std::string text;
    std::string out;  // the first line of the box or of the error
    int status = 0;
  };
  const std::vector<Case> cases = {
      {"no H-bond list", "aspirin_QEV_hb.lst", Case::Remove, "",
       "Message: No aspirin_QEV_hb.lst file found Use Edit_hb.lst\n"},
      {"a folder for the H-bond list", "aspirin_QEV_hb.lst", Case::Folder, "",
       "Message: aspirin_QEV_hb.lst cannot be read: is a folder\n"},
      {"a folder for the charge list", "ru_aty.lst", Case::Folder, "",
       "Message: ru_aty.lst cannot be read: is a folder\n"},
      {"a charge list line without type and charge", "ru_aty.lst", Case::Write,
       "C1       1   -0.1000\nC2  one\n", "Message: Cannot read line 2 of ru_aty.lst\n"},
      {"an H-bond list of NUL bytes", "aspirin_QEV_hb.lst", Case::Write, std::string(3000, '\0'),
       "Message: aspirin_QEV_hb.lst holds no readable line\n"},
      {"an empty charge list", "ru_aty.lst", Case::Write, "", "Message: No line in ru_aty.lst\n"},
      {"block b missing", "block_b.ins", Case::Remove, "",
       "Message: Run slabcomposer VORFAX in the job folder:\n"},
      {"a folder for block b", "block_b.ins", Case::Folder, "",
       "Message: block_b.ins cannot be read: is a folder\n"},
      {"block a of another cell", "block_a.ins", Case::Write,
       "CELL 0.71069 11.7207 6.3276 11.3916 90.000 95.273 90.000\nFVAR\nC1    1 .1 .1 .1\nHKLF 4\n",
       "Message: Cell of block_a.ins differs from the structure cell\n"},
      {"block c cut short", "block_c.ins", Case::Write, cell + "FVAR\nC1    1 .1 .1 .1\n",
       "File error: end of file", 1},
      {"an empty block b", "block_b.ins", Case::Write, "",
       "Message: block_b.ins holds no readable line\n"},
      {"block a of NUL bytes", "block_a.ins", Case::Write, std::string(3000, '\0'),
       "Message: block_a.ins holds no readable line\n"},
  };
  const std::vector<std::string> earlier = {"bl_a_hit.ins", "bl_110_hit.ins", "bl_100_mhit.ins",
                                            "bl_110.ins", "a_map.lst"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleJob e;
    for (const std::string& name : earlier) e.t.write("job/" + name, "earlier " + name + "\n");
    if (c.how != Case::Write) fs::remove(e.job / c.file);
    if (c.how == Case::Folder) fs::create_directories(e.job / c.file / "inside");
    if (c.how == Case::Write) e.t.write("job/" + c.file, c.text);
    const std::map<std::string, std::string> before = jobFiles(e.job);

    const VorfaxProcess r = e.analyseFaces();
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(has(r.out, c.out)) << r.out;
    EXPECT_FALSE(has(r.out, "Dialog 101")) << r.out;  // no pass started
    // The scratch files of the start-up go at the exit as always.
    std::map<std::string, std::string> after = jobFiles(e.job);
    for (const char* scratch : {"htypcon.dat", "kest"}) after.erase(scratch);
    std::map<std::string, std::string> kept = before;
    for (const char* scratch : {"htypcon.dat", "kest"}) kept.erase(scratch);
    EXPECT_EQ(after, kept);
    // Nothing unprintable of a list reaches the run log.
    const std::string log = e.t.read("job/VORFAX.LOG");
    EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](char ch) {
      return ch == '\n' || (static_cast<unsigned char>(ch) >= ' ' && ch != '\x7f');
    }));
  }
}

// ---- the results replaced as one set

// Every file an analysis with "Calculate Field" writes, and a hit file of an
// earlier analysis that it deletes.
const std::vector<std::string> kResults = {
    "bl_a_hit.ins",    "bl_a_n_hit.ins",  "bl_b_hit.ins",    "bl_b_n_hit.ins", "bl_c_hit.ins",
    "bl_c_n_hit.ins",  "bl_100_hit.ins",  "bl_100n_hit.ins", "bl_010_hit.ins", "bl_010n_hit.ins",
    "bl_001_hit.ins",  "bl_001n_hit.ins", "bl_100_mhit.ins", "bl_010_mhit.ins", "bl_001_mhit.ins",
    "bl_110_hit.ins",  "bl_101_hit.ins",  "bl_b101_hit.ins", "bl_110.ins",     "bl_101.ins",
    "bl_b101.ins",     "bl_011.ins",      "bl_111.ins",      "a_map.lst",      "a_n_map.lst",
    "b_map.lst",       "b_n_map.lst",     "c_map.lst",       "c_n_map.lst",    "100_map.lst",
    "100n_map.lst",    "010_map.lst",     "010n_map.lst",    "001_map.lst",    "001n_map.lst",
    "110_map.lst",     "101_map.lst",     "b101_map.lst"};
const std::string kOldHits = "old_hit.ins";
const std::string kWithField = "Setup\nCalculate Field=1\nOK\nAnalyse Faces\nclose\n";

std::string earlier(const std::string& name) { return "earlier " + name + "\n"; }

// The earlier analysis's files, each with its own text.
void layEarlierResults(const ExampleJob& e) {
  for (const std::string& name : kResults) e.t.write("job/" + name, earlier(name));
  e.t.write("job/" + kOldHits, earlier(kOldHits));
}

// What the job folder holds of the results: "earlier" when every earlier
// file stands as it was (but `skip`), "new" when every file is the new
// analysis's and the old hit file is gone, else a list of what is mixed.
std::string resultSet(const ExampleJob& e, const std::string& skip = "") {
  int old = 0, fresh = 0;
  std::string mixed;
  for (const std::string& name : kResults) {
    if (name == skip) continue;
    if (!fs::exists(e.job / name)) {
      mixed += " missing " + name;
    } else if (e.t.read("job/" + name) == earlier(name)) {
      ++old;
    } else {
      ++fresh;
    }
  }
  const bool oldHits = fs::exists(e.job / kOldHits);
  if (mixed.empty() && fresh == 0 && oldHits) return "earlier";
  if (mixed.empty() && old == 0 && !oldHits) return "new";
  return "mixed: " + std::to_string(old) + " earlier, " + std::to_string(fresh) + " new," +
         mixed + (oldHits ? "" : " old hits gone");
}

// Hidden files of the job folder (temporaries, backups, a journal).
std::set<std::string> hiddenFiles(const fs::path& job) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(job)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') names.insert(name);
  }
  return names;
}

// vorfax started on the example job with the menu lines `script`, its
// output to out.txt of the record folder; with a file-size limit when
// `limit` is not 0.
pid_t startVorfax(const ExampleJob& e, const std::string& script, rlim_t limit = 0) {
  const fs::path in = e.rec / "script.txt", out = e.rec / "out.txt";
  std::ofstream(in, std::ios::binary) << script;
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) std::signal(s, SIG_DFL);
  const int input = ::open(in.c_str(), O_RDONLY);
  const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const rlimit r{limit, limit};
  if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
      ::dup2(output, 2) < 0 || ::chdir(e.job.c_str()) != 0 ||
      ::setenv("VORFAX_HOME", e.exe.c_str(), 1) != 0 ||
      (limit != 0 && ::setrlimit(RLIMIT_FSIZE, &r) != 0))
    ::_exit(98);
  ::execl(VORFAX_EXE, "vorfax", "aspirin_QEV", "1", static_cast<char*>(nullptr));
  ::_exit(127);
}

// An analysis cut short by a signal while it writes one of its files (a
// named pipe that holds the run there once it is full, because the test
// reads nothing from it) leaves the earlier results whole: nothing of the
// new ones, the earlier hit file kept, and with SIGTERM or SIGINT no
// temporary either. What SIGKILL leaves the next analysis removes.
TEST(VorfaxFaceRun, ASignalLeavesTheEarlierResultsWhole) {
  const struct {
    int signal;
    const char* pipe;  // where the run is held
  } cases[] = {
      {SIGTERM, "a_map.lst"},     // the first file of the analysis
      {SIGINT, "bl_110.ins"},     // the slab files, half-way
      {SIGKILL, "001n_map.lst"},  // the last file of the pass
      {SIGTERM, "bl_011.ins"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pipe);
    ExampleJob e;
    layEarlierResults(e);
    const fs::path pipe = e.job / c.pipe;
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETPIPE_SZ, 4096);

    const pid_t pid = startVorfax(e, kWithField);
    ASSERT_GT(pid, 0);
    pollfd reached{fd, POLLIN, 0};
    const int ready = ::poll(&reached, 1, 120000);  // a hang guard only
    EXPECT_EQ(ready, 1) << "the run did not reach " << c.pipe;
    ::kill(pid, ready == 1 ? c.signal : SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fd);

    if (c.signal == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal) << status;
      EXPECT_EQ(hiddenFiles(e.job), std::set<std::string>{});
    }
    EXPECT_EQ(resultSet(e, c.pipe), "earlier");

    // The next analysis makes the whole new set and removes what the
    // killed one left.
    fs::remove(pipe);
    const VorfaxProcess again = runVorfax(VORFAX_EXE, e.job, e.exe, {"aspirin_QEV", "1"},
                                          kWithField, e.rec);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(resultSet(e), "new");
    EXPECT_EQ(hiddenFiles(e.job), std::set<std::string>{});
  }
}

// A result file that does not fit (a file-size limit, as on a full disk) is
// the fatal file error naming it, and the earlier results stay whole. The
// box says so, and the run log, which holds what the analysis logged, ends
// with the box's lines.
TEST(VorfaxFaceRun, AResultThatDoesNotFitLeavesTheEarlierResultsWhole) {
  const struct {
    rlim_t limit;
    const char* file;  // the first result larger than the limit
    const char* unit;
  } cases[] = {{20000, "a_map.lst", "23"}, {60000, "bl_110.ins", "32"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ExampleJob e;
    layEarlierResults(e);
    const pid_t pid = startVorfax(e, kWithField, c.limit);
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string out = e.t.read("rec/out.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << out;
    const std::vector<std::string> box = {
        "File error: write error (File too large); no file is replaced, the earlier files stay",
        std::string("File: ") + c.file, std::string("Unit: ") + c.unit};
    EXPECT_TRUE(has(out, "Message: " + box[0] + "\n         " + box[1] + "\n         " + box[2] +
                             "\n"))
        << out;
    EXPECT_EQ(resultSet(e), "earlier");
    EXPECT_EQ(hiddenFiles(e.job), std::set<std::string>{});
    const std::string log = e.t.read("job/VORFAX.LOG");
    EXPECT_TRUE(has(log, " aspirin_QEV  crystal face analysis\n")) << log;
    const std::string end = " " + box[0] + "\n " + box[1] + "\n " + box[2] + "\n";
    ASSERT_GE(log.size(), end.size()) << log;
    EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
  }
}

// A commit whose journal does not fit (a file-size limit, as on a full
// disk: every result fits, the journal of the deletion of many earlier hit
// files with long names does not) replaces nothing: the box names the
// journal, the program and the system's reason and says the earlier files
// stay, the run ends with status 1, and the run log, which holds the new
// tables, ends with the same lines. No unit is named for the journal.
TEST(VorfaxFaceRun, AJournalThatCannotBeWrittenLeavesTheEarlierResultsAndTheLogSaysSo) {
  ExampleJob e;
  layEarlierResults(e);
  std::vector<std::string> longNames;
  for (int i = 0; i < 250; ++i) {
    std::string name = "earlier" + std::to_string(i);
    name += std::string(230 - name.size(), 'x') + "_hit.ins";
    longNames.push_back(name);
    e.t.write("job/" + name, earlier(name));
  }
  const pid_t pid = startVorfax(e, kWithField, 100000);
  ASSERT_GT(pid, 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string out = e.t.read("rec/out.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << out;
  const std::string error =
      "File error: Analyse Faces cannot write the journal of its files: write error (File too "
      "large); no file is replaced, the earlier files stay";
  EXPECT_TRUE(has(out, "Message: " + error + "\n         File: .slabcomposer-commit\n")) << out;
  EXPECT_FALSE(has(out, "Unit:")) << out;
  EXPECT_EQ(resultSet(e), "earlier");
  for (const std::string& name : longNames) EXPECT_EQ(e.t.read("job/" + name), earlier(name));
  EXPECT_EQ(hiddenFiles(e.job), std::set<std::string>{});
  const std::string log = e.t.read("job/VORFAX.LOG");
  EXPECT_TRUE(has(log, " Face   +ve")) << log;
  const std::string end = " " + error + "\n File: .slabcomposer-commit\n";
  ASSERT_GE(log.size(), end.size());
  EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
}

// An analysis killed while it put its results in place left its journal and
// a mixed folder: the next analysis puts the earlier results back first,
// says so, and then goes its way (here: it stops at the missing H-bond
// list, so the folder shows what the recovery left). A journal that names
// a file outside its folder is refused with the cure, and nothing is
// touched.
TEST(VorfaxFaceRun, ACommitCutShortIsUndoneByTheNextAnalysis) {
  const std::string journalName = ".slabcomposer-commit";
  {
    ExampleJob e;
    layEarlierResults(e);
    // Killed after the first ten files were put in place.
    using test_journal::identityOfText;
    std::string journal = test_journal::header("Analyse Faces");
    for (std::size_t i = 0; i < kResults.size(); ++i) {
      const std::string& name = kResults[i];
      const std::string temp = "." + name + ".part-Ab12Cd", backup = "." + name + ".earlier";
      journal += test_journal::entry(name, temp, identityOfText("new " + name + "\n"), backup,
                                     identityOfText(earlier(name)));
      if (i < 10) {
        fs::rename(e.job / name, e.job / backup);
        e.t.write("job/" + name, "new " + name + "\n");
      } else {
        e.t.write("job/" + temp, "new " + name + "\n");
      }
    }
    journal += test_journal::entry(kOldHits, "", "", "." + kOldHits + ".earlier",
                                   identityOfText(earlier(kOldHits)));
    e.t.write("job/" + journalName, journal);
    ASSERT_NE(resultSet(e), "earlier");
    fs::remove(e.job / "aspirin_QEV_hb.lst");

    const VorfaxProcess r = e.analyseFaces();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Message: Analyse Faces stopped while it replaced its results: the "
                           "earlier results are back\n"
                           "Message: No aspirin_QEV_hb.lst file found Use Edit_hb.lst\n"))
        << r.out;
    EXPECT_EQ(resultSet(e), "earlier");
    EXPECT_EQ(hiddenFiles(e.job), std::set<std::string>{});
  }
  {
    ExampleJob e;
    layEarlierResults(e);
    e.t.write("job/sub/bl_a_hit.ins", "another folder's\n");
    e.t.write("job/.sub/bl_a_hit.ins.earlier", "another folder's earlier\n");
    const std::string journal =
        test_journal::header("Analyse Faces") +
        test_journal::entry("sub/bl_a_hit.ins", ".sub/bl_a_hit.ins.part-Ab12Cd",
                            test_journal::kNoFile, ".sub/bl_a_hit.ins.earlier",
                            test_journal::kNoFile);
    e.t.write("job/" + journalName, journal);
    const std::map<std::string, std::string> before = jobFiles(e.job);

    const VorfaxProcess r = e.analyseFaces();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Message: The journal of an earlier run names a file outside its "
                           "folder (check the files it names, then remove it): " +
                               journalName))
        << r.out;
    EXPECT_FALSE(has(r.out, "Dialog 101")) << r.out;
    std::map<std::string, std::string> after = jobFiles(e.job);
    for (const char* scratch : {"htypcon.dat", "kest"}) after.erase(scratch);
    EXPECT_EQ(after, before);
  }
}

// A journal names only the files its program writes. One of Analyse Faces
// that names an input of the job folder, with a "backup" beside it to be
// put back or as a new file to be removed, is refused whole with the cure,
// and every file stays as it was; slabcomposer's journal naming its own
// input p1p.ins is left to slabcomposer, which refuses it in turn.
TEST(VorfaxFaceRun, AJournalNamingAnInputOfTheFolderIsNotFollowed) {
  const std::string refused =
      "Message: The journal of an earlier run names a file that Analyse Faces does not write "
      "(check the files it names, then remove it): .slabcomposer-commit\n";
  struct Case {
    std::string what;
    std::string journal;
    std::string besides;  // a file the journal would move over an input
    std::string box;
  };
  std::vector<Case> cases = {
      {"slabcomposer's journal of p1p.ins",
       test_journal::header("slabcomposer") +
           test_journal::entry("p1p.ins", "", "", ".p1p.ins.earlier", test_journal::kNoFile),
       ".p1p.ins.earlier", "Message: slabcomposer stopped while it replaced the block files"},
  };
  for (const std::string name :
       {"ru_aty.lst", "RU_ATY.LST", "block_a.ins", "block_b.ins", "block_c.ins", "block_s.ins",
        "p1p.ins", "aspirin_QEV.INS", "aspirin_QEV_hb.lst", "haten.dat", "HABSYM.LST",
        "habit.inp", "htypcon.dat", "VORFAX.LOG"}) {
    const std::string backup = "." + name + ".earlier";
    using test_journal::kNoFile;
    const std::string header = test_journal::header("Analyse Faces");
    cases.push_back({name + " with its backup",
                     header + test_journal::entry(name, "", "", backup, kNoFile), backup,
                     refused});
    cases.push_back({name + " as a new file",
                     header + test_journal::entry(name, "." + name + ".part-Ab12Cd", kNoFile,
                                                  "", ""),
                     "", refused});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleJob e;
    layEarlierResults(e);
    for (const char* input : {"block_s.ins", "haten.dat", "HABSYM.LST", "habit.inp"})
      e.t.write(std::string("job/") + input, "the input\n");
    if (!c.besides.empty()) e.t.write("job/" + c.besides, "not the input\n");
    e.t.write("job/.slabcomposer-commit", c.journal);
    std::map<std::string, std::string> before = jobFiles(e.job);
    // A backup of the face file is Quavel's, which alone writes haten.dat
    // through a commit: with no journal of Quavel's beside it, the start
    // removes it as a leftover of Quavel's own.
    if (c.besides == ".haten.dat.earlier") before.erase(c.besides);

    const VorfaxProcess r = e.analyseFaces();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, c.box)) << r.out;
    EXPECT_FALSE(has(r.out, "Dialog 101")) << r.out;
    std::map<std::string, std::string> after = jobFiles(e.job);
    for (const char* scratch : {"htypcon.dat", "kest"}) after.erase(scratch);
    EXPECT_EQ(after, before);
  }
}

// In a shared job folder (group-writable and sticky) a neighbour of the
// user's group cannot replace the user's results, but can add a journal
// and a "backup" of their own, with the identities a commit records: the
// user's next analysis would put the neighbour's file at bl_a_hit.ins. A
// journal is followed only when it and the temporaries and backups it
// names are the user's own: the analysis refuses it with the cure, saying
// whose it is not, and every file keeps its bytes and its owner. A
// neighbour's journal that names slabcomposer is no unfinished run of the
// user's blocks, and is refused the same way.
TEST(VorfaxFaceRun, AJournalThatIsNotTheUsersOwnIsNotFollowed) {
  if (!testing_support::canActAsTwoUsers())
    GTEST_SKIP() << "needs the superuser, acting as other users";
  const std::string other = "the neighbour's hits\n";
  const auto against = [&](std::string_view program) {
    return test_journal::foreignJournals(
        program, "bl_a_hit.ins", earlier("bl_a_hit.ins"), other,
        {"bl_a_n_hit.ins", "bl_b_hit.ins", "bl_b_n_hit.ins", "bl_c_hit.ins", "bl_c_n_hit.ins"});
  };
  std::vector<test_journal::ForeignJournal> cases = against("Analyse Faces");
  test_journal::ForeignJournal blocks = against("slabcomposer").front();
  blocks.what += ", of slabcomposer";
  cases.push_back(blocks);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleJob e;
    layEarlierResults(e);
    testing_support::giveTo(e.t.path(), testing_support::kUser);
    testing_support::shareFolder(e.job);
    testing_support::writeAsNeighbour(e.job / ".slabcomposer-commit", c.journal);
    if (!c.neighbours)
      testing_support::giveTo(e.job / ".slabcomposer-commit", testing_support::kUser);
    testing_support::writeAsNeighbour(e.job / ".bl_a_hit.ins.earlier", other);
    const std::map<std::string, std::string> before = jobFiles(e.job);

    const int status = testing_support::runAsUser([&] { return e.analyseFaces().status; });
    const std::string out = e.t.read("rec/out.txt");
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(has(out, "Message: " + c.refused +
                             " (check the files it names, then remove it): .slabcomposer-commit\n"))
        << out;
    EXPECT_FALSE(has(out, "Dialog 101")) << out;
    std::map<std::string, std::string> after = jobFiles(e.job);
    for (const char* scratch : {"htypcon.dat", "kest"}) after.erase(scratch);
    EXPECT_EQ(after, before);
    EXPECT_EQ(testing_support::ownerOf(e.job / "bl_a_hit.ins"), testing_support::kUser);
  }
}

// While slabcomposer holds the job folder (its lock on the folder), Analyse
// Faces does not start: one box, and every file stays as it was.
TEST(VorfaxFaceRun, AnalyseFacesWaitsForSlabcomposer) {
  ExampleJob e;
  layEarlierResults(e);
  const std::map<std::string, std::string> before = jobFiles(e.job);
  const int folder = ::open(e.job.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
  const VorfaxProcess r = e.analyseFaces();
  ::close(folder);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Message: slabcomposer is at work in the job folder: start Analyse "
                         "Faces when it has ended\n"))
      << r.out;
  EXPECT_FALSE(has(r.out, "Dialog 101")) << r.out;
  std::map<std::string, std::string> after = jobFiles(e.job);
  for (const char* scratch : {"htypcon.dat", "kest"}) after.erase(scratch);
  EXPECT_EQ(after, before);
}

}  // namespace
