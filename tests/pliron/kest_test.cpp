// The kest stand-in: PLIRON.INP as vorfax writes it, and the face list it
// leaves for the crystal shape.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/metric/bfdh_list.h"
#include "file_size_limit.h"
#include "kest_input.h"
#include "pliron.h"
#include "form_table.h"
#include "support.h"

namespace kest {
namespace {

using pliron::test::formLinesOfFaceList;
using pliron::test::formLinesOfReport;
using pliron::test::formSizesOfFaceList;
using pliron::test::multiplicitiesOfReport;
using pliron::test::RunResult;
using pliron::test::TempDir;

// The PLIRON.INP that vorfax writes for a P21/c structure of cell
// 5 x 6 x 7, beta 100: the codes of 0k0: k = 2n and h0l: l = 2n.
constexpr const char* kP21c =
    "CELL   5.000   6.000   7.000   90.00  100.00   90.00\n"
    "SYMMOK\n"
    "10 8 2   \n"
    "7 9 2    \n"
    "99 0 0\n";

// The form lines of that structure, most important first, as pliron ranks
// them.
constexpr const char* kP21cFaces =
    "   1   0   0\n"
    "   0   1  -1\n"
    "   1  -1   0\n"
    "   1  -1  -1\n"
    "   0   0   2\n"
    "   1  -1   1\n"
    "   1   0  -2\n"
    "   0   2   0\n"
    "   0   1  -2\n"
    "   0   2  -1\n"
    "   1   1  -2\n"
    "   1   0   2\n"
    "   1  -2   0\n"
    "   1  -2  -1\n"
    "   2   0   0\n"
    "\n";

// The names in `folder`, sorted: what a run left there.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// kest run in `folder` with an empty standard input.
RunResult runKestBinary(const std::filesystem::path& folder) {
  return pliron::test::runProgram(KEST_EXE, folder);
}

TEST(KestInputTest, ReadsTheFileVorfaxWrites) {
  struct ReadCase {
    const char* what;
    std::string text;
    ReadResult result;
  };
  const std::vector<ReadCase> cases = {
      {"P21/c", kP21c, ReadResult::Ok},
      {"CR LF lines", "CELL   5.000   6.000   7.000   90.00  100.00   90.00\r\nSYMMOK\r\n99 0 0\r\n",
       ReadResult::Ok},
      {"group without conditions", "CELL   5.000   6.000   7.000   90.00   90.00   90.00\nSYMMOK\n99 0 0\n",
       ReadResult::Ok},
      {"group not handled", "CELL   5.000   6.000   7.000   90.00   90.00   90.00\nSYMM00\n",
       ReadResult::NotHandled},
      {"table ended inside the group's codes",
       "CELL   5.000   6.000   7.000   90.00   90.00   90.00\nSYMMOK\n7 7 2    \nSYMM00\n",
       ReadResult::NotHandled},
      {"empty file", "", ReadResult::Unreadable},
      {"no CELL line first", "TITL x\nCELL 5 6 7 90 90 90\nSYMMOK\n99 0 0\n", ReadResult::Unreadable},
      {"short cell line", "CELL   5.000   6.000   7.000   90.00\nSYMMOK\n99 0 0\n",
       ReadResult::Unreadable},
      {"letters in the cell", "CELL   5.000   six     7.000   90.00   90.00   90.00\nSYMMOK\n99 0 0\n",
       ReadResult::Unreadable},
      {"no SYMM line", "CELL   5.000   6.000   7.000   90.00   90.00   90.00\n",
       ReadResult::Unreadable},
      {"codes without their end", "CELL   5.000   6.000   7.000   90.00   90.00   90.00\nSYMMOK\n7 7 2\n",
       ReadResult::Unreadable},
      {"a code of two numbers", "CELL   5.000   6.000   7.000   90.00   90.00   90.00\nSYMMOK\n7 7\n99 0 0\n",
       ReadResult::Unreadable},
  };
  for (const ReadCase& c : cases) {
    std::istringstream in(c.text);
    MorphologyInput input;
    std::string why;
    EXPECT_EQ(readMorphologyInput(in, input, why), c.result) << c.what;
  }
  std::istringstream in(kP21c);
  MorphologyInput input;
  std::string why;
  ASSERT_EQ(readMorphologyInput(in, input, why), ReadResult::Ok);
  EXPECT_EQ(input.cell.b, 6.0f);
  EXPECT_EQ(input.cell.beta, 100.0f);
  pliron::Conditions expected;
  expected.icon[9] = 8;
  expected.ncon[9] = 2;
  expected.icon[6] = 9;
  expected.ncon[6] = 2;
  EXPECT_EQ(input.conditions.icon, expected.icon);
  EXPECT_EQ(input.conditions.ncon, expected.ncon);
}

TEST(KestRunTest, WritesTheFormsPlironRanksInPlironsOrder) {
  TempDir dir;
  dir.write("PLIRON.INP", kP21c);
  const RunResult r = runKestBinary(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string list = dir.read("pli_face.lst");
  EXPECT_EQ(formLinesOfFaceList(list), kP21cFaces);

  // pliron's own report of the same cell and conditions (its PLIRON.INP
  // carries a wavelength first): the indices of its form lines, and as
  // many planes in each form as its multiplicity.
  TempDir plironDir;
  plironDir.write("PLIRON.INP", "CELL 1.5418 5 6 7 90 100 90\r\n");
  const RunResult p = pliron::test::runBinary(plironDir.path(),
                                              "2\n\nn\nn\n\n\n10 8 2\n7 9 2\n99 0 0\n\n\n3\n4\n");
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(formLinesOfReport(p.out), formLinesOfFaceList(list));
  EXPECT_EQ(multiplicitiesOfReport(p.out), formSizesOfFaceList(list));
}

TEST(KestRunTest, WritesNothingForAGroupNotHandledOrAFileItCannotRead) {
  struct NoListCase {
    const char* what;
    const char* input;  // nullptr: no PLIRON.INP
    int status;
  };
  const std::vector<NoListCase> cases = {
      {"group not handled", "CELL   5.000   6.000   7.000   90.00   90.00   90.00\nSYMM00\n", 0},
      {"no PLIRON.INP", nullptr, 1},
      {"unreadable", "CELL   5.000\n", 1},
      {"cell without volume", "CELL   5.000   6.000   0.000   90.00   90.00   90.00\nSYMMOK\n99 0 0\n",
       1},
  };
  for (const NoListCase& c : cases) {
    TempDir dir;
    if (c.input) dir.write("PLIRON.INP", c.input);
    const RunResult r = runKestBinary(dir.path());
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_FALSE(dir.exists("pli_face.lst")) << c.what;
  }
}

// A plane with an index beyond what pli_face.lst holds, for kest and vorfax
// alike, is no list.
TEST(KestRunTest, PlanesBeyondTheListsLimitsAreNoList) {
  struct LineCase {
    pliron::Plane plane;
    bool fits;
  };
  const std::vector<LineCase> cases = {
      {{0, 0, 99}, true},     {{0, 0, -99}, true},    {{0, 0, 100}, false},
      {{0, -99, 0}, true},    {{0, -100, 0}, false},  {{0, 100, 0}, false},
      {{999, 0, 0}, true},    {{-999, 0, 0}, true},   {{-999, 99, -99}, true},
      {{1000, 0, 0}, false},  {{-1000, 0, 0}, false}, {{9999, 0, 0}, false},
      {{0, 0, 999}, false},
  };
  for (const LineCase& c : cases) {
    pliron::Form form;
    form.planes = {{1, 0, 0, 1.0f}, c.plane};
    const pliron::Plane* beyond = planeBeyondTheList({form});
    EXPECT_EQ(beyond != nullptr, !c.fits) << c.plane.h << ' ' << c.plane.k << ' ' << c.plane.l;
  }
  // Only l = 1000 n is allowed: the first form is {0 0 1000}, its first
  // plane 0 0 -1000; and only l = 100 n: {0 0 100}, which the list's own
  // columns could hold but vorfax's face file could not hold with its
  // opposite. The earlier list stays.
  const struct {
    const char* code;
    const char* plane;
  } refused[] = {{"1 9 1000", "0 0 -1000"}, {"1 9 100", "0 0 -100"}};
  for (const auto& c : refused) {
    TempDir dir;
    dir.write("PLIRON.INP", std::string("CELL   1.000   1.000 9999.000   90.00   90.00   90.00\n"
                                        "SYMMOK\n") +
                                c.code + "\n99 0 0\n");
    dir.write("pli_face.lst", "   1   0   0\n\n");
    const RunResult r = runKestBinary(dir.path());
    EXPECT_EQ(r.status, 1) << c.code;
    EXPECT_EQ(r.err, std::string("kest: pli_face.lst: the plane ") + c.plane +
                         " has an index beyond -999 .. 999 (h) or -99 .. 99 (k, l): no list "
                         "written\n");
    EXPECT_EQ(dir.read("pli_face.lst"), "   1   0   0\n\n");
  }
}

// The list's limits are what its lines and the face file that vorfax
// writes from them hold: at each limit the list line gives the plane back
// to a reader that splits on blanks, and so do the face-file records of the
// plane and of its opposite; one beyond, one of them does not.
TEST(KestRunTest, TheListsLimitsAreWhatItsLinesReadBack) {
  const auto readsBack = [](const std::string& line, int h, int k, int l) {
    int rh = 0, rk = 0, rl = 0;
    return textio::readFree(line, {&rh, &rk, &rl}) == textio::ReadStatus::Ok && rh == h &&
           rk == k && rl == l;
  };
  const int H = crystal::bfdh_list::kLargestH, KL = crystal::bfdh_list::kLargestKL;
  const std::vector<pliron::Plane> planes = {
      {H, 0, 0, 1.0f},      {-H, 0, 0, 1.0f},      {0, KL, 0, 1.0f},      {0, 0, -KL, 1.0f},
      {H, -KL, KL, 1.0f},   {H + 1, 0, 0, 1.0f},   {-H - 1, 0, 0, 1.0f},  {0, KL + 1, 0, 1.0f},
      {0, -KL - 1, 0, 1.0f}, {0, 0, KL + 1, 1.0f}, {0, 0, -KL - 1, 1.0f},
  };
  for (const pliron::Plane& p : planes) {
    pliron::Form form{p.h, p.k, p.l, 2, p.d, {p, p}};  // a form line and a "same spacing" line
    std::ostringstream list;
    writeFaceList(list, {form});
    std::istringstream lines(list.str());
    bool whole = true;
    for (std::string line; std::getline(lines, line) && !line.empty();)
      whole = whole && readsBack(line, p.h, p.k, p.l);
    for (const int sign : {1, -1}) {
      const std::string record =
          textio::fmt::line("(3I4,A10)", sign * p.h, sign * p.k, sign * p.l, "       10.");
      whole = whole && readsBack(record, sign * p.h, sign * p.k, sign * p.l);
    }
    EXPECT_EQ(whole, crystal::bfdh_list::holds(p.h, p.k, p.l))
        << p.h << ' ' << p.k << ' ' << p.l;
  }
}

// A face list whose scan stopped at its budget is written all the same, and
// kest says so on its error output, with the ranges it scanned; a list
// within the budget is written without a word.
TEST(KestRunTest, SaysWhenItsScanStopsAtTheBudget) {
  struct BudgetCase {
    const char* what;
    const char* input;
    const char* err;
  };
  const std::vector<BudgetCase> cases = {
      {"P21/c", kP21c, ""},
      // Spacings below the form tolerance: no range is wide enough.
      {"tiny cell", "CELL 0.00001 0.00001 0.00001 90 90 90\nSYMMOK\n99 0 0\n",
       "kest: pli_face.lst: The scan stops at 5000000 index triples - planes outside these "
       "ranges may be missing (h -7..7, k -7..7, l -7..7)\n"},
  };
  for (const BudgetCase& c : cases) {
    TempDir dir;
    dir.write("PLIRON.INP", c.input);
    const RunResult r = runKestBinary(dir.path());
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_TRUE(dir.exists("pli_face.lst")) << c.what;
  }
}

TEST(KestRunTest, AFaceListOnAFullDeviceIsAnErrorNeverASuccess) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  dir.write("PLIRON.INP",
            "CELL  11.721   6.328  11.392   90.00   94.27   90.00\nSYMMOK\n99 0 0\n");
  std::filesystem::create_symlink("/dev/full", dir.path() / "pli_face.lst");
  const RunResult r = runKestBinary(dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kest: write error (No space left on device): pli_face.lst\n");
  EXPECT_EQ(r.out, "");
}

// PLIRON.INP that cannot be read is kest's file error naming it; a face
// list beyond the file-size limit is its write error naming the list
// (SIGXFSZ does not end kest), and the earlier list stays whole, with no
// temporary left beside it.
TEST(KestRunTest, ReadAndWriteErrorsNameTheFile) {
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  {
    TempDir dir;
    std::filesystem::create_symlink("/proc/self/mem", dir.path() / "PLIRON.INP");
    const RunResult r = runKestBinary(dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kest: read error (Input/output error): PLIRON.INP\n");
    EXPECT_FALSE(dir.exists("pli_face.lst"));
  }
  // The list of this cell is longer than 1024 bytes (ulimit -f 1).
  for (const rlim_t limit : {rlim_t{0}, rlim_t{1024}}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    dir.write("PLIRON.INP",
              "CELL  11.721   6.328  11.392   90.00   94.27   90.00\nSYMMOK\n99 0 0\n");
    dir.write("pli_face.lst", "   1   0   0\n   0   1   0\n\n");
    const testing_support::LimitedRun r =
        testing_support::runProgramWithFileSizeLimit(KEST_EXE, dir.path(), limit);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "kest: write error (File too large): pli_face.lst\n");
    EXPECT_EQ(dir.read("pli_face.lst"), "   1   0   0\n   0   1   0\n\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"PLIRON.INP", "pli_face.lst"}));
  }
  // Without the limit the same run replaces the list.
  TempDir dir;
  dir.write("PLIRON.INP",
            "CELL  11.721   6.328  11.392   90.00   94.27   90.00\nSYMMOK\n99 0 0\n");
  dir.write("pli_face.lst", "   1   0   0\n   0   1   0\n\n");
  const RunResult r = runKestBinary(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(dir.read("pli_face.lst").size(), 1024u);
}

// kest ended by SIGTERM, SIGINT or SIGHUP (vorfax passes them on to it)
// ends as the suite's programs do, with status 128 + the signal after
// removing a list not yet complete, and leaves the earlier list. The signal
// comes while kest waits to read PLIRON.INP (a named pipe), which it opens
// only after its handling is in place.
TEST(KestRunTest, AnEndingSignalLeavesTheEarlierList) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    dir.write("pli_face.lst", "   1   0   0\n\n");
    const std::filesystem::path input = dir.path() / "PLIRON.INP";
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::execl(KEST_EXE, "kest", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Opening the pipe's other end waits until kest has opened it.
    const int writer = ::open(input.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(writer);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(dir.read("pli_face.lst"), "   1   0   0\n\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"PLIRON.INP", "pli_face.lst"}));
  }
}

// PLIRON.INP that never ends a line (a link to /dev/zero): kest reads no
// more of a line than it can use and stops with its error, in little memory:
// its address space is bounded below the 64 MiB that the line reader scans
// of one line, so a reader that kept the line would be killed (the
// sanitizer builds run without the bound).
TEST(KestRunTest, AnEndlessInputEndsWithItsError) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  TempDir dir;
  std::filesystem::create_symlink("/dev/zero", dir.path() / "PLIRON.INP");
  const RunResult r = pliron::test::runProgram(KEST_EXE, dir.path(), {}, {}, std::size_t{48} << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kest: PLIRON.INP: no \"CELL\" line\n");
  EXPECT_FALSE(dir.exists("pli_face.lst"));
}

TEST(KestRunTest, FindsTheInputWhateverItsCaseAndReplacesTheList) {
  TempDir dir;
  dir.write("pliron.inp",
            "CELL  10.000  10.000  10.000   90.00   90.00   90.00\nSYMMOK\n99 0 0\n");
  dir.write("PLI_FACE.LST", "old\n");
  const RunResult r = runKestBinary(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // Each form line, then the other planes of its spacing in list order.
  // {210} is cut by the 49 places and left out, as pliron leaves it out.
  EXPECT_EQ(dir.read("PLI_FACE.LST"),
            "   1   0   0\n"
            "  -1   0   0  same spacing\n   0  -1   0  same spacing\n"
            "   0   0  -1  same spacing\n   0   0   1  same spacing\n"
            "   0   1   0  same spacing\n"
            "   1   0  -1\n"
            "  -1  -1   0  same spacing\n  -1   0  -1  same spacing\n"
            "   0  -1  -1  same spacing\n   0   1   1  same spacing\n"
            "   1   0   1  same spacing\n   1   1   0  same spacing\n"
            "  -1   0   1  same spacing\n  -1   1   0  same spacing\n"
            "   0  -1   1  same spacing\n   0   1  -1  same spacing\n"
            "   1  -1   0  same spacing\n"
            "   1   1  -1\n"
            "  -1  -1  -1  same spacing\n   1   1   1  same spacing\n"
            "  -1  -1   1  same spacing\n  -1   1  -1  same spacing\n"
            "  -1   1   1  same spacing\n   1  -1  -1  same spacing\n"
            "   1  -1   1  same spacing\n"
            "   2   0   0\n"
            "  -2   0   0  same spacing\n   0  -2   0  same spacing\n"
            "   0   0  -2  same spacing\n   0   0   2  same spacing\n"
            "   0   2   0  same spacing\n"
            "\n");
  EXPECT_FALSE(dir.exists("pli_face.lst"));
}

// pliron and kest take no arguments: -h and --help show the usage, anything
// else is refused with it, before PLIRON.INP is read or a file written.
// pliron's lines end with CR LF like every console line of pliron.
TEST(CommandLines, HelpAndUnknownArgumentsWriteNothing) {
  const std::string pliron = pliron::test::crlf(std::string(pliron::kUsage.text));
  const std::string kest(kUsage.text);
  ASSERT_TRUE(pliron.starts_with("usage: pliron\r\n"));
  ASSERT_TRUE(kest.starts_with("usage: kest\n"));
  struct Case {
    const char* exe;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {PLIRON_EXE, {"-h"}, 0, pliron, ""},
      {PLIRON_EXE, {"--help"}, 0, pliron, ""},
      {PLIRON_EXE, {"PLIRON.INP", "--help"}, 0, pliron, ""},
      {PLIRON_EXE, {"PLIRON.INP"}, 1, "", "pliron: unknown argument: PLIRON.INP\r\n" + pliron},
      {PLIRON_EXE, {"-v"}, 1, "", "pliron: unknown argument: -v\r\n" + pliron},
      {KEST_EXE, {"-h"}, 0, kest, ""},
      {KEST_EXE, {"--help"}, 0, kest, ""},
      {KEST_EXE, {"PLIRON.INP"}, 1, "", "kest: unknown argument: PLIRON.INP\n" + kest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exe) + " " + c.args.front());
    pliron::test::TempDir dir;
    dir.write("PLIRON.INP", kP21c);
    const pliron::test::RunResult r = pliron::test::runProgram(c.exe, dir.path(), "2\r\n4\r\n",
                                                               c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(dir.exists("PLIRON.LST"));
    EXPECT_FALSE(dir.exists("pli_face.lst"));
  }
}

}  // namespace
}  // namespace kest
