#include "pending_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <sstream>

#include "file_size_limit.h"
#include "job_folder.h"
#include "ordinary_user.h"
#include "textio.h"

namespace fs = std::filesystem;
using textio::PendingFile;

namespace {

// A job folder with the umask of an ordinary session.
class PendingFiles : public JobFolder {
 protected:
  void SetUp() override {
    JobFolder::SetUp();
    mask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(mask_);
    JobFolder::TearDown();
  }

  std::vector<std::string> temporaries() {
    std::vector<std::string> names = entries();
    std::erase_if(names, [](const std::string& n) { return n.find(".part-") == std::string::npos; });
    return names;
  }
  fs::perms permissions(const std::string& name) {
    return fs::symlink_status(dir_ / name).permissions();
  }

  mode_t mask_ = 0;
};

using Names = std::vector<std::string>;

using testing_support::kNoOrdinaryUser;
using testing_support::runAsOrdinaryUser;

TEST_F(PendingFiles, ACommittedFileReplacesTheOldOneUnderItsName) {
  touch("Habit.INP", "old\n");
  fs::permissions(dir_ / "Habit.INP", fs::perms::owner_read | fs::perms::owner_write);
  PendingFile file("habit.inp", 23, dir_);
  file.out() << "new\n";
  // Until the commit the old file is all a reader finds; the temporary lies
  // beside it.
  EXPECT_EQ(contents("Habit.INP"), "old\n");
  const Names temps = temporaries();
  ASSERT_EQ(temps.size(), 1u);
  EXPECT_TRUE(temps[0].starts_with(".Habit.INP.part-")) << temps[0];
  EXPECT_EQ(temps[0].size(), std::string(".Habit.INP.part-").size() + 6);

  file.commit();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(entries(), Names{"Habit.INP"});
  EXPECT_EQ(contents("Habit.INP"), "new\n");
  EXPECT_EQ(permissions("Habit.INP"), fs::perms::owner_read | fs::perms::owner_write);

  // A new name is created as spelled, with the permissions of any new file;
  // an empty file is a file too.
  const fs::perms rw_r__r__ = fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::others_read;
  PendingFile empty("Empty.LST", 0, dir_);
  empty.commit();
  EXPECT_EQ(entries(), (Names{"Empty.LST", "Habit.INP"}));
  EXPECT_EQ(contents("Empty.LST"), "");
  EXPECT_EQ(permissions("Empty.LST"), rw_r__r__);
}

// The replaced file keeps its permission bits whole, whatever the umask
// would take from a new file; a link replaced leaves the file it led to as
// it was.
TEST_F(PendingFiles, TheReplacedFileKeepsItsPermissionBits) {
  const fs::perms cases[] = {
      fs::perms::owner_read | fs::perms::owner_write,
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
          fs::perms::group_write | fs::perms::others_read,
      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
  };
  for (const fs::perms mode : cases) {
    std::ostringstream octal;
    octal << std::oct << static_cast<int>(mode);
    const std::string shown = octal.str();
    touch("haten.dat", "old\n");
    fs::permissions(dir_ / "haten.dat", mode);
    PendingFile direct("HATEN.DAT", 21, dir_);
    direct.out() << "new\n";
    direct.commit();
    EXPECT_EQ(contents("haten.dat"), "new\n") << shown;
    EXPECT_EQ(permissions("haten.dat"), mode) << shown;

    // A link is no earlier file of the name: the new file takes the bits of
    // any new file, and the file the link led to keeps its own and its text.
    fs::create_symlink(dir_ / "haten.dat", dir_ / "link.dat");
    PendingFile linked("link.dat", 21, dir_);
    linked.out() << "linked\n";
    linked.commit();
    EXPECT_FALSE(fs::is_symlink(dir_ / "link.dat")) << shown;
    EXPECT_EQ(contents("link.dat"), "linked\n") << shown;
    EXPECT_EQ(contents("haten.dat"), "new\n") << shown;
    EXPECT_EQ(permissions("haten.dat"), mode) << shown;
    fs::remove(dir_ / "link.dat");
  }
}

// A file the user may not write is refused with the error that writing it
// in place gives, naming the same file; it stays as it was, and no
// temporary is left. The user is an ordinary one: the superuser writes
// any file.
TEST_F(PendingFiles, AFileTheUserMayNotWriteIsNotReplaced) {
  // The folder lets anybody add and rename files: only the file's own
  // permissions can refuse the write.
  fs::permissions(dir_, fs::perms::all);
  touch("real.dat", "protected\n");
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(dir_ / "real.dat", readOnly);
  const struct {
    const char* name;     // as the program names the file
    const char* inPlace;  // the same file as files::openWrite is given it
  } cases[] = {{"real.dat", "real.dat"}, {"REAL.DAT", "real.dat"}};
  for (const auto& c : cases) {
    const int code = runAsOrdinaryUser([&] {
      textio::FileError inPlace("", "", 0);
      try {
        textio::files::openWrite(c.inPlace, 21, dir_);
        return 3;  // the in-place write is allowed after all
      } catch (const textio::FileError& e) {
        inPlace = e;
      }
      try {
        PendingFile file(c.name, 21, dir_);
        file.out() << "new\n";
        file.commit();
      } catch (const textio::FileError& e) {
        return e.error() == inPlace.error() && e.file() == (dir_ / c.inPlace).string() &&
                       e.unit() == 21
                   ? 0
                   : 2;
      }
      return 1;  // replaced
    });
    if (code == kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_EQ(contents("real.dat"), "protected\n") << c.name;
    EXPECT_EQ(permissions("real.dat"), readOnly) << c.name;
    EXPECT_EQ(temporaries(), Names{}) << c.name;
  }
}

TEST_F(PendingFiles, EveryWayOutBeforeTheCommitLeavesTheOldFileAndNoTemporary) {
  const struct {
    const char* way;
    std::function<void(const fs::path&)> leave;
  } ways[] = {
      {"dropped", [](const fs::path& dir) { PendingFile f("a.ins", 7, dir); f.out() << "cut"; }},
      {"discarded",
       [](const fs::path& dir) {
         PendingFile f("a.ins", 7, dir);
         f.out() << "cut";
         f.discard();
         f.commit();  // nothing pending: nothing happens
       }},
      {"an exception",
       [](const fs::path& dir) {
         try {
           PendingFile f("a.ins", 7, dir);
           f.out() << "cut";
           throw textio::FileError("bad line", "block.ins", 8);
         } catch (const textio::FileError&) {
         }
       }},
      {"opened again",
       [](const fs::path& dir) {
         PendingFile f("a.ins", 7, dir);
         f.out() << "cut";
         f.open("b.ins", 7, dir);
         f.out() << "b\n";
         f.commit();
       }},
  };
  for (const auto& w : ways) {
    touch("a.ins", "old\n");
    w.leave(dir_);
    EXPECT_EQ(contents("a.ins"), "old\n") << w.way;
    EXPECT_EQ(temporaries(), Names{}) << w.way;
  }
  EXPECT_EQ(contents("b.ins"), "b\n");
}

TEST_F(PendingFiles, AFullDiskIsAWriteErrorNamingTheFileAndLeavesTheOldFile) {
  touch("block_a.ins", "old block\n");
  const int code = testing_support::runWithFileSizeLimit(16, [this] {
    PendingFile file("block_a.ins", 7, dir_);
    file.out() << std::string(100, 'x') << '\n';
    try {
      file.commit();
    } catch (const textio::FileError& e) {
      const bool named = e.error() == "write error (File too large)" && e.file() == "block_a.ins";
      return named && e.unit() == 7 ? 0 : 2;
    }
    return 1;  // taken for a success
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(entries(), Names{"block_a.ins"});
  EXPECT_EQ(contents("block_a.ins"), "old block\n");
}

TEST_F(PendingFiles, ALinkIsReplacedAndADeviceIsWrittenAsItIs) {
  touch("real.ins", "old\n");
  fs::create_symlink(dir_ / "real.ins", dir_ / "link.ins");
  PendingFile linked("LINK.INS", 0, dir_);
  linked.out() << "new\n";
  linked.commit();
  EXPECT_FALSE(fs::is_symlink(dir_ / "link.ins"));
  EXPECT_EQ(contents("link.ins"), "new\n");
  EXPECT_EQ(contents("real.ins"), "old\n");

  fs::create_symlink("/dev/null", dir_ / "null.lst");
  PendingFile discarded("null.lst", 0, dir_);
  EXPECT_TRUE(discarded.isOpen());
  discarded.out() << "gone\n";
  discarded.commit();
  EXPECT_TRUE(fs::is_symlink(dir_ / "null.lst"));

  // A pipe, and a link to one, are written as they are too: what is
  // written reaches the pipe's reader, and the link stays.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "pipe", dir_ / "piped.lst");
  for (const char* name : {"piped.lst", "pipe"}) {
    const int reader = ::open((dir_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    PendingFile piped(name, 0, dir_);
    piped.out() << "through the pipe\n";
    piped.commit();
    char text[64] = {};
    const ssize_t got = ::read(reader, text, sizeof text - 1);
    ::close(reader);
    EXPECT_EQ(std::string(text, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe\n")
        << name;
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "piped.lst"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));

  if (fs::exists("/dev/full")) {
    fs::create_symlink("/dev/full", dir_ / "full.lst");
    PendingFile full("full.lst", 5, dir_);
    full.out() << "lost\n";
    EXPECT_THROW(full.commit(), textio::FileError);
  }
  EXPECT_EQ(temporaries(), Names{});
}

// A link in the job folder, to a file elsewhere (one the user may not
// write among them) or to nothing: every way of writing the name replaces
// the link by a new file and leaves the file it led to, bytes and bits, as
// it was; a delete by name removes the link alone. As an ordinary user, so
// that a read-only file would refuse a write that reached it.
TEST_F(PendingFiles, NothingIsWrittenOrDeletedThroughALink) {
  fs::permissions(dir_, fs::perms::all);
  fs::create_directory(dir_ / "outside");
  fs::permissions(dir_ / "outside", fs::perms::all);
  touch("outside/kept.dat", "outside\n");
  touch("outside/locked.dat", "locked\n");
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms readWrite = readOnly | fs::perms::owner_write | fs::perms::others_write;
  fs::permissions(dir_ / "outside/kept.dat", readWrite);
  fs::permissions(dir_ / "outside/locked.dat", readOnly);
  const struct {
    const char* way;
    std::function<void(const std::string&)> write;
  } ways[] = {
      {"pending file",
       [&](const std::string& name) {
         PendingFile f(name, 4, dir_);
         f.out() << "new\n";
         f.commit();
       }},
      {"written in place",
       [&](const std::string& name) {
         textio::OutputFile out = textio::files::openWrite(name, 4, dir_);
         out << "new\n";
         textio::files::closeWritten(out, name, 4);
       }},
      {"appended",
       [&](const std::string& name) {
         textio::OutputFile out = textio::files::openAppend(name, 4, dir_);
         out << "new\n";
         textio::files::closeWritten(out, name, 4);
       }},
  };
  const struct {
    const char* what;
    fs::path leadsTo;
  } links[] = {{"a file", dir_ / "outside/kept.dat"},
               {"a file the user may not write", dir_ / "outside/locked.dat"},
               {"nothing", dir_ / "outside/none.dat"}};
  for (const auto& w : ways) {
    for (const auto& l : links) {
      SCOPED_TRACE(std::string(w.way) + ", a link to " + l.what);
      fs::create_symlink(l.leadsTo, dir_ / "Scratch.lst");
      const int code = runAsOrdinaryUser([&] {
        try {
          w.write("scratch.lst");
        } catch (const textio::FileError&) {
          return 2;
        }
        return 0;
      });
      if (code == kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user to run as";
      EXPECT_EQ(code, 0);
      EXPECT_FALSE(fs::is_symlink(dir_ / "Scratch.lst"));
      EXPECT_EQ(contents("Scratch.lst"), "new\n");
      EXPECT_EQ(contents("outside/kept.dat"), "outside\n");
      EXPECT_EQ(contents("outside/locked.dat"), "locked\n");
      EXPECT_EQ(permissions("outside/kept.dat"), readWrite);
      EXPECT_EQ(permissions("outside/locked.dat"), readOnly);
      EXPECT_FALSE(fs::exists(dir_ / "outside/none.dat"));
      EXPECT_EQ(temporaries(), Names{});
      fs::remove(dir_ / "Scratch.lst");
    }
  }
  fs::create_symlink(dir_ / "outside/kept.dat", dir_ / "Scratch.lst");
  EXPECT_TRUE(textio::files::removeAll("scratch.lst", dir_));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "Scratch.lst")));
  EXPECT_EQ(contents("outside/kept.dat"), "outside\n");
}

// Whoever can write the folder may swap a temporary for a link once it is
// created: the file is written and given its bits through the descriptor
// that created it, never through the name, and a temporary that is no
// longer the file written is not put in place. The earlier file and the
// file the link leads to stay as they were, and the link goes.
TEST_F(PendingFiles, ATemporarySwappedForALinkIsNotWrittenThroughNorPutInPlace) {
  touch("outside.dat", "outside\n");
  const fs::perms readWrite = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(dir_ / "outside.dat", readWrite);
  touch("kest", "earlier\n");
  PendingFile file("kest", 6, dir_);
  ASSERT_EQ(fs::remove(file.temporary()), true);
  fs::create_symlink(dir_ / "outside.dat", file.temporary());
  file.out() << "new\n";
  file.setPermissions(fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  try {
    file.commit();
    ADD_FAILURE() << "a swapped temporary was put in place";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.error(), "write error (its temporary " + file.temporary().filename().string() +
                             " was replaced by another file)");
    EXPECT_EQ(e.file(), "kest");
    EXPECT_EQ(e.unit(), 6);
  }
  file.discard();
  EXPECT_EQ(entries(), (Names{"kest", "outside.dat"}));
  EXPECT_EQ(contents("kest"), "earlier\n");
  EXPECT_EQ(contents("outside.dat"), "outside\n");
  EXPECT_EQ(permissions("outside.dat"), readWrite);
}

TEST_F(PendingFiles, AFolderOfThatNameIsRefused) {
  fs::create_directory(dir_ / "Slab.ins");
  try {
    PendingFile file("slab.ins", 9, dir_);
    ADD_FAILURE() << "a folder was taken for a file";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.error(), "Cannot create file (is a folder)");
    EXPECT_EQ(e.unit(), 9);
  }
  EXPECT_EQ(entries(), Names{"Slab.ins"});
}

TEST_F(PendingFiles, TheFileLandsInTheFolderItWasStartedIn) {
  const fs::path start = fs::current_path();
  fs::create_directory(dir_ / "job");
  fs::current_path(dir_ / "job");
  PendingFile file("haten.dat", 21);
  file.out() << "faces\n";
  fs::current_path(dir_);
  file.commit();
  fs::current_path(start);
  EXPECT_EQ(contents("job/haten.dat"), "faces\n");
  EXPECT_EQ(entries(), Names{"job"});
}

TEST_F(PendingFiles, TheRegistryListsEveryTemporaryUntilItIsCommittedOrDropped) {
  touch("kept.ins", "kept\n");
  PendingFile committed("done.ins", 0, dir_);
  committed.out() << "done\n";
  PendingFile first("kept.ins", 0, dir_);
  PendingFile second("new.ins", 0, dir_);
  committed.commit();
  ASSERT_EQ(temporaries().size(), 2u);
  // What a signal handler calls: the temporaries go, finished files stay.
  textio::pending::removeTemporaries();
  EXPECT_EQ(entries(), (Names{"done.ins", "kept.ins"}));
  EXPECT_EQ(contents("kept.ins"), "kept\n");
  EXPECT_EQ(contents("done.ins"), "done\n");
}

TEST_F(PendingFiles, AFullRegistryIsAFileErrorAndFreesAsFilesFinish) {
  std::vector<std::unique_ptr<PendingFile>> files;
  for (std::size_t i = 0; i < textio::pending::kCapacity; ++i)
    files.push_back(std::make_unique<PendingFile>("f" + std::to_string(i), 0, dir_));
  try {
    PendingFile oneMore("more.ins", 3, dir_);
    ADD_FAILURE() << "more temporaries than the registry lists";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.error(), "Cannot create file (too many files pending)");
  }
  EXPECT_EQ(temporaries().size(), textio::pending::kCapacity);
  files.front()->commit();
  files.back().reset();
  PendingFile oneMore("more.ins", 3, dir_);
  oneMore.commit();
  files.clear();
  EXPECT_EQ(entries(), (Names{"f0", "more.ins"}));
}

}  // namespace
