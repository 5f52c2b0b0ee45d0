// The face analysis run through SUB_ANALYSE_F with the recording kit: the
// H-bond list check, the log header, the order of the passes with their
// progress values, "Use block_s", the probe-radius series and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "face_fixture.h"
#include "faces/analyse.h"
#include "resources.h"

namespace faces {
namespace {

// Three atom lines written by blockText into blocks a, b and c. The far-atom test appends its
// atoms after them.
const std::vector<std::string> kAtoms = {"C1   1 1.2 1.5 1.5", "O1   1 1.9 1.1 1.4",
                                         "C2   1 1.5 1.2 1.7"};

// Each test starts with a small H-bond list (one REM line, donor H7, acceptor O4), charges for C1
// and O1, and three identical blocks.
struct RunTest : FaceFixture {
  RunTest() {
    t.write("asp_QEV_hb.lst",
            "H-bond_donors\nREM put H-Bond Donor atoms 1 per line here\nH7\n"
            "H-bond_acceptors\nO4\nEND\n");
    t.write("ru_aty.lst", "C1   1 0.1\nO1   2 -0.2\n");
    for (const char* b : {"block_a.ins", "block_b.ins", "block_c.ins"}) t.write(b, blockText(kAtoms));
  }

  // code carries the mode in and the result out. It is 0 after a full face analysis, the mode
  // itself when the list is refused or slice mode hands over, or a stop code.
  int analyse(int mode = kFaceAnalysis) {
    int code = mode;
    SUB_ANALYSE_F(vx, kCell, code);
    return code;
  }

  // Progress values in call order, taken from the second argument of each WDialogPutProgressBar
  // call. std::stoi throws if one is not numeric.
  std::vector<int> progress() const {
    std::vector<int> v;
    for (const auto& c : kit.callsOf("WDialogPutProgressBar")) v.push_back(std::stoi(c.args.at(1)));
    return v;
  }
  int count(const std::string& name) const { return static_cast<int>(kit.callsOf(name).size()); }
  // Counts log lines equal to line as a whole, so a line that only starts with it does not count.
  int logCount(const std::string& line) {
    const auto l = logLines();
    return static_cast<int>(std::count(l.begin(), l.end(), line));
  }
};

TEST_F(RunTest, WithoutTheHBondListOnlyTheBoxInBothModes) {
  std::filesystem::remove(t.path() / "asp_QEV_hb.lst");
  for (int mode : {kFaceAnalysis, kSliceAnalysis}) {
    // With no list the code comes back as the mode itself, for both modes.
    EXPECT_EQ(analyse(mode), mode);
  }
  // The box names the list the job needs.
  EXPECT_EQ(messageTexts(),
            std::vector<std::string>(2, "No asp_QEV_hb.lst file found Use Edit_hb.lst"));
  // The refusal comes before the progress dialog loads and before anything is logged.
  EXPECT_EQ(count("WDialogLoad"), 0);
  EXPECT_EQ(log(), "");
}

// A list with nothing to read is refused, naming it, in both modes, before
// anything is logged or shown.
TEST_F(RunTest, AnHBondListWithNoReadableLineIsRefused) {
  // 3000 NUL bytes, an empty file, only blanks and tabs, and only control characters; none of them
  // holds a readable line.
  const std::string lists[] = {std::string(3000, '\0'), "", "\n  \n\t\n", "\x01\x02\x7f\n\x1a"};
  for (const std::string& list : lists) {
    for (int mode : {kFaceAnalysis, kSliceAnalysis}) {
      SCOPED_TRACE(std::to_string(list.size()) + " bytes, mode " + std::to_string(mode));
      t.write("asp_QEV_hb.lst", list);
      // Boxes are counted before each call, so each refusal must add exactly one box.
      const std::size_t boxes = kit.messages().size();
      EXPECT_EQ(analyse(mode), mode);
      ASSERT_EQ(kit.messages().size(), boxes + 1);
      EXPECT_EQ(kit.messages().back().text,
                "asp_QEV_hb.lst holds no readable line\rMend it or move it away, then use "
                "Edit_hb.lst");
    }
  }
  EXPECT_EQ(count("WDialogLoad"), 0);
  EXPECT_EQ(log(), "");
}

// Control characters of a readable list reach neither the copy of the
// list in the run log nor the names of its entries in the summary.
TEST_F(RunTest, NothingUnprintableOfTheListReachesTheLog) {
  t.write("asp_QEV_hb.lst", "H-bond_donors\nH7\n" + std::string("H\0\x01", 3) +
                                "\nH-bond_acceptors\nO4\x1b\nEND\n\x1a");
  EXPECT_EQ(analyse(), 0);
  const std::string text = log();
  // Every byte of the log must be a newline or printable ASCII.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
    return c == '\n' || (static_cast<unsigned char>(c) >= ' ' && c != '\x7f');
  }));
  const std::vector<std::string> l = logLines();
  // After the title, CELL line and blank comes the list copy, where each control byte shows as one
  // '?'. The 0x1a line becomes a lone ?.
  EXPECT_EQ(std::vector<std::string>(l.begin() + 3, l.begin() + 10),
            (std::vector<std::string>{"H-bond_donors", "H7", "H??", "H-bond_acceptors", "O4?",
                                      "END", "?"}));
  EXPECT_EQ(logCount("Acc."), 1);
  const auto entry = std::find(l.begin(), l.end(), "Acc.");
  ASSERT_NE(entry, l.end());
  // The acceptor's four-character name column under Acc. starts with O4? followed by a space.
  EXPECT_EQ(entry[1].substr(0, 4), "O4? ");
  EXPECT_NE(std::find_if(l.begin(), entry, [](const std::string& x) { return x.rfind("H?? ", 0) == 0; }),
            entry);
}

// What readFaceInputs read is what the analysis runs on: inputs changed or
// gone after the read change nothing of the run.
TEST_F(RunTest, TheAnalysisRunsFromTheInputsReadBeforeIt) {
  // Reads back five output files of the pass as text, so two runs can be compared.
  const auto outputs = [this] {
    std::vector<std::string> texts;
    for (const char* f : {"bl_a_hit.ins", "bl_100n_hit.ins", "bl_010_mhit.ins", "bl_001n_hit.ins",
                          "bl_110.ins"}) {
      texts.push_back(t.read(f));
    }
    return texts;
  };
  EXPECT_EQ(analyse(), 0);
  const std::vector<std::string> expected = outputs();
  const std::vector<std::string> expectedLog = logLines();

  // Starts a fresh log, so the check below sees only what the read writes.
  vx.log.create(t.path());
  int code = kFaceAnalysis;
  // The read returns its inputs and leaves code at the mode.
  std::unique_ptr<FaceInputs> inputs = readFaceInputs(vx, kCell, code);
  ASSERT_NE(inputs, nullptr);
  EXPECT_EQ(code, kFaceAnalysis);
  EXPECT_EQ(log(), "");  // the read writes nothing
  // Deletes the outputs, so the second run must write them again. Also deletes the charges file
  // and blocks a and c.
  for (const char* f : {"bl_a_hit.ins", "bl_100n_hit.ins", "bl_010_mhit.ins", "bl_001n_hit.ins",
                        "bl_110.ins", "ru_aty.lst", "block_a.ins", "block_c.ins"}) {
    std::filesystem::remove(t.path() / f);
  }
  // Block b and the list are replaced; the run below must see neither change.
  t.write("block_b.ins", "not a block\n");
  t.write("asp_QEV_hb.lst", "H-bond_donors\nC1\nEND\n");
  // Runs on the moved inputs. The rewritten outputs and the log must match the first run's
  // exactly.
  SUB_ANALYSE_F(vx, kCell, code, std::move(*inputs));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(outputs(), expected);
  EXPECT_EQ(logLines(), expectedLog);
}

TEST_F(RunTest, SliceModeReadsTheListAndHandsOver) {
  // Slice mode reads the list and returns its own code, with no dialog, log or box.
  EXPECT_EQ(analyse(kSliceAnalysis), kSliceAnalysis);
  EXPECT_EQ(count("WDialogLoad"), 0);
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(kit.messages().empty());
}

TEST_F(RunTest, LogHeaderCopiesTheHBondListLinesWhole) {
  // A 137-character line, which the log copy must not cut.
  const std::string longLine = "H-bond_acceptors " + std::string(120, 'x');
  // A CR before the first newline, a REM comment, trailing blanks on H7 and an empty line.
  std::string list = "H-bond_donors\r\nREM donors here\nH7   \n\n" + longLine + "\nO4\nEND\n";
  // Seven lines come before the tails, so reading the first 1000 lines takes in 993 tails.
  for (int i = 0; i < 1000; ++i) list += "tail\n";
  t.write("asp_QEV_hb.lst", list);
  EXPECT_EQ(analyse(), 0);
  const std::vector<std::string> l = logLines();
  // The title and the CELL line of kCell, then a one-space line, then the list. The CR and H7's
  // blanks are gone, the REM line is dropped, the empty line is kept and the long line is whole.
  const std::vector<std::string> head = {" asp_QEV  crystal face analysis",
                                         " CELL  10.000 12.000  8.000    90.00    95.00    90.00",
                                         " ", "H-bond_donors", "H7", "", longLine, "O4", "END"};
  ASSERT_GT(l.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 9), head);
  // 1000 lines read, one of them a comment: 999 copied.
  EXPECT_EQ(logCount("tail"), 999 - 6);
}

TEST_F(RunTest, OnePassInTheFixedOrder) {
  vx.set.IRSET(shell::irs::Verbose) = 1;
  EXPECT_EQ(analyse(), 0);
  // 14 progress values: 6 to 60 in steps of 6, then 71, 82, 88 and 94.
  EXPECT_EQ(progress(), (std::vector<int>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 71, 82, 88, 94}));
  // One pass loads dialog 101 once, shows it modeless and unloads it.
  EXPECT_EQ(callTexts({"WDialogLoad", "WDialogShow", "WDialogUnload"}),
            (std::vector<std::string>{"WDialogLoad(101)", "WDialogShow(modeless)",
                                      "WDialogUnload(101)"}));
  // 8 is the shortest of kCell's edges 10, 12 and 8.
  EXPECT_EQ(vx.set.RSET(shell::rss::ShortestEdge), 8.0f);
  EXPECT_EQ(vx.set.RSET(shell::rss::ProbeOffset), 6.0f);
  EXPECT_EQ(vx.set.RSET(shell::rss::VerboseRan), 1.0f);
  EXPECT_EQ(kit.statusText(3), " ");
  // Block c's three atoms, logged with the block's name.
  EXPECT_EQ(logCount(" 3  Atoms read in and sorted block_c"), 1);
  EXPECT_EQ(logCount("          Face Area     Edge 1      Edge 2      Angle"), 1);
  EXPECT_EQ(logCount(" Probe Radius  1.50"), 1);
  EXPECT_TRUE(kit.messages().empty());
  // Block a's cell made the matrices.
  EXPECT_NEAR(crystal::at(vx.ort.ORT, 2, 2), 12.0f, 1e-5f);
}

TEST_F(RunTest, UseBlockSCopiesItOverEveryBlockAndLeavesTheSlabsOut) {
  vx.set.RSET(shell::rss::UseBlockS) = 1.0f;
  t.write("block_s.ins", blockText({"N1   1 0.5 0.5 0.5"}));
  EXPECT_EQ(analyse(), 0);
  // 11 values against the 14 of a plain pass; after 42 come 53, 64, 70 and 76.
  EXPECT_EQ(progress(), (std::vector<int>{6, 12, 18, 24, 30, 36, 42, 53, 64, 70, 76}));
  for (const char* b : {"block_a.ins", "block_b.ins", "block_c.ins"}) {
    // Each block afterwards equals block_s exactly.
    EXPECT_EQ(t.read(b), t.read("block_s.ins")) << b;
  }
  const std::vector<std::string> l = logLines();
  const auto zero = "  0.00   0.00   0.00  0.00   0.00   0.00     0.0     0.0 0.00   0   0   0.0   0.0";
  // The rows of faces 110, 101 and -101 are printed all zero, once each.
  for (const char* label : {" 1 1 0", " 1 0 1", "-1 0 1"}) {
    EXPECT_EQ(logCount(label + std::string(zero)), 1) << label;
  }
}

TEST_F(RunTest, UseBlockSWithoutTheFileStopsBeforeThePass) {
  vx.set.RSET(shell::rss::UseBlockS) = 1.0f;
  // With block_s missing, the command stops with one box before any pass.
  EXPECT_EQ(analyse(), kStoppedWithMessage);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{
                                "Cannot copy block_s.ins to block_a.ins\rPut a readable "
                                "block_s.ins into the job folder, or untick Use block_s in Setup"});
  EXPECT_EQ(count("WDialogLoad"), 0);
  // block_a keeps its own atoms, so nothing was copied over it.
  EXPECT_EQ(t.read("block_a.ins"), blockText(kAtoms));
}

TEST_F(RunTest, ProbeRadiusAutoRunsElevenPassesAndTheNextCommandStartsAgain) {
  vx.set.IRSET(shell::irs::ProbeAuto) = 1;
  EXPECT_EQ(analyse(), 0);
  // Eleven passes, each loading and unloading the dialog.
  EXPECT_EQ(count("WDialogLoad"), 11);
  EXPECT_EQ(count("WDialogUnload"), 11);
  // Only the first pass of the command prints the face-area table.
  EXPECT_EQ(logCount("          Face Area     Edge 1      Edge 2      Angle"), 1);
  for (const char* r : {" Probe Radius  1.50", " Probe Radius  2.50", " Probe Radius  3.50"}) {
    EXPECT_EQ(logCount(r), 1) << r;
  }
  // 3.70 would be a twelfth pass.
  EXPECT_EQ(logCount(" Probe Radius  3.70"), 0);
  vx.set.IRSET(shell::irs::ProbeAuto) = 0;
  // With the series off, the next command starts again at 1.50 and counts as a first pass, so both
  // its radius line and the area table appear a second time.
  EXPECT_EQ(analyse(), 0);
  EXPECT_EQ(logCount(" Probe Radius  1.50"), 2);
  EXPECT_EQ(logCount("          Face Area     Edge 1      Edge 2      Angle"), 2);
}

TEST_F(RunTest, StopsUnloadTheDialogAndWriteNoReport) {
  struct Case {
    const char* what;
    std::string file, text;
    int code;
  };
  const std::vector<Case> cases = {
      {"block b missing", "block_b.ins", "", kMissingBlock},
      {"block c missing", "block_c.ins", "", kMissingBlock},
      {"block a's cell differs", "block_a.ins",
       blockText(kAtoms, "CELL 0.7 10 12 8 90 95.2 90"), kCellDiffers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunTest::SetUp();
    // All three blocks are rewritten, since an earlier case removed or changed one of them.
    for (const char* b : {"block_a.ins", "block_b.ins", "block_c.ins"}) t.write(b, blockText(kAtoms));
    if (c.text.empty()) {
      std::filesystem::remove(t.path() / c.file);
    } else {
      t.write(c.file, c.text);
    }
    // Counted before the run: each stop must unload the dialog exactly once, print no report and
    // show no box.
    const int unloads = count("WDialogUnload");
    EXPECT_EQ(analyse(), c.code);
    EXPECT_EQ(count("WDialogUnload"), unloads + 1);
    EXPECT_EQ(logCount(" Probe Radius  1.50"), 0);
    EXPECT_TRUE(kit.messages().empty());
  }
}

// One atom far out in a block file (the fourth atom, line 8) ends the
// command at once with code 2 and one box naming the file and the line,
// whichever block holds it. Atoms at the limits (40 cells; 1000 A along an
// edge) are analysed, also where the slab files move them farthest.
// Coordinates that are not finite numbers do not read as numbers.
TEST_F(RunTest, FarAtomsAreRefusedAtOnceNamingFileAndLine) {
  struct Case {
    const char* what;
    // An empty message means the run must succeed. The default cell line has edges 10, 12 and 8.
    const char* file;  // empty: all three blocks
    std::vector<std::string> atoms;
    std::string message;  // empty: the analysis runs
    bool useBlockS = false;
    std::string cellLine = "CELL 0.7 10 12 8 90 95 90";
  };
  const auto far = [](const std::string& file) {
    return "Atom too far out in line 8 of " + file +
           ": x, y and z must lie within 40 cells and 1000 A of the origin";
  };
  const Case cases[] = {
      {"x = 1e4 in block a", "block_a.ins", {"N1   1 1e4 1.5 1.5"}, far("block_a.ins")},
      {"x = 1e30 in block a", "block_a.ins", {"N1   1 1e30 1.5 1.5"}, far("block_a.ins")},
      {"y = -1e4 in block b", "block_b.ins", {"N1   1 1.5 -1e4 1.5"}, far("block_b.ins")},
      {"z = 1e5 in block c", "block_c.ins", {"N1   1 1.5 1.5 1e5"}, far("block_c.ins")},
      {"1e20 in block_s", "block_s.ins", {"N1   1 1.5 1e20 1.5"},
       far("block_a.ins (copied from block_s.ins)"), true},
      {"34 cells of 30 A", "block_b.ins", {"N1   1 1.5 34 1.5"}, far("block_b.ins"), false,
       "CELL 0.7 10 30 8 90 95 90"},
      {"not a number", "block_a.ins", {"N1   1 1.5 nan 1.5"}, "Cannot read line 8 of block_a.ins"},
      {"beyond a float", "block_b.ins", {"N1   1 1e39 1.5 1.5"}, "Cannot read line 8 of block_b.ins"},
      {"40 cells", "", {"N1   1 -40 40 40", "N2   1 40 -40 -40"}, ""},
      {"40 cells of 25 A", "block_b.ins", {"N1   1 1.5 40 1.5"}, "", false,
       "CELL 0.7 10 25 8 90 95 90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunTest::SetUp();
    for (const char* b : {"block_a.ins", "block_b.ins", "block_c.ins"}) t.write(b, blockText(kAtoms));
    std::vector<std::string> atoms = kAtoms;
    // The added atoms follow kAtoms, so the first of them is the fourth atom.
    atoms.insert(atoms.end(), c.atoms.begin(), c.atoms.end());
    const std::string text = blockText(atoms, c.cellLine);
    for (const char* b : {"block_a.ins", "block_b.ins", "block_c.ins"}) {
      if (*c.file == '\0') t.write(b, text);
    }
    if (*c.file != '\0') t.write(c.file, text);
    vx.set.RSET(shell::rss::UseBlockS) = c.useBlockS ? 1.0f : 0.0f;
    // The hit files of the refused block's scans: the probe never reaches
    // the far atom (it would walk for hours), so none of them is written.
    const char block = *c.file == '\0' ? 'a' : c.file[6] == 's' ? 'a' : c.file[6];
    const std::vector<std::string> scanned = {std::string("bl_") + block + "_hit.ins",
                                              std::string("bl_") + block + "_n_hit.ins"};
    // Removed first, so their absence afterwards shows that the refused block's scans wrote
    // nothing.
    for (const std::string& f : scanned) std::filesystem::remove(t.path() / f);
    const std::size_t boxes = kit.messages().size();
    // Baselines taken before the run, so each check compares against this case alone.
    const int reports = logCount(" Probe Radius  1.50");
    const int code = analyse();
    if (c.message.empty()) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(kit.messages().size(), boxes);
      EXPECT_EQ(logCount(" Probe Radius  1.50"), reports + 1);
      continue;
    }
    for (const std::string& f : scanned) EXPECT_FALSE(t.exists(f)) << f;
    // One box: the atom's line, then how to make the blocks again.
    const std::string cure = c.useBlockS
                                 ? "Mend block_s.ins (Use block_s copies it over the three "
                                   "blocks), or untick Use block_s in Setup"
                                 : "Make the blocks again: slabcomposer VORFAX, run in the job "
                                   "folder, builds them from p1p.ins";
    EXPECT_EQ(code, kStoppedWithMessage);
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text, c.message + "\r" + cure);
    // After the stop the progress dialog is no longer open.
    EXPECT_EQ(kit.dialog(resources::progress::Dialog), nullptr);
    EXPECT_EQ(logCount(" Probe Radius  1.50"), reports);
  }
}

}  // namespace
}  // namespace faces
