#include "shape/symmetry.h"

#include <gtest/gtest.h>

#include "context/file_units.h"
#include "shape_fixture.h"

namespace shape {
namespace {

using SymmetryTest = ShapeFixture;

const std::string kIdentity = "1 0 0\n0 1 0\n0 0 1\n";
const std::string kTwofoldB = "-1 0 0\n0 1 0\n0 0 -1\n";
const std::string kInversion = "-1 0 0\n0 -1 0\n0 0 -1\n";
const std::string kMirrorB = "1 0 0\n0 -1 0\n0 0 1\n";

// A symmetry file: the first line, then each operation after a free line.
std::string symmetryFile(const std::string& first, const std::vector<std::string>& ops) {
  std::string s = first + "\n";
  for (const std::string& op : ops) s += " \n" + op;
  return s;
}

TEST_F(SymmetryTest, ImagesOfTheListedPlanesThenOppositesForAcentricGroups) {
  struct Case {
    const char* what;
    std::string file;
    int centric;
    std::vector<std::string> planes;
  } cases[] = {
      {"centric, four operations",
       symmetryFile(" 4", {kIdentity, kTwofoldB, kInversion, kMirrorB}),
       1,
       {"1 0 0 5 [ 1 0 0]", "0 1 1 3 [ 0 1 1]", "-1 0 0 5 [-1 0 0]", "0 1 -1 3 [ 0 1-1]",
        "0 -1 -1 3 [ 0-1-1]", "0 -1 1 3 [ 0-1 1]"}},
      {"acentric, two operations",
       symmetryFile(" 2", {kIdentity, kTwofoldB}),
       0,
       {"1 0 0 5 [ 1 0 0]", "0 1 1 3 [ 0 1 1]", "-1 0 0 5 [-1 0 0]", "0 1 -1 3 [ 0 1-1]",
        "0 -1 -1 3 [ 0-1-1]", "0 -1 1 3 [ 0-1 1]"}},
      {"identity only",
       symmetryFile(" 1", {kIdentity}),
       0,
       {"1 0 0 5 [ 1 0 0]", "0 1 1 3 [ 0 1 1]", "-1 0 0 5 [-1 0 0]", "0 -1 -1 3 [ 0-1-1]"}},
      {"two operations with one image, written as reals",
       symmetryFile("3, P 2", {kIdentity, "-1.0 0 0\n0 1.0 0\n0 0 -1.\n", kTwofoldB}),
       0,
       {"1 0 0 5 [ 1 0 0]", "0 1 1 3 [ 0 1 1]", "-1 0 0 5 [-1 0 0]", "0 1 -1 3 [ 0 1-1]",
        "0 -1 -1 3 [ 0-1-1]", "0 -1 1 3 [ 0-1 1]"}},
  };
  for (const Case& c : cases) {
    state = ShapeState::create();
    setPlanes({{1, 0, 0}, {0, 1, 1}}, {5, 3});
    vx.set.IRSET(shell::irs::Centric) = 1 - c.centric;  // the file decides
    t.write("HABSYM.LST", c.file);
    const std::size_t logBefore = log().size();
    int IERR = 9;
    SYMMOPS(vx, IERR, *state);
    EXPECT_EQ(IERR, 0) << c.what;
    EXPECT_EQ(vx.set.IRSET(shell::irs::Centric), c.centric) << c.what;
    EXPECT_EQ(planes(), c.planes) << c.what;
    EXPECT_EQ(log().substr(logBefore), c.centric ? " Centric SG\n" : " Acentric SG\n") << c.what;
  }
}

TEST_F(SymmetryTest, MatrixEntriesRoundHalvesAwayFromZeroAndTheFirstLineIsShown) {
  setPlanes({{1, 2, 3}}, {1});
  t.write("HABSYM.LST", symmetryFile("2 P 1 2/m 1, unique b",
                                     {kIdentity, "-0.5 0.4 0\n0.49 0.5 -0.49\n0 0 -1.5 9 9\n"}));
  int IERR = 0;
  SYMMOPS(vx, IERR, *state);
  ASSERT_EQ(state->symmetry.NSYMM(), 2);
  EXPECT_EQ(state->symmetry.ISYMM[1], (SymmetryOp{-1, 0, 0, 0, 1, 0, 0, 0, -2}));
  const auto shown = kit.callsOf("WindowPrint");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args, (std::vector<std::string>{"100", "1", "2 P 1 2/m 1, unique b"}));
  // The image of (1 2 3) is row n times the column (h, k, l).
  EXPECT_EQ(state->planes.IPLANE[1], (Miller{-1, 2, -6}));
}

TEST_F(SymmetryTest, AbsurdIndicesWrapAroundInsteadOfOverflowing) {
  // Images and opposites of indices near the integer limits wrap in 32 bits
  // (a sanitizer build stops on any overflow here).
  constexpr int kMax = 2147483647;
  setPlanes({{kMax, -kMax - 1, 3}}, {1});
  t.write("HABSYM.LST", symmetryFile(" 2", {kIdentity, "2 0 0\n0 1 0\n0 0 1\n"}));
  int IERR = 0;
  SYMMOPS(vx, IERR, *state);
  ASSERT_EQ(state->planes.NPLANE, 4);
  EXPECT_EQ(state->planes.IPLANE[1], (Miller{-2, -kMax - 1, 3}));    // 2 x (2^31 - 1) wraps
  EXPECT_EQ(state->planes.IPLANE[2], (Miller{-kMax, -kMax - 1, -3}));  // -(-2^31) wraps
  EXPECT_EQ(state->planes.IPLANE[3], (Miller{2, -kMax - 1, -3}));
}

TEST_F(SymmetryTest, SecondFileWhenAskedForWithoutFallingBack) {
  t.write("HABSYM.LST", symmetryFile(" 1", {kIdentity}));
  t.write("habsym2.lst", symmetryFile(" 2", {kIdentity, kInversion}));
  vx.set.IRSET(shell::irs::UseHabsym2) = 1;
  setPlanes({{1, 0, 0}}, {1});
  int IERR = 0;
  SYMMOPS(vx, IERR, *state);
  EXPECT_EQ(vx.set.IRSET(shell::irs::Centric), 1);
  EXPECT_EQ(state->planes.NPLANE, 2);

  textio::files::removeAll("HABSYM2.LST");
  vx.set.IRSET(shell::irs::Centric) = 1;
  state = ShapeState::create();
  setPlanes({{1, 0, 0}}, {1});
  SYMMOPS(vx, IERR, *state);
  EXPECT_EQ(IERR, 1);
  EXPECT_EQ(state->planes.NPLANE, 1);
  EXPECT_EQ(vx.set.IRSET(shell::irs::Centric), 1);  // left as it was
  EXPECT_TRUE(log().ends_with(" Symmetry file HABSYM2.LST not found: planes not expanded\n"));
  ASSERT_EQ(kit.messages().size(), 1u);
  EXPECT_TRUE(kit.messages()[0].text.starts_with(
      "HABSYM2.LST not found: the planes were not expanded by symmetry\rPut HABSYM2.LST "));
}

// A file that cannot be read, or one that lists no operation and so says
// nothing of the group, is a file error naming the file and the line; the
// plane list is left as it was.
TEST_F(SymmetryTest, ShortBadOrEmptySymmetryFileIsAFileErrorNamingTheLine) {
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {"", "end of file after line 0"},
      {"four\n", "bad operation count in line 1 'four'"},
      {" 0\n", "no operations (count 0) in line 1 ' 0'"},
      {" 0 P 1\n \n1 0 0\n0 1 0\n0 0 1\n", "no operations (count 0) in line 1 ' 0 P 1'"},
      {"-2\n", "no operations (count -2) in line 1 '-2'"},
      {symmetryFile(" 2", {kIdentity, "1 0\n0 1 0\n0 0 1\n"}), "bad matrix row in line 7 '1 0'"},
      {symmetryFile(" 2", {kIdentity}) + " \n1 0 0\n", "end of file after line 7"},
  };
  for (const auto& c : cases) {
    t.write("HABSYM.LST", c.file);
    state = ShapeState::create();
    setPlanes({{1, 0, 0}}, {1});
    vx.set.IRSET(shell::irs::Centric) = 1;
    int IERR = 0;
    try {
      SYMMOPS(vx, IERR, *state);
      ADD_FAILURE() << "taken: " << c.file;
    } catch (const textio::FileError& e) {
      EXPECT_EQ(e.error(), c.error) << c.file;
      EXPECT_EQ(e.file(), "HABSYM.LST");
      EXPECT_EQ(e.unit(), shell::unit::Habsym);
    }
    EXPECT_EQ(state->planes.NPLANE, 1) << c.file;
    EXPECT_EQ(vx.set.IRSET(shell::irs::Centric), 1) << c.file;
    EXPECT_EQ(log().find("Acentric SG"), std::string::npos) << c.file;
  }
}

TEST_F(SymmetryTest, VerboseListsEveryCandidateAndTheOperations) {
  vx.set.IRSET(shell::irs::Verbose) = 1;
  setPlanes({{1, 0, 0}}, {1});
  t.write("HABSYM.LST", symmetryFile(" 2", {kIdentity, kTwofoldB}));
  int IERR = 0;
  SYMMOPS(vx, IERR, *state);
  EXPECT_EQ(log(),
            " rduplic  -1 0 0\n"
            " rduplic IHIT  0\n"
            " Planes List / isymm\n"
            "   1   0   0\n"
            "  -1   0   0\n"
            "   1   0   0   0   1   0   0   0   1\n"
            "  -1   0   0   0   1   0   0   0  -1\n"
            " Acentric SG\n"
            " rduplic  -1 0 0\n"
            " rduplic IHIT  1\n"
            " rduplic  1 0 0\n"
            " rduplic IHIT  1\n");
}

TEST_F(SymmetryTest, PlanesBeyondTheHundredthAreDroppedAndCounted) {
  // 30 general planes of an acentric group of four operations: 90 images,
  // then the opposites of the 100 planes kept.
  std::vector<Miller> hkl;
  std::vector<float> w;
  for (int i = 1; i <= 30; ++i) {
    hkl.push_back({i, i + 31, i + 62});
    w.push_back(static_cast<float>(i));
  }
  setPlanes(hkl, w);
  // mm2: the identity, the two-fold axis along c and the mirrors normal to
  // a and b.
  t.write("HABSYM.LST", symmetryFile(" 4", {kIdentity, "-1 0 0\n0 -1 0\n0 0 1\n",
                                            "-1 0 0\n0 1 0\n0 0 1\n", kMirrorB}));
  int IERR = 0;
  SYMMOPS(vx, IERR, *state);
  EXPECT_EQ(state->planes.NPLANE, 100);
  // The images of planes 1..23 and the first of plane 24 fill the list.
  EXPECT_EQ(state->planes.IPLANE[99], (Miller{-24, -55, 86}));
  // 20 images and the 100 opposites that no longer fit, counted for the
  // driver, which says so.
  EXPECT_EQ(state->leftOut.planes, 120);
  EXPECT_TRUE(messageTexts().empty());
  EXPECT_TRUE(log().ends_with(" Acentric SG\n")) << log();
}

}  // namespace
}  // namespace shape
