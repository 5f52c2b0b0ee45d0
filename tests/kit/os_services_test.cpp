// Folder and file services of the kit: the case-insensitive lookup, the
// wildcard delete confined to the job folder, copies that keep the run bit,
// and errors that are recorded without a word on the console.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "console_kit.h"
#include "ordinary_user.h"
#include "os_services.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class FileServices : public ::testing::Test {
 protected:
  kit::ResourceSet none_;
  std::istringstream in_;
  std::ostringstream out_;
  kit::ConsoleKit kit_{none_, in_, out_, {"vorfax"}, false};
  TempFolder folder_;
};

TEST_F(FileServices, DirInfoFindsNamesWhateverTheirCase) {
  folder_.write("job.P4P");
  folder_.write("QEV/QEV03_CHG.LOG");
  folder_.write("a_hit.ins");
  folder_.write("B_HIT.INS");
  fs::create_directory(folder_.path() / "c_hit.ins");  // a folder is not a file

  EXPECT_EQ(kit_.IOsDirInfo("JOB.p4p", 1), std::vector<std::string>{"job.P4P"});
  EXPECT_EQ(kit_.IOsDirInfo("qev/qev03_chg.log", 1),
            std::vector<std::string>{"QEV/QEV03_CHG.LOG"});
  EXPECT_TRUE(kit_.IOsDirInfo("qev/qev04_chg.log", 1).empty());
  EXPECT_TRUE(kit_.IOsDirInfo("nofolder/x", 1).empty());
  EXPECT_EQ(kit_.IOsDirInfo("*_hit.ins", 5), (std::vector<std::string>{"B_HIT.INS", "a_hit.ins"}));
  EXPECT_EQ(kit_.IOsDirInfo("*_hit.ins", 1).size(), 1u);  // room for one name
}

TEST_F(FileServices, WildcardDeleteTakesMatchingRegularFilesOfTheJobFolderOnly) {
  for (const char* name : {"a_hit.ins", "B_HIT.INS", "x_hit.ins.bak", "hit.ins", "sub/d_hit.ins",
                           "keep.lst"})
    folder_.write(name);
  fs::create_directory(folder_.path() / "c_hit.ins");

  EXPECT_EQ(kit_.IOsDeleteFile("*_hit.ins"), 2);
  EXPECT_FALSE(folder_.has("a_hit.ins"));
  EXPECT_FALSE(folder_.has("B_HIT.INS"));
  for (const char* kept : {"x_hit.ins.bak", "hit.ins", "sub/d_hit.ins", "keep.lst", "c_hit.ins"})
    EXPECT_TRUE(folder_.has(kept)) << kept;

  // A pattern that reaches out of the job folder deletes nothing.
  for (const char* outside : {"sub/*", "../*", "/tmp/*", "sub/d_hit.ins"}) {
    kit_.clearError();
    EXPECT_EQ(kit_.IOsDeleteFile(outside), 0) << outside;
    EXPECT_FALSE(kit_.lastError().empty()) << outside;
  }
  EXPECT_TRUE(folder_.has("sub/d_hit.ins"));
  EXPECT_EQ(out_.str(), "");
}

// The job folder's lock: one holder at a time (a second open of the file
// is refused even in the same process), free again when the holder goes;
// the file is never truncated and no wildcard delete takes it.
TEST_F(FileServices, FolderLockHasOneHolderAndOutlivesWildcardDeletes) {
  folder_.write("VORFAX.LOCK", "kept\n");  // an earlier lock file, in another case
  {
    kit::os::FolderLock first, second;
    EXPECT_EQ(first.acquire(), kit::os::FolderLock::Result::Held);
    EXPECT_EQ(second.acquire(), kit::os::FolderLock::Result::InUse);
    folder_.write("a_hit.ins");
    EXPECT_EQ(kit_.IOsDeleteFile("*"), 1);
    EXPECT_EQ(kit_.IOsDeleteFile("vorfax.lock"), 0);
  }
  kit::os::FolderLock again;
  EXPECT_EQ(again.acquire(), kit::os::FolderLock::Result::Held);
  std::ifstream lockFile(folder_.path() / "VORFAX.LOCK");
  std::string text;
  std::getline(lockFile, text);
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(folder_.has("vorfax.lock"));  // the existing case variant was used
}

TEST_F(FileServices, DeleteRemovesEveryCaseVariantAndMissingIsNoError) {
  folder_.write("PLIRON.INP");
  folder_.write("pliron.inp");
  folder_.write("Pliron.Inp");
  EXPECT_EQ(kit_.IOsDeleteFile("pliron.inp"), 3);
  EXPECT_EQ(kit_.IOsDeleteFile("youngs.dat"), 0);
  EXPECT_EQ(kit_.lastError(), "");

  // `*` is the only wildcard: other pattern characters stand for themselves.
  folder_.write("abc.lst");
  for (const char* literal : {"a?c.lst", "[a]bc.lst", "a\\bc.lst", "{abc}.lst"})
    EXPECT_EQ(kit_.IOsDeleteFile(literal), 0) << literal;
  EXPECT_TRUE(folder_.has("abc.lst"));
}

TEST_F(FileServices, CopyKeepsTheRunBitAndReplacesACaseVariantUnderItsName) {
  folder_.write("install/pliron", "#!/bin/sh\n");
  fs::permissions(folder_.path() / "install/pliron", fs::perms::owner_all);
  folder_.write("PLIRON", "old\n");

  ASSERT_TRUE(kit_.IOsCopyFile((folder_.path() / "install/pliron").string(), "pliron"));
  EXPECT_FALSE(folder_.has("pliron"));  // the existing name is kept
  std::ifstream copy(folder_.path() / "PLIRON");
  std::string line;
  std::getline(copy, line);
  EXPECT_EQ(line, "#!/bin/sh");
  EXPECT_NE(fs::status(folder_.path() / "PLIRON").permissions() & fs::perms::owner_exec,
            fs::perms::none);

  // Nothing but the copy is left in the folder (no temporary files).
  int entries = 0;
  for (auto& e : fs::directory_iterator(folder_.path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

// A copy takes its source's permissions: a read-only installation file
// gives a read-only copy, which the next copy replaces all the same, also
// for a user who may not write the earlier copy.
TEST_F(FileServices, CopyReplacesAnEarlierReadOnlyCopy) {
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(folder_.path(), fs::perms::all);
  folder_.write("install/l_j_17.dat", "new\n");
  fs::permissions(folder_.path() / "install/l_j_17.dat", readOnly);
  folder_.write("l_j_17.dat", "earlier\n");
  fs::permissions(folder_.path() / "l_j_17.dat", readOnly);
  const std::string source = (folder_.path() / "install/l_j_17.dat").string();
  const int code = testing_support::runAsOrdinaryUser(
      [&] { return kit_.IOsCopyFile(source, "l_j_17.dat") ? 0 : 1; });
  if (code == testing_support::kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(code, 0);
  std::ifstream copy(folder_.path() / "l_j_17.dat");
  std::string line;
  std::getline(copy, line);
  EXPECT_EQ(line, "new");
  EXPECT_EQ(fs::status(folder_.path() / "l_j_17.dat").permissions(), readOnly);
}

TEST_F(FileServices, FailuresAreRecordedNotShown) {
  EXPECT_FALSE(kit_.IOsCopyFile("no_such_file.dat", "copy.dat"));
  EXPECT_NE(kit_.lastError().find("no_such_file.dat"), std::string::npos);
  EXPECT_FALSE(folder_.has("copy.dat"));

  EXPECT_FALSE(kit_.IOsDirChange("no/such/folder"));
  EXPECT_EQ(fs::current_path(), folder_.path());

  EXPECT_EQ(kit_.IOsCommand({(folder_.path() / "habit").string()},
                            kit::CommandHidden | kit::CommandWait)
                .status,
            -1);
  EXPECT_FALSE(kit_.lastError().empty());
  EXPECT_EQ(out_.str(), "");
}

TEST_F(FileServices, FolderChangeAndName) {
  folder_.write("job/x");
  ASSERT_TRUE(kit_.IOsDirChange((folder_.path() / "job").string()));
  EXPECT_EQ(kit_.IOsDirName(), (folder_.path() / "job").string());
}

TEST_F(FileServices, CommandArgumentsAndPlatform) {
  kit::ConsoleKit withArgs(none_, in_, out_, {"/opt/exe/vorfax", "JOB_QEV", "3"}, false);
  EXPECT_EQ(withArgs.IOsCommandArg(0), "/opt/exe/vorfax");
  EXPECT_EQ(withArgs.IOsCommandArg(2), "3");
  EXPECT_EQ(withArgs.IOsCommandArg(3), "");
  EXPECT_EQ(withArgs.IOsArgNum(), 2);
  EXPECT_EQ(withArgs.IOsSystemItem(kit::SystemPlatform), kit::PlatformNT);
  // An argument given empty counts; one that is missing does not.
  EXPECT_EQ(kit::ConsoleKit(none_, in_, out_, {"/opt/exe/vorfax", ""}, false).IOsArgNum(), 1);
  EXPECT_EQ(kit::ConsoleKit(none_, in_, out_, {"/opt/exe/vorfax"}, false).IOsArgNum(), 0);
}

}  // namespace
