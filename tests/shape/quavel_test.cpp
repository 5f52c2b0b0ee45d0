#include "shape/quavel.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "context/services.h"
#include "commit_journal.h"
#include "crystal/cell.h"
#include "file_size_limit.h"
#include "shape_fixture.h"
#include "textio.h"

namespace shape {
namespace {

using QuavelTest = ShapeFixture;

const crystal::Cell kCubic{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
const std::string kHeading = "TITL     XTAL\nREM XTAL\nCELL .71069 1. 1. 1. 90. 90. 90.\nFVAR\n";

// The point group mmm on Miller indices: the identity first, the inversion
// among them.
const std::string kMmm =
    " 8  P m m m\n"
    " \n 1 0 0\n 0 1 0\n 0 0 1\n"
    " \n-1 0 0\n 0 -1 0\n 0 0 1\n"
    " \n-1 0 0\n 0 1 0\n 0 0 -1\n"
    " \n 1 0 0\n 0 -1 0\n 0 0 -1\n"
    " \n-1 0 0\n 0 -1 0\n 0 0 -1\n"
    " \n 1 0 0\n 0 1 0\n 0 0 -1\n"
    " \n 1 0 0\n 0 -1 0\n 0 0 1\n"
    " \n-1 0 0\n 0 1 0\n 0 0 1\n";

int runOn(ShapeFixture& f, const crystal::Cell& cell) {
  int IERR = -1;
  runQuavel(f.vx, cell, "asp", IERR, *f.state);
  return IERR;
}

TEST_F(QuavelTest, NoFaceFileGivesCodeFourAndCopiesWhatAnEarlierCommandLeft) {
  struct Case {
    int hasP4p;
    std::string message;
  } cases[] = {{0, "File not Found Run HABIT"}, {1, "Use Calculate/P4P before Quavel"}};
  t.write("asp.AGL", "earlier atoms\n");
  for (const Case& c : cases) {
    vx.set.IRSET(shell::irs::HasP4p) = c.hasP4p;
    const std::size_t boxes = kit.messages().size();
    const std::size_t logBefore = log().size();
    EXPECT_EQ(runOn(*this, kCubic), kNoFaceFile);
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text, c.message);
    EXPECT_EQ(kit.messages().back().icon, kit::BoxIcon::Exclamation);
    EXPECT_EQ(kit.statusText(4), " ");
    EXPECT_EQ(log().substr(logBefore), " \n");
  }
  EXPECT_EQ(t.read("asp.AGL"), "earlier atoms\n");
  EXPECT_EQ(t.read("asp_qev.agl"), "earlier atoms\n");
  EXPECT_FALSE(t.exists("asp.BGL"));
}

TEST_F(QuavelTest, NegativeWeightEndsWithCodeOneAndEmptyViewerFiles) {
  for (const char* name : {"asp.AGL", "asp.BGL", "asp.TGL", "asp.NGL"}) t.write(name, "earlier\n");
  t.write("haten.dat", "HABIT\n1 0 0 1\n0 1 0 2\n0 0 1 3\n1 1 0 4\n1 1 1 -5\n");
  EXPECT_EQ(runOn(*this, kCubic), kSliceEnergyOrSymmetry);
  EXPECT_EQ(state->planes.NPLANE, 4);
  EXPECT_EQ(log(), " \n   Plane          C.Dist.\n \n");
  EXPECT_EQ(t.read("asp.AGL"), kHeading);
  EXPECT_EQ(t.read("asp_qev.agl"), kHeading);
  for (const char* name : {"asp.BGL", "asp.TGL", "asp.NGL", "asp_qev.ngl"})
    EXPECT_EQ(t.read(name), "") << name;
}

TEST_F(QuavelTest, AsemWeightsScaledAndListedWithSpacings) {
  // "Use Dummy": the planes as read, the symmetry file not looked at.
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  t.write("HABSYM.LST", kMmm);
  t.write("haten.dat", "faces\n1 0 0 50\n0 1 0 150\n0 0 1 200\n99 0 0 0\n");
  // One corner and no face to draw: no crystal (code 5), the listings as
  // ever.
  EXPECT_EQ(runOn(*this, kCubic), kNoCrystal);
  // The scaled weights, then the listing of 100 / weight and d / 2.
  EXPECT_TRUE(
      log().ends_with("   0   0   1     90.0000\n"
                      " \n"
                      " PLANE List after SYMMOPS\n"
                      "              ASEM(100/AE)       (1/d)\n"
                      "   1   0   0      4.4444      5.0000\n"
                      "   0   1   0      1.4815      5.0000\n"
                      "   0   0   1      1.1111      5.0000\n"
                      " 1  corners\n"
                      " \n"
                      " Inter Face Angles\n"
                      "  1  0  0    0  1  0    90.000\n"
                      "  1  0  0    0  0  1    90.000\n"
                      "  0  1  0    0  0  1    90.000\n"
                      " \n"
                      "   Plane          C.Dist.\n"
                      "   1   0   0      2.2500    1\n"
                      "   0   1   0      6.7500    1\n"
                      "   0   0   1      9.0000    1\n"
                      " \n"))
      << log();
  EXPECT_EQ(state->weights.EMAX, 90.0f);
  EXPECT_EQ(state->weights.EMIN, 22.5f);
  EXPECT_EQ(log().find(" SG\n"), std::string::npos);
  EXPECT_TRUE(kit.callsOf("WindowPrint").empty());
  EXPECT_FLOAT_EQ(state->planes.PLANEE[2], 1.0f / 90.0f);
  // Three planes meet in one corner; no face has three corners.
  const std::string atoms = kHeading + "Q  1 1      2.2500    6.7500    9.0000 11.0 .05\nHKLF 4\n";
  EXPECT_EQ(t.read("asp.AGL"), atoms);
  EXPECT_EQ(t.read("asp_qev.agl"), atoms);
}

TEST_F(QuavelTest, MissingBfdhListEndsAsAMissingFaceFile) {
  vx.set.IRSET(shell::irs::Method) = 2;
  t.write("haten.dat", "an earlier face file\n1 0 0 10\n");
  t.write("asp.NGL", " 1 0 0\n");
  EXPECT_EQ(runOn(*this, kCubic), kNoFaceFile);
  ASSERT_EQ(messageTexts().size(), 1u);
  EXPECT_TRUE(messageTexts()[0].starts_with("pli_face.lst not found: no BFDH crystal built\r"));
  EXPECT_EQ(kit.statusText(4), " ");
  EXPECT_EQ(log(), " \n");
  EXPECT_EQ(t.read("haten.dat"), "an earlier face file\n1 0 0 10\n");
  EXPECT_EQ(t.read("asp_qev.ngl"), " 1 0 0\n");
}

// A fatal read error half way leaves the earlier crystal's viewer files and
// their copies as they were, and no temporary.
TEST_F(QuavelTest, AFatalReadErrorLeavesTheEarlierViewerFilesAndCopies) {
  const struct {
    const char* what;
    const char* faces;
    const char* symmetry;
    const char* file;  // named by the error
  } cases[] = {
      {"bad face line", "HABIT\n1 0 0 30\n0 1 0 x\n", nullptr, "HATEN.DAT"},
      {"bad symmetry matrix", "HABIT\n1 0 0 30\n", " 2\n \n 1 0 0\n 0 1 0\n 0 0 1\n \n-1 0 x\n",
       "HABSYM.LST"},
  };
  const char* files[] = {"asp.AGL",     "asp.BGL",     "asp.TGL",     "asp.NGL",
                         "asp_qev.agl", "asp_qev.bgl", "asp_qev.tgl", "asp_qev.ngl"};
  for (const auto& c : cases) {
    for (const char* name : files) t.write(name, std::string("earlier ") + name + "\n");
    t.write("haten.dat", c.faces);
    if (c.symmetry != nullptr) t.write("HABSYM.LST", c.symmetry);
    try {
      runOn(*this, kCubic);
      ADD_FAILURE() << c.what << ": no file error";
    } catch (const textio::FileError& e) {
      EXPECT_NE(e.file().find(c.file), std::string::npos) << c.what << ": " << e.what();
    }
    for (const char* name : files) EXPECT_EQ(t.read(name), std::string("earlier ") + name + "\n") << c.what;
    EXPECT_TRUE(temporaries(t.path()).empty()) << c.what;
  }
}

// The face file that the BFDH step writes replaces the earlier one only
// when it is complete: on a full disk the error names it and the earlier
// file stays, never a cut file that gives a smaller crystal.
TEST_F(QuavelTest, BfdhFaceFileOnAFullDiskLeavesTheEarlierFile) {
  vx.set.IRSET(shell::irs::Method) = 2;
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  const std::string earlier = "an earlier face file\n1 0 0 10\n0 1 0 10\n0 0 1 10\n";
  t.write("haten.dat", earlier);
  std::string list;
  for (int h = 1; h <= 5; ++h)
    for (int k = 0; k <= 5; ++k) list += textio::fmt::line("(3I4)", h, k, 1) + "\n";
  t.write("pli_face.lst", list + "\n");
  const int code = testing_support::runWithFileSizeLimit(256, [this] {
    try {
      runOn(*this, kCubic);
    } catch (const textio::FileError& e) {
      const bool named = e.error() == "write error (File too large)" && e.file() == "haten.dat";
      return named && e.unit() == 21 ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(t.read("haten.dat"), earlier);
  EXPECT_TRUE(temporaries(t.path()).empty());
}

// The files of an earlier BFDH crystal of the job "asp", each with a text
// of its own, and the list of the next one: what every test of the set
// below starts from.
const char* const kCrystalFiles[] = {"haten.dat",   "asp.AGL",     "asp.BGL",
                                     "asp.TGL",     "asp.NGL",     "asp_qev.agl",
                                     "asp_qev.bgl", "asp_qev.tgl", "asp_qev.ngl",
                                     "asp.svg"};

void layOutAnEarlierCrystal(ShapeFixture& f) {
  f.vx.set.IRSET(shell::irs::Method) = 2;
  f.vx.set.IRSET(shell::irs::UseDummy) = 1;
  for (const char* name : kCrystalFiles) f.t.write(name, std::string("earlier ") + name + "\n");
  f.t.write("pli_face.lst", "   1   0   0\n   1   1   0\n   1   1   1\n\n");
}

// Which of the crystal files hold their earlier text ("earlier"), a new one
// ("new") or are gone ("-").
std::vector<std::string> crystalFileStates(const ShapeFixture& f) {
  std::vector<std::string> states;
  for (const char* name : kCrystalFiles) {
    if (!f.t.exists(name)) {
      states.push_back(std::string(name) + " -");
      continue;
    }
    const bool earlier = f.t.read(name) == std::string("earlier ") + name + "\n";
    states.push_back(std::string(name) + (earlier ? " earlier" : " new"));
  }
  return states;
}

std::vector<std::string> allCrystalFiles(const char* state) {
  std::vector<std::string> states;
  for (const char* name : kCrystalFiles) states.push_back(std::string(name) + " " + state);
  return states;
}

// Killed (SIGKILL, which no handler sees) after each rename of its commit,
// the command leaves files of two crystals side by side; the next command,
// or the next start, puts the earlier crystal's files back whole before it
// writes anything, and says so. Without a kill the whole new set stands,
// and the earlier picture is gone with the earlier files.
TEST_F(QuavelTest, ACommandKilledAtAnyRenameLeavesTheEarlierFilesWholeOnceRecovered) {
  // Nine files each moved aside and put in place, then the picture aside.
  constexpr int kRenames = 9 * 2 + 1;
  for (int after = 1; after <= kRenames; ++after) {
    SCOPED_TRACE("killed after rename " + std::to_string(after));
    layOutAnEarlierCrystal(*this);
    auto done = std::make_shared<int>(0);
    state->rename = [=](const std::filesystem::path& from, const std::filesystem::path& to) {
      const std::error_code ec = kit::fileset::systemRename(from, to);
      if (++*done == after) ::kill(::getpid(), SIGKILL);
      return ec;
    };
    EXPECT_EXIT(runOn(*this, kCubic), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_NE(crystalFileStates(*this), allCrystalFiles("earlier"));
    const std::size_t boxes = kit.messages().size();
    EXPECT_TRUE(recoverEarlierCrystal(vx, "asp"));
    EXPECT_EQ(crystalFileStates(*this), allCrystalFiles("earlier"));
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text,
              "Quavel stopped while it replaced its files: the earlier files are back");
    for (const auto& e : std::filesystem::directory_iterator(t.path()))
      EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  }
  layOutAnEarlierCrystal(*this);
  state->rename = kit::fileset::systemRename;
  EXPECT_EQ(runOn(*this, kCubic), kShapeMade);
  std::vector<std::string> made = allCrystalFiles("new");
  made.back() = "asp.svg -";
  EXPECT_EQ(crystalFileStates(*this), made);
  EXPECT_EQ(t.read("asp_qev.agl"), t.read("asp.AGL"));
}

// A journal that cannot be followed (here: one naming the face file alone,
// with its "backup" beside it, which no commit of Quavel makes) stops the
// command before it writes anything, with the refusal and its cure in a
// box: run on, its commit would write its own journal over that one and the
// undo would be lost. The journal and every file stay as they are.
TEST_F(QuavelTest, AJournalThatCannotBeFollowedStopsTheCommandAndStays) {
  layOutAnEarlierCrystal(*this);
  t.write(".haten.dat.earlier", "not the face file\n");
  const std::string journal =
      test_journal::header("Quavel") +
      test_journal::entry("haten.dat", ".haten.dat.part-Ab12Cd",
                          test_journal::identityOf(t.path() / "haten.dat"), ".haten.dat.earlier",
                          test_journal::identityOf(t.path() / ".haten.dat.earlier"));
  t.write(".quavel-commit", journal);
  EXPECT_EQ(runOn(*this, kCubic), kNoFaceFile);
  ASSERT_FALSE(kit.messages().empty());
  EXPECT_EQ(kit.messages().back().text.rfind(
                "The journal of an earlier run names files that no run of Quavel replaces "
                "together (check the files it names, then remove it)",
                0),
            0u)
      << kit.messages().back().text;
  EXPECT_EQ(t.read(".quavel-commit"), journal);
  EXPECT_EQ(t.read(".haten.dat.earlier"), "not the face file\n");
  EXPECT_EQ(crystalFileStates(*this), allCrystalFiles("earlier"));
}

// A file of the set that does not fit (a file-size limit, as a full disk)
// leaves every file of the earlier crystal, the picture too, and no
// temporary; the error names the file.
TEST_F(QuavelTest, AFileOfTheSetThatDoesNotFitLeavesTheEarlierFilesWhole) {
  layOutAnEarlierCrystal(*this);
  const int code = testing_support::runWithFileSizeLimit(600, [this] {
    try {
      runOn(*this, kCubic);
    } catch (const textio::FileError& e) {
      return e.error() == "write error (File too large)" && e.file() == "asp.AGL" ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(crystalFileStates(*this), allCrystalFiles("earlier"));
  EXPECT_TRUE(temporaries(t.path()).empty());
}

// What a kill leaves outside the commit (temporaries of the set, backups
// after the journal went, the journal's own temporary) the next command
// removes; the files of other programs and the user's stay.
TEST_F(QuavelTest, LeftoversOfAnEarlierCommandAreRemoved) {
  layOutAnEarlierCrystal(*this);
  const char* const leftovers[] = {".haten.dat.part-a1B2c3", ".asp.AGL.part-xYz123",
                                   ".asp_qev.ngl.part-QQQQQQ", ".asp.svg.part-000000",
                                   ".asp.TGL.earlier", "..quavel-commit.part-abcdef"};
  const char* const kept[] = {".bl_100_hit.ins.part-a1B2c3", ".block_a.ins.earlier",
                              "..slabcomposer-commit.part-abcdef", ".asp.AGL.part-toolong1",
                              "asp.AGL.part-abcdef"};
  for (const char* name : leftovers) t.write(name, "left\n");
  for (const char* name : kept) t.write(name, "kept\n");
  EXPECT_EQ(runOn(*this, kCubic), kShapeMade);
  for (const char* name : leftovers) EXPECT_FALSE(t.exists(name)) << name;
  for (const char* name : kept) EXPECT_TRUE(t.exists(name)) << name;
}

TEST_F(QuavelTest, BfdhListOfThreeFormsOnACubicCell) {
  vx.set.IRSET(shell::irs::Method) = 2;
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  t.write("haten.dat", "an earlier face file\n1 0 0 -7\n");
  t.write("pli_face.lst", "   1   0   0\n   1   1   0\n   1   1   1\n\n");
  EXPECT_EQ(runOn(*this, kCubic), kShapeMade);
  EXPECT_EQ(t.read("haten.dat"),
            " 1 / d input file (leave this line)\n"
            "   1   0   0       10.\n  -1   0   0       10.\n"
            "   1   1   0       10.\n  -1  -1   0       10.\n"
            "   1   1   1       10.\n  -1  -1  -1       10.\n");
  EXPECT_EQ(log(),
            " 1 / d PLANE List after SYMMOPS\n"
            "              ASEM(100/AE)       (1/d)\n"
            "   1   0   0     10.0000      5.0000\n"
            "  -1   0   0     10.0000      5.0000\n"
            "   1   1   0     10.0000      3.5355\n"
            "  -1  -1   0     10.0000      3.5355\n"
            "   1   1   1     10.0000      2.8868\n"
            "  -1  -1  -1     10.0000      2.8868\n"
            " \n"
            " 1 / d\n"
            "   1   0   0     17.3205\n"
            "  -1   0   0     17.3205\n"
            "   1   1   0     12.2474\n"
            "  -1  -1   0     12.2474\n"
            "   1   1   1     10.0000\n"
            "  -1  -1  -1     10.0000\n"
            " \n"
            " 8  corners\n"
            " \n"
            " Inter Face Angles\n"
            "  1  0  0    1  1  0    45.000\n"
            "  1  0  0    1  1  1    54.736\n"
            "  1  1  0    1  1  1    35.264\n"
            "  1  0  0   -1 -1 -1   125.264\n"
            "  1  1  0   -1 -1 -1   144.736\n"
            "  1  0  0   -1 -1  0   135.000\n"
            " -1 -1  0    1  1  1   144.736\n"
            " -1 -1  0   -1 -1 -1    35.264\n"
            " -1  0  0    1  1  0   135.000\n"
            " -1  0  0    1  1  1   125.264\n"
            " -1  0  0   -1 -1 -1    54.736\n"
            " -1  0  0   -1 -1  0    45.000\n"
            " \n"
            "   Plane          C.Dist.\n"
            "   1   0   0      0.5774    4\n"
            "  -1   0   0      0.5774    4\n"
            "   1   1   0      0.8165    4\n"
            "  -1  -1   0      0.8165    4\n"
            "   1   1   1      1.0000    4\n"
            "  -1  -1  -1      1.0000    4\n"
            " \n");
}

TEST_F(QuavelTest, ThreeFormsExpandedByEightOperations) {
  t.write("haten.dat", "HABIT\n 1 0 0 30\n 0 1 1 40\n 1 1 1 50\n");
  t.write("HABSYM.LST", kMmm);
  const crystal::Cell ortho{5.0f, 8.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  EXPECT_EQ(runOn(*this, ortho), kShapeMade);
  EXPECT_EQ(vx.set.IRSET(shell::irs::Centric), 1);
  const std::string listed = log().substr(log().find(" Centric SG\n"));
  EXPECT_EQ(listed,
            " Centric SG\n"
            " PLANE List after SYMMOPS\n"
            "              ASEM(100/AE)       (1/d)\n"
            "   1   0   0      3.3333      2.5000\n"
            "  -1   0   0      3.3333      2.5000\n"
            "   0   1   1      2.5000      3.1235\n"
            "   0   1  -1      2.5000      3.1235\n"
            "   0  -1   1      2.5000      3.1235\n"
            "   0  -1  -1      2.5000      3.1235\n"
            "   1   1   1      2.0000      1.9518\n"
            "  -1  -1   1      2.0000      1.9518\n"
            "  -1   1  -1      2.0000      1.9518\n"
            "   1  -1  -1      2.0000      1.9518\n"
            "  -1  -1  -1      2.0000      1.9518\n"
            "   1   1  -1      2.0000      1.9518\n"
            "   1  -1   1      2.0000      1.9518\n"
            "  -1   1   1      2.0000      1.9518\n"
            " 216  corners\n"
            " Plane no. 7  No corners on 1 1 1\n"
            " Plane no. 8  No corners on -1 -1 1\n"
            " Plane no. 9  No corners on -1 1 -1\n"
            " Plane no. 10  No corners on 1 -1 -1\n"
            " Plane no. 11  No corners on -1 -1 -1\n"
            " Plane no. 12  No corners on 1 1 -1\n"
            " Plane no. 13  No corners on 1 -1 1\n"
            " Plane no. 14  No corners on -1 1 1\n"
            " \n"
            " Inter Face Angles\n"
            "  1  0  0    0  1  1    90.000\n"
            "  1  0  0    0  1 -1    90.000\n"
            "  0  1  1    0  1 -1    77.320\n"
            "  1  0  0    0 -1  1    90.000\n"
            "  0  1  1    0 -1  1   102.680\n"
            "  1  0  0    0 -1 -1    90.000\n"
            "  0  1 -1    0 -1 -1   102.680\n"
            "  0 -1  1    0 -1 -1    77.320\n"
            " -1  0  0    0  1  1    90.000\n"
            " -1  0  0    0  1 -1    90.000\n"
            " -1  0  0    0 -1  1    90.000\n"
            " -1  0  0    0 -1 -1    90.000\n"
            " \n"
            "   Plane          C.Dist.\n"
            "   1   0   0      3.0000    4\n"
            "  -1   0   0      3.0000    4\n"
            "   0   1   1      4.0000    4\n"
            "   0   1  -1      4.0000    4\n"
            "   0  -1   1      4.0000    4\n"
            "   0  -1  -1      4.0000    4\n"
            " \n")
      << log();
  EXPECT_EQ(state->planes.NPLANE, 14);
  // A box of the {100} and {011} faces; the {111} planes lie beyond it.
  EXPECT_EQ(kit.messages().size(), 8u);
  EXPECT_EQ(t.read("asp.AGL"),
            kHeading +
                "Q  1 1      3.0000    5.1225   -0.0000 11.0 .05\n"
                "Q  2 1      3.0000   -0.0000    6.4031 11.0 .05\n"
                "Q  7 1      3.0000    0.0000   -6.4031 11.0 .05\n"
                "Q 12 1      3.0000   -5.1225    0.0000 11.0 .05\n"
                "Q 37 1     -3.0000    5.1225   -0.0000 11.0 .05\n"
                "Q 38 1     -3.0000   -0.0000    6.4031 11.0 .05\n"
                "Q 43 1     -3.0000    0.0000   -6.4031 11.0 .05\n"
                "Q 48 1     -3.0000   -5.1225    0.0000 11.0 .05\n"
                "q1   1      3.0000    0.0000    0.0000 11.0 .05\n"
                "q1   1     -3.0000   -0.0000   -0.0000 11.0 .05\n"
                "q1   1      0.0000    2.5612    3.2016 11.0 .05\n"
                "q1   1      0.0000    2.5612   -3.2016 11.0 .05\n"
                "q1   1      0.0000   -2.5612    3.2016 11.0 .05\n"
                "q1   1      0.0000   -2.5612   -3.2016 11.0 .05\n"
                "q1X  1      3.6000   -0.0000    0.0000 11.0 .05\n"
                "q1X  1     -3.6000   -0.0000   -0.0000 11.0 .05\n"
                "q1X  1      0.0872    3.1561    3.7591 11.0 .05\n"
                "q1X  1      0.0872    3.1561   -3.7591 11.0 .05\n"
                "q1X  1     -0.0872   -3.1561    3.7591 11.0 .05\n"
                "q1X  1     -0.0872   -3.1561   -3.7591 11.0 .05\n"
                "HKLF 4\n");
}

TEST_F(QuavelTest, VerboseSummaryBeforeTheCornerSearch) {
  vx.set.IRSET(shell::irs::Verbose) = 1;
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  t.write("haten.dat", "HABIT\n 1 0 0 30\n 0 1 0 40\n");
  runOn(*this, kCubic);
  const std::string summary = "EMAX EMIN      40.0000     30.0000\n"
                              "  PLANES  2\n"
                              " \n"
                              "  PLANE    PLANE     PLANE     D1\n";
  EXPECT_NE(log().find("      5.0000\n" + summary), std::string::npos) << log();
}

TEST_F(QuavelTest, MissingSymmetryFileBuildsFromThePlanesAsRead) {
  t.write("haten.dat", "HABIT\n 1 0 0 30\n 0 1 0 40\n");
  // Two planes make no corner and no crystal: code 5 in place of the 1 of
  // the missing symmetry file.
  EXPECT_EQ(runOn(*this, kCubic), kNoCrystal);
  EXPECT_EQ(state->planes.NPLANE, 2);
  EXPECT_NE(log().find(" Symmetry file HABSYM.LST not found: planes not expanded\n"),
            std::string::npos);
  // Each plane without corners is reported in the log, the atom file is
  // empty, and the one box names the line along which the shape is open.
  EXPECT_NE(log().find(" Plane no. 1  No corners on 1 0 0\n"
                       " Plane no. 2  No corners on 0 1 0\n"),
            std::string::npos);
  EXPECT_EQ(t.read("asp_qev.agl"), kHeading + "HKLF 4\n");
  const std::vector<std::string> m = messageTexts();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0],
            "HABSYM.LST not found: the planes were not expanded by symmetry\r"
            "Put HABSYM.LST with the symmetry operations of the space group into the job folder "
            "and run Quavel again");
  EXPECT_TRUE(m[1].starts_with("No crystal built\r"
                               "The faces do not enclose a crystal: the shape is open in the "
                               "direction [0 0 1]\r"));
}

TEST_F(QuavelTest, CornersThatAreNoFinitePointsAreNotKept) {
  // One weight of 1e30 scales the others to about 1e-28: their plane
  // vectors are so long that every determinant overflows and no corner is
  // a finite point. The crystal has no corners, and no NaN reaches a file.
  t.write("haten.dat", "HABIT\n1 0 0 1e30\n-1 0 0 5\n0 1 0 5\n0 -1 0 5\n0 0 1 5\n0 0 -1 5\n");
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  for (int verbose : {0, 1}) {
    vx.set.IRSET(shell::irs::Verbose) = verbose;
    state = ShapeState::create();
    EXPECT_EQ(runOn(*this, kCubic), kNoCrystal);
    EXPECT_TRUE(state->corners.kept.empty()) << verbose;
    EXPECT_EQ(t.read("asp.AGL"), kHeading + "HKLF 4\n") << verbose;
    for (const char* name : {"asp.BGL", "asp.TGL", "asp.NGL"}) EXPECT_EQ(t.read(name), "") << name;
  }
}

// A face file: a title and one record "h k l weight" per plane.
std::string faceFile(const std::vector<std::pair<Miller, std::string>>& records) {
  std::string text = "faces\n";
  for (const auto& [hkl, weight] : records) {
    text += std::to_string(hkl[0]) + " " + std::to_string(hkl[1]) + " " + std::to_string(hkl[2]) +
            " " + weight + "\n";
  }
  return text;
}

const std::vector<std::pair<Miller, std::string>> kCubeFaces = {
    {{1, 0, 0}, "10"}, {{-1, 0, 0}, "10"}, {{0, 1, 0}, "10"},
    {{0, -1, 0}, "10"}, {{0, 0, 1}, "10"}, {{0, 0, -1}, "10"}};

// The messages shown since `from`.
std::vector<std::string> boxesSince(const kit::FakeKit& kit, std::size_t from) {
  std::vector<std::string> texts;
  for (std::size_t i = from; i < kit.messages().size(); ++i) texts.push_back(kit.messages()[i].text);
  return texts;
}

// A command whose planes leave no crystal ends with one box that says so
// and why, and in place of the boxes of the faces without corners; the
// viewer files hold no crystal.
TEST_F(QuavelTest, NoCrystalGetsOneBoxWithTheReason) {
  // Top and bottom and 21 sides at one distance: the top face has 21 corners.
  std::vector<std::pair<Miller, std::string>> prism = {{{0, 0, 1}, "10"}, {{0, 0, -1}, "10"}};
  for (const Miller& side : std::vector<Miller>{
           {1, 0, 0},  {2, 1, 0},   {1, 1, 0},  {1, 2, 0},   {0, 1, 0},   {-1, 2, 0}, {-1, 1, 0},
           {-2, 1, 0}, {-1, 0, 0},  {-2, -1, 0}, {-1, -1, 0}, {-1, -2, 0}, {0, -1, 0}, {1, -2, 0},
           {1, -1, 0}, {2, -1, 0},  {3, 1, 0},  {1, 3, 0},   {-3, -1, 0}, {-1, -3, 0}, {3, -1, 0}})
    prism.push_back({side, "10"});
  std::vector<std::pair<Miller, std::string>> huge = kCubeFaces;
  huge[0].second = "1e38";
  const std::string open = "Add faces on that side to the face list, or give the symmetry file "
                           "that adds them";
  struct Case {
    const char* what;
    std::string faces;
    int code;
    std::vector<std::string> boxes;
    std::string atoms;  // the atom file after its heading
  } cases[] = {
      {"a face of 21 corners", faceFile(prism), kTooManyCorners,
       {"No crystal built\rToo many corners: more than 20 on one face"}, ""},
      {"a weight of 1e38", faceFile(huge), kNoCrystal,
       {"No crystal built\rThe crystal is too small for the viewer files (size 1.56E-36): raise "
        "the smallest weights of the face list"},
       "HKLF 4\n"},
      {"three planes of one zone",
       faceFile({{{1, 0, 0}, "10"}, {{0, 1, 0}, "10"}, {{1, 1, 0}, "10"}}), kNoCrystal,
       {"No crystal built\rThe faces do not enclose a crystal: the shape is open in the direction "
        "[0 0 1]\r" + open},
       "HKLF 4\n"},
      // One corner, on no face of three corners: no crystal either, and the
      // faces without corners get no box of their own.
      {"three faces meeting at one corner, a fourth beyond it",
       faceFile({{{1, 0, 0}, "10"}, {{0, 1, 0}, "10"}, {{0, 0, 1}, "10"}, {{1, 1, 1}, "100"}}),
       kNoCrystal,
       {"No crystal built\rThe faces do not enclose a crystal: the shape is open in the direction "
        "[0 0 -1]\r" + open},
       "Q  1 1      1.0000    1.0000    1.0000 11.0 .05\nHKLF 4\n"},
      // The open piece that five faces of a cube leave is no crystal either:
      // its corners, but no face, reach the viewer files.
      {"five faces of a cube", faceFile({kCubeFaces.begin(), kCubeFaces.end() - 1}), kNoCrystal,
       {"No crystal built\rThe faces do not enclose a crystal: the shape is open in the direction "
        "[0 0 -1]\r" + open},
       "Q  1 1      1.0000    1.0000    1.0000 11.0 .05\n"
       "Q  2 1      1.0000   -1.0000    1.0000 11.0 .05\n"
       "Q  3 1     -1.0000    1.0000    1.0000 11.0 .05\n"
       "Q  4 1     -1.0000   -1.0000    1.0000 11.0 .05\nHKLF 4\n"},
      // Four planes meeting in one point: every face lists three corner
      // entries, all at that point, which make no polygon.
      {"four planes meeting in one point",
       faceFile({{{1, 0, 1}, "10"}, {{-1, 0, 1}, "10"}, {{0, 1, 1}, "10"}, {{0, -1, 1}, "10"}}),
       kNoCrystal,
       {"No crystal built\rThe faces do not enclose a crystal: the shape is open in the direction "
        "[1 1 -1]\r" + open},
       "Q  1 1     -0.0000   -0.0000    1.4142 11.0 .05\n"
       "Q  2 1     -0.0000    0.0000    1.4142 11.0 .05\n"
       "Q  3 1     -0.0000   -0.0000    1.4142 11.0 .05\n"
       "Q  4 1      0.0000    0.0000    1.4142 11.0 .05\nHKLF 4\n"},
      {"no planes", "faces\n", kNoCrystal,
       {"No crystal built\rThe faces do not enclose a crystal: the face list holds no planes\r" +
        open},
       "HKLF 4\n"},
      // Nothing to read at all: the same box, not a fatal file error.
      {"an empty face file", "", kNoCrystal,
       {"No crystal built\rThe faces do not enclose a crystal: the face list holds no planes\r" +
        open},
       "HKLF 4\n"},
      {"a face file of NULs", std::string(2000, '\0'), kNoCrystal,
       {"No crystal built\rThe faces do not enclose a crystal: the face list holds no planes\r" +
        open},
       "HKLF 4\n"},
  };
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.write("haten.dat", c.faces);
    state = ShapeState::create();
    const std::size_t before = kit.messages().size();
    EXPECT_EQ(runOn(*this, kCubic), c.code);
    EXPECT_EQ(boxesSince(kit, before), c.boxes);
    EXPECT_EQ(kit.messages().back().icon, kit::BoxIcon::Exclamation);
    EXPECT_EQ(t.read("asp.AGL"), kHeading + c.atoms);
    EXPECT_EQ(t.read("asp.TGL"), "");
    EXPECT_EQ(t.read("asp.BGL"), "");
  }
  // The six faces of a cube make a crystal: no box.
  t.write("haten.dat", faceFile(kCubeFaces));
  state = ShapeState::create();
  const std::size_t before = kit.messages().size();
  EXPECT_EQ(runOn(*this, kCubic), kShapeMade);
  EXPECT_EQ(kit.messages().size(), before);
}

// A crystal whose corners lie so far out that the atom file cannot hold
// them (a face at a small angle to the sides of a thin prism) writes no
// viewer file: one box names the file, the corner and the cure, and the
// earlier files and their copies stay. Just within the fields the crystal
// is written as ever. The same face in a nearly flat cell under BFDH makes
// a needle far thinner than the files print: no crystal, and a box says
// why.
TEST_F(QuavelTest, CrystalBeyondTheFieldsOfTheAtomFileWritesNoViewerFile) {
  const std::string head =
      "No crystal built: the viewer files were not written, the earlier ones stay";
  const std::string field = " does not fit its field (F10.4, -9999.9999 to 99999.9999)";
  const std::string asemCure =
      "The faces of haten.dat and their weights make a crystal that reaches too far for the "
      "viewer files: lower all its weights in the same proportion (once the largest is below 90 "
      "the crystal shrinks with them, keeping its shape), or leave out the faces that make it so "
      "long";
  const std::vector<std::pair<Miller, std::string>> prism = {
      {{1, 0, 0}, "1"}, {{-1, 0, 0}, "1"}, {{0, 1, 0}, "1"}, {{0, -1, 0}, "1"}};
  auto capped = [&](const char* weight, bool bothEnds) {
    std::vector<std::pair<Miller, std::string>> faces = prism;
    faces.push_back({{-1000, 0, -1}, weight});
    if (bothEnds) faces.push_back({{1000, 0, 1}, weight});
    return faceFile(faces);
  };
  struct Case {
    const char* what;
    int method;
    crystal::Cell cell;
    std::string faces;  // haten.dat, or pli_face.lst under BFDH
    int code;
    std::vector<std::string> boxes;
  } cases[] = {
      {"a prism with caps at a small angle", 1, kCubic, capped("100", true), kViewerFieldMisfit,
       {head + "\rasp.AGL: corner 1: z = -10100.004" + field + "\r" + asemCure}},
      {"the open prism with one such cap", 1, kCubic, capped("100", false), kViewerFieldMisfit,
       {head + "\rasp.AGL: corner 1: z = -10100.004" + field + "\r" + asemCure}},
      {"the prism with its caps nearer", 1, kCubic, capped("90", true), kShapeMade, {}},
  };
  const char* files[] = {"asp.AGL",     "asp.BGL",     "asp.TGL",     "asp.NGL",
                         "asp_qev.agl", "asp_qev.bgl", "asp_qev.tgl", "asp_qev.ngl"};
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : files) t.write(name, std::string("earlier ") + name + "\n");
    vx.set.IRSET(shell::irs::Method) = c.method;
    t.write(c.method == 2 ? "pli_face.lst" : "haten.dat", c.faces);
    shell::statusText(vx, shell::part::Progress, "Quavel running ASEM");
    state = ShapeState::create();
    const std::size_t before = kit.messages().size();
    const std::size_t logged = log().size();
    EXPECT_EQ(runOn(*this, c.cell), c.code);
    EXPECT_EQ(boxesSince(kit, before), c.boxes);
    EXPECT_TRUE(temporaries(t.path()).empty());
    if (c.code == kShapeMade) {
      const std::string atoms = t.read("asp.AGL");
      EXPECT_NE(atoms.find("Q  1 1      0.1000    0.1000-9100.0039 11.0 .05\n"), std::string::npos)
          << atoms;
      EXPECT_EQ(t.read("asp_qev.agl"), atoms);
      continue;
    }
    for (const char* name : files) EXPECT_EQ(t.read(name), std::string("earlier ") + name + "\n");
    EXPECT_EQ(kit.statusText(4), " ");
    // The box's lines close the run log.
    std::string lines = " " + c.boxes[0] + "\n";
    for (std::size_t at = 0; (at = lines.find('\r', at)) != std::string::npos;) {
      lines.replace(at, 1, "\n ");
    }
    EXPECT_TRUE(log().substr(logged).ends_with(lines)) << log().substr(logged);
  }
  // A face at a small angle in a nearly flat cell under BFDH: a needle
  // 11485 long and 1e-8 of that thick, no face of which the files can show.
  vx.set.IRSET(shell::irs::Method) = 2;
  t.write("pli_face.lst", "   1   0   0\n   0   1   0\n 999   0   1\n\n");
  state = ShapeState::create();
  const std::size_t before = kit.messages().size();
  EXPECT_EQ(runOn(*this, {10, 10, 10, 90, 175, 90}), kNoCrystal);
  EXPECT_EQ(boxesSince(kit, before),
            std::vector<std::string>{"No crystal built\rNo face of the crystal (size 1.15E+04) is "
                                     "wider than 1E-05 of its size: leave out the faces "
                                     "that meet at small angles"});
  EXPECT_EQ(t.read("asp.TGL"), "");
}

// Records of the face file after the 100th are not read: one box says how
// many, and the rest of the command is the one on the first 100 records.
// The 20 records left out would have cut the corners off the cube.
TEST_F(QuavelTest, RecordsAfterTheHundredthGetOneBoxAndTheRunOfTheFirstHundred) {
  std::vector<std::pair<Miller, std::string>> records = kCubeFaces;
  for (int h = -2; h <= 2 && records.size() < 100; ++h)
    for (int k = -2; k <= 2 && records.size() < 100; ++k)
      for (int l = -2; l <= 2 && records.size() < 100; ++l)
        if ((h != 0) + (k != 0) + (l != 0) >= 2) records.push_back({{h, k, l}, "99"});
  ASSERT_EQ(records.size(), 100u);
  const std::vector<std::pair<Miller, std::string>> first100 = records;
  for (int i = 0; i < 20; ++i) records.push_back({{i % 2 ? 1 : -1, i % 4 < 2 ? 1 : -1, 1}, "5"});
  vx.set.IRSET(shell::irs::UseDummy) = 1;

  struct Run {
    std::vector<std::string> boxes;
    std::string log;
    std::vector<std::string> viewerFiles;
  };
  auto run = [&](const std::vector<std::pair<Miller, std::string>>& faces) {
    t.write("haten.dat", faceFile(faces));
    state = ShapeState::create();
    const std::size_t boxes = kit.messages().size();
    const std::size_t logged = log().size();
    EXPECT_EQ(runOn(*this, kCubic), kShapeMade);
    Run r{boxesSince(kit, boxes), log().substr(logged), {}};
    for (const char* name : {"asp.AGL", "asp.BGL", "asp.TGL", "asp.NGL"})
      r.viewerFiles.push_back(t.read(name));
    return r;
  };
  const Run all = run(records);
  const Run cut = run(first100);
  const std::string line = " Too many planes: 20 records of haten.dat after the 100th not read";
  ASSERT_FALSE(all.boxes.empty());
  EXPECT_EQ(all.boxes[0], line);
  EXPECT_EQ(std::vector<std::string>(all.boxes.begin() + 1, all.boxes.end()), cut.boxes);
  const std::size_t at = all.log.find(line + "\n");
  ASSERT_NE(at, std::string::npos) << all.log;
  EXPECT_EQ(all.log.substr(0, at) + all.log.substr(at + line.size() + 1), cut.log);
  EXPECT_EQ(all.viewerFiles, cut.viewerFiles);
  // The cube, with its eight corners.
  EXPECT_EQ(std::count(cut.viewerFiles[0].begin(), cut.viewerFiles[0].end(), 'Q'), 8);
}

// Records left out and planes that the symmetry expansion drops share one
// box, which the run log keeps too.
TEST_F(QuavelTest, PlanesLeftOutByTheHundredPlacesShareOneBox) {
  const std::string identity = " 1\n \n1 0 0\n0 1 0\n0 0 1\n";
  // General planes: the one-operation file adds the opposite of each.
  auto general = [](int n) {
    std::vector<std::pair<Miller, std::string>> r;
    for (int i = 1; i <= n; ++i) r.push_back({{1, i, i + 31}, "10"});
    return r;
  };
  struct Case {
    const char* what;
    int records;
    bool dummy;  // "Use Dummy": no symmetry expansion
    std::string box;
  } cases[] = {
      {"100 records, not expanded", 100, true, ""},
      {"101 records, not expanded", 101, true,
       " Too many planes: 1 record of haten.dat after the 100th not read"},
      {"60 records and their opposites", 60, false,
       " Too many planes: 20 planes made from haten.dat beyond the 100th dropped"},
      {"99 records and their opposites", 99, false,
       " Too many planes: 98 planes made from haten.dat beyond the 100th dropped"},
      {"102 records and their opposites", 102, false,
       " Too many planes: 2 records of haten.dat after the 100th not read, 100 planes beyond the "
       "100th dropped"},
  };
  t.write("HABSYM.LST", identity);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vx.set.IRSET(shell::irs::UseDummy) = c.dummy ? 1 : 0;
    t.write("haten.dat", faceFile(general(c.records)));
    state = ShapeState::create();
    const std::size_t boxes = kit.messages().size();
    const std::size_t logged = log().size();
    runOn(*this, kCubic);
    std::vector<std::string> shown = boxesSince(kit, boxes);
    std::erase_if(shown, [](const std::string& b) { return !b.starts_with(" Too many planes"); });
    EXPECT_EQ(shown, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    EXPECT_EQ(log().find(" Too many planes", logged) != std::string::npos, !c.box.empty());
    if (!c.box.empty()) {
      EXPECT_NE(log().find(c.box + "\n", logged), std::string::npos);
    }
    EXPECT_EQ(state->planes.NPLANE, std::min(100, c.dummy ? c.records : 2 * c.records));
  }
}

TEST_F(QuavelTest, PlaneDirectionsComeFromTheCellPassedNotTheLatestAnalysis) {
  t.write("haten.dat", "HABIT\n 1 0 0 30\n");
  t.write("HABSYM.LST", " 1\n \n1 0 0\n0 1 0\n0 0 1\n");
  const crystal::Cell other{20.0f, 7.0f, 9.0f, 90.0f, 100.0f, 90.0f};
  crystal::Mat3 m{};
  ASSERT_TRUE(crystal::MATL(other, m, vx.ort.RECMAT));  // a slice of another structure
  crystal::Recmat own{};
  ASSERT_TRUE(crystal::MATL(kCubic, m, own));
  runOn(*this, kCubic);
  EXPECT_EQ(state->RECMAT, own);
}

TEST_F(QuavelTest, QuavelNamesTheFilesWithTheJobName) {
  t.write("haten.dat", "HABIT\n 1 0 0 30\n");
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  int IERR = -1;
  QUAVEL(vx, kCubic, 3, IERR, "aspirin", vx.job.DRIVE);
  EXPECT_EQ(IERR, kNoCrystal);  // one plane: no crystal
  EXPECT_EQ(t.read("asp.AGL"), kHeading + "HKLF 4\n");
  EXPECT_EQ(t.read("asp_qev.tgl"), "");
}

}  // namespace
}  // namespace shape
