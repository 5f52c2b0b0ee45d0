// FWSELECT and the menu commands whose effects the recording kit shows best.
#include <gtest/gtest.h>

#include "fake_kit.h"
#include "file_size_limit.h"
#include "faces/analyse.h"
#include "shell/commands.h"
#include "shell/event_loop.h"
#include "context/file_select.h"
#include "temp_dir.h"

namespace shell {
namespace {

TEST(FileSelect, StemOfPath) {
  struct Case {
    std::string path;
    std::optional<std::string> stem;
  } cases[] = {
      {"/w/job.a.ins", "job.a"},
      {"/w/job", "job"},            // no extension: the whole name
      {"/w.d/job", "job"},          // a dot in a folder starts no extension
      {"/w/j.mmf", "j"},
      {"/w/.hidden", std::nullopt},
      {"/w/", std::nullopt},
      {"/" + std::string(60, 'n') + ".mmf", std::string(50, 'n')},
  };
  for (const Case& c : cases) EXPECT_EQ(stemOfPath(c.path), c.stem) << c.path;
  EXPECT_TRUE(pathHasBlank("/my jobs/a.mmf"));
  EXPECT_TRUE(pathHasBlank("/jobs/a b.mmf"));
  EXPECT_FALSE(pathHasBlank("  /jobs/ab.mmf  "));
}

struct KitFixture : ::testing::Test {
  TempDir t;
  CurrentFolder here{t.path()};
  kit::FakeKit kit;
  Vorfax vx{kit};
  const Cell cell{10.f, 11.f, 12.f, 90.f, 90.f, 90.f};

  KitFixture() {
    vx.job.JNAME = "asp";
    vx.job.NJ = 3;
    vx.job.DRIVE = t.path() / "exe";
  }
  std::vector<std::string> messageTexts() const {
    std::vector<std::string> m;
    for (const auto& r : kit.messages()) m.push_back(r.text);
    return m;
  }
};

// A full disk while the H-bond list template is written is a write error
// naming it, and no cut template is left to be taken for the list; the
// editor is not started.
TEST_F(KitFixture, AnHbListTemplateCutShortIsNotLeft) {
  const int code = testing_support::runWithFileSizeLimit(100, [this] {
    try {
      editHbListCommand(vx);
    } catch (const textio::FileError& e) {
      const bool named = e.error() == "write error (File too large)" &&
                         e.file() == "asp_hb.lst" && e.unit() == 19;
      return named && kit.commands().empty() ? 0 : 2;
    }
    return 1;  // taken for a success
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(t.exists("asp_hb.lst"));
  EXPECT_EQ(temporaries(t.path()), std::vector<std::string>{});
}

TEST_F(KitFixture, FileSelectRefusesBlanksAndSplitsTheChoice) {
  t.write("my jobs/a.mmf", "");
  t.write("jobs/run.2.mmf", "");
  kit.queueFile((t.path() / "my jobs/a.mmf").string());
  kit.queueFile((t.path() / "jobs/run.2.mmf").string());
  std::string JNAME = "old", DLINE;
  int flag = 1;
  FWSELECT(vx, "Find Jobname and Directory", JNAME, flag, DLINE);
  EXPECT_EQ(flag, 8);  // a choice
  EXPECT_EQ(JNAME, "run.2");
  EXPECT_EQ(std::filesystem::path(DLINE), t.path() / "jobs");
  EXPECT_EQ(std::filesystem::current_path(), t.path() / "jobs");
  ASSERT_EQ(kit.messages().size(), 1u);
  EXPECT_EQ(kit.messages()[0].text, "Spaces not allowed in Folder Names");
  EXPECT_EQ(kit.messages()[0].icon, kit::BoxIcon::Information);
  // Both showings offer the job-file filter.
  const auto shown = kit.callsOf("WSelectFile");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].args[0], shown[1].args[0]);
  EXPECT_EQ(shown[0].args[3], "Find Jobname and Directory");

  // The slice analysis's call: the structure-file filter, and 8 again.
  t.write("slices/s1.INS", "");
  kit.queueFile((t.path() / "slices/s1.INS").string());
  flag = 100;
  FWSELECT(vx, "Find Slice INS file", JNAME, flag, DLINE);
  EXPECT_EQ(flag, 8);
  EXPECT_EQ(JNAME, "s1");
  EXPECT_NE(kit.callsOf("WSelectFile")[2].args[0], shown[0].args[0]);
}

TEST_F(KitFixture, FileSelectCancelLeavesEverything) {
  std::string JNAME = "old", DLINE = "dl";
  int flag = 100;
  kit.queueFile(std::nullopt);
  FWSELECT(vx, "Find Slice INS file", JNAME, flag, DLINE);
  EXPECT_EQ(flag, kSelectCancelled);
  EXPECT_EQ(JNAME, "old");
  EXPECT_EQ(DLINE, "dl");
}

TEST_F(KitFixture, ConsoleCopiesTheProgramsAndDropsPlironInp) {
  t.write("exe/pliron", "p");
  t.write("exe/slabcomposer", "s");
  t.write("PLIRON.INP", "CELL\n");
  runCommand(vx, option::DosWindow, cell, '1');
  EXPECT_EQ(t.read("pliron"), "p");
  EXPECT_EQ(t.read("slabcomposer"), "s");
  EXPECT_FALSE(t.exists("PLIRON.INP"));
  ASSERT_EQ(kit.commands().size(), 1u);
  EXPECT_EQ(kit.commands()[0].argv, (kit::Argv{(t.path() / "exe" / "console").string()}));
  EXPECT_EQ(kit.commands()[0].flags, 0);  // visible, not awaited
}

// The help viewer shows its text on vorfax's own terminal: it runs hidden
// and vorfax waits for it, from "&Help" and from the plain job's
// "&Analyse Faces".
TEST_F(KitFixture, HelpRunsHiddenAndAwaited) {
  t.write("ru_aty.lst", "C1 1 0.1\n");
  vx.set.IRSET(irs::PlainJob) = 1;
  runCommand(vx, option::Help, cell, '1');
  runCommand(vx, option::AnalyseFaces, cell, '1');
  ASSERT_EQ(kit.commands().size(), 2u);
  for (const auto& c : kit.commands()) {
    EXPECT_EQ(c.argv, (kit::Argv{(t.path() / "exe" / "help").string(),
                                 (t.path() / "exe" / "vorfax_help.txt").string()}));
    EXPECT_EQ(c.flags, kit::CommandHidden | kit::CommandWait);
  }
}

TEST_F(KitFixture, QuavelStartsTheViewerOnlyWhenTheShapeWasMadeOrUnderBfdhOnAList) {
  // No face file: under ASEM the crystal shape ends with code 4, no viewer.
  runCommand(vx, option::Quavel, cell, '7');
  EXPECT_TRUE(kit.commands().empty());
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"File not Found Run HABIT"});
  auto texts = kit.callsOf("WStatusBarText");
  EXPECT_EQ(texts[texts.size() - 2].args[1], "Quavel running ASEM");
  EXPECT_EQ(kit.statusText(4), " ");

  runCommand(vx, option::BfdhXtal, cell, '7');
  EXPECT_EQ(vx.set.IRSET(irs::Method), 2);
  EXPECT_EQ(kit.messages().size(), 1u);
  // Under BFDH without a BFDH list: the editor shows the (missing) list, its
  // box follows, and no crystal is shown: the viewer would show the files
  // of an earlier crystal.
  t.write("asp.AGL", "an earlier crystal\n");
  runCommand(vx, option::Quavel, cell, '7');
  ASSERT_EQ(kit.commands().size(), 1u);
  EXPECT_EQ(kit.commands()[0].argv,
            (kit::Argv{(t.path() / "exe" / "pfe32").string(), "pli_face.lst"}));
  ASSERT_EQ(kit.messages().size(), 2u);
  EXPECT_TRUE(kit.messages()[1].text.starts_with("pli_face.lst not found"));
  EXPECT_EQ(kit.statusText(4), " ");

  // With the list every other code counts as success: no symmetry file
  // (code 1), and still the viewer starts.
  t.write("pli_face.lst", "1 0 0\n0 1 0\n0 0 1\n\n");
  runCommand(vx, option::Quavel, cell, '7');
  ASSERT_EQ(kit.commands().size(), 3u);
  EXPECT_EQ(kit.commands()[2].argv,
            (kit::Argv{(t.path() / "exe" / "vupl").string(), "asp", "7"}));
  EXPECT_EQ(kit.commands()[2].flags, kit::CommandWait);
  EXPECT_EQ(kit.statusText(4), "Quavel finished");
  texts = kit.callsOf("WStatusBarText");
  EXPECT_EQ(texts[texts.size() - 2].args[1], "Quavel running 1 / d");
}

// After the crystal shape: "Quavel finished" only for a crystal. A command
// that built no crystal (too many corners, no corners) has shown its box;
// the viewer starts on the files without a crystal, so that it shows none
// in place of an earlier one, and status part 4 is cleared.
TEST_F(KitFixture, QuavelFinishedOnlyForACrystal) {
  std::string prism = "prism\n0 0 1 10\n0 0 -1 10\n";
  for (const char* side : {"1 0", "2 1", "1 1", "1 2", "0 1", "-1 2", "-1 1", "-2 1", "-1 0",
                           "-2 -1", "-1 -1", "-1 -2", "0 -1", "1 -2", "1 -1", "2 -1", "3 1", "1 3",
                           "-3 -1", "-1 -3", "3 -1"})
    prism += std::string(side) + " 0 10\n";
  const std::string cube = "1 0 0 10\n-1 0 0 10\n0 1 0 10\n0 -1 0 10\n0 0 1 10\n0 0 -1 10\n";
  struct Case {
    const char* what;
    std::string faces;
    bool viewer;
    const char* status;    // status part 4 at the end
    int viewerStatus = 0;  // how the viewer ends
  } cases[] = {
      {"a crystal", "cube\n" + cube, true, "Quavel finished"},
      // The viewer could not write its picture (and said so): no success.
      {"a crystal the viewer failed to draw", "cube\n" + cube, true, " ", 1},
      {"a face of 21 corners", prism, true, " "},
      // The viewer, started on files without a crystal, removed the
      // earlier picture and ended with 1: this is no failure to draw.
      {"a face of 21 corners, the viewer ending with 1", prism, true, " ", 1},
      {"a weight of 1e38", "huge\n1 0 0 1e38\n" + cube.substr(cube.find('-')), true, " "},
      {"a negative weight", "negative\n1 0 0 -10\n", false, "Quavel running ASEM"},
  };
  vx.set.IRSET(irs::UseDummy) = 1;
  vx.log.create();
  auto log = [this] {
    vx.log.flush();
    return t.read("VORFAX.LOG");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.write("haten.dat", c.faces);
    const std::size_t runs = kit.commands().size();
    const std::size_t boxes = kit.messages().size();
    const std::size_t logged = log().size();
    kit.onCommand([&c](const kit::Argv&, int) { return kit::CommandResult{c.viewerStatus, {}}; });
    runCommand(vx, option::Quavel, cell, '7');
    // A crystal the viewer did not draw is said in the run log too.
    const bool crystal = c.faces.starts_with("cube");
    const bool notDrawn = crystal && c.viewerStatus != 0;
    const std::string line = " vupl ended with status 1: the crystal was not drawn into asp.svg "
                             "(vupl's reason is on the console)\n";
    EXPECT_EQ(log().substr(logged).find(line) != std::string::npos, notDrawn) << log();
    EXPECT_EQ(kit.commands().size(), runs + (c.viewer ? 1 : 0));
    if (c.viewer) {
      EXPECT_EQ(kit.commands().back().argv,
                (kit::Argv{(t.path() / "exe" / "vupl").string(), "asp", "7"}));
    }
    EXPECT_EQ(kit.statusText(4), c.status);
    const bool shapeBox = std::string(c.status) != "Quavel finished" && !notDrawn;
    EXPECT_EQ(kit.messages().size(), boxes + (shapeBox ? 1 : 0));
  }
}

TEST_F(KitFixture, FaceAnalysisResults) {
  reportFaceAnalysis(vx, 2);
  reportFaceAnalysis(vx, 1);
  reportFaceAnalysis(vx, 0);
  // A stop of the analysis's own showed its box with its cure.
  reportFaceAnalysis(vx, faces::kStoppedWithMessage);
  ASSERT_EQ(kit.messages().size(), 2u);
  const std::string pack = kit.messages()[0].text;
  // The cure names what the suite runs here.
  EXPECT_EQ(pack,
            "Run slabcomposer VORFAX in the job folder:\r"
            "from p1p.ins, one packed unit cell, it writes\r"
            "block_a.ins, block_b.ins and block_c.ins\r"
            "(scripts/pack_cell.py writes p1p.ins from a CIF)");
  EXPECT_EQ(kit.messages()[1].text, "Cell of block_a.ins differs from the structure cell");
  for (const auto& m : kit.messages()) {
    EXPECT_EQ(m.type, kit::BoxType::Ok);
    EXPECT_EQ(m.icon, kit::BoxIcon::Exclamation);
    EXPECT_EQ(m.title, " ");
  }
}

TEST_F(KitFixture, EventLoopTurns) {
  kit.queueEvent({kit::EventType::Expose, 0});
  kit.queueEvent({kit::EventType::KeyDown, 65});
  kit.queueMenu(40013);  // greyed "Model Faces": no action
  kit.queueMenu(40019);
  kit.queueMenu(40099);  // not a command of the menu
  kit.queueClose();
  kit.queueMenu(40019 - 18);  // never taken: the loop has ended
  SPARE(vx, cell, '1');
  EXPECT_EQ(vx.set.IRSET(irs::Method), 2);
  EXPECT_EQ(kit.callsOf("WEventWait").size(), 6u);
  EXPECT_EQ(kit.callsOf("WindowErase").size(), 1u);
  // Part 5 of the status bar is cleared at every turn.
  int clears = 0;
  for (const auto& c : kit.callsOf("WStatusBarText")) clears += (c.args[0] == "5" && c.args[1] == " ");
  EXPECT_EQ(clears, 6);
}

}  // namespace
}  // namespace shell
