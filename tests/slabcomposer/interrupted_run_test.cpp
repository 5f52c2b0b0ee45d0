// Runs that stop before their end: the blocks and layer files of a run
// replace the earlier ones all together or not at all, and no temporary is
// left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "commit_journal.h"
#include "end_signals.h"
#include "pending_file.h"
#include "shared_folder.h"
#include "test_support.h"

namespace slabcomposer {
namespace {

using test::generatedAtoms;
using test::packedCell;
using test::readText;
using test::RunResult;
using test::TempDir;
using test::writeText;
using kit::fileset::FolderLock;
using kit::fileset::Rename;
using kit::fileset::systemRename;
namespace fs = std::filesystem;

// The files a full run writes, each present beforehand with its own text.
const std::set<std::string> kOutputs = {"ncube_block.ins", "block_a.ins", "block_b.ins",
                                        "block_c.ins",     "bl_110.ins",  "bl_101.ins",
                                        "bl_011.ins",      "bl_111.ins"};

std::string earlier(const std::string& name) { return "earlier " + name + "\n"; }

// A job folder whose cell gives blocks of a few thousand atoms, with the
// earlier run's files in place.
void prepare(const TempDir& dir) {
  writeText(dir / "p1p.ins", packedCell(test::kMonoclinicCell, generatedAtoms(50, 6)));
  for (const std::string& name : kOutputs) writeText(dir / name, earlier(name));
}

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Every earlier file as it was (but `other`, put in place of one of them)
// and nothing else in the folder: no temporary, no file of the new run.
void expectEarlierSet(const TempDir& dir, const std::string& other) {
  std::set<std::string> expected = kOutputs;
  expected.insert("p1p.ins");
  EXPECT_EQ(filesIn(dir.path()), expected);
  for (const std::string& name : kOutputs) {
    if (name == other) continue;
    EXPECT_TRUE(readText(dir / name) == earlier(name)) << name << " replaced";
  }
}

// The program cut short by a signal. One of its files is a named pipe: the
// program writes it as it is, and it holds the run there once the pipe is
// full, because this test reads nothing from it. The signal is sent when the
// first bytes have reached the pipe, so every file of the run before that one
// has been written.
TEST(InterruptedRun, ASignalLeavesTheEarlierBlocksAndLayersAndNoTemporary) {
  const struct {
    int signal;
    const char* pipe;  // where the run is held
  } cases[] = {
      {SIGTERM, "block_b.ins"},  // ncube_block.ins and the a block written
      {SIGINT, "block_c.ins"},   // all blocks but c written
      {SIGHUP, "bl_011.ins"},    // every block, bl_110.ins and bl_101.ins written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pipe);
    TempDir dir;
    prepare(dir);
    const fs::path pipe = dir / c.pipe;
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened before the program starts, so that it never waits for a
    // reader, and made as small as it can be.
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETPIPE_SZ, 4096);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
      const int null = ::open("/dev/null", O_RDWR);
      if (::chdir(dir.path().c_str()) != 0 || null < 0) ::_exit(127);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(SLABCOMPOSER_EXE, "slabcomposer", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pollfd reached{fd, POLLIN, 0};
    const int ready = ::poll(&reached, 1, 120000);  // a hang guard only
    EXPECT_EQ(ready, 1) << "the run did not reach " << c.pipe;
    EXPECT_TRUE(reached.revents & POLLIN);
    ::kill(pid, ready == 1 ? c.signal : SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fd);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal)
        << "wait status " << status << ", expected exit status " << 128 + c.signal;
    expectEarlierSet(dir, c.pipe);
  }
}

// A run that cannot write one of its files ends with the file error; the
// files written before it do not replace the earlier ones either.
TEST(InterruptedRun, AFileThatCannotBeWrittenLeavesTheEarlierSet) {
  for (const char* blocked : {"block_c.ins", "bl_110.ins", "bl_111.ins"}) {
    SCOPED_TRACE(blocked);
    TempDir dir;
    prepare(dir);
    fs::remove(dir / blocked);
    fs::create_directory(dir / blocked);
    const test::RunResult r = test::runIn(dir.path());
    EXPECT_EQ(r.status, kExitFileError);
    EXPECT_NE(r.err.find(blocked), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Slabcomposer Exit"), std::string::npos) << r.out;
    expectEarlierSet(dir, blocked);
  }
}

// ---- the renames that put a run's files in place

constexpr const char* kJournal = ".slabcomposer-commit";

// A rename as the run does it, but for the one that `fails` picks: that one,
// and with `andAfter` every one after it, fails with EIO.
Rename failingRename(std::function<bool(const fs::path& from, const fs::path& to)> fails,
                     bool andAfter = false) {
  auto failed = std::make_shared<bool>(false);
  return [=](const fs::path& from, const fs::path& to) {
    if ((*failed && andAfter) || fails(from, to)) {
      *failed = true;
      return std::error_code(EIO, std::generic_category());
    }
    return systemRename(from, to);
  };
}

// The rename that puts the new `name` in place; that moves the earlier one
// aside when `aside`.
std::function<bool(const fs::path&, const fs::path&)> renameOf(const std::string& name,
                                                               bool aside) {
  return [=](const fs::path& from, const fs::path& to) {
    return aside ? from.filename() == name
                 : to.filename() == name &&
                       textio::pending::isTemporaryOf(from.filename().string(), name);
  };
}

RunResult runWith(const TempDir& dir, const Rename& rename) {
  std::ostringstream out, err;
  const int status = run({}, dir.path(), out, err, rename);
  return {status, out.str(), err.str()};
}

// A rename that fails part-way puts back what the renames before it did: the
// earlier set stands whole, the new files and the journal are gone, and the
// error names the file. A file that had no earlier version is gone again.
TEST(InterruptedRun, ARenameThatFailsPartWayPutsTheEarlierSetBack) {
  const struct {
    const char* what;
    std::string file;   // whose rename fails
    bool aside;         // the earlier file moved aside, not the new one put in place
    std::string fresh;  // an output without an earlier version, or ""
  } cases[] = {
      {"the first file", "ncube_block.ins", false, ""},
      {"the third file", "block_b.ins", false, ""},
      {"the third file's earlier version moved aside", "block_b.ins", true, ""},
      {"bl_011.ins, six files before it", "bl_011.ins", false, "block_a.ins"},
      {"the last file", "bl_111.ins", false, "bl_110.ins"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepare(dir);
    if (!c.fresh.empty()) fs::remove(dir / c.fresh);
    const RunResult r = runWith(dir, failingRename(renameOf(c.file, c.aside)));
    EXPECT_EQ(r.status, kExitFileError);
    EXPECT_EQ(r.err, " Cannot put the new file in place (Input/output error); the earlier files "
                     "stay: " + c.file + "\n");
    EXPECT_EQ(r.out.find("Slabcomposer Exit"), std::string::npos) << r.out;
    std::set<std::string> expected = kOutputs;
    expected.insert("p1p.ins");
    expected.erase(c.fresh);
    EXPECT_EQ(filesIn(dir.path()), expected);
    for (const std::string& name : kOutputs) {
      if (name == c.fresh) continue;
      EXPECT_TRUE(readText(dir / name) == earlier(name)) << name << " replaced";
    }
  }
}

// A folder that a commit cut short left mixed: the next run puts the earlier
// set back before it reads p1p.ins. Here that run then refuses its input, so
// the folder shows what the recovery left: the earlier set whole, and no
// journal, backup or temporary.
void expectRecoveredBy(const TempDir& dir, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(fs::exists(dir / kJournal));
  writeText(dir / "p1p.ins", packedCell(test::kMonoclinicCell, {}));  // no atoms: refused
  const RunResult r = test::runIn(dir.path());
  EXPECT_EQ(r.status, kExitRefused) << r.err;
  EXPECT_EQ(r.out, " The last run stopped while it replaced its files: the earlier files are back\n");
  expectEarlierSet(dir, "");
}

// Whether the folder holds files of both runs.
bool mixed(const TempDir& dir) {
  int old = 0, fresh = 0;
  for (const std::string& name : kOutputs) {
    if (!fs::exists(dir / name)) continue;
    (readText(dir / name) == earlier(name) ? old : fresh) += 1;
  }
  return old > 0 && fresh > 0;
}

// A rename as the run does it that kills the run (SIGKILL, which no handler
// sees) once `after` renames are done.
Rename killedAfter(int after) {
  auto done = std::make_shared<int>(0);
  return [=](const fs::path& from, const fs::path& to) {
    const std::error_code ec = systemRename(from, to);
    if (++*done == after) ::kill(::getpid(), SIGKILL);
    return ec;
  };
}

// A run killed (SIGKILL, which no handler sees) between two renames leaves
// the journal and a mixed folder; a run whose renames fail and whose undo
// fails as well leaves the same. The next run undoes the commit.
TEST(InterruptedRun, ACommitCutShortIsUndoneByTheNextRun) {
  // The renames of a commit, 19 here: each earlier file aside and the new
  // one in place (8 files), the new block_a2.ins, block_b2.ins and
  // block_c2.ins in place. Killed after the first (ncube_block.ins is then
  // missing), in the middle, and after the last (the journal not yet gone).
  for (int after : {1, 4, 10, 19}) {
    TempDir dir;
    prepare(dir);
    EXPECT_EXIT(runWith(dir, killedAfter(after)), ::testing::KilledBySignal(SIGKILL), "");
    if (after == 4) {
      EXPECT_TRUE(mixed(dir));  // two files new, the other six old
    }
    expectRecoveredBy(dir, "killed after rename " + std::to_string(after));
  }
  {
    // The folder copied after the kill (as a user may keep it before trying
    // again): the run in the copy undoes the commit of the copy, and leaves
    // the folder it was copied from as it is.
    TempDir dir, copy;
    prepare(dir);
    EXPECT_EXIT(runWith(dir, killedAfter(4)), ::testing::KilledBySignal(SIGKILL), "");
    fs::copy(dir.path(), copy.path(), fs::copy_options::recursive);
    expectRecoveredBy(copy, "a copy of the folder");
    EXPECT_TRUE(mixed(dir));
    EXPECT_TRUE(fs::exists(dir / kJournal));
  }
  {
    TempDir dir;
    prepare(dir);
    const RunResult r = runWith(dir, failingRename(renameOf("block_c.ins", false), true));
    EXPECT_EQ(r.status, kExitFileError);
    EXPECT_NE(r.err.find("until slabcomposer runs again"), std::string::npos) << r.err;
    EXPECT_TRUE(mixed(dir));
    expectRecoveredBy(dir, "an undo that fails");
  }
}

// A journal that no commit wrote is not followed: the run ends with a file
// error naming it before it touches a file, and the files it names stay. A
// commit moves only a file's own temporary and backup, beside the file, and
// removes only a file of its run that had no earlier version; it names
// every file by its bare name in the journal's own folder, so a name with a
// separator, "..", or a whole path refuses the whole journal, even where a
// file and its backup stand side by side there (another job's).
TEST(InterruptedRun, AJournalNoCommitWroteIsNotFollowed) {
  const auto field = [](const std::string& text) { return text + std::string(1, '\0'); };
  const std::string header = "slabcomposer commit\n";
  TempDir elsewhere;
  const std::string thesis = (elsewhere / "thesis.tex").string();
  // Another job's block and the backup of it, reached by a whole path and
  // from the job folder through "..".
  const std::string other = (elsewhere / "block_a.ins").string();
  const std::string otherTemp = (elsewhere / ".block_a.ins.part-Ab12Cd").string();
  const std::string otherBackup = (elsewhere / ".block_a.ins.earlier").string();
  const std::string up = "../" + elsewhere.path().filename().string() + "/";
  const struct {
    const char* what;
    std::string journal;
  } cases[] = {
      {"another first line", "a journal\n" + field("block_a.ins") +
                                 field(".block_a.ins.part-Ab12Cd") + field("")},
      {"cut short", header + field("block_a.ins") + field(".block_a.ins.part-Ab12Cd")},
      {"a new file that is no file of the run",
       header + field("notes.txt") + field(".notes.txt.part-Ab12Cd") + field("")},
      {"a new file outside the folder",
       header + field(thesis) + field((elsewhere / ".thesis.tex.part-Ab12Cd").string()) +
           field("")},
      {"a temporary that is not the file's",
       header + field("block_a.ins") + field("notes.txt") + field(".block_a.ins.earlier")},
      {"a backup that is not the file's",
       header + field("block_a.ins") + field(".block_a.ins.part-Ab12Cd") + field("notes.txt")},
      {"another folder's file by its whole path",
       header + field(other) + field(otherTemp) + field(otherBackup)},
      {"another folder's file through ..",
       header + field(up + "block_a.ins") + field(up + ".block_a.ins.part-Ab12Cd") +
           field(up + ".block_a.ins.earlier")},
      // Names that read as a file's own temporary and backup, letter by
      // letter, but lie in another folder.
      {"a file of a folder within", header + field("sub/block_a.ins") +
                                        field(".sub/block_a.ins.part-Ab12Cd") +
                                        field(".sub/block_a.ins.earlier")},
      {"the folder above", header + field("..") + field("....part-Ab12Cd") + field("...earlier")},
      {"a good entry before a bad one",
       header + field("block_b.ins") + field(".block_b.ins.part-Ab12Cd") +
           field(".block_b.ins.earlier") + field(up + "block_a.ins") +
           field(up + ".block_a.ins.part-Ab12Cd") + field(up + ".block_a.ins.earlier")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepare(dir);
    writeText(dir / "notes.txt", "the user's notes\n");
    writeText(thesis, "the user's thesis\n");
    writeText(other, "the other job's block\n");
    writeText(otherBackup, "the other job's earlier block\n");
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / ".sub");
    writeText(dir / "sub" / "block_a.ins", "kept\n");
    writeText(dir / ".sub" / "block_a.ins.earlier", "kept\n");
    writeText(dir / "...earlier", "kept\n");
    writeText(dir / ".block_b.ins.earlier", "the earlier block b\n");
    writeText(dir / kJournal, c.journal);
    const RunResult r = test::runIn(dir.path());
    EXPECT_EQ(r.status, kExitFileError);
    EXPECT_NE(r.err.find(kJournal), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("then remove it"), std::string::npos) << r.err;
    EXPECT_EQ(readText(dir / "notes.txt"), "the user's notes\n");
    EXPECT_EQ(readText(thesis), "the user's thesis\n");
    EXPECT_EQ(readText(other), "the other job's block\n");
    EXPECT_EQ(readText(otherBackup), "the other job's earlier block\n");
    for (const char* kept : {"sub/block_a.ins", ".sub/block_a.ins.earlier", "...earlier"})
      EXPECT_EQ(readText(dir / kept), "kept\n") << kept;
    EXPECT_EQ(readText(dir / ".block_b.ins.earlier"), "the earlier block b\n");
    EXPECT_EQ(readText(dir / kJournal), c.journal);
    for (const std::string& name : kOutputs)
      EXPECT_TRUE(readText(dir / name) == earlier(name)) << name << " replaced";
  }
}

// A journal names only the files slabcomposer writes. One that names an
// input of the job folder, with a "backup" of it beside it to be put back
// or as a new file to be removed, is refused whole with the cure, whatever
// the case of the name, and the input keeps its bytes.
TEST(InterruptedRun, AJournalNamingAnInputOfTheFolderIsNotFollowed) {
  const std::string inputs[] = {"p1p.ins",     "P1P.INS",     "ru_aty.lst",  "block_s.ins",
                                "job_QEV.INS", "job_QEV_hb.lst", "haten.dat", "htypcon.dat",
                                "HABSYM.LST",  "habit.inp",   "pli_face.lst", "PLIRON.INP",
                                "VORFAX.LOG",  "vorfax.lock"};
  for (const std::string& name : inputs) {
    for (const bool made : {false, true}) {
      SCOPED_TRACE(name + (made ? " as a new file" : " with its backup"));
      TempDir dir;
      prepare(dir);
      const std::string input = readText(dir / "p1p.ins");
      if (name != "p1p.ins" && name != "P1P.INS") writeText(dir / name, "the input\n");
      writeText(dir / ("." + name + ".earlier"), "not the input\n");
      // As slabcomposer writes its journal: the file, its temporary (none
      // for a file that is put back), its backup (none for a new file),
      // each with the identity of what it holds.
      const std::string journal =
          test_journal::header("slabcomposer") +
          (made ? test_journal::entry(name, "." + name + ".part-Ab12Cd",
                                      test_journal::identityOf(dir / name), "", "")
                : test_journal::entry(name, "", "", "." + name + ".earlier",
                                      test_journal::identityOf(dir / ("." + name + ".earlier"))));
      writeText(dir / kJournal, journal);
      const RunResult r = test::runIn(dir.path());
      EXPECT_EQ(r.status, kExitFileError);
      EXPECT_EQ(r.err, " The journal of an earlier run names a file that slabcomposer does not "
                       "write (check the files it names, then remove it): " +
                           (dir / kJournal).string() + "\n");
      const bool cell = name == "p1p.ins" || name == "P1P.INS";
      EXPECT_EQ(readText(dir / (cell ? "p1p.ins" : name)), cell ? input : "the input\n");
      EXPECT_EQ(readText(dir / ("." + name + ".earlier")), "not the input\n");
      EXPECT_EQ(readText(dir / kJournal), journal);
      for (const std::string& output : kOutputs)
        EXPECT_TRUE(readText(dir / output) == earlier(output)) << output << " replaced";
    }
  }
}

// A journal is followed only as a commit cut short leaves it. Crafted to
// name bl_110.ins alone as a new file whose temporary never existed, it
// would have the layer removed, and a reduced run does not write it again:
// no commit of slabcomposer names that file alone, so the journal is
// refused whole with the cure, in the form of an earlier version (no
// identities) and in this version's with the layer's own identity. Naming
// every block as a commit does, but with identities that are not the
// folder's, it touches no file: the layer stays, and the blocks are those
// of the run.
TEST(InterruptedRun, ACraftedJournalRemovesNoLayer) {
  const std::string nul(1, '\0');
  const auto layerAlone = [&](const TempDir& dir, bool identities) {
    if (!identities)
      return "slabcomposer commit\nbl_110.ins" + nul + ".bl_110.ins.part-Ab12Cd" + nul + nul;
    return test_journal::header("slabcomposer") +
           test_journal::entry("bl_110.ins", ".bl_110.ins.part-Ab12Cd",
                               test_journal::identityOf(dir / "bl_110.ins"), "", "");
  };
  for (const bool identities : {false, true}) {
    SCOPED_TRACE(identities ? "with identities" : "an earlier version's");
    TempDir dir;
    prepare(dir);
    const std::string journal = layerAlone(dir, identities);
    writeText(dir / kJournal, journal);
    const RunResult r = test::runIn(dir.path(), {"VORFAX"});
    EXPECT_EQ(r.status, kExitFileError);
    EXPECT_EQ(r.err, std::string(" The journal of an earlier run ") +
                         (identities ? "names files that no run of slabcomposer replaces together"
                                     : "is of an earlier version of slabcomposer") +
                         " (check the files it names, then remove it): " +
                         (dir / kJournal).string() + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readText(dir / kJournal), journal);
    fs::remove(dir / kJournal);
    expectEarlierSet(dir, "");
  }
  // Every block as a new file put in place, bl_110.ins too: none of them is
  // the file the journal names, so each stays, and the run goes on.
  TempDir dir;
  prepare(dir);
  std::string journal = test_journal::header("slabcomposer");
  for (const char* name : {"ncube_block.ins", "block_a.ins", "block_b.ins", "block_c.ins",
                           "bl_110.ins"})
    journal += test_journal::entry(name, std::string(".") + name + ".part-Ab12Cd",
                                   test_journal::identityOfText("another text\n"), "", "");
  writeText(dir / kJournal, journal);
  const RunResult r = test::runIn(dir.path(), {"VORFAX"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(readText(dir / "bl_110.ins"), earlier("bl_110.ins"));
  EXPECT_FALSE(fs::exists(dir / kJournal));
  EXPECT_FALSE(readText(dir / "block_a.ins") == earlier("block_a.ins"));
}

// In a shared job folder (group-writable and sticky) a neighbour of the
// user's group cannot replace the user's blocks, but can add a journal and
// a "backup" of their own, with the identities a commit records: the
// user's next run would put the neighbour's file at block_a.ins, or remove
// it. A journal is followed only when it and the temporaries and backups
// it names are the user's own: the run ends with the file error that says
// whose it is not, with the cure, and touches nothing.
TEST(InterruptedRun, AJournalThatIsNotTheUsersOwnIsNotFollowed) {
  if (!testing_support::canActAsTwoUsers())
    GTEST_SKIP() << "needs the superuser, acting as other users";
  const std::string other = "the neighbour's block\n";
  for (const auto& c : test_journal::foreignJournals("slabcomposer", "block_a.ins",
                                                     earlier("block_a.ins"), other,
                                                     {"ncube_block.ins", "block_b.ins",
                                                      "block_c.ins"})) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepare(dir);
    testing_support::shareFolder(dir.path());
    testing_support::writeAsNeighbour(dir / kJournal, c.journal);
    if (!c.neighbours) testing_support::giveTo(dir / kJournal, testing_support::kUser);
    testing_support::writeAsNeighbour(dir / ".block_a.ins.earlier", other);
    const std::string said = testing_support::saidAsUser([&] {
      const RunResult r = test::runIn(dir.path());
      return std::to_string(r.status) + ":" + r.out + r.err;
    });
    EXPECT_EQ(said, std::to_string(kExitFileError) + ": " + c.refused +
                        " (check the files it names, then remove it): " +
                        (dir / kJournal).string() + "\n");
    EXPECT_EQ(testing_support::ownerOf(dir / "block_a.ins"), testing_support::kUser);
    EXPECT_EQ(readText(dir / ".block_a.ins.earlier"), other);
    EXPECT_EQ(readText(dir / kJournal), c.journal);
    for (const std::string& name : kOutputs)
      EXPECT_TRUE(readText(dir / name) == earlier(name)) << name << " replaced";
  }
}

// What runs stopped by SIGKILL or a power cut leave besides a journal (the
// temporaries of files not yet in place, the backups of a commit that ended
// between removing its journal and its backups) is removed by the next run,
// whatever the case of the name; other hidden files stay. The run itself
// writes and says what it always does.
TEST(InterruptedRun, LeftoversOfKilledRunsAreRemovedByTheNextRun) {
  const std::set<std::string> leftovers = {
      ".block_a.ins.part-Ab12Cd", ".BL_111.INS.part-xyz123", ".ncube_block.ins.earlier",
      ".block_c2.ins.part-000000", "..slabcomposer-commit.part-q1w2e3"};
  const std::set<std::string> kept = {".block_a.ins.part-Ab12Cde", "block_a.ins.part-Ab12Cd",
                                      ".notes.part-Ab12Cd", ".p1p.ins.earlier",
                                      ".block_a.ins.part-Ab 2Cd"};
  TempDir dir;
  writeText(dir / "p1p.ins", packedCell(test::kMonoclinicCell, generatedAtoms(4, 3)));
  for (const std::string& name : leftovers) writeText(dir / name, "left\n");
  for (const std::string& name : kept) writeText(dir / name, "kept\n");
  const RunResult r = test::runIn(dir.path());
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, " Please Wait\n Slabcomposer Exit\n");
  std::set<std::string> expected = kept;
  expected.insert("p1p.ins");
  expected.insert(kOutputs.begin(), kOutputs.end());
  EXPECT_EQ(filesIn(dir.path()), expected);
}

// A run while another is at work in the folder (here: holds its lock) is
// refused before it touches a file: it would take that run's commit for one
// cut short, or its temporaries for leftovers.
TEST(InterruptedRun, ASecondRunInTheSameFolderIsRefused) {
  TempDir dir;
  prepare(dir);
  const fs::path left = dir / ".block_a.ins.part-Ab12Cd";  // the other run's temporary
  // slabcomposer holds the lock alone; Analyse Faces shares it.
  for (const FolderLock::Mode mode : {FolderLock::Mode::Exclusive, FolderLock::Mode::Shared}) {
    writeText(left, "being written\n");
    const FolderLock other(dir.path(), mode);
    ASSERT_FALSE(other.busy());
    const RunResult r = test::runIn(dir.path());
    EXPECT_EQ(r.status, kExitRefused);
    EXPECT_EQ(r.err, " Another slabcomposer run, or vorfax's Analyse Faces, is at work in this "
                     "folder: start this one when it has ended\n");
    EXPECT_TRUE(fs::exists(left));
    fs::remove(left);
    expectEarlierSet(dir, "");
  }
  EXPECT_EQ(test::runIn(dir.path()).status, kExitOk);  // the lock ends with its run
}

// A commit of Analyse Faces cut short is its own to undo: slabcomposer ends
// with the file error that says so, before it touches a file, and the
// journal and the files it names stay for Analyse Faces.
TEST(InterruptedRun, AJournalOfAnalyseFacesIsLeftToIt) {
  TempDir dir;
  prepare(dir);
  const std::string journal = std::string("Analyse Faces commit\n") + "bl_110.ins" + '\0' +
                              ".bl_110.ins.part-Ab12Cd" + '\0' + ".bl_110.ins.earlier" + '\0';
  writeText(dir / kJournal, journal);
  writeText(dir / ".bl_110.ins.earlier", "the face analysis's earlier slab\n");
  const RunResult r = test::runIn(dir.path());
  EXPECT_EQ(r.status, kExitFileError);
  EXPECT_EQ(r.err, " Analyse Faces stopped while it replaced its files: run Analyse Faces again "
                   "in this folder, it puts the earlier files back: " +
                       (dir / kJournal).string() + "\n");
  EXPECT_EQ(readText(dir / kJournal), journal);
  EXPECT_EQ(readText(dir / ".bl_110.ins.earlier"), "the face analysis's earlier slab\n");
  for (const std::string& name : kOutputs)
    EXPECT_TRUE(readText(dir / name) == earlier(name)) << name << " replaced";
}

// A rename as the run does it that sends the run `signal` once `after`
// renames are done.
Rename signalledAfter(int after, int signal) {
  auto done = std::make_shared<int>(0);
  return [=](const fs::path& from, const fs::path& to) {
    const std::error_code ec = systemRename(from, to);
    if (++*done == after) ::kill(::getpid(), signal);
    return ec;
  };
}

// A signal that comes while the files are put in place waits for the last
// of them: the run ends with the signal's status, the new set whole in the
// folder and nothing of the commit left (no journal, backup or temporary).
TEST(InterruptedRun, ASignalDuringTheRenamesEndsTheRunWithTheNewSetInPlace) {
  const struct {
    int signal;
    int after;  // renames done when it comes
  } cases[] = {{SIGTERM, 1}, {SIGINT, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + " after rename " + std::to_string(c.after));
    TempDir dir;
    prepare(dir);
    EXPECT_EXIT(
        {
          kit::endsignals::install();
          runWith(dir, signalledAfter(c.after, c.signal));
          ::_exit(0);
        },
        ::testing::ExitedWithCode(128 + c.signal), "");
    std::set<std::string> expected = kOutputs;
    expected.insert({"p1p.ins", "block_a2.ins", "block_b2.ins", "block_c2.ins"});
    EXPECT_EQ(filesIn(dir.path()), expected);
    for (const std::string& name : kOutputs)
      EXPECT_FALSE(readText(dir / name) == earlier(name)) << name << " not replaced";
  }
}

}  // namespace
}  // namespace slabcomposer
