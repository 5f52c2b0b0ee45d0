/*
 * Tests the case-insensitive file layer of textio::files against a fresh folder from the JobFolder
 * fixture: resolving names, opening for reading, writing and appending, closing with error
 * reports, removing and listing by wildcard. Read errors are provoked through a symlink to
 * /proc/self/mem and through a folder. Write errors come from /dev/full or from a file-size limit
 * set in a forked child. Permission failures are checked by running as an ordinary user in a
 * child. Each FileError checked carries a reason, a file name and the unit number passed when the
 * file was opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "file_size_limit.h"
#include "job_folder.h"
#include "ordinary_user.h"
#include "textio.h"

namespace fs = std::filesystem;
namespace files = textio::files;

namespace {

using Names = std::vector<std::string>;

// resolve matches each path component against what exists, ignoring case, and keeps a component
// with no match as written: "qev/new.log" becomes "QEV/new.log", and a missing folder leaves the
// rest of the name untouched; exists is true only for a regular file.
TEST_F(JobFolder, ResolveFindsAFileWhateverItsCase) {
  touch("Job.INS");
  touch("QEV/Qev03_CHG.log");
  EXPECT_EQ(files::resolve("job.ins", dir_), dir_ / "Job.INS");
  EXPECT_EQ(files::resolve("qev/qev03_chg.log", dir_), dir_ / "QEV/Qev03_CHG.log");
  EXPECT_EQ(files::resolve("qev/new.log", dir_), dir_ / "QEV/new.log");
  EXPECT_EQ(files::resolve("missing/Job.INS", dir_), dir_ / "missing/Job.INS");
  EXPECT_EQ(files::resolve((dir_ / "JOB.ins").string()), dir_ / "Job.INS");  // absolute name
  EXPECT_TRUE(files::exists("JOB.INS", dir_));
  EXPECT_FALSE(files::exists("job.in", dir_));
  EXPECT_FALSE(files::exists("qev", dir_));  // a folder is not a file
}

// With both a.txt and A.TXT present, an exact spelling is returned as is; "A.txt" matches neither
// exactly and gets A.TXT, which comes first because upper-case letters sort before lower-case ones
// in byte order.
TEST_F(JobFolder, AnExactMatchWinsOverACaseVariant) {
  touch("a.txt", "lower");
  touch("A.TXT", "upper");
  EXPECT_EQ(files::resolve("a.txt", dir_), dir_ / "a.txt");
  EXPECT_EQ(files::resolve("A.TXT", dir_), dir_ / "A.TXT");
  EXPECT_EQ(files::resolve("A.txt", dir_), dir_ / "A.TXT");  // first variant in name order
}

TEST_F(JobFolder, OpenReadOfAMissingFileIsAFileError) {
  touch("Pliron.Inp", "CELL 1 2 3\n");
  // openRead resolves the name before opening, so "PLIRON.INP" reads Pliron.Inp; the unit number
  // is what a FileError would report.
  std::ifstream in = files::openRead("PLIRON.INP", 5, dir_);
  std::string line;
  EXPECT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "CELL 1 2 3");
  // A missing file throws FileError whose what() is built as "reason: file (unit N)", the file
  // being the name joined to the folder.
  try {
    files::openRead("htypcon.dat", 12, dir_);
    FAIL() << "no FileError";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.error(), "File not found");
    EXPECT_EQ(e.file(), (dir_ / "htypcon.dat").string());
    EXPECT_EQ(e.unit(), 12);
    EXPECT_EQ(std::string(e.what()), "File not found: " + (dir_ / "htypcon.dat").string() + " (unit 12)");
  }
  // "." resolves to the job folder itself, which openRead refuses like any folder.
  EXPECT_THROW(files::openRead(".", 1, dir_), textio::FileError);  // a folder
}

// With unit 0 the " (unit N)" part is left out of the message.
TEST(FileError, WithoutAUnitTheMessageNamesTheFileOnly) {
  const textio::FileError e("File not found", "PLIRON.INP", 0);
  EXPECT_EQ(std::string(e.what()), "File not found: PLIRON.INP");
}

TEST_F(JobFolder, OpenWriteReplacesACaseVariantUnderItsOwnName) {
  touch("PLIRON.LST", "old contents");
  // "pliron.lst" resolves to the existing PLIRON.LST, which is truncated and rewritten, so the
  // folder still holds only the upper-case name.
  files::openWrite("pliron.lst", 7, dir_) << "new";
  EXPECT_EQ(entries(), Names{"PLIRON.LST"});
  EXPECT_EQ(contents("PLIRON.LST"), "new");
  files::openWrite("Fresh.Log", 7, dir_) << "a\n";
  EXPECT_EQ(contents("Fresh.Log"), "a\n");
  // openAppend resolves "FRESH.LOG" to Fresh.Log and adds to its end; "other.log" does not exist
  // yet and is created.
  files::openAppend("FRESH.LOG", 7, dir_) << "b\n";
  files::openAppend("other.log", 7, dir_) << "c\n";
  EXPECT_EQ(contents("Fresh.Log"), "a\nb\n");
  EXPECT_EQ(contents("other.log"), "c\n");
  // Both a missing intermediate folder and a name that resolves to a folder throw FileError.
  EXPECT_THROW(files::openWrite("no/such/folder.txt", 7, dir_), textio::FileError);
  fs::create_directories(dir_ / "sub");
  EXPECT_THROW(files::openWrite("SUB", 7, dir_), textio::FileError);
}

// A name that shares its file with another (a hard link, as a neighbour
// who can write the folder may lay one to a file of theirs): writing it
// creates a new file in its place, and appending to it too, holding the text
// the name had; the file shared keeps its text. The new file has the
// permission bits of the one it replaces, whatever the umask.
TEST_F(JobFolder, WritingInPlaceNeverWritesThroughAHardLink) {
  // Under umask 022 a newly created file loses group and others' write bits, so the all-write mode
  // below can only survive if the replacement copies the old file's bits; the old mask is restored
  // at the end.
  const mode_t mask = ::umask(022);
  // Each way writes "new\n" through one opening function and closes with closeWritten; written is
  // what the name must hold, appending keeping the shared text in front.
  const struct {
    const char* way;
    std::function<void(const std::string&)> write;
    const char* written;  // what the name holds afterwards
  } ways[] = {
      {"written",
       [&](const std::string& name) {
         textio::OutputFile out = files::openWrite(name, 4, dir_);
         out << "new\n";
         files::closeWritten(out, name, 4);
       },
       "new\n"},
      {"appended",
       [&](const std::string& name) {
         textio::OutputFile out = files::openAppend(name, 4, dir_);
         out << "new\n";
         files::closeWritten(out, name, 4);
       },
       "shared\nnew\n"},
  };
  // Owner read/write only; read/write for everyone, which the umask alone would strip; and owner
  // all plus group read.
  const fs::perms modes[] = {fs::perms::owner_read | fs::perms::owner_write,
                             fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::group_write |
                                 fs::perms::others_read | fs::perms::others_write,
                             fs::perms::owner_all | fs::perms::group_read};
  for (const auto& w : ways) {
    for (const fs::perms mode : modes) {
      // The cast prints the permission bits as a decimal number, e.g. owner read/write (0600)
      // shows as 384.
      SCOPED_TRACE(std::string(w.way) + ", mode " + std::to_string(static_cast<int>(mode)));
      // Each pass builds the link afresh: the shared file under outside/ and VORFAX.LOG as a
      // second name for it, a link count of 2.
      touch("outside/shared.log", "shared\n");
      fs::permissions(dir_ / "outside/shared.log", mode);
      fs::create_hard_link(dir_ / "outside/shared.log", dir_ / "VORFAX.LOG");
      w.write("vorfax.log");
      EXPECT_EQ(contents("VORFAX.LOG"), w.written);
      // A link count of 1 shows the name now refers to a file of its own, while the two checks
      // after it show the shared file kept its text and bits.
      EXPECT_EQ(fs::hard_link_count(dir_ / "VORFAX.LOG"), 1u);
      EXPECT_EQ(fs::status(dir_ / "VORFAX.LOG").permissions(), mode);
      EXPECT_EQ(contents("outside/shared.log"), "shared\n");
      EXPECT_EQ(fs::status(dir_ / "outside/shared.log").permissions(), mode);
      // A file of its own is written as before, its bits kept.
      w.write("vorfax.log");
      EXPECT_EQ(fs::status(dir_ / "VORFAX.LOG").permissions(), mode);
      // Both names are removed so that the next pass starts empty; create_hard_link fails if
      // VORFAX.LOG still exists.
      fs::remove(dir_ / "VORFAX.LOG");
      fs::remove(dir_ / "outside/shared.log");
    }
  }
  ::umask(mask);
}

// closeWritten flushes and closes the stream, closing it whether or not it throws.
TEST_F(JobFolder, CloseWrittenReportsAFailedWriteOrClose) {
  textio::OutputFile good = files::openWrite("good.txt", 3, dir_);
  good << "kept\n";
  files::closeWritten(good, "good.txt", 3);
  EXPECT_FALSE(good.is_open());
  EXPECT_EQ(contents("good.txt"), "kept\n");

  textio::OutputFile failed = files::openWrite("failed.txt", 3, dir_);
  // A badbit set by hand stands for a write that already failed; closeWritten reports "write
  // error" with the name and unit and still closes the stream.
  failed.setstate(std::ios::badbit);
  try {
    files::closeWritten(failed, "failed.txt", 3);
    FAIL() << "no FileError";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(std::string(e.what()), "write error: failed.txt (unit 3)");
  }
  EXPECT_FALSE(failed.is_open());

  if (fs::exists("/dev/full")) {  // the buffered text fails only when flushed
    textio::OutputFile full = files::openWrite("/dev/full", 0, dir_);
    full << "lost\n";
    EXPECT_THROW(files::closeWritten(full, "/dev/full", 0), textio::FileError);
  }
}

// A write that fails gives the system's reason, whether it failed only when
// the close wrote the buffer, while lines were written (a file larger than
// the stream's buffer, whose rest the close tries again), or in one write
// past the buffer: a full device, a file-size limit.
TEST_F(JobFolder, CloseWrittenGivesTheReasonOfAFailedWrite) {
  // A line is 100 bytes, so 1000 of them make 100000 bytes, the same as the single chunk; a 3-byte
  // limit is exceeded even by the 5 bytes of "lost\n".
  const std::string line = std::string(99, 'x') + "\n";
  struct Case {
    const char* what;
    std::string chunk;
    int chunks;
    rlim_t limit;  // for a file in the job folder; 0: /dev/full
    const char* error;
  } cases[] = {
      {"full device, at the close", "lost\n", 1, 0, "write error (No space left on device)"},
      {"full device, line by line", line, 1000, 0, "write error (No space left on device)"},
      {"full device, in one write", std::string(100000, 'x'), 1, 0,
       "write error (No space left on device)"},
      {"file-size limit, at the close", "lost\n", 1, 3, "write error (File too large)"},
      {"file-size limit, line by line", line, 1000, 3, "write error (File too large)"},
      {"file-size limit, in one write", std::string(100000, 'x'), 1, 3,
       "write error (File too large)"},
  };
  for (const Case& c : cases) {
    // A limit of 0 marks the /dev/full cases, which need no limit and run in the test process;
    // they are skipped where /dev/full is absent.
    const bool device = c.limit == 0;
    if (device && !fs::exists("/dev/full")) continue;
    const std::string name = device ? "/dev/full" : "big.txt";
    const std::string expected = c.error;
    const fs::path dir = dir_;
    // body returns 0 when the FileError has the expected reason, name and unit, 2 when it differs,
    // and 1 when nothing was thrown; in a child this becomes the exit status, with 98 for a failed
    // setrlimit and 99 for another exception.
    auto body = [&name, &c, &expected, &dir] {
      textio::OutputFile out = files::openWrite(name, 4, dir);
      for (int i = 0; i < c.chunks; ++i) out << c.chunk;
      try {
        files::closeWritten(out, name, 4);
      } catch (const textio::FileError& e) {
        return e.error() == expected && e.file() == name && e.unit() == 4 ? 0 : 2;
      }
      return 1;
    };
    const int status = device ? body() : testing_support::runWithFileSizeLimit(c.limit, body);
    EXPECT_EQ(status, 0) << c.what;
  }
}

// removeAll deletes every regular file whose name matches ignoring case and reports whether it
// removed any; the folder X.Log and the longer x.log.bak stay.
TEST_F(JobFolder, RemoveAllRemovesEveryCaseVariant) {
  touch("x.log");
  touch("X.LOG");
  touch("x.log.bak");
  touch("qev/X.Log");
  fs::create_directories(dir_ / "X.Log");
  EXPECT_TRUE(files::removeAll("x.LOG", dir_));
  EXPECT_EQ(entries(), (Names{"X.Log", "qev", "x.log.bak"}));
  EXPECT_FALSE(files::removeAll("x.log", dir_));
  // The folder component is matched ignoring case too, so "QEV/x.log" reaches qev/X.Log.
  EXPECT_TRUE(files::removeAll("QEV/x.log", dir_));
  EXPECT_FALSE(fs::exists(dir_ / "qev/X.Log"));
}

TEST_F(JobFolder, ListMatchesRegularFilesWithoutRegardToCase) {
  touch("b_hit.ins");
  touch("A_HIT.INS");
  touch("c_hit.ins.bak");
  touch("hit.ins");
  fs::create_directories(dir_ / "d_hit.ins");
  touch("Qev/qev03_chg.log");
  touch("Qev/qev04_chg.txt");
  EXPECT_EQ(files::list("*_hit.ins", dir_), (Names{"A_HIT.INS", "b_hit.ins"}));
  EXPECT_EQ(files::list("QEV/*.LOG", dir_), Names{"Qev/qev03_chg.log"});
  EXPECT_EQ(files::list("qev/qev03_chg.log", dir_), Names{"Qev/qev03_chg.log"});
  EXPECT_EQ(files::list("*.none", dir_), Names{});
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_EQ(files::list("*", dir_ / "missing"), Names{});
}

// Only '*' is a wildcard, matching any run of characters including none; '?' is literal and case
// is ignored. "*ab" matches "aab" by letting the star take "a", while "a*b*c" fails on "aXbYcd"
// because the pattern must reach the end of the name.
TEST(Matches, StarIsTheOnlyWildcard) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*", "", true},           {"*", "abc", true},         {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYcd", false}, {"*.ins", "x.INS", true},   {"*a", "ba", true},
      {"a*", "b", false},        {"a", "ab", false},         {"ab", "a", false},
      {"a?c", "abc", false},     {"a?c", "A?C", true},       {"*_hit*", "x_HIT_y", true},
      {"**x", "aax", true},      {"*ab", "aab", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files::matches(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}


// ------------------------------------------------------------ read errors

// A link to /proc/self/mem opens, and every read of it fails with EIO (the
// first page of the address space is never mapped).
class ReadErrors : public JobFolder {
 protected:
  // broken.lst opens but cannot be read; folder.lst is a folder, which a plain ifstream opens and
  // then fails to read.
  void SetUp() override {
    JobFolder::SetUp();
    fs::create_symlink("/proc/self/mem", dir_ / "broken.lst");
    fs::create_directories(dir_ / "folder.lst");
  }
  // What reading the first line of `in` throws; the FileError's text, or
  // "no error" when a line (or the end) was read.
  static std::string firstLineError(std::istream& in, std::string& file, int& unit) {
    textio::LineReader lines(in);
    std::string line;
    try {
      lines.next(line);
    } catch (const textio::FileError& e) {
      file = e.file();
      unit = e.unit();
      return e.error();
    }
    return "no error";
  }
};

TEST_F(ReadErrors, AFailedReadIsAFileErrorNamingTheInput) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  const std::string broken = (dir_ / "broken.lst").string();
  const std::string folder = (dir_ / "folder.lst").string();
  struct Case {
    const char* how;
    std::function<std::ifstream()> open;
    std::string file;
    int unit;
    std::string error;
  };
  // openRead and openIfPresent attach the resolved path and unit themselves, nameInput attaches
  // any name by hand, and an unnamed stream reports "input" with unit 0.
  const std::vector<Case> cases = {
      {"openRead, I/O error", [&] { return files::openRead("BROKEN.LST", 7, dir_); }, broken, 7,
       "read error (Input/output error)"},
      {"openIfPresent, I/O error", [&] { return files::openIfPresent("broken.lst", 8, dir_); },
       broken, 8, "read error (Input/output error)"},
      {"named by hand, folder read as a file",
       [&] {
         std::ifstream in(folder);
         files::nameInput(in, "folder.lst", 9);
         return in;
       },
       "folder.lst", 9, "read error (Is a directory)"},
      {"named twice, the last name holds",
       [&] {
         std::ifstream in(broken);
         files::nameInput(in, "first", 1);
         files::nameInput(in, "second", 2);
         return in;
       },
       "second", 2, "read error (Input/output error)"},
      {"not named", [&] { return std::ifstream(broken); }, "input", 0,
       "read error (Input/output error)"},
  };
  for (const Case& c : cases) {
    std::ifstream opened = c.open();
    // Moving the stream into a new ifstream checks that the attached name and unit go with it.
    std::ifstream in(std::move(opened));  // the name moves with the stream
    std::string file;
    // Starting at -1 shows whether the error set the unit at all.
    int unit = -1;
    EXPECT_EQ(firstLineError(in, file, unit), c.error) << c.how;
    EXPECT_EQ(file, c.file) << c.how;
    EXPECT_EQ(unit, c.unit) << c.how;
  }
}

// A failed read inside FreeReader is not turned into ReadStatus::Bad; it leaves as the FileError
// of the named input.
TEST_F(ReadErrors, FreeFormReadsReportTheReadErrorToo) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  std::ifstream in = files::openRead("broken.lst", 4, dir_);
  textio::LineReader lines(in);
  textio::FreeReader reader(lines);
  int n = 0;
  try {
    reader.read({&n});
    FAIL() << "no error";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.file(), (dir_ / "broken.lst").string());
    EXPECT_EQ(e.unit(), 4);
  }
  std::string line;
  EXPECT_FALSE(lines.next(line));  // nothing more is read after the error
}

// openIfPresent returns an unopened stream for a missing file but throws for a folder, the error
// naming the folder with its on-disk spelling.
TEST_F(ReadErrors, OpenIfPresentLeavesAMissingFileToTheCallerAndRefusesAFolder) {
  touch("Here.lst", "1 2 3\n");
  std::ifstream missing = files::openIfPresent("gone.lst", 3, dir_);
  EXPECT_FALSE(missing.is_open());
  std::ifstream here = files::openIfPresent("HERE.LST", 3, dir_);
  std::string line;
  ASSERT_TRUE(std::getline(here, line));
  EXPECT_EQ(line, "1 2 3");
  try {
    files::openIfPresent("Folder.lst", 3, dir_);
    FAIL() << "a folder opened";
  } catch (const textio::FileError& e) {
    EXPECT_EQ(e.file(), (dir_ / "folder.lst").string());
    EXPECT_EQ(e.unit(), 3);
    EXPECT_NE(e.error().find("folder"), std::string::npos) << e.error();
  }
}

// What a message tells about a file that does not open: missing, a folder,
// or the system's reason; nothing for one that opens, in any case of name.
TEST_F(JobFolder, UnreadableReasonSaysWhyAFileDoesNotOpen) {
  touch("Here.lst", "1\n");
  touch("Shut.lst", "1\n");
  touch("closed/inside.lst", "1\n");
  fs::create_directories(dir_ / "Folder.lst");
  // Removing every bit from Shut.lst and from the folder closed makes both unreadable to anyone
  // but root.
  fs::permissions(dir_ / "Shut.lst", fs::perms::none);
  fs::permissions(dir_ / "closed", fs::perms::none);
  const struct {
    const char* name;
    std::string reason;
  } cases[] = {
      {"here.lst", ""},
      {"gone.lst", std::string(files::kNotFound)},
      {"gone/inside.lst", std::string(files::kNotFound)},
      {"FOLDER.LST", "is a folder"},
      {"shut.lst", "Permission denied"},
      {"closed/inside.lst", "Permission denied"},
  };
  // The checks run in a child as an ordinary user, since root ignores permission bits; the child's
  // exit status is the number of mismatches, each printed to stderr.
  const int code = testing_support::runAsOrdinaryUser([&] {
    int failed = 0;
    for (const auto& c : cases) {
      const std::string got = files::unreadableReason(c.name, dir_);
      if (got != c.reason) {
        std::fprintf(stderr, "%s: '%s', not '%s'\n", c.name, got.c_str(), c.reason.c_str());
        ++failed;
      }
    }
    return failed;
  });
  // The owner's bits go back on closed before TearDown, whose remove_all could not enter the
  // folder otherwise.
  fs::permissions(dir_ / "closed", fs::perms::owner_all);
  if (code == testing_support::kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(code, 0);
}

}  // namespace
