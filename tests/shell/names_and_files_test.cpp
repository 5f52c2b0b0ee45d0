// Job name rules, the instance file and the atom-type table.
#include <gtest/gtest.h>

#include <sstream>

#include "file_size_limit.h"
#include "shell/atom_types.h"
#include "shell/instance_file.h"
#include "shell/job_name.h"
#include "temp_dir.h"

namespace shell {
namespace {

// The job argument is checked as given: a trailing blank is a blank of the
// name, and a name too long is never cut to another job's name.
TEST(JobName, OnlyPlainFileStemsAreAccepted) {
  // Fifty characters pass and fifty-one fail. A name with a trailing blank fails even where
  // cutting it to fifty characters would leave a valid name.
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"aspirin", true},        {"a", true},           {"job.v2", true},
      {"x_QEV", true},          {std::string(50, 'j'), true},
      {"", false},              {std::string(51, 'j'), false},
      {".", false},             {"..", false},         {"-rf", false},
      {"a b", false},           {"a/b", false},        {"a*", false},
      {"a?", false},            {std::string("a\0b", 3), false},
      {"a\nb", false},          {"asp\n", false},      {"a\tb", false},
      {"asp\r", false},         {"a\x1b[2Jb", false},  {"a\x7f", false},
      {"caf\xc3\xa9", true},     // bytes of UTF-8 are no control characters
      {"asp ", false},          {"asp  ", false},      {" asp", false},
      {"   ", false},           {std::string(60, 'x') + " ", false},
  };
  // The name is printed with a failure so the failing case can be seen.
  for (const Case& c : cases) EXPECT_EQ(isValidJobName(c.name), c.ok) << c.name;
}

TEST(JobName, ControlCharactersAreShownInCaretNotation) {
  EXPECT_EQ(shownJobName("a\nb\tc\x7f"), "a^Jb^Ic^?");
  EXPECT_EQ(shownJobName("asp"), "asp");
}

// The name must end in _QEV, in any case, with at least one character before it.
TEST(JobName, MoleculeJobsEndInQevAnyCase) {
  EXPECT_TRUE(isMoleculeJob("asp_QEV"));
  EXPECT_TRUE(isMoleculeJob("a_qEv"));
  EXPECT_FALSE(isMoleculeJob("_QEV"));   // four characters: a plain job
  EXPECT_FALSE(isMoleculeJob("aspQEV"));
  EXPECT_FALSE(isMoleculeJob("asp_QEV1"));
}

// The path is pelvan/dir<c>.def under the given folder. Only the first line is read, with trailing
// blanks and the CR removed; blanks inside it are kept.
TEST(InstanceFile, FirstLineIsTheFolder) {
  TempDir t;
  const auto file = instanceFilePath(t.path(), '3');
  EXPECT_EQ(file, t.path() / "pelvan" / "dir3.def");
  t.write("pelvan/dir3.def", "/home/x/job one   \r\nsecond\n");
  EXPECT_EQ(readInstanceFile(file), "/home/x/job one");
}

// A missing file, an empty file and a first line of blanks only each throw FileError.
TEST(InstanceFile, MissingOrBlankIsFatal) {
  TempDir t;
  const auto file = instanceFilePath(t.path(), '1');
  EXPECT_THROW(readInstanceFile(file), textio::FileError);
  t.write("pelvan/dir1.def", "");
  EXPECT_THROW(readInstanceFile(file), textio::FileError);
  t.write("pelvan/dir1.def", "    \n");
  EXPECT_THROW(readInstanceFile(file), textio::FileError);
}

// The folder is padded with blanks to 256 characters before the newline, 10 + 246, and replaces
// the earlier "old"; reading it back drops the padding.
TEST(InstanceFile, WrittenAsA256CharacterRecord) {
  TempDir t;
  t.write("pelvan/dir1.def", "old\n");
  const auto file = instanceFilePath(t.path(), '1');
  writeInstanceFile(file, "/data/jobs");
  const std::string text = t.read("pelvan/dir1.def");
  EXPECT_EQ(text, "/data/jobs" + std::string(246, ' ') + "\n");
  EXPECT_EQ(readInstanceFile(file), "/data/jobs");
}

// A full disk while the instance file is written is a write error naming it;
// the folder named before stays named.
TEST(InstanceFile, AFullDiskKeepsTheEarlierFolder) {
  // The 100-byte limit is below the 257-byte record, so the write fails. The body returns 0 only
  // when the error text, the file and unit 11 all match, 2 for any other FileError, and 1 when
  // nothing is thrown. The earlier folder must stay readable, with no temporaries left in pelvan.
  TempDir t;
  t.write("pelvan/dir1.def", "/data/earlier\n");
  const auto file = instanceFilePath(t.path(), '1');
  const int code = testing_support::runWithFileSizeLimit(100, [&] {
    try {
      writeInstanceFile(file, "/data/jobs");
    } catch (const textio::FileError& e) {
      const bool named = e.error() == "write error (File too large)" && e.file() == file.string();
      return named && e.unit() == 11 ? 0 : 2;
    }
    return 1;  // taken for a success
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readInstanceFile(file), "/data/earlier");
  EXPECT_EQ(temporaries(t.path() / "pelvan"), std::vector<std::string>{});
}

// ended is what the reader returned, shown collects every line passed to its callback, and log is
// VORFAX.LOG's text afterwards.
struct AtomTypesRun {
  bool ended;
  AtomTypePairs pairs;
  std::vector<std::string> shown;
  std::string log;
};

// The log is closed before it is read, so all of its lines are on disk when read.
AtomTypesRun readTable(const std::string& text) {
  TempDir t;
  RunLog log;
  log.create(t.path());
  AtomTypesRun r;
  std::istringstream in(text);
  r.ended = readAtomTypeTable(in, "htypcon.dat", r.pairs, log,
                              [&r](const std::string& line) { r.shown.push_back(line); });
  log.close();
  r.log = t.read("VORFAX.LOG");
  return r;
}

TEST(AtomTypeTable, PairsCommentsAndEnd) {
  // A comma separates like a blank, words after the pair are ignored, and the CR is stripped from
  // the shown line. "7 7" after END is neither taken nor shown.
  const AtomTypesRun r = readTable("REM habit  mm3\r\n2 5\n 3,21 extra\nEND\n7 7\n");
  EXPECT_TRUE(r.ended);
  ASSERT_EQ(r.pairs.count, 2);
  EXPECT_EQ(r.pairs.IHAGP[0], 2);
  EXPECT_EQ(r.pairs.IMM3P[0], 5);
  EXPECT_EQ(r.pairs.IHAGP[1], 3);
  EXPECT_EQ(r.pairs.IMM3P[1], 21);
  EXPECT_EQ(r.shown, (std::vector<std::string>{"REM habit  mm3", "2 5", " 3,21 extra", "END"}));
  EXPECT_EQ(r.log, "");
}

// Running out of text before END makes the reader return false.
TEST(AtomTypeTable, EndOfFileBeforeEnd) {
  EXPECT_FALSE(readTable("REM only\n1 2\n").ended);
}

// "rem" and "end" are not keywords, so each is read as a pair and throws; so does a line holding
// one number.
TEST(AtomTypeTable, LowerCaseKeywordsAreReadAsPairsAndFail) {
  EXPECT_THROW(readTable("rem comment\nEND\n"), textio::FileError);
  EXPECT_THROW(readTable("1 2\nend\n"), textio::FileError);
  EXPECT_THROW(readTable("1\nEND\n"), textio::FileError);
}

// Thirteen pairs are given and only the first eleven are kept, the last of them 11 and 111. The
// log names the file and the count.
TEST(AtomTypeTable, MoreThanElevenPairsKeepsTheFirstElevenAndLogsIt) {
  std::string text;
  for (int i = 1; i <= 13; ++i) text += std::to_string(i) + " " + std::to_string(100 + i) + "\n";
  const AtomTypesRun r = readTable(text + "END\n");
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.pairs.count, 11);
  EXPECT_EQ(r.pairs.IHAGP[10], 11);
  EXPECT_EQ(r.pairs.IMM3P[10], 111);
  EXPECT_EQ(r.log, " htypcon.dat holds 13 atom-type pairs: only the first 11 are used\n");
}

}  // namespace
}  // namespace shell
