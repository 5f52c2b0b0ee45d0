// "Analyse Slice" through SUB_ANALYSE_F with the recording kit and vorfax's
// real dialogs: the file dialog, dialog 103, the files and the run log.
#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"
#include "crystal/elements.h"
#include "faces/analyse.h"
#include "resources.h"
#include "textio.h"

namespace faces {
namespace {

namespace d = resources::slice;

// A cubic 10 A cell: C1 and C2 bonded, C2 right below C1 (seen from +z),
// and a lone CL3 beside them.
const char* const kSlab =
    "TITL slab\n"
    "CELL 0.71069 10.0 10.0 10.0 90.0 90.0 90.0\n"
    "FVAR 1.0\n"
    "C1    1   0.50000   0.50000   0.50000  11.0 .05\n"
    "C2    1   0.50000   0.50000   0.35000  11.0 .05\n"
    "CL3   3   0.20000   0.50000   0.45000  11.0 .05\n"
    "HKLF 4\n";

struct SliceCommand : shell::CommandFixture {
  SliceCommand() {
    crystal::SETRAD(vx.elements);
    t.write("asp_hb.lst", "H-bond_donors\nC1\nH-bond_acceptors\nCl3\nEND\n");
    t.write("ru_aty.lst", "C1       1   -0.1000\nC2       1    0.1500\nCL3      3   -0.2500\n");
    t.write("slices/Slab.ins", kSlab);
  }

  // One "Analyse Slice": the file dialog's answer, then dialog 103's.
  int run(std::optional<std::string> file, std::vector<std::array<int, 3>> indices = {{0, 0, 1}}) {
    kit.queueFile(std::move(file));
    for (const auto& hkl : indices) {
      kit.queueDialog({d::Dialog,
                       {{d::H, std::to_string(hkl[0])},
                        {d::K, std::to_string(hkl[1])},
                        {d::L, std::to_string(hkl[2])}},
                       d::Ok});
    }
    int code = kSliceAnalysis;
    SUB_ANALYSE_F(vx, {11.72f, 6.33f, 11.39f, 90.0f, 94.27f, 90.0f}, code);
    return code;
  }

  std::filesystem::path current() const { return std::filesystem::current_path(); }
  std::string slices() const { return (t.path() / "slices").string(); }
};

TEST_F(SliceCommand, ProbesTheChosenFileAndWritesHitsAndStatistics) {
  const crystal::Orthogonalisation before = vx.ort;
  EXPECT_EQ(run(slices() + "/Slab.ins"), kSliceAnalysis);

  // The file dialog offered *.INS files under its title; dialog 103 showed the stem.
  const auto select = kit.callsOf("WSelectFile");
  ASSERT_EQ(select.size(), 1u);
  EXPECT_EQ(select[0].args[0], "Shelx file .INS|*.INS|");
  EXPECT_EQ(select[0].args[3], "Find Slice INS file");
  ASSERT_EQ(kit.shownDialogs().size(), 1u);
  EXPECT_EQ(kit.shownDialogs()[0].values.at(d::Name), "Slab");
  EXPECT_TRUE(kit.messages().empty());

  // Back in the job folder, which receives the hit file; C2 lies in C1's shadow.
  EXPECT_EQ(current(), t.path());
  EXPECT_EQ(t.read("hits_Slab.ins"),
            "TITL  slice_hits\n"
            "CELL 0.71069    10.000   10.000   10.000    90.00    90.00    90.00\n"
            "LATT -1\n"
            "FVAR\n"
            "C1    1      0.500    0.500    0.500 11.0 .05 ! mol      1\n"
            "Cl3   1      0.200    0.500    0.450 11.0 .05 ! mol      2\n"
            "HKLF 4\n");
  EXPECT_EQ(log(),
            " Slab                                              \n"
            " Slice hkl    0   0   1\n"
            " tot.atm.hits     2\n"
            " HB donors    1 HB acceptors    1\n"
            " don./tot. 0.50    acc./tot. 0.50\n"
            " HB donors + acceptors / tot.hits 1.00\n"
            " mean.hits/mol   1.000 MH/sd  -5.250  0.250\n"
            " NMOL       2 mean atm/mol  1.500\n"
            " C1    1  0.50 -0.100\n"
            " Cl3   1  0.50 -0.250\n"
            " Probe Radius 1.5\n"
            "  \n");
  // The slice's cell did not replace the job's matrices.
  EXPECT_EQ(vx.ort.ORT, before.ORT);
  EXPECT_EQ(vx.ort.RECMAT, before.RECMAT);
}

TEST_F(SliceCommand, AnEarlierHitFileOfAnyCaseIsReplaced) {
  t.write("HITS_slab.INS", "old\n");
  t.write("hits_Slab.ins", "old\nold\n");
  run(slices() + "/Slab.ins", {{1, 0, 0}});
  EXPECT_TRUE(t.exists("hits_Slab.ins"));
  EXPECT_FALSE(t.exists("HITS_slab.INS"));
  EXPECT_EQ(t.read("hits_Slab.ins").rfind("TITL  slice_hits\n", 0), 0u);
  // (1 0 0): the plane's third normal formula, announced before the stem line.
  EXPECT_EQ(log().rfind(" AZERO1\n AZERO2\n Slab ", 0), 0u);
}

// Indices of one normal and opposite sign probe from the same side: the
// same hits, and the mean distance shifted by the distance of the planes.
TEST_F(SliceCommand, OppositeIndicesGiveTheSameHitsFromAnotherOrigin) {
  struct Case {
    std::array<int, 3> hkl, opposite;
    double shift;  // angstrom
  };
  const Case cases[] = {{{1, 0, 0}, {-1, 0, 0}, 20.0}, {{1, 1, 1}, {-1, -1, -1}, 11.547}};
  for (const Case& c : cases) {
    std::vector<double> mh;
    std::vector<std::string> hitFiles;
    for (const auto& hkl : {c.hkl, c.opposite}) {
      vx.log.create();
      run(slices() + "/Slab.ins", {hkl});
      hitFiles.push_back(t.read("hits_Slab.ins"));
      const std::string text = log();
      const std::size_t at = text.find(" MH/sd ");
      ASSERT_NE(at, std::string::npos) << text;
      mh.push_back(std::stod(text.substr(at + 7, 7)));
    }
    EXPECT_EQ(hitFiles[0], hitFiles[1]);
    EXPECT_NEAR(mh[1] - mh[0], c.shift, 0.002) << c.hkl[0] << c.hkl[1] << c.hkl[2];
  }
}

// Dialog 103 closed without OK (the end of input) gives no indices: the
// analysis ends as at a cancel, in the job folder, and writes nothing.
TEST_F(SliceCommand, TheIndexDialogClosedWithoutOkEndsQuietly) {
  kit.queueFile(slices() + "/Slab.ins");
  kit.queueDialog({d::Dialog, {{d::H, "0"}, {d::K, "0"}, {d::L, "1"}}, kit::CloseButton});
  int code = kSliceAnalysis;
  SUB_ANALYSE_F(vx, {11.72f, 6.33f, 11.39f, 90.0f, 94.27f, 90.0f}, code);
  EXPECT_EQ(code, kSliceAnalysis);
  EXPECT_EQ(kit.shownDialogs().size(), 1u);
  EXPECT_EQ(kit.dialog(d::Dialog), nullptr);
  EXPECT_TRUE(kit.messages().empty());
  EXPECT_EQ(current(), t.path());
  EXPECT_EQ(log(), "");
  EXPECT_FALSE(t.exists("hits_Slab.ins"));
}

TEST_F(SliceCommand, CancelEndsQuietly) {
  EXPECT_EQ(run(std::nullopt), kSliceAnalysis);
  EXPECT_TRUE(kit.shownDialogs().empty());
  EXPECT_TRUE(kit.messages().empty());
  EXPECT_EQ(current(), t.path());
  EXPECT_EQ(log(), "");
  EXPECT_FALSE(t.exists("hits_.ins"));
}

// A path with a blank is refused and the dialog shown again, from the job
// folder: the next relative path is taken from there, and a cancel ends the
// command there, where the run's later work (the exit's deletes) happens.
TEST_F(SliceCommand, ARefusedPathLeavesTheJobFolderCurrent) {
  t.write("my slices/Slab.ins", kSlab);
  struct Case {
    const char* what;
    std::optional<std::string> next;  // the second answer of the file dialog
    bool probed;
  };
  const Case cases[] = {
      {"a relative path next", "slices/Slab.ins", true},
      {"cancelled next", std::nullopt, false},
  };
  for (const Case& c : cases) {  // the cancel last: its dialog answer stays unused
    SCOPED_TRACE(c.what);
    vx.log.create();
    std::filesystem::remove(t.path() / "hits_Slab.ins");
    const std::size_t shown = kit.callsOf("WSelectFile").size(), dialogs = kit.shownDialogs().size(),
                      boxes = kit.messages().size();
    kit.queueFile((t.path() / "my slices" / "Slab.ins").string());
    EXPECT_EQ(run(c.next), kSliceAnalysis);
    EXPECT_EQ(kit.callsOf("WSelectFile").size(), shown + 2);
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text, "Spaces not allowed in Folder Names");
    EXPECT_EQ(current(), t.path());
    EXPECT_EQ(kit.shownDialogs().size(), dialogs + (c.probed ? 1 : 0));
    EXPECT_EQ(t.exists("hits_Slab.ins"), c.probed);
    EXPECT_EQ(log().find(" Slice hkl    0   0   1\n") != std::string::npos, c.probed) << log();
  }
}

// A file dialog that moves the current folder while the user looks around
// and is then cancelled: the command still ends in the job folder.
TEST_F(SliceCommand, ACancelAfterTheDialogMovedTheFolderEndsInTheJobFolder) {
  struct BrowsingKit : kit::FakeKit {
    using FakeKit::FakeKit;
    std::filesystem::path browsed;
    bool WSelectFile(int filterStringId, int flags, std::string& path,
                     std::string_view title) override {
      std::filesystem::current_path(browsed);
      return FakeKit::WSelectFile(filterStringId, flags, path, title);
    }
  } browsing{&resources::all()};
  browsing.browsed = t.path() / "slices";
  browsing.queueFile(std::nullopt);
  shell::Vorfax other{browsing};
  other.job = vx.job;
  int code = kSliceAnalysis;
  SUB_ANALYSE_F(other, {11.72f, 6.33f, 11.39f, 90.0f, 94.27f, 90.0f}, code);
  EXPECT_EQ(code, kSliceAnalysis);
  EXPECT_EQ(browsing.callsOf("WSelectFile").size(), 1u);
  EXPECT_TRUE(browsing.shownDialogs().empty());
  EXPECT_EQ(current(), t.path());
}

TEST_F(SliceCommand, IndicesZeroAreRefusedAndAskedAgain) {
  run(slices() + "/Slab.ins", {{0, 0, 0}, {0, 0, 1}});
  EXPECT_EQ(kit.shownDialogs().size(), 2u);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Indices 0 0 0 give no plane: give h, k or l"}));
  // The second showing starts again at 1 0 0.
  EXPECT_EQ(kit.shownDialogs()[1].values.at(d::H), "1");
  EXPECT_TRUE(t.exists("hits_Slab.ins"));
}

// Each refusal: one OK box (naming the file, or the molecule limit), the job
// folder current again, no hit file and nothing in the run log.
TEST_F(SliceCommand, FilesThatCannotBeUsedAreRefusedWithABox) {
  std::string many = "CELL 0.7 10 10 10 90 90 90\nFVAR\n";
  for (int i = 0; i < 20001; ++i) many += "C1   1 0.1 0.2 0.3\n";
  t.write("slices/many.ins", many);
  t.write("slices/nocell.ins", "TITL x\nFVAR\nC1 1 0.1 0.2 0.3\nHKLF 4\n");
  t.write("slices/zerocell.ins", "CELL 0.7 0 0 0 0 0 0\nFVAR\nC1   1 0.1 0.2 0.3\nHKLF 4\n");
  // 10000 lone atoms 3 A apart: one molecule each, one more than allowed.
  std::string crowd = "CELL 0.7 100 100 100 90 90 90\nFVAR\n";
  for (int i = 0; i < 10000; ++i) {
    crowd += "C1   1 " + std::to_string(0.03 * (i % 25)) + " " + std::to_string(0.03 * (i / 25 % 25)) +
             " " + std::to_string(0.03 * (i / 625)) + "\n";
  }
  t.write("slices/crowd.ins", crowd);
  struct Case {
    const char* file;
    std::string message;
  };
  const Case cases[] = {
      {"missing.INS", "Cannot open " + slices() + "/missing.INS"},
      {"many.ins", " " + slices() + "/many.ins holds 20001 atoms, more than 20000"},
      {"nocell.ins", "No CELL line before FVAR in " + slices() + "/nocell.ins"},
      {"zerocell.ins", "No usable cell in " + slices() + "/zerocell.ins"},
      {"crowd.ins", " 1 NMOL  10000  >9999 error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::size_t before = kit.messages().size();
    EXPECT_EQ(run(slices() + "/" + c.file), kSliceAnalysis);
    ASSERT_EQ(kit.messages().size(), before + 1);
    EXPECT_EQ(kit.messages().back().text, c.message);
    EXPECT_EQ(current(), t.path());
  }
  EXPECT_EQ(log(), "");
  for (const std::string& name : jobFiles()) EXPECT_EQ(name.rfind("hits_", 0), std::string::npos);
}

// An atom far out is refused at once, naming the file and its line, before
// any probe runs; one exactly at the limit (40 cells) is probed.
// Coordinates that are not finite numbers never read as numbers.
TEST_F(SliceCommand, FarAtomsAreRefusedAtOnceNamingTheirLine) {
  enum class Outcome { Refused, Unreadable, Probed };
  struct Case {
    const char* what;
    const char* atom;  // a fourth atom line, line 7 of the file
    Outcome outcome;
  };
  const Case cases[] = {
      {"1e5 A along the normal", "O4    4   0.5 0.5 1.0e4", Outcome::Refused},
      {"1e30 cells", "O4    4   1e30 0.5 0.5", Outcome::Refused},
      {"just past 40 cells", "O4    4   0.5 -40.01 0.5", Outcome::Refused},
      {"largest float", "O4    4   0.5 0.5 3.4e38", Outcome::Refused},
      {"beyond a float", "O4    4   0.5 0.5 1e39", Outcome::Unreadable},
      {"not a number", "O4    4   nan 0.5 0.5", Outcome::Unreadable},
      {"infinite", "O4    4   0.5 inf 0.5", Outcome::Unreadable},
      {"at the limit", "O4    4   0.5 0.5 -40.0", Outcome::Probed},
  };
  const std::string far = slices() + "/far.ins";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kSlab;
    text.insert(text.find("HKLF"), std::string(c.atom) + "\n");
    t.write("slices/far.ins", text);
    std::filesystem::remove(t.path() / "hits_far.ins");
    const std::size_t boxes = kit.messages().size();
    const std::string logBefore = log();
    if (c.outcome == Outcome::Unreadable) {
      EXPECT_THROW(run(far), textio::FileError);  // the program ends on it
      std::filesystem::current_path(t.path());
      continue;
    }
    EXPECT_EQ(run(far), kSliceAnalysis);
    EXPECT_EQ(current(), t.path());
    if (c.outcome == Outcome::Probed) {
      EXPECT_EQ(kit.messages().size(), boxes);
      EXPECT_TRUE(std::filesystem::exists(t.path() / "hits_far.ins"));
      continue;
    }
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text,
              "Atom too far out in line 7 of " + far +
                  ": x, y and z must lie within 40 cells and 1000 A of the origin");
    // Nothing probed (the probe would walk for hours): no plane in the run
    // log, no hit file.
    EXPECT_FALSE(std::filesystem::exists(t.path() / "hits_far.ins"));
    EXPECT_EQ(log(), logBefore);
  }
}

// A file refused for an atom far out leaves the hit file of its earlier
// slice: the atoms are checked before the earlier file is deleted.
TEST_F(SliceCommand, ARefusedFileLeavesTheEarlierHitFile) {
  std::string text = kSlab;
  text.insert(text.find("HKLF"), "O4    4   0.5 0.5 1.0e4\n");
  t.write("slices/far.ins", text);
  t.write("hits_far.ins", "earlier slice\n");
  EXPECT_EQ(run(slices() + "/far.ins"), kSliceAnalysis);
  ASSERT_EQ(kit.messages().size(), 1u);
  EXPECT_TRUE(kit.messages()[0].text.starts_with("Atom too far out in line 7 of "));
  EXPECT_EQ(t.read("hits_far.ins"), "earlier slice\n");
}

TEST_F(SliceCommand, NoAtomsGiveZeros) {
  t.write("slices/empty.ins", "CELL 0.7 10 10 10 90 90 90\nFVAR\nHKLF 4\n");
  run(slices() + "/empty.ins");
  EXPECT_EQ(t.read("hits_empty.ins"),
            "TITL  slice_hits\n"
            "CELL 0.71069    10.000   10.000   10.000    90.00    90.00    90.00\n"
            "LATT -1\nFVAR\nHKLF 4\n");
  EXPECT_NE(log().find(" mean.hits/mol   0.000 MH/sd   0.000  0.000\n"
                       " NMOL       0 mean atm/mol  0.000\n"),
            std::string::npos);
}

}  // namespace
}  // namespace faces
