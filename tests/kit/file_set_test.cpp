// A set of files replaced together, with files of the folder that the same
// commit deletes: the deletion is part of the commit, so a commit cut short
// at any rename and then recovered leaves the earlier set whole.
#include "file_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kit::fileset::FileSet;

constexpr const char* kProgram = "a test";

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
    EXPECT_TRUE(kit::fileset::recoverEarlierRun(f.job, kProgram, {"*_hit.ins"}));
    EXPECT_EQ(filesIn(f.job), earlier);
    EXPECT_TRUE(fs::is_symlink(f.job / "c_hit.ins"));
    EXPECT_EQ(read(f.other / "c_hit.ins"), "earlier c\n");
    for (const auto& e : fs::directory_iterator(f.job))
      EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  }
}

}  // namespace
