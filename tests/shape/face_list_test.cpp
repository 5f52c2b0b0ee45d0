#include "shape/face_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

#include "shape/symmetry.h"
#include "shape_fixture.h"
#include "textio.h"

namespace shape {
namespace {

// The face file written from the BFDH list and put in place, as Quavel
// puts it with the rest of its files.
class FaceListTest : public ShapeFixture {
 protected:
  bool rebuildFaceFileFromBfdhList(shell::Vorfax& v) {
    kit::fileset::FileSet outputs(".", "a test");
    const bool built = shape::rebuildFaceFileFromBfdhList(v, outputs);
    outputs.commit();
    return built;
  }
};

TEST(FaceLabels, IndicesRightAlignedInTwoPlaces) {
  struct Case {
    Miller hkl;
    std::string fromFaceFile, fromExpansion;
  } cases[] = {
      {{1, 0, -1}, " 1 0-1", " 1 0-1"}, {{-1, -1, -1}, "-1-1-1", "-1-1-1"},
      {{10, 0, 0}, "      ", "10 0 0"}, {{-10, 2, 3}, "      ", "** 2 3"},
      {{1, 10, 0}, " 110 0", " 110 0"}, {{1, -10, 0}, " 1** 0", " 1** 0"},
      {{0, 1, -1}, " 0 1-1", " 0 1-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(faceFileLabel(c.hkl), c.fromFaceFile);
    EXPECT_EQ(planeLabel(c.hkl), c.fromExpansion);
  }
}

TEST_F(FaceListTest, RecordsOfTheFaceFile) {
  std::string records150;
  for (int i = 1; i <= 150; ++i)
    records150 += std::to_string(i % 7) + " 1 0 " + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> planes;
  } cases[] = {
      {"end at h = 99",
       "t\n1 0 0 5\n0 1 0 6\n99 0 0 0.0\n0 0 1 7\n",
       {"1 0 0 5 [ 1 0 0]", "0 1 0 6 [ 0 1 0]"}},
      {"records across lines; extra values dropped",
       "t\n1 0\n0 5.5\n0 1 1 6 7 8 9 10\n1 1 1 2\n",
       {"1 0 0 5.5 [ 1 0 0]", "0 1 1 6 [ 0 1 1]", "1 1 1 2 [ 1 1 1]"}},
      {"end of file ends the list; a partial record is not counted",
       "t\n1 0 0 5\n2 0\n",
       {"1 0 0 5 [ 1 0 0]"}},
      {"commas and CR line ends",
       "t\r\n1,0,0,5\r\n\r\n-1, 0, 0, 5\r\n",
       {"1 0 0 5 [ 1 0 0]", "-1 0 0 5 [-1 0 0]"}},
      {"title only", "title\n", {}},
      // Nothing to read: no planes, and the shape's "No crystal built" box.
      {"an empty file", "", {}},
      {"NULs", std::string(3000, '\0'), {}},
  };
  for (const Case& c : cases) {
    state = ShapeState::create();
    std::istringstream in(c.text);
    EXPECT_TRUE(readFaceRecords(vx, in, *state)) << c.what;
    EXPECT_EQ(planes(), c.planes) << c.what;
  }

  state = ShapeState::create();
  std::istringstream many("t\n" + records150);
  readFaceRecords(vx, many, *state);
  EXPECT_EQ(state->planes.NPLANE, 100);
  EXPECT_EQ(state->planes.PLANEE[99], 100.0f);
  EXPECT_EQ(state->weights.EMAX, 100.0f);
  EXPECT_EQ(state->weights.EMIN, 1.0f);
  EXPECT_EQ(state->leftOut.records, 50);
}

// The records after the 100th are counted up to the end record or the end
// of the file, and nothing about them is read into the list: not a weight,
// not a fault.
TEST_F(FaceListTest, RecordsAfterTheHundredthAreCountedNotRead) {
  std::string hundred = "t\n";
  for (int i = 1; i <= 100; ++i) hundred += "1 " + std::to_string(i) + " 0 5\n";
  struct Case {
    const char* what;
    std::string text;
    int method;
    int planes, leftOut;
  } cases[] = {
      {"exactly 100", hundred, 1, 100, 0},
      {"100 and the end record", hundred + "99 0 0 0\n1 1 1 3\n", 1, 100, 0},
      {"101", hundred + "1 1 1 3\n", 1, 100, 1},
      {"five before the end record, more behind it",
       hundred + "1 1 1 3\n1 1\n-1 3\n2 1 1 3\n2 2 1 3\n0 0 0 3\n99 0 0 0\n3 3 3 3\n", 1, 100,
       5},
      {"an unreadable record ends the count", hundred + "1 1 1 3\n1 1 -1 3\nx y z w\n1 1 2 3\n", 1,
       100, 2},
      {"a negative weight is no fault there", hundred + "1 1 1 -3\n", 1, 100, 1},
      {"a record skipped among the first 100 still counts",
       "t\n0 0 0 5\n" + hundred.substr(2) + "1 1 1 3\n", 2, 99, 2},
  };
  for (const Case& c : cases) {
    state = ShapeState::create();
    vx.set.IRSET(shell::irs::Method) = c.method;
    const std::size_t boxes = kit.messages().size();
    std::istringstream in(c.text);
    EXPECT_TRUE(readFaceRecords(vx, in, *state)) << c.what;
    EXPECT_EQ(state->planes.NPLANE, c.planes) << c.what;
    EXPECT_EQ(state->leftOut.records, c.leftOut) << c.what;
    EXPECT_EQ(state->weights.EMIN, 5.0f) << c.what;
    EXPECT_EQ(kit.messages().size(), boxes) << c.what;
  }
}

TEST_F(FaceListTest, ARecordOfRealsIsAFileError) {
  for (const char* text : {"t\n1.0 0 0 5\n", "t\n1 0 0 five\n"}) {
    std::istringstream in(text);
    EXPECT_THROW(readFaceRecords(vx, in, *state), textio::FileError) << text;
  }
}

TEST_F(FaceListTest, NegativeWeightStopsAsemOnlyAndComesBeforeTheEndTest) {
  struct Case {
    int method;
    std::string text;
    bool read;
    int planes;
  } cases[] = {
      {1, "t\n1 0 0 1\n0 1 0 2\n0 0 1 3\n1 1 0 4\n1 1 1 -5\n2 0 0 6\n", false, 4},
      {1, "t\n1 0 0 1\n99 0 0 -1.0\n", false, 1},
      {2, "t\n1 0 0 1\n0 1 0 -2\n", true, 2},
  };
  for (const Case& c : cases) {
    state = ShapeState::create();
    const std::size_t boxes = kit.messages().size();
    vx.set.IRSET(shell::irs::Method) = c.method;
    std::istringstream in(c.text);
    EXPECT_EQ(readFaceRecords(vx, in, *state), c.read) << c.text;
    EXPECT_EQ(state->planes.NPLANE, c.planes);
    ASSERT_EQ(kit.messages().size(), boxes + (c.read ? 0 : 1));
    if (!c.read) {
      EXPECT_EQ(kit.messages().back().text, "Slice Energy positive Check Habit output");
      EXPECT_EQ(kit.messages().back().icon, kit::BoxIcon::Information);
    }
  }
}

TEST_F(FaceListTest, NullPlaneAndZeroWeightAreSkippedWithALogLine) {
  std::istringstream in("t\n1 0 0 5\n0 0 0 5\n0 1 0 0\n0 0 1 7\n");
  EXPECT_TRUE(readFaceRecords(vx, in, *state));
  EXPECT_EQ(planes(), (std::vector<std::string>{"1 0 0 5 [ 1 0 0]", "0 0 1 7 [ 0 0 1]"}));
  EXPECT_EQ(state->weights.EMIN, 5.0f);
  EXPECT_EQ(log(),
            " Face record 2 skipped: 0 0 0 5 is no plane\n"
            " Face record 3 skipped: 0 1 0 0 has weight 0\n");

  // BFDH weighs by spacing: a weight of 0 there is no fault.
  state = ShapeState::create();
  vx.set.IRSET(shell::irs::Method) = 2;
  std::istringstream bfdh("t\n0 1 0 0\n");
  readFaceRecords(vx, bfdh, *state);
  EXPECT_EQ(state->planes.NPLANE, 1);
}

TEST_F(FaceListTest, BfdhListBecomesTheFaceFile) {
  t.write("pli_face.lst", "1 0 0\n1 1 0 2.345 6\n1 1 1\n12\n2 0 0\n");
  ASSERT_TRUE(rebuildFaceFileFromBfdhList(vx));
  EXPECT_EQ(t.read("haten.dat"),
            " 1 / d input file (leave this line)\n"
            "   1   0   0       10.\n"
            "  -1   0   0       10.\n"
            "   1   1   0       10.\n"
            "  -1  -1   0       10.\n"
            "   1   1   1       10.\n"
            "  -1  -1  -1       10.\n");
  // The editor showed the list first.
  ASSERT_EQ(kit.commands().size(), 1u);
  EXPECT_EQ(kit.commands()[0].argv,
            (kit::Argv{(t.path() / "exe" / "pfe32").string(), "pli_face.lst"}));
  EXPECT_EQ(kit.commands()[0].flags, kit::CommandWait);
}

TEST_F(FaceListTest, BfdhListEndsAtAShortLineOrTheEndOfTheFile) {
  struct Case {
    std::string list;
    int records;
  } cases[] = {
      {"", 0},
      {"\n1 0 0\n", 0},
      {"1 0 0\n0 1 0", 4},  // saved without its empty last line
      {"1 0 0\n  \n0 1 0\n", 2},
      {"1 0 0\r\n12\r\n0 1 0\r\n", 2},  // "12" is short
  };
  for (const Case& c : cases) {
    t.write("pli_face.lst", c.list);
    ASSERT_TRUE(rebuildFaceFileFromBfdhList(vx)) << c.list;
    const std::string faces = t.read("haten.dat");
    EXPECT_EQ(std::count(faces.begin(), faces.end(), '\n'), 1 + c.records) << c.list;
  }
}

// A symmetry file of the given matrices (rows of h k l as columns), in the
// layout of HABSYM.LST.
std::string symmetryFile(const std::vector<SymmetryOp>& ops) {
  std::string text = " " + std::to_string(ops.size()) + "\n";
  for (const SymmetryOp& m : ops) {
    text += " \n" + textio::fmt::line("(3I4)", m[0], m[1], m[2]) + "\n" +
            textio::fmt::line("(3I4)", m[3], m[4], m[5]) + "\n" +
            textio::fmt::line("(3I4)", m[6], m[7], m[8]) + "\n";
  }
  return text;
}

// The planes that haten.dat was written for: the first of each pair of
// records (plane, opposite), as "h k l".
std::vector<std::string> faceFilePlanes(const std::string& faces) {
  std::istringstream in(faces);
  std::string line;
  std::getline(in, line);  // title
  std::vector<std::string> out;
  for (int n = 0; std::getline(in, line); ++n) {
    std::istringstream record(line);
    int h = 0, k = 0, l = 0;
    record >> h >> k >> l;
    if (n % 2 == 0) out.push_back(std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l));
  }
  return out;
}

// Planes of one spacing that the point group does not relate all reach the
// face file; a marked plane that the expansion makes from the planes before
// it does not, so a form that the group makes whole gives its form line
// alone, as a list of form lines did.
TEST_F(FaceListTest, PlanesOfOneSpacingReachTheFaceFileUnlessTheSymmetryGivesThem) {
  const SymmetryOp e{1, 0, 0, 0, 1, 0, 0, 0, 1}, inv{-1, 0, 0, 0, -1, 0, 0, 0, -1};
  const SymmetryOp c4{0, -1, 0, 1, 0, 0, 0, 0, 1}, c2{-1, 0, 0, 0, -1, 0, 0, 0, 1};
  const SymmetryOp c4i{0, 1, 0, -1, 0, 0, 0, 0, 1}, mz{1, 0, 0, 0, 1, 0, 0, 0, -1};
  const SymmetryOp s4{0, 1, 0, -1, 0, 0, 0, 0, -1}, s4i{0, -1, 0, 1, 0, 0, 0, 0, -1};
  const std::string fourOverM = symmetryFile({e, c4, c2, c4i, inv, s4i, mz, s4});
  const std::string twoOverM = symmetryFile({e, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, inv,
                                             {1, 0, 0, 0, -1, 0, 0, 0, 1}});
  // kest's list of the eight planes of spacing d(210) in a 4/m cell.
  const std::string list210 =
      "   2   1   0\n  -2  -1   0  same spacing\n  -1   2   0  same spacing\n"
      "  -2   1   0  same spacing\n   1  -2   0  same spacing\n   2  -1   0  same spacing\n"
      "  -1  -2   0  same spacing\n   1   2   0  same spacing\n\n";
  // m-3: every cyclic permutation of the indices with every choice of signs;
  // the 24 planes of {2 1 0}, then the 24 of {1 2 0} (from -2 0 -1 on), after
  // the form line.
  std::vector<SymmetryOp> mThree;
  for (int shift = 0; shift < 3; ++shift) {
    for (int signs = 0; signs < 8; ++signs) {
      SymmetryOp m{};
      for (int row = 0; row < 3; ++row) m[3 * row + (row + shift) % 3] = (signs >> row & 1) ? -1 : 1;
      mThree.push_back(m);
    }
  }
  std::string list210Cubic = "2 1 0\n";
  for (const Miller& form : {Miller{2, 1, 0}, Miller{1, 2, 0}}) {
    std::set<Miller> planes;
    for (const SymmetryOp& m : mThree) {
      Miller p{};
      for (int row = 0; row < 3; ++row)
        p[row] = m[3 * row] * form[0] + m[3 * row + 1] * form[1] + m[3 * row + 2] * form[2];
      planes.insert(p);
    }
    for (const Miller& p : planes) {
      list210Cubic += textio::fmt::line("(3I4)", p[0], p[1], p[2]) + "  same spacing\n";
    }
  }
  list210Cubic += "\n";
  // No expansion: every marked plane but the opposites of the planes kept.
  const std::vector<std::string> unexpanded210 = {"2 1 0", "-1 2 0", "-2 1 0", "-1 -2 0"};
  struct Case {
    const char* what;
    std::string list;
    std::optional<std::string> habsym, habsym2;
    int useHabsym2, useDummy;
    std::vector<std::string> planes;
  } cases[] = {
      {"4/m: {2 1 0} and {2 -1 0} both", list210, fourOverM, std::nullopt, 0, 0,
       {"2 1 0", "-2 1 0"}},
      {"m-3: {2 1 0} and {1 2 0} both", list210Cubic, symmetryFile(mThree), std::nullopt, 0, 0,
       {"2 1 0", "-2 0 -1"}},
      {"2/m: one form of four planes", "1 1 0\n-1 -1 0  same spacing\n-1 1 0  same spacing\n"
       "1 -1 0  same spacing\n\n", twoOverM, std::nullopt, 0, 0, {"1 1 0"}},
      {"2/m at a right angle: (1 0 1) and (-1 0 1)", "1 0 1\n-1 0 -1  same spacing\n"
       "-1 0 1  same spacing\n1 0 -1  same spacing\n0 1 0\n0 -1 0  same spacing\n\n",
       twoOverM, std::nullopt, 0, 0, {"1 0 1", "-1 0 1", "0 1 0"}},
      {"a form line is always written, as in a list typed by hand", "1 0 0\n-1 0 0\n0 1 0\n\n",
       fourOverM, std::nullopt, 0, 0, {"1 0 0", "-1 0 0", "0 1 0"}},
      {"Use Dummy: no expansion", list210, fourOverM, std::nullopt, 0, 1, unexpanded210},
      {"no symmetry file", list210, std::nullopt, std::nullopt, 0, 0, unexpanded210},
      {"HABSYM2.LST when the settings ask for it", list210, fourOverM, symmetryFile({e}), 1, 0,
       unexpanded210},
      {"HABSYM2.LST asked for and missing", list210, fourOverM, std::nullopt, 1, 0,
       unexpanded210},
      {"a symmetry file that cannot be read", list210, " 2\n \n 1 0 0\n", std::nullopt, 0, 0,
       unexpanded210},
  };
  for (const Case& c : cases) {
    textio::files::removeAll("HABSYM.LST");
    textio::files::removeAll("HABSYM2.LST");
    if (c.habsym) t.write("HABSYM.LST", *c.habsym);
    if (c.habsym2) t.write("HABSYM2.LST", *c.habsym2);
    vx.set.IRSET(shell::irs::UseHabsym2) = c.useHabsym2;
    vx.set.IRSET(shell::irs::UseDummy) = c.useDummy;
    t.write("pli_face.lst", c.list);
    ASSERT_TRUE(rebuildFaceFileFromBfdhList(vx)) << c.what;
    EXPECT_EQ(faceFilePlanes(t.read("haten.dat")), c.planes) << c.what;
  }
  EXPECT_TRUE(kit.messages().empty());
}

// A mark spaced by an editing hand (tabs, several blanks, blanks after it)
// marks its plane as kest's own spelling does: the 2/m form of four planes
// gives its form line alone, where unmarked lines would all reach the face
// file (and the crystal gets each face twice).
TEST_F(FaceListTest, TheSameSpacingMarkIsReadHoweverItIsSpaced) {
  const SymmetryOp e{1, 0, 0, 0, 1, 0, 0, 0, 1}, inv{-1, 0, 0, 0, -1, 0, 0, 0, -1};
  t.write("HABSYM.LST", symmetryFile({e, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, inv,
                                      {1, 0, 0, 0, -1, 0, 0, 0, 1}}));
  const std::vector<std::string> formLineOnly = {"1 1 0"};
  const std::vector<std::string> everyPlane = {"1 1 0", "-1 -1 0", "-1 1 0", "1 -1 0"};
  const struct {
    const char* mark;  // after the indices of each further plane
    std::vector<std::string> planes;
  } cases[] = {
      {"  same spacing", formLineOnly},
      {"\tsame\tspacing", formLineOnly},
      {"  same\tspacing", formLineOnly},
      {" \t same \t\t spacing", formLineOnly},
      {"  same spacing\t", formLineOnly},
      {"  same spacing \t \r", formLineOnly},
      {" same spacing", formLineOnly},
      // Not the mark: the planes are the user's own.
      {"  samespacing", everyPlane},
      {"  same spacing x", everyPlane},
      {"", everyPlane},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.mark)));
    t.write("pli_face.lst", std::string("   1   1   0\n") + "  -1  -1   0" + c.mark + "\n" +
                                "  -1   1   0" + c.mark + "\n" + "   1  -1   0" + c.mark +
                                "\n\n");
    ASSERT_TRUE(rebuildFaceFileFromBfdhList(vx));
    EXPECT_EQ(faceFilePlanes(t.read("haten.dat")), c.planes);
  }
  EXPECT_TRUE(kit.messages().empty());
}

// Each box names the problem and its cure; no menu label in it keeps the
// console's accelerator mark.
TEST_F(FaceListTest, BadOrMissingBfdhListLeavesTheFaceFileAsItWas) {
  t.write("haten.dat", "earlier faces\n");
  const std::string mend = "\rMend it with Edit BFDH face list and run Quavel again";
  const std::string tooLarge = " has an index beyond -999 .. 999 (h) or -99 .. 99 (k, l)";
  struct Case {
    std::optional<std::string> list;
    std::string message;
  } cases[] = {
      {std::nullopt,
       "pli_face.lst not found: no BFDH crystal built\r"
       "kest writes it when vorfax starts on a job whose space group SPG_A.LST lists: start the "
       "job again, or write h k l per line and an empty line at the end"},
      {"1 0 0\n1 x 0\n\n", " pli_face.lst line 2 does not begin with h k l" + mend},
      {"1 0 0\n1 0\n\n", " pli_face.lst line 2 does not begin with h k l" + mend},
      {"1.5 0 0\n\n", " pli_face.lst line 1 does not begin with h k l" + mend},
      // Indices that "(3I4)" cannot hold for the plane and its opposite, or
      // that would run into the index before them ("   1-100").
      {"-999 99 -99\n0 100 0\n\n", " pli_face.lst line 2" + tooLarge + mend},
      {"999 -99 1\n0 -100 0\n\n", " pli_face.lst line 2" + tooLarge + mend},
      {"1 0 0\n0 0 -1000\n\n", " pli_face.lst line 2" + tooLarge + mend},
      {"1 0 0\n-1000 0 0\n\n", " pli_face.lst line 2" + tooLarge + mend},
      {"2147483647 0 0\n\n", " pli_face.lst line 1" + tooLarge + mend},
  };
  for (const Case& c : cases) {
    textio::files::removeAll("pli_face.lst");
    if (c.list) t.write("pli_face.lst", *c.list);
    const std::size_t boxes = kit.messages().size();
    EXPECT_FALSE(rebuildFaceFileFromBfdhList(vx));
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text, c.message);
    EXPECT_EQ(c.message.find('&'), std::string::npos);
    EXPECT_EQ(kit.messages().back().type, kit::BoxType::Ok);
    EXPECT_EQ(t.read("haten.dat"), "earlier faces\n");
  }
}

// When kest failed at this start, the list it left (an earlier one, or
// none) builds no crystal: the box and the run log say so with what kest
// said, and haten.dat stays. A list written since (in place, or saved as a
// new file over it), or a start where kest did not fail, is taken.
TEST_F(FaceListTest, AListKestFailedToReplaceAtThisStartBuildsNoCrystal) {
  const std::string said = "kest ended with status 1 at this start: kest: write error: pli_face.lst";
  const std::string cure =
      "Start the job again once kest can write the list, or write one with Edit BFDH face list "
      "(h k l per line, an empty line at the end) and run Quavel again";
  const std::string earlier = "1 0 0\n\n";
  enum class Since { Untouched, WrittenInPlace, SavedOver };
  const struct {
    const char* what;
    std::optional<std::string> atFailure;  // the list when kest failed
    Since since;
    std::string text;                      // what is written since
    bool failed;
    std::string first;                     // the box's first line; empty: the list is taken
  } cases[] = {
      {"the earlier list stays", earlier, Since::Untouched, "", true,
       "pli_face.lst is not this start's list: no BFDH crystal built"},
      {"no list, none written since", std::nullopt, Since::Untouched, "", true,
       "pli_face.lst not found: no BFDH crystal built"},
      {"the list edited since", earlier, Since::WrittenInPlace, "0 0 1\n0 1 0\n\n", true, ""},
      {"the same text saved over it", earlier, Since::SavedOver, earlier, true, ""},
      {"a list written since", std::nullopt, Since::WrittenInPlace, earlier, true, ""},
      {"kest did not fail", earlier, Since::Untouched, "", false, ""},
  };
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    textio::files::removeAll("pli_face.lst");
    t.write("haten.dat", "earlier faces\n");
    if (c.atFailure) t.write("pli_face.lst", *c.atFailure);
    vx.kestFailure.reset();
    if (c.failed) {
      vx.kestFailure = shell::Vorfax::KestFailure{1, "kest: write error: pli_face.lst",
                                                  textio::files::stamp("pli_face.lst")};
    }
    if (c.since == Since::WrittenInPlace) t.write("pli_face.lst", c.text);
    if (c.since == Since::SavedOver) {
      t.write("pli_face.lst.saved", c.text);
      std::filesystem::rename(t.path() / "pli_face.lst.saved", t.path() / "pli_face.lst");
    }
    const std::string logBefore = log();
    const std::size_t boxes = kit.messages().size();
    const bool built = rebuildFaceFileFromBfdhList(vx);
    EXPECT_EQ(built, c.first.empty());
    if (built) {
      EXPECT_NE(t.read("haten.dat"), "earlier faces\n");
      EXPECT_EQ(kit.messages().size(), boxes);
      continue;
    }
    EXPECT_EQ(t.read("haten.dat"), "earlier faces\n");
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text, c.first + "\r" + said + "\r" + cure);
    EXPECT_EQ(log(), logBefore + " " + c.first + "\n " + said + "\n " + cure + "\n");
  }
}

// Planes at the edge of what the face file's records hold are written and
// read back as listed, with their opposites.
TEST_F(FaceListTest, BfdhIndicesAtTheEdgeOfTheRecordReadBack) {
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  t.write("pli_face.lst", "-999 99 -99\n999 -99 1\n\n");
  ASSERT_TRUE(rebuildFaceFileFromBfdhList(vx));
  std::ifstream in(t.path() / "haten.dat");
  vx.set.IRSET(shell::irs::Method) = 2;
  EXPECT_TRUE(readFaceRecords(vx, in, *state));
  ASSERT_EQ(state->planes.NPLANE, 4);
  EXPECT_EQ(state->planes.IPLANE[0], (Miller{-999, 99, -99}));
  EXPECT_EQ(state->planes.IPLANE[1], (Miller{999, -99, 99}));
  EXPECT_EQ(state->planes.IPLANE[2], (Miller{999, -99, 1}));
  EXPECT_EQ(state->planes.IPLANE[3], (Miller{-999, 99, -1}));
}

}  // namespace
}  // namespace shape
