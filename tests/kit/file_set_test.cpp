// A set of files replaced together, with files of the folder that the same
// commit deletes: the deletion is part of the commit, so a commit cut short
// at any rename and then recovered leaves the earlier set whole.
#include "file_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "commit_journal.h"
#include "file_size_limit.h"
#include "shared_folder.h"
#include "temp_folder.h"
#include "textio.h"

namespace {

namespace fs = std::filesystem;
using kit::fileset::FileSet;
using kit::fileset::FolderLock;

constexpr const char* kProgram = "a test";
// The files of the test's commits: every one of them writes a_hit.ins.
const kit::fileset::CommitFiles kFiles{{"*_hit.ins"}, {"a_hit.ins"}};

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file of the folder (links as the file they lead to) with its text.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = read(e.path());
  return files;
}

// The earlier results: a hit file the run writes again, one it does not
// (deleted by the commit), one that is a link into another folder (written
// again: the link is replaced), and a file that matches no pattern.
struct Folder {
  TempFolder t;
  const fs::path job = t.path() / "job", other = t.path() / "other";
  Folder() {
    fs::create_directories(job);
    fs::create_directories(other);
    t.write("job/a_hit.ins", "earlier a\n");
    t.write("job/b_hit.ins", "earlier b\n");
    t.write("other/c_hit.ins", "earlier c\n");
    fs::create_symlink(other / "c_hit.ins", job / "c_hit.ins");
    t.write("job/notes.txt", "notes\n");
  }
  void commit(const kit::fileset::Rename& rename = kit::fileset::systemRename) const {
    FileSet files(job, kProgram, rename);
    files.add("a_hit.ins", "new a\n");
    files.add("c_hit.ins", "new c\n");
    files.add("d_hit.ins", "new d\n");
    files.removeAtCommit("*_hit.ins");
    files.commit();
  }
};

TEST(FileSet, TheCommitReplacesWritesAndDeletesTogether) {
  Folder f;
  const std::map<std::string, std::string> earlier = filesIn(f.job);
  f.commit();
  EXPECT_EQ(filesIn(f.job), (std::map<std::string, std::string>{{"a_hit.ins", "new a\n"},
                                                                 {"c_hit.ins", "new c\n"},
                                                                 {"d_hit.ins", "new d\n"},
                                                                 {"notes.txt", "notes\n"}}));
  // The link is replaced by the new file; the file it led to keeps its
  // bytes, alone in its folder.
  EXPECT_FALSE(fs::is_symlink(f.job / "c_hit.ins"));
  EXPECT_EQ(read(f.other / "c_hit.ins"), "earlier c\n");
  EXPECT_EQ(fs::directory_iterator(f.other)->path().filename(), "c_hit.ins");
  EXPECT_EQ(std::distance(fs::directory_iterator(f.other), fs::directory_iterator()), 1);
  // Nothing of the commit is left: no journal, backup or temporary.
  for (const auto& e : fs::directory_iterator(f.job))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  ASSERT_NE(earlier, filesIn(f.job));
}

// Killed (SIGKILL, which no handler sees) after each rename of the commit:
// the earlier a, c (a link), b (deleted by the commit) and d (new) are moved
// aside or in place in turn; recovery puts the earlier set back whole, the
// link as a link, and the file it leads to is never touched.
TEST(FileSet, ACommitKilledAtAnyRenameIsUndoneWhole) {
  // Renames: a aside, a in place, c aside, c in place, d in place, b aside.
  for (int after = 1; after <= 6; ++after) {
    SCOPED_TRACE("killed after rename " + std::to_string(after));
    Folder f;
    const std::map<std::string, std::string> earlier = filesIn(f.job);
    auto done = std::make_shared<int>(0);
    const kit::fileset::Rename killing = [=](const fs::path& from, const fs::path& to) {
      const std::error_code ec = kit::fileset::systemRename(from, to);
      if (++*done == after) ::kill(::getpid(), SIGKILL);
      return ec;
    };
    EXPECT_EXIT(f.commit(killing), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_NE(filesIn(f.job), earlier);
    EXPECT_TRUE(kit::fileset::recoverEarlierRun(f.job, kProgram, kFiles));
    EXPECT_EQ(filesIn(f.job), earlier);
    EXPECT_TRUE(fs::is_symlink(f.job / "c_hit.ins"));
    EXPECT_EQ(read(f.other / "c_hit.ins"), "earlier c\n");
    for (const auto& e : fs::directory_iterator(f.job))
      EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  }
}

// Every file below the folder, by its path relative to it, with its text.
std::map<std::string, std::string> treeIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read(e.path());
  return files;
}

// The recovery in `job` refuses its journal with `error`, naming it, and
// every file below `tree` stays as it was.
void expectRefusedUntouched(const fs::path& job, const fs::path& tree, const std::string& error) {
  const std::map<std::string, std::string> before = treeIn(tree);
  try {
    kit::fileset::recoverEarlierRun(job, kProgram, kFiles);
    ADD_FAILURE() << "followed";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.error(), error);
    EXPECT_EQ(e.file(), (job / ".slabcomposer-commit").string());
  }
  EXPECT_EQ(treeIn(tree), before);
}

// One file of a journal: the file, its temporary and its backup, with
// identities that no file has.
std::string entry(const std::string& file, const std::string& temp, const std::string& backup) {
  using test_journal::kNoFile;
  return test_journal::entry(file, temp, temp.empty() ? "" : kNoFile, backup,
                             backup.empty() ? "" : kNoFile);
}

// The undo of a journal puts a backup back over its file, or removes a
// file the commit made: it may do so only to the program's own files, each
// named bare in the journal's folder. A journal that names anything else,
// an input of the folder with its "backup" beside it, the folder itself or
// the one above, a file in another folder, is refused whole with the cure,
// and nothing is touched, however well the names fit otherwise.
TEST(FileSet, AJournalIsFollowedOnlyForTheProgramsOwnFilesInItsFolder) {
  const std::string outside = "The journal of an earlier run names a file outside its folder";
  const std::string notOwn =
      "The journal of an earlier run names a file that a test does not write";
  const std::string cure = " (check the files it names, then remove it)";
  TempFolder t;
  const fs::path job = t.path() / "job";
  const std::string whole = (t.path() / "other" / "a_hit.ins").string();
  const struct {
    const char* what;
    std::string entries;
    std::string error;
  } cases[] = {
      {"an input beside a backup", entry("p1p.ins", "", ".p1p.ins.earlier"), notOwn},
      {"an input as a file the commit made", entry("notes.txt", ".notes.txt.part-Ab12Cd", ""),
       notOwn},
      {"an input in another case", entry("P1P.INS", "", ".P1P.INS.earlier"), notOwn},
      {"the folder itself", entry(".", "", "..earlier"), outside},
      {"the folder above", entry("..", "", "....earlier"), outside},
      {"a file of a folder within", entry("sub/a_hit.ins", "", ".sub/a_hit.ins.earlier"),
       outside},
      {"a whole path", entry(whole, "", ""), outside},
      {"an own file before an input",
       entry("a_hit.ins", "", ".a_hit.ins.earlier") + entry("p1p.ins", "", ".p1p.ins.earlier"),
       notOwn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(job);
    fs::remove_all(t.path() / "other");
    fs::create_directories(job);
    t.write("job/p1p.ins", "the input\n");
    t.write("job/.p1p.ins.earlier", "another text\n");
    t.write("job/notes.txt", "notes\n");
    t.write("job/a_hit.ins", "new a\n");
    t.write("job/.a_hit.ins.earlier", "earlier a\n");
    t.write("job/....earlier", "kept\n");
    t.write("job/..earlier", "kept\n");
    t.write("job/sub/a_hit.ins", "kept\n");
    t.write("job/.sub/a_hit.ins.earlier", "kept\n");
    t.write("other/a_hit.ins", "kept\n");
    t.write("job/.slabcomposer-commit", test_journal::header(kProgram) + c.entries);
    expectRefusedUntouched(job, t.path(), c.error + cure);
  }
}

// A journal is followed only as a commit cut short leaves it: each file it
// names with the identities of the new and the earlier file, a set of files
// that a commit of the program makes, and a folder that holds what such a
// commit leaves. Anything else is refused whole with the cure, and nothing
// is touched: a journal of an earlier version (no identities), a file with
// neither a temporary nor a backup, a set without a file that every commit
// writes, a file named twice, a backup, a file or a temporary that is not
// what the commit set aside or made, an earlier file gone.
TEST(FileSet, AJournalIsFollowedOnlyAsACommitCutShortLeavesIt) {
  using test_journal::identityOfText;
  const std::string cure = " (check the files it names, then remove it)";
  const std::string earlierVersion = "The journal of an earlier run is of an earlier version of a test";
  const std::string foreign = "Not a journal of a test";
  const std::string noSet =
      "The journal of an earlier run names files that no run of a test replaces together";
  const std::string mismatch =
      "The files of the folder are not as the journal of an earlier run left them";
  const std::string nul(1, '\0');
  // a_hit.ins put in place, its earlier text aside: as a commit leaves it.
  const std::string a = test_journal::entry("a_hit.ins", ".a_hit.ins.part-Ab12Cd",
                                            identityOfText("new a\n"), ".a_hit.ins.earlier",
                                            identityOfText("earlier a\n"));
  const std::string header = test_journal::header(kProgram);
  const struct {
    const char* what;
    std::string journal;
    std::string error;
  } cases[] = {
      {"a journal of an earlier version",
       std::string(kProgram) + " commit\na_hit.ins" + nul + ".a_hit.ins.part-Ab12Cd" + nul +
           ".a_hit.ins.earlier" + nul,
       earlierVersion},
      {"a file with neither a temporary nor a backup",
       header + a + test_journal::entry("b_hit.ins", "", "", "", ""), foreign},
      {"a new file alone, its temporary never made",
       header + test_journal::entry("b_hit.ins", ".b_hit.ins.part-Ab12Cd",
                                    identityOfText("the user's b\n"), "", ""),
       noSet},
      {"a backup alone",
       header + test_journal::entry("b_hit.ins", ".b_hit.ins.part-Ab12Cd",
                                    identityOfText("the user's b\n"), ".b_hit.ins.earlier",
                                    identityOfText("not b\n")),
       noSet},
      {"a file named twice", header + a + a, noSet},
      {"a backup that is not the earlier file",
       header + test_journal::entry("a_hit.ins", ".a_hit.ins.part-Ab12Cd",
                                    identityOfText("new a\n"), ".a_hit.ins.earlier",
                                    identityOfText("other a\n")),
       mismatch},
      {"a file that is neither the new nor the earlier one",
       header + test_journal::entry("a_hit.ins", ".a_hit.ins.part-Ab12Cd",
                                    identityOfText("other a\n"), ".a_hit.ins.earlier",
                                    identityOfText("earlier a\n")),
       mismatch},
      {"a temporary that is not the one written",
       header + test_journal::entry("a_hit.ins", ".a_hit.ins.part-Zz99Zz",
                                    identityOfText("new a\n"), ".a_hit.ins.earlier",
                                    identityOfText("earlier a\n")),
       mismatch},
      {"an earlier file gone",
       header + a +
           test_journal::entry("c_hit.ins", ".c_hit.ins.part-Ab12Cd", identityOfText("new c\n"),
                               ".c_hit.ins.earlier", identityOfText("earlier c\n")),
       mismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    const fs::path job = t.path() / "job";
    t.write("job/a_hit.ins", "new a\n");
    t.write("job/.a_hit.ins.earlier", "earlier a\n");
    t.write("job/.a_hit.ins.part-Zz99Zz", "being written\n");
    t.write("job/b_hit.ins", "the user's b\n");
    t.write("job/.b_hit.ins.earlier", "not b\n");
    t.write("job/.slabcomposer-commit", c.journal);
    expectRefusedUntouched(job, job, c.error + cure);
  }
}

// Readers share the folder, a writer holds it alone, whichever came first.
TEST(FileSet, AFolderLockIsSharedByReadersAndHeldAloneByAWriter) {
  using Mode = FolderLock::Mode;
  const struct {
    Mode first, second;
    bool busy;
  } cases[] = {{Mode::Shared, Mode::Shared, false},
               {Mode::Shared, Mode::Exclusive, true},
               {Mode::Exclusive, Mode::Shared, true},
               {Mode::Exclusive, Mode::Exclusive, true}};
  TempFolder t;
  for (const auto& c : cases) {
    // Two holders as two runs are: each opens the folder for itself.
    const FolderLock first(t.path(), c.first);
    ASSERT_FALSE(first.busy());
    const FolderLock second(t.path(), c.second);
    EXPECT_EQ(second.busy(), c.busy) << static_cast<int>(c.first) << static_cast<int>(c.second);
  }
}

// A rename as the commit does it that fails with EIO where `fails` says.
kit::fileset::Rename failingWhere(std::function<bool(const fs::path&, const fs::path&)> fails) {
  return [=](const fs::path& from, const fs::path& to) {
    if (fails(from, to)) return std::error_code(EIO, std::generic_category());
    return kit::fileset::systemRename(from, to);
  };
}

// A commit whose last file cannot be put in place is undone from the last
// file back to the first: where even that fails (here the first file's
// backup cannot go back), every file after it is back already, the error
// says old and new may stand side by side, and the journal stays; the next
// run finishes the undo.
TEST(FileSet, AnUndoCutShortHasPutBackEveryLaterFile) {
  TempFolder t;
  const fs::path job = t.path() / "job";
  t.write("job/a_hit.ins", "earlier a\n");
  t.write("job/b_hit.ins", "earlier b\n");
  // The new b put in place fails, and so does putting the earlier a back.
  FileSet files(job, kProgram, failingWhere([](const fs::path& from, const fs::path& to) {
                  const std::string leaf = from.filename().string();
                  return (to.filename() == "b_hit.ins" && leaf.rfind(".b_hit.ins.part-", 0) == 0) ||
                         leaf == ".a_hit.ins.earlier";
                }));
  files.add("a_hit.ins", "new a\n");
  files.add("b_hit.ins", "new b\n");
  try {
    files.commit();
    ADD_FAILURE() << "committed";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.file(), "a_hit.ins");
    EXPECT_NE(e.error().find("Cannot put the earlier file back"), std::string::npos) << e.error();
  }
  EXPECT_EQ(read(job / "b_hit.ins"), "earlier b\n");
  EXPECT_EQ(read(job / "a_hit.ins"), "new a\n");
  ASSERT_TRUE(fs::exists(job / ".slabcomposer-commit"));
  EXPECT_TRUE(kit::fileset::recoverEarlierRun(job, kProgram, kFiles));
  EXPECT_EQ(filesIn(job), (std::map<std::string, std::string>{{"a_hit.ins", "earlier a\n"},
                                                              {"b_hit.ins", "earlier b\n"}}));
}

// A rename as the commit does it that kills the process (SIGKILL, which no
// handler sees) just before rename number `at`, or just after it.
kit::fileset::Rename killingAt(int at, bool before) {
  auto done = std::make_shared<int>(0);
  return [=](const fs::path& from, const fs::path& to) {
    if (before && *done + 1 == at) ::kill(::getpid(), SIGKILL);
    const std::error_code ec = kit::fileset::systemRename(from, to);
    if (++*done == at) ::kill(::getpid(), SIGKILL);
    return ec;
  };
}

// The undo removes a file that had no earlier version only once its commit
// has put it in place (its temporary gone): a file of that name that came
// since the commit was cut short, before the new one was put there, stays.
TEST(FileSet, AnUndoKeepsAFileItsCommitDidNotPutInPlace) {
  Folder f;
  // Renames: a aside, a in place, d in place, b aside: killed before d.
  EXPECT_EXIT(f.commit(killingAt(2, false)), ::testing::KilledBySignal(SIGKILL), "");
  f.t.write("job/d_hit.ins", "made since\n");
  EXPECT_TRUE(kit::fileset::recoverEarlierRun(f.job, kProgram, kFiles));
  EXPECT_EQ(read(f.job / "d_hit.ins"), "made since\n");
  EXPECT_EQ(read(f.job / "a_hit.ins"), "earlier a\n");
  for (const auto& e : fs::directory_iterator(f.job))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// A backup that an earlier run left (killed after its journal was removed)
// is not taken for this commit's: cut short before its first rename, the
// commit is undone to the file as it stood, not to the older backup.
TEST(FileSet, ABackupLeftByAnEarlierRunIsNotPutBack) {
  Folder f;
  f.t.write("job/.a_hit.ins.earlier", "older a\n");
  EXPECT_EXIT(f.commit(killingAt(1, true)), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_TRUE(kit::fileset::recoverEarlierRun(f.job, kProgram, kFiles));
  EXPECT_EQ(read(f.job / "a_hit.ins"), "earlier a\n");
  EXPECT_EQ(read(f.job / "b_hit.ins"), "earlier b\n");
  EXPECT_FALSE(fs::exists(f.job / ".a_hit.ins.earlier"));
}

// A journal that cannot be written (a full disk, as a file-size limit that
// the files fit and the journal does not; a folder in its place) stops the
// commit before any rename: the error names the journal, the program and
// the system's reason and says the earlier files stay, which they do, and
// nothing of the commit is left.
TEST(FileSet, AJournalThatCannotBeWrittenIsNamedAndTheEarlierFilesStay) {
  const struct {
    const char* what;
    rlim_t limit;  // 0: none
    bool folder;   // a folder at the journal's name
    std::string reason;
  } cases[] = {
      {"a full disk", 40, false, "write error (File too large)"},
      {"a folder in its place", 0, true, "Cannot create file (is a folder)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    const fs::path job = t.path() / "job";
    t.write("job/a_hit.ins", "earlier a\n");
    if (c.folder) t.write("job/.slabcomposer-commit/inside", "kept\n");
    const std::string expected = std::string(kProgram) +
                                 " cannot write the journal of its files: " + c.reason +
                                 "; no file is replaced, the earlier files stay";
    const auto commit = [&] {
      FileSet files(job, kProgram);
      files.add("a_hit.ins", "new a\n");
      files.add("b_hit.ins", "new b\n");
      try {
        files.commit();
      } catch (const textio::FileError& e) {
        const bool named = e.error() == expected && fs::path(e.file()).filename() ==
                                                        ".slabcomposer-commit";
        if (!named) ADD_FAILURE() << e.error() << ": " << e.file();
        return named ? 0 : 2;
      }
      return 1;  // taken for a success
    };
    EXPECT_EQ(c.limit == 0 ? commit() : testing_support::runWithFileSizeLimit(c.limit, commit), 0);
    std::map<std::string, std::string> left = treeIn(job);
    EXPECT_EQ(left.erase("a_hit.ins"), 1u);
    if (c.folder) {
      EXPECT_EQ(left.erase(".slabcomposer-commit/inside"), 1u);
    }
    EXPECT_EQ(left, (std::map<std::string, std::string>{}));
    EXPECT_EQ(read(job / "a_hit.ins"), "earlier a\n");
  }
}

// What stands at the journal's name but is no file a commit wrote (a link,
// even to a journal or to a device that never ends, a named pipe no one
// writes, a folder) is read as a journal of no program and refused with the
// cure, without reading it; nothing is touched.
TEST(FileSet, AJournalThatIsNoPlainFileIsRefusedUnread) {
  const struct {
    const char* what;
    std::function<void(const fs::path& journal, const TempFolder& t)> lay;
  } cases[] = {
      {"a link to a journal",
       [](const fs::path& journal, const TempFolder& t) {
         t.write("elsewhere/journal",
                 test_journal::header(kProgram) + entry("a_hit.ins", "", ".a_hit.ins.earlier"));
         fs::create_symlink(t.path() / "elsewhere" / "journal", journal);
       }},
      {"a link to a device without end",
       [](const fs::path& journal, const TempFolder&) {
         fs::create_symlink("/dev/zero", journal);
       }},
      {"a named pipe", [](const fs::path& journal,
                          const TempFolder&) { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }},
      {"a folder",
       [](const fs::path& journal, const TempFolder& t) {
         t.write(fs::relative(journal / "inside", t.path()).string(), "kept\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    const fs::path job = t.path() / "job", journal = job / ".slabcomposer-commit";
    t.write("job/a_hit.ins", "new a\n");
    t.write("job/.a_hit.ins.earlier", "earlier a\n");
    c.lay(journal, t);
    const std::map<std::string, std::string> before = treeIn(t.path());
    EXPECT_EQ(kit::fileset::unfinishedCommit(job), std::optional<std::string>(""));
    try {
      kit::fileset::recoverEarlierRun(job, kProgram, kFiles);
      ADD_FAILURE() << "followed";
    } catch (const textio::FileError& e) {
      EXPECT_EQ(e.error(), "The journal of an earlier run is not a plain file (check the files "
                           "it names, then remove it)");
    }
    EXPECT_EQ(treeIn(t.path()), before);
    EXPECT_TRUE(fs::exists(fs::symlink_status(journal)));
  }
}


// Every name of the folder with its owner and text (of a link: the path it
// holds).
std::map<std::string, std::pair<uid_t, std::string>> ownedFilesIn(const fs::path& dir) {
  std::map<std::string, std::pair<uid_t, std::string>> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = {
        testing_support::ownerOf(e.path()),
        e.is_symlink() ? fs::read_symlink(e.path()).string() : read(e.path())};
  return files;
}

// The recovery in `job` as the user of the shared folder: the error it
// ends with, or "followed".
std::string recoverAsUser(const fs::path& job) {
  return testing_support::saidAsUser([&]() -> std::string {
    try {
      kit::fileset::recoverEarlierRun(job, kProgram, kFiles);
    } catch (const textio::FileError& e) {
      return e.error();
    }
    return "followed";
  });
}

// In a shared folder (group-writable and sticky) a neighbour of the user's
// group cannot replace the user's files, but can add a journal and a
// "backup" or "temporary" of their own beside them, with the identities a
// commit records: the user's next run would put the neighbour's file over
// the user's own, or remove the user's file. A journal is followed only
// when it is the user's own and so is every temporary and backup it names
// that stands in the folder; otherwise it is refused whole with the cure,
// naming the journal or that file, and nothing is touched. The user's own
// commit cut short in the same folder is undone as ever.
TEST(FileSet, AJournalIsFollowedOnlyWhenItAndItsFilesAreTheUsersOwn) {
  if (!testing_support::canActAsTwoUsers())
    GTEST_SKIP() << "needs the superuser, acting as other users";
  using testing_support::kNeighbour;
  using testing_support::kUser;
  using test_journal::identityOfText;
  const std::string cure = " (check the files it names, then remove it)";
  const std::string notOwn = "The journal of an earlier run is not your own" + cure;
  const std::string userA = "the user's a\n", neighbourA = "the neighbour's a\n";
  // a_hit.ins put in place over its earlier text, set aside: as a commit
  // cut short leaves it, the earlier text being `earlier`.
  const auto putBack = [&](const std::string& earlier) {
    return test_journal::header(kProgram) +
           test_journal::entry("a_hit.ins", ".a_hit.ins.part-Ab12Cd", identityOfText(userA),
                               ".a_hit.ins.earlier", earlier);
  };
  // a_hit.ins put in place as a new file: the undo removes it.
  const std::string removeNew =
      test_journal::header(kProgram) +
      test_journal::entry("a_hit.ins", ".a_hit.ins.part-Ab12Cd", identityOfText(userA), "", "");
  const struct {
    const char* what;
    std::string journal;
    uid_t journalOwner;
    mode_t journalMode;
    std::function<void(const fs::path& job)> lay;  // what the neighbour adds
    std::string error;                             // empty: followed
  } cases[] = {
      {"the neighbour's journal and backup", putBack(identityOfText(neighbourA)), kNeighbour,
       0644, [&](const fs::path& job) {
         testing_support::writeAsNeighbour(job / ".a_hit.ins.earlier", neighbourA);
       },
       notOwn},
      {"the neighbour's journal removing the user's file", removeNew, kNeighbour, 0644,
       [](const fs::path&) {}, notOwn},
      {"the neighbour's journal that the user may not read", removeNew, kNeighbour, 0600,
       [](const fs::path&) {}, notOwn},
      {"the user's journal, the neighbour's backup", putBack(identityOfText(neighbourA)), kUser,
       0644, [&](const fs::path& job) {
         testing_support::writeAsNeighbour(job / ".a_hit.ins.earlier", neighbourA);
       },
       "The journal of an earlier run names .a_hit.ins.earlier, which is not your own" + cure},
      {"the user's journal, the neighbour's link as the backup",
       putBack(identityOfText("/elsewhere/a_hit.ins", 'l')), kUser, 0644,
       [](const fs::path& job) {
         fs::create_symlink("/elsewhere/a_hit.ins", job / ".a_hit.ins.earlier");
         testing_support::giveTo(job / ".a_hit.ins.earlier", kNeighbour);
       },
       "The journal of an earlier run names .a_hit.ins.earlier, which is not your own" + cure},
      // The temporary was put in place, so the new file goes; with a
      // temporary there the undo would keep it beside the earlier files.
      {"the user's journal, the neighbour's temporary", removeNew, kUser, 0644,
       [&](const fs::path& job) {
         testing_support::writeAsNeighbour(job / ".a_hit.ins.part-Ab12Cd", userA);
       },
       "The journal of an earlier run names .a_hit.ins.part-Ab12Cd, which is not your own" +
           cure},
      {"the user's own journal and files", putBack(identityOfText("earlier a\n")), kUser, 0644,
       [](const fs::path& job) {
         std::ofstream(job / ".a_hit.ins.earlier") << "earlier a\n";
         testing_support::giveTo(job / ".a_hit.ins.earlier", kUser);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_exec |
                                  fs::perms::others_exec);
    const fs::path job = t.path() / "job", journal = job / ".slabcomposer-commit";
    t.write("job/a_hit.ins", userA);
    t.write("job/b_hit.ins", "the user's b\n");
    testing_support::shareFolder(job);
    t.write("job/.slabcomposer-commit", c.journal);
    ::chmod(journal.c_str(), c.journalMode);
    testing_support::giveTo(journal, c.journalOwner);
    c.lay(job);
    const auto before = ownedFilesIn(job);

    EXPECT_EQ(recoverAsUser(job), c.error.empty() ? "followed" : c.error);
    if (!c.error.empty()) {
      EXPECT_EQ(ownedFilesIn(job), before);
    } else {
      EXPECT_EQ(ownedFilesIn(job),
                (std::map<std::string, std::pair<uid_t, std::string>>{
                    {"a_hit.ins", {kUser, "earlier a\n"}},
                    {"b_hit.ins", {kUser, "the user's b\n"}}}));
    }
  }
}

}  // namespace
