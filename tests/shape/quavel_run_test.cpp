// "&Quavel" and "Calc.&BFDH Xtal" through the real vorfax with the console
// kit: the expanded planes with their spacings in VORFAX.LOG and the four
// viewer files with their copies.
#include <gtest/gtest.h>

#include <sstream>

#include "temp_dir.h"
#include "vorfax_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeading = "TITL     XTAL\nREM XTAL\nCELL .71069 1. 1. 1. 90. 90. 90.\nFVAR\n";

// The lines of the plane listing in `log` (after its title and column head
// up to the blank line or the corner count that ends it).
std::vector<std::string> planeListing(const std::string& log, const std::string& title) {
  std::istringstream in(log.substr(log.find(title)));
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // column head
  std::vector<std::string> lines;
  while (std::getline(in, line) && line != " " && !line.ends_with(" corners")) lines.push_back(line);
  return lines;
}

// An installation folder exe/ with the build's data files, a job folder and
// test doubles of the editor, the viewer and the launcher that record their
// calls in rec/calls.txt.
struct Installation {
  TempDir t;
  fs::path exe = t.path() / "exe", job = t.path() / "job", rec = t.path() / "rec";

  Installation() {
    fs::create_directories(exe / "pelvan");
    fs::create_directories(rec);
    fs::copy_file(fs::path(SUITE_EXE_DIR) / "SPG_A.LST", exe / "SPG_A.LST");
    fs::copy_file(fs::path(SUITE_EXE_DIR) / "htypcon.dat", exe / "htypcon.dat");
    t.write("exe/pelvan/dir1.def", job.string() + "\n");
    for (const char* name : {"pfe32", "vupl", "Zelkor", "kest"}) {
      writeRecordingDouble(exe, name, rec / "calls.txt", "");
    }
  }
  VorfaxProcess run(const std::string& jobName, const std::string& script) {
    return runVorfax(VORFAX_EXE, job, exe, {jobName, "1"}, script, rec);
  }
  std::string jobFile(const std::string& name) const { return t.read("job/" + name); }
  // The four viewer files, the atom file from its heading to its end
  // record, each copied under its second name.
  void expectViewerFiles(const std::string& stem) const {
    const std::string atoms = jobFile(stem + ".AGL");
    EXPECT_TRUE(atoms.starts_with(kHeading)) << atoms;
    EXPECT_TRUE(atoms.ends_with("\nHKLF 4\n")) << atoms;
    for (const std::string ext : {"AGL", "BGL", "TGL", "NGL"}) {
      std::string copy = "_qev." + ext;
      for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(jobFile(stem + copy), jobFile(stem + "." + ext)) << ext;
    }
  }
};

TEST(QuavelRun, AttachmentEnergiesExpandedByEightOperations) {
  Installation in;
  in.t.write("job/asp.INS",
             "TITL asp\nCELL 0.71069 5.0 8.0 10.0 90.0 90.0 90.0\nREM SG 47\nFVAR\n"
             "C1     1   0.1   0.2   0.3    11.000   0.05000\nHKLF 4\n");
  in.t.write("job/haten.dat", "HABIT\n 1 0 0 30\n 0 1 1 40\n 1 1 1 50\n 99 0 0 0\n");
  std::string mmm = " 8 P m m m\n";
  for (const char* op :
       {"1 0 0/0 1 0/0 0 1", "-1 0 0/0 -1 0/0 0 1", "-1 0 0/0 1 0/0 0 -1", "1 0 0/0 -1 0/0 0 -1",
        "-1 0 0/0 -1 0/0 0 -1", "1 0 0/0 1 0/0 0 -1", "1 0 0/0 -1 0/0 0 1", "-1 0 0/0 1 0/0 0 1"}) {
    std::string rows(op);
    for (char& c : rows) c = c == '/' ? '\n' : c;
    mmm += " \n" + rows + "\n";
  }
  in.t.write("job/HABSYM.LST", mmm);

  const VorfaxProcess r = in.run("asp", "Quavel\nclose\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(in.t.read("rec/calls.txt"), "kest\nvupl [asp] [1]\nZelkor [asp] [1]\n");
  const std::string log = in.jobFile("VORFAX.LOG");
  EXPECT_TRUE(has(log, " Centric SG\n")) << log;
  const std::vector<std::string> planes = planeListing(log, " PLANE List after SYMMOPS\n");
  ASSERT_EQ(planes.size(), 14u) << log;
  EXPECT_EQ(planes[0], "   1   0   0      3.3333      2.5000");
  EXPECT_EQ(planes[13], "  -1   1   1      2.0000      1.9518");
  in.expectViewerFiles("asp");
  EXPECT_TRUE(has(r.out, "Quavel finished"));
}

TEST(QuavelRun, BfdhCrystalOfTheExampleFromKestsList) {
  Installation in;
  fs::copy(EXAMPLE_DIR, in.job);
  fs::copy_file(KEST_EXE, in.exe / "kest", fs::copy_options::overwrite_existing);

  const VorfaxProcess r = in.run("aspirin", "Calc.BFDH Xtal\nQuavel\nclose\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(in.t.read("rec/calls.txt"),
            "pfe32 [pli_face.lst]\nvupl [aspirin] [1]\nZelkor [aspirin] [1]\n");
  const std::string log = in.jobFile("VORFAX.LOG");
  EXPECT_TRUE(has(log, " Centric SG\n")) << log;
  // kest's 15 forms under 2/m: 6 forms of two planes and 9 of four.
  const std::vector<std::string> planes = planeListing(log, " 1 / d PLANE List after SYMMOPS\n");
  ASSERT_EQ(planes.size(), 48u) << log;
  // The largest spacing first: d(100) / 2 = a sin(beta) / 2.
  EXPECT_EQ(planes[0].substr(0, 12), "   1   0   0");
  EXPECT_EQ(planes[0].substr(24), "      5.8440");
  EXPECT_TRUE(has(log, "\n 1 / d\n")) << log;
  in.expectViewerFiles("aspirin");
}

// The boxes of a message as the console shows them: "Message: " and the
// first line, then each further line indented.
std::vector<std::string> boxes(const std::string& out) {
  std::vector<std::string> found;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Message: ")) {
      found.push_back(line.substr(9));
    } else if (!found.empty() && line.starts_with("         ")) {
      found.back() += "\n" + line.substr(9);
    }
  }
  return found;
}

// The structure file of job asp: an orthorhombic cell and one atom.
const std::string kOrthorhombicIns =
    "TITL asp\nCELL 0.71069 5.0 8.0 10.0 90.0 90.0 90.0\nREM SG 47\nFVAR\n"
    "C1     1   0.1   0.2   0.3    11.000   0.05000\nHKLF 4\n";

// The boxes of a run but those of the faces without corners, which have
// their boxes as ever.
std::vector<std::string> boxesButFacesWithoutCorners(const std::string& out) {
  std::vector<std::string> shown = boxes(out);
  std::erase_if(shown, [](const std::string& b) { return b.starts_with(" Plane no."); });
  return shown;
}

// Failures of "&Quavel" that used to show nothing, or an earlier crystal:
// each says what went wrong, and none claims "Quavel finished". The viewer
// starts whenever the command wrote the viewer files, with or without a
// crystal in them (so that no earlier picture passes for this command's),
// and not when the face list could not be had.
TEST(QuavelRun, FailuresSayWhatWentWrong) {
  const std::string fiveFaces = "printf 'faces\\n1 0 0 10\\n-1 0 0 10\\n0 1 0 10\\n0 -1 0 10\\n"
                                "0 0 1 10\\n' > haten.dat\n";
  struct Case {
    const char* what;
    std::string script, editor;  // menu commands; what the editor does to the file
    std::string calls;           // the outside programs run
    std::vector<std::string> boxes;
    bool finished;               // "Quavel finished"
  };
  const std::vector<Case> cases = {
      {"no symmetry file", "Quavel\nclose\n", "", "kest\nvupl [asp] [1]\nZelkor [asp] [1]\n",
       {"HABSYM.LST not found: the planes were not expanded by symmetry\n"
        "Put HABSYM.LST with the symmetry operations of the space group into the job folder and "
        "run Quavel again",
        "No crystal built\n"
        "The faces do not enclose a crystal: the shape is open in the direction [0 0 1]\n"
        "Add faces on that side to the face list, or give the symmetry file that adds them"},
       false},
      {"five of the six dummy faces", "Setup\nUse Dummy=1\nOK\nEdit_haten.dat\nQuavel\nclose\n",
       fiveFaces, "kest\npfe32 [haten.dat]\nvupl [asp] [1]\nZelkor [asp] [1]\n",
       {"No crystal built\n"
        "The faces do not enclose a crystal: the shape is open in the direction [0 0 -1]\n"
        "Add faces on that side to the face list, or give the symmetry file that adds them"},
       false},
      {"BFDH without its list", "Calc.BFDH Xtal\nQuavel\nclose\n", "",
       "kest\npfe32 [pli_face.lst]\nZelkor [asp] [1]\n",
       {"pli_face.lst not found: no BFDH crystal built\n"
        "kest writes it when vorfax starts on a job whose space group SPG_A.LST lists: start the "
        "job again, or write h k l per line and an empty line at the end"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation in;
    writeRecordingDouble(in.exe, "pfe32", in.rec / "calls.txt", c.editor);
    in.t.write("job/asp.INS", kOrthorhombicIns);
    in.t.write("job/haten.dat", "HABIT\n 1 0 0 30\n 0 1 0 40\n 1 1 0 50\n 99 0 0 0\n");
    in.t.write("job/asp.AGL", "an earlier crystal\n");

    const VorfaxProcess r = in.run("asp", c.script);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(in.t.read("rec/calls.txt"), c.calls);
    EXPECT_EQ(boxesButFacesWithoutCorners(r.out), c.boxes) << r.out;
    EXPECT_EQ(has(r.out, "Quavel finished"), c.finished) << r.out;
  }
}

// A command that builds no crystal says so in one box and why, claims no
// success, and the viewer (the stand-in itself here) leaves no picture of
// an earlier crystal; a crystal replaces the earlier picture.
TEST(QuavelRun, NoCrystalLeavesNoPictureOfAnEarlierOne) {
  const std::string identity = " 1\n \n1 0 0\n0 1 0\n0 0 1\n";
  const std::string open =
      "Add faces on that side to the face list, or give the symmetry file that adds them";
  struct Case {
    const char* what;
    std::string script, faces, bfdhList;
    std::string editor;  // what the editor does to the file
    std::string calls;
    std::vector<std::string> boxes;
    bool crystal;
  };
  const std::vector<Case> cases = {
      {"a weight of 1e38", "Quavel\nclose\n",
       "HABIT\n 1 0 0 1e38\n-1 0 0 30\n 0 1 0 40\n 0 -1 0 40\n 0 0 1 50\n 0 0 -1 50\n", "", "",
       "kest\nvupl [asp] [1]\nZelkor [asp] [1]\n",
       {"No crystal built\n"
        "The crystal is too small for the viewer files (size 6.36E-36): raise the smallest "
        "weights of the face list"},
       false},
      {"a BFDH list of one plane", "Calc.BFDH Xtal\nQuavel\nclose\n", "", "0 0 1\n\n", "",
       "kest\npfe32 [pli_face.lst]\nvupl [asp] [1]\nZelkor [asp] [1]\n",
       {"No crystal built\n"
        "The faces do not enclose a crystal: the shape is open in the direction [0 1 0]\n" + open},
       false},
      // Without symmetry (which would add the opposite faces): the open piece
      // that the five faces leave is drawn no more than any other no crystal.
      {"five faces of a box, open below",
       "Setup\nUse Dummy=1\nOK\nEdit_haten.dat\nQuavel\nclose\n", "", "",
       "printf 'faces\\n1 0 0 20\\n-1 0 0 30\\n0 1 0 40\\n0 -1 0 40\\n0 0 1 50\\n' > haten.dat\n",
       "kest\npfe32 [haten.dat]\nvupl [asp] [1]\nZelkor [asp] [1]\n",
       {"No crystal built\n"
        "The faces do not enclose a crystal: the shape is open in the direction [0 0 -1]\n" + open},
       false},
      {"the six faces of a box", "Quavel\nclose\n",
       "HABIT\n 1 0 0 20\n-1 0 0 30\n 0 1 0 40\n 0 -1 0 40\n 0 0 1 50\n 0 0 -1 50\n", "", "",
       "kest\nvupl [asp] [1]\nZelkor [asp] [1]\n", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation in;
    writeRecordingDouble(in.exe, "vupl", in.rec / "calls.txt",
                         "exec '" SUITE_EXE_DIR "/vupl' \"$@\"\n");
    writeRecordingDouble(in.exe, "pfe32", in.rec / "calls.txt", c.editor);
    in.t.write("job/asp.INS", kOrthorhombicIns);
    in.t.write("job/HABSYM.LST", identity);
    if (!c.faces.empty()) in.t.write("job/haten.dat", c.faces);
    if (!c.bfdhList.empty()) in.t.write("job/pli_face.lst", c.bfdhList);
    const std::string earlier = "<svg><!-- an earlier crystal --></svg>\n";
    in.t.write("job/asp.svg", earlier);

    const VorfaxProcess r = in.run("asp", c.script);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(in.t.read("rec/calls.txt"), c.calls);
    EXPECT_EQ(boxesButFacesWithoutCorners(r.out), c.boxes) << r.out;
    EXPECT_EQ(has(r.out, "Quavel finished"), c.crystal) << r.out;
    const bool picture = in.t.exists("job/asp.svg");
    EXPECT_EQ(picture, c.crystal) << r.out;
    if (picture) {
      EXPECT_NE(in.jobFile("asp.svg"), earlier);
    }
    // The earlier picture went with the earlier viewer files, in Quavel's
    // commit: the viewer finds none to remove.
    EXPECT_EQ(has(r.out, "vupl: no crystal in the viewer files of asp\n"), !c.crystal) << r.out;
    EXPECT_FALSE(has(r.out, "of an earlier crystal removed")) << r.out;
  }
}

// A crystal whose corners the atom file cannot hold is refused in one box:
// the viewer files and their copies stay as the last crystal left them, the
// viewer is not started on them (it would show that crystal as this one),
// and nothing claims "Quavel finished".
TEST(QuavelRun, CrystalTooLongForTheViewerFilesStartsNoViewer) {
  const std::string head =
      "No crystal built: the viewer files were not written, the earlier ones stay\n";
  const std::string field = " does not fit its field (F10.4, -9999.9999 to 99999.9999)\n";
  struct Case {
    const char* what;
    std::string script, cell, faces, bfdhList;
    std::string calls;
    std::string box;  // its first two lines
  };
  const std::vector<Case> cases = {
      {"a thin prism with caps at a small angle", "Quavel\nclose\n",
       "10.0 10.0 10.0 90.0 90.0 90.0",
       "HABIT\n 1 0 0 1\n-1 0 0 1\n 0 1 0 1\n 0 -1 0 1\n 1000 0 1 100\n-1000 0 -1 100\n", "",
       "kest\nZelkor [asp] [1]\n", head + "asp.AGL: corner 2: z = -10100.004" + field},
  };
  const char* files[] = {"asp.AGL",     "asp.BGL",     "asp.TGL",     "asp.NGL",
                         "asp_qev.agl", "asp_qev.bgl", "asp_qev.tgl", "asp_qev.ngl"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation in;
    in.t.write("job/asp.INS", "TITL asp\nCELL 0.71069 " + c.cell +
                                  "\nREM SG 2\nFVAR\n"
                                  "C1     1   0.1   0.2   0.3    11.000   0.05000\nHKLF 4\n");
    in.t.write("job/HABSYM.LST", " 1\n \n1 0 0\n0 1 0\n0 0 1\n");
    if (!c.faces.empty()) in.t.write("job/haten.dat", c.faces);
    if (!c.bfdhList.empty()) in.t.write("job/pli_face.lst", c.bfdhList);
    for (const char* name : files) {
      in.t.write(std::string("job/") + name, std::string("earlier ") + name);
    }

    const VorfaxProcess r = in.run("asp", c.script);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(in.t.read("rec/calls.txt"), c.calls);
    const std::vector<std::string> shown = boxes(r.out);
    ASSERT_EQ(shown.size(), 1u) << r.out;
    EXPECT_TRUE(shown[0].starts_with(c.box)) << shown[0];
    EXPECT_FALSE(has(r.out, "Quavel finished")) << r.out;
    for (const char* name : files) EXPECT_EQ(in.jobFile(name), std::string("earlier ") + name);
  }
}

}  // namespace
