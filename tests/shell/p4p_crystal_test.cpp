// "Calc. &P4p Xtal": the P4P file, its cell check, haten.dat and the crystal.
#include <gtest/gtest.h>

#include <sstream>

#include "command_fixture.h"
#include "shell/commands.h"
#include "shell/p4p_crystal.h"

namespace shell {
namespace {

const Cell kStructure{5.f, 6.f, 7.f, 90.f, 100.f, 90.f};

// A P4P file: a cell line (lower case, as some diffractometers write it)
// after lines that must not be taken for one, and faces after it.
std::string p4pFile(const std::string& cell, const std::string& faces) {
  return "FILEID  test crystal\n"
         "CELLSD  0.001 0.001 0.001 0.01 0.01 0.01\n"
         "FACE   9 9 9 0.5\n" +  // before the cell line: never seen
         cell + "\r\n" + faces;
}

const std::string kCellLine = "cell   5.0000 6.0000 7.0000 90.000 100.000 90.000 210.0";

const std::string kEightFaces =
    "FACE   1 0 -1 0.1234\n"
    "FACE   0.5 -0.5 2.49 0.05\n"
    "face   0 1 0 0.2\n"  // lower case: not a face line
    "FACE1 1 1 0.3\n"  // columns 1-4 are the keyword, the values follow
    "FACE  -1 0 0 0.10 99 99\n"
    "FACE 0 1 0 .15\n"
    "FACE 0 -1 0 0.15\n"
    "ORT1   0.1 0.2 0.3\n"
    "FACE 0 0 1 0.2\n"
    "FACE -1.5 2.5 0 1\r\n";

const std::string kEightFacesFile =
    "Dummy haten.dat data*100 from P4P file\n"
    "   1   0  -1    12.340\n"
    "   1  -1   2     5.000\n"
    "   1   1   1    30.000\n"
    "  -1   0   0    10.000\n"
    "   0   1   0    15.000\n"
    "   0  -1   0    15.000\n"
    "   0   0   1    20.000\n"
    "  -2   3   0   100.000\n"
    "99 0 0 0.0\n";

struct P4pTest : CommandFixture {
  P4pTest() { std::filesystem::create_directories(t.path() / "data"); }
  void run(char digit = '3') { p4pCrystalCommand(vx, kStructure, digit); }
  // The viewer runs among the programs started.
  std::vector<kit::Argv> viewerRuns() const {
    std::vector<kit::Argv> runs;
    for (const auto& c : kit.commands()) {
      if (c.argv[0] == (vx.job.DRIVE / "vupl").string()) runs.push_back(c.argv);
    }
    return runs;
  }
};

TEST_F(P4pTest, MatchingCellWritesTheFaceFileInTheJobFolder) {
  t.write("data/crystal.p4p", p4pFile(kCellLine, kEightFaces));
  kit.queueFile("data/crystal.p4p");
  run();
  // The command's own messages: none. The crystal shape reports the faces
  // that the crystal of these eight planes leaves without corners.
  for (const std::string& m : messageTexts()) {
    EXPECT_NE(m.find(" No corners on"), std::string::npos) << m;
  }
  EXPECT_EQ(t.read("haten.dat"), kEightFacesFile);
  EXPECT_FALSE(t.exists("data/haten.dat"));
  EXPECT_EQ(std::filesystem::current_path(), t.path());
  EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 1);
  EXPECT_EQ(vx.set.IRSET(irs::Method), 1);  // the method is not changed
  const auto dialog = kit.callsOf("WSelectFile");
  ASSERT_EQ(dialog.size(), 1u);
  EXPECT_EQ(dialog[0].args[0], "P4P file|*.p4p|");
  EXPECT_EQ(dialog[0].args[2], "");
  EXPECT_EQ(dialog[0].args[3], "Find the P4P file or Cancel.");
}

TEST_F(P4pTest, UnderBfdhTheViewerShowsTheCrystalWithJobAndDigit) {
  vx.set.IRSET(irs::Method) = 2;  // every result of the crystal shape counts as made
  t.write("pli_face.lst", "1 0 0\n0 1 0\n0 0 1\n\n");
  t.write("data/crystal.p4p", p4pFile(kCellLine, kEightFaces));
  kit.queueFile("data/crystal.p4p");
  run('3');
  const auto runs = viewerRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (kit::Argv{(vx.job.DRIVE / "vupl").string(), "asp", "3"}));
  for (const auto& c : kit.commands()) {
    if (c.argv == runs[0]) {
      EXPECT_EQ(c.flags, kit::CommandWait);
      EXPECT_EQ(std::filesystem::path(c.folder), t.path());
    }
  }
  EXPECT_EQ(kit.statusText(4), "Quavel finished");
  // No "running" text before the crystal shape.
  for (const auto& c : kit.callsOf("WStatusBarText")) {
    EXPECT_EQ(c.args[1].find("running"), std::string::npos);
  }
}

TEST_F(P4pTest, SixFacesMakeACrystalFiveDoNot) {
  vx.set.IRSET(irs::Method) = 2;
  const std::string six =
      "FACE 1 0 0 1\nFACE -1 0 0 1\nFACE 0 1 0 1\nFACE 0 -1 0 1\nFACE 0 0 1 1\nFACE 0 0 -1 1\n";
  const std::string five = six.substr(0, six.rfind("FACE"));
  t.write("five.p4p", p4pFile(kCellLine, five));
  t.write("six.p4p", p4pFile(kCellLine, six));

  kit.queueFile("five.p4p");
  run();
  EXPECT_TRUE(viewerRuns().empty());
  EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 1);
  const std::string faces = t.read("haten.dat");
  EXPECT_EQ(std::count(faces.begin(), faces.end(), '\n'), 7);  // title, 5 faces, end
  EXPECT_TRUE(faces.ends_with("\n99 0 0 0.0\n"));

  // Under BFDH the crystal is built from the BFDH list.
  t.write("pli_face.lst", "1 0 0\n0 1 0\n0 0 1\n\n");
  kit.queueFile("six.p4p");
  run();
  EXPECT_EQ(viewerRuns().size(), 1u);
  EXPECT_TRUE(kit.messages().empty());
}

TEST_F(P4pTest, CellWithinOneIsAcceptedBeyondIsRefused) {
  struct Case {
    std::string cell;
    bool accepted;
  } cases[] = {
      {"CELL 5 6 7 90 100 90", true},
      {"CELL 5 6 7 91 100 90", true},  // distance exactly 1
      {"CELL 5 6 7 91.01 100 90", false},
      {"CELL 5.5 6.5 7 90 100 90", true},  // sqrt(0.5)
      {"CELL 5.6 6.6 7.6 90 100 90", false},
      {"Cell 7 6 5 90 100 90", false},  // a and c exchanged: still refused
  };
  for (const Case& c : cases) {
    t.write("haten.dat", "old faces\n");
    vx.set.IRSET(irs::UseDummy) = 0;
    t.write("c.p4p", p4pFile(c.cell, "FACE 1 0 0 1\n"));
    kit.queueFile("c.p4p");
    const std::size_t boxes = kit.messages().size();
    run();
    EXPECT_EQ(kit.messages().size(), boxes + (c.accepted ? 0 : 1)) << c.cell;
    EXPECT_EQ(t.read("haten.dat") != "old faces\n", c.accepted) << c.cell;
    EXPECT_EQ(vx.set.IRSET(irs::UseDummy), c.accepted ? 1 : 0) << c.cell;
  }
}

TEST_F(P4pTest, RefusedCellNamesBothCellsAndAgainOnTheNextRun) {
  t.write("c.p4p", p4pFile("CELL 7 6 5 90 100 90", kEightFaces));
  const std::string text =
      "P4p Unit Cell error\r"
      "INS CELL   5.000  6.000  7.000   90.00  100.00   90.00\r"
      "P4P CELL   7.000  6.000  5.000   90.00  100.00   90.00\r"
      "You can try to transform the P4P file using Korvin";
  kit.queueFile("c.p4p");
  kit.queueFile("c.p4p");
  run();
  run();
  ASSERT_EQ(kit.messages().size(), 2u);
  for (const auto& m : kit.messages()) {
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(m.text.size(), 180u);
    EXPECT_EQ(m.type, kit::BoxType::Ok);
    EXPECT_EQ(m.icon, kit::BoxIcon::Exclamation);
    EXPECT_EQ(m.title, " ");
  }
  EXPECT_FALSE(t.exists("haten.dat"));
  EXPECT_TRUE(viewerRuns().empty());
}

TEST_F(P4pTest, NothingIsWrittenWhenCancelledUnreadableOrWithoutCell) {
  t.write("haten.dat", "old faces\n");
  t.write("nocell.p4p", "FILEID x\nCELLSD 1 2 3 4 5 6\nFACE 1 0 0 1\n");
  kit.queueFile(std::nullopt);
  kit.queueFile("data/missing.p4p");
  kit.queueFile("nocell.p4p");
  run();
  run();
  run();
  EXPECT_EQ(t.read("haten.dat"), "old faces\n");
  EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 0);
  EXPECT_TRUE(kit.messages().empty());
  EXPECT_TRUE(kit.commands().empty());
  // A cancel ends the command before the folder is set again.
  EXPECT_EQ(kit.callsOf("IOsDirChange").size(), 2u);
}

TEST_F(P4pTest, NoFaceAfterTheCellLeavesTheTitleOnly) {
  t.write("c.p4p", p4pFile(kCellLine, "face 1 0 0 1\nEND\n"));
  kit.queueFile("c.p4p");
  run();
  EXPECT_EQ(t.read("haten.dat"), "Dummy haten.dat data*100 from P4P file\n");
  EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 0);
}

// A bad line ends the program; the face file of the earlier run stays whole
// (the new one is written aside and only a complete one replaces it).
TEST_F(P4pTest, UnreadableCellOrFaceLinesAreFatalAndKeepTheFaceFile) {
  for (const std::string& file :
       {p4pFile("CELL 5 6 7 90 100", ""), p4pFile("CELL 5 6 7 90 1OO 90", ""),
        p4pFile(kCellLine, "FACE 1 0 0 1\nFACE 1 0 0\n"), p4pFile(kCellLine, "FACE 1 0 x 1\n"),
        p4pFile(kCellLine, "FACE 1 0 0 1\nFACE nan 0 0 1\n"),
        p4pFile(kCellLine, "FACE 1e30 0 0 1\n")}) {
    t.write("HATEN.DAT", "old faces\n");
    t.write("bad.p4p", file);
    kit.queueFile("bad.p4p");
    EXPECT_THROW(run(), textio::FileError) << file;
    EXPECT_EQ(t.read("HATEN.DAT"), "old faces\n") << file;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected{"HATEN.DAT", "VORFAX.LOG", "bad.p4p", "data", "exe"};
    EXPECT_EQ(names, expected) << file;
  }
}

// A face whose index or distance (times 100) the face file's record cannot
// hold is refused with a box naming the P4P file and line: the earlier face
// file and the settings stay, no crystal is built. Values at the edge of
// the record are written.
TEST_F(P4pTest, ValuesTheFaceFileCannotHoldAreRefusedNamingTheLine) {
  const std::string five = "FACE 1 0 0 1\nFACE -1 0 0 1\nFACE 0 1 0 1\nFACE 0 -1 0 1\n"
                           "FACE 0 0 1 1\n";
  const char* distance = "The face distance times 100 is too large for the face file (F10.3)";
  const char* index = "A face index is too large for the face file (I4)";
  const struct {
    std::string face;     // the sixth face line, line 10 of the file
    const char* refusal;  // the box's second line; nullptr: taken
  } cases[] = {
      {"FACE 0 0 -1 99999", distance},
      {"FACE 0 0 -1 1e38", distance},  // infinite once times 100
      {"FACE 0 0 -1 1000", distance},  // would run into the index before it
      {"FACE 0 0 -1 -100", distance},
      {"FACE 0 0 10000 1", index},
      {"FACE 0 -100 -1 1", index},  // "   0-100" would read as one number
      {"FACE 10000 0 -1 1", index},
      {"FACE -1000 0 -1 1", index},
      {"FACE 0 0 -1 999.99", nullptr},
      {"FACE 9999 999 -99 -99.99", nullptr},
      {"FACE -999 -99 999 0.001", nullptr},
  };
  for (const auto& c : cases) {
    t.write("HATEN.DAT", "old faces\n");
    t.write("c.p4p", p4pFile(kCellLine, five + c.face + "\n"));
    vx.set.IRSET(irs::UseDummy) = 0;
    const std::size_t boxesBefore = messageTexts().size();
    const std::size_t viewersBefore = viewerRuns().size();
    kit.queueFile("c.p4p");
    run();
    if (c.refusal == nullptr) {
      EXPECT_NE(t.read("HATEN.DAT"), "old faces\n") << c.face;
      EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 1) << c.face;
      continue;
    }
    EXPECT_EQ(t.read("HATEN.DAT"), "old faces\n") << c.face;
    EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 0) << c.face;
    EXPECT_EQ(viewerRuns().size(), viewersBefore) << c.face;
    ASSERT_EQ(messageTexts().size(), boxesBefore + 1) << c.face;
    EXPECT_EQ(messageTexts().back(),
              (t.path() / "c.p4p").string() + " line 10: " + c.face + "\r" + c.refusal + "\rhaten.dat was not changed");
    for (const auto& e : std::filesystem::directory_iterator(t.path())) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
  }
}

TEST(P4pFile, FaceRecordsRoundHalvesAwayFromZero) {
  std::istringstream in("FACE 0.5 -0.5 2.49 0.05\nFACE 1.5 -2.5 -0.49 0.0123\n");
  std::ostringstream out;
  EXPECT_EQ(writeFaceFile(in, "x.p4p", out).NFACE, 2);
  EXPECT_EQ(out.str(),
            "Dummy haten.dat data*100 from P4P file\n"
            "   1  -1   2     5.000\n"
            "   2  -3   0     1.230\n"
            "99 0 0 0.0\n");
}

}  // namespace
}  // namespace shell
