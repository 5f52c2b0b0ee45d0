// "&RID2adozu" and "&Run_Habit": habit.inp and ru_aty.lst from the template
// and the per-molecule files, the HABIT atom types, and the run of habit.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "command_fixture.h"
#include "kit/kit.h"
#include "kit/runner.h"
#include "shell/commands.h"
#include "shell/habit.h"

namespace shell {
namespace {

namespace atom_dlg = resources::isolated_atom;

// A coordinate line in TINKER layout (I6,2X,A4,F11.6,2F12.6,I6), with a
// bond list after it.
std::string xyz(int n, const char* name, float x, float y, float z, int type) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%6d  %-4s%11.6f%12.6f%12.6f%6d%6d\n", n, name, x, y, z, type,
                n + 1);
  return buf;
}

const std::string kLongLine = "REM " + std::string(116, 'x');  // 120 characters

// Three molecules: three atoms, a single atom, two atoms.
const std::string kTemplate =
    "HABIT input for the test job\n"
    "  two lines of title   \n"
    "line three\n"
    "line four\n"
    "  10  20   5\n"
    " 2 0.5 3.0\n"
    " 3\n"
    " 3 atoms: the first molecule\n"
    " 1 ion\n"
    " 2\n"
    "C1     0\n"
    "  1.0000 2.0000 3.0000 9.9999\n"
    "O1     0\n"
    "  0.5 -0.25 1.5 9.9\n"
    "H1     0\r\n"
    "  0.1 0.2 0.3 9.9\n"
    "Na1    0\n"
    "  4.0 4.0 4.0 9.9\n"
    "N1     0\n"
    "  2.0 2.0 2.0 9.9\n"
    "H2     0\n"
    "  2.5 2.5 2.5 9.9\n"
    "END OF ATOMS\n"
    "\n"
    "tail line with trailing blanks   \n" +
    kLongLine + "\n";

const std::string kHabitInp =
    "HABIT input for the test job\n"
    "  two lines of title\n"
    "line three\n"
    "line four\n"
    "  10  20   5\n"
    "  2   0.500   0.750\n"
    " 3\n"
    " 3 atoms: the first molecule\n"
    " 1 ion\n"
    " 2\n"
    "C1     7\n"
    "   1.0000   2.0000   3.0000  -0.3512\n"
    "O1     2\n"
    "   0.5000  -0.2500   1.5000   0.1000\n"
    "H1   101\n"
    "   0.1000   0.2000   0.3000   0.2512\n"
    "Na1   11\n"
    "   4.0000   4.0000   4.0000   1.0000\n"
    "N1   107\n"
    "   2.0000   2.0000   2.0000  -0.6000\n"
    "H2     2\n"
    "   2.5000   2.5000   2.5000   0.6000\n"
    "END OF ATOMS\n"
    "\n"
    "tail line with trailing blanks\n" +
    kLongLine + "\n";

const std::string kRuAty =
    "C1       3   -0.3512\n"
    "O1      34    0.1000\n"
    "H1       5    0.2512\n"
    "Na1     12    1.0000\n"
    "N1      40   -0.6000\n"
    "H2      41    0.6000\n";

const std::string kAdvice =
    "You can check atom types using\r"
    "Edit_Habit.inp It is important that all H atoms\r"
    "attached to N and O are set to type 2";

struct HabitTest : CommandFixture {
  HabitTest() {
    // htypcon.dat pairs (HABIT type, force-field type): 21 -> 2, 1 -> 5, 1 -> 7.
    vx.pairs.IHAGP = {2, 5, 7};
    vx.pairs.IMM3P = {21, 1, 1};
    vx.pairs.count = 3;
    vx.set.IRSET(irs::PairCount) = 3;
    vx.set.RSET(rss::Schg) = 0.75f;
    t.write("exe/l_j_17.dat", "lj 17\n");
    t.write("exe/l_j_103.dat", "lj 103\n");
    t.write("exe/htypcon.dat", "REM\n2 21\nEND\n");
  }

  void writeJob() {
    t.write("habit_s.inp", kTemplate);
    t.write("qev/qev01_chg.log",
            " Charges of molecule 1\nC1   -0.3512\nO1    0.1000\nH1    0.2512\n");
    t.write("qev/qev01.xyz", "     3  molecule one\n" + xyz(1, "C1", 1.f, 2.f, 3.f, 1) +
                                 xyz(2, "O1", 1.5f, 2.f, 3.f, 21) +
                                 xyz(3, "H1", 1.f, 2.5f, 3.f, 99));
    t.write("qev/qev01_aty.lst", "atom types\nC1    3\nO1   34\nH1    5\n");
    // Molecule 3, in another case and with a blank line before its heading.
    t.write("qev/QEV03_CHG.LOG", "\n Charges of molecule 3\nN1   -0.6\nH2    0.6\n");
    t.write("qev/qev03.xyz", "     2  molecule three\n" + xyz(1, "N1", 0.f, 0.f, 0.f, 40) +
                                 xyz(2, "H2", 1.f, 0.f, 0.f, 21));
    t.write("qev/qev03_aty.lst", "types\nN1   40\nH2   41\n");
  }

  void answerIsolatedAtom(std::map<int, std::string> fields) {
    kit.queueDialog({atom_dlg::Dialog, std::move(fields), atom_dlg::Ok});
  }

  // Earlier outputs, which a generator that stops must leave as they were.
  void writeEarlierOutputs() {
    t.write("habit.inp", "earlier input\n");
    t.write("ru_aty.lst", "earlier list\n");
  }
  void expectEarlierOutputs() {
    EXPECT_EQ(t.read("habit.inp"), "earlier input\n");
    EXPECT_EQ(t.read("ru_aty.lst"), "earlier list\n");
    for (const std::string& f : jobFiles()) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
    EXPECT_NE(kit.statusText(4), "Habit input generated");
  }

  // Runs the generator, which must stop with one box, `why` and that
  // nothing was written, and leave the earlier outputs as they were.
  void expectRefusal(const std::string& why) {
    const std::size_t boxes = kit.messages().size();
    habitInputCommand(vx);
    ASSERT_EQ(kit.messages().size(), boxes + 1);
    EXPECT_EQ(kit.messages().back().text, why + "\rhabit.inp and ru_aty.lst not written");
    expectEarlierOutputs();
  }
};

TEST(HabitAtomType, PairsThenTheElement) {
  AtomTypePairs pairs;
  pairs.IHAGP = {2, 5, 7, 9, -1};
  pairs.IMM3P = {21, 1, 1, 30, 31};
  pairs.count = 5;
  struct Case {
    int pairCount;
    int forceField;
    const char* label;
    int habit;
  } cases[] = {
      {4, 21, "H3", 2},    {4, 1, "C1", 7},      // the later of two pairs wins
      {4, 30, "O1", 9},    {3, 30, "O1", 108},   // only the pairs counted are searched
      {4, 99, "C12", 106}, {4, 99, "N1", 107},  {4, 99, "O6", 108}, {4, 99, "H1", 101},
      {4, 99, "CL1", 117}, {4, 99, "Cl2", 117}, {4, 99, "X1", 100}, {4, 99, "1C", 100},
      {0, 1, "C1", 106},
      {5, 31, "C1", -1},  // whatever type the pair gives, negative ones too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(habitAtomType(pairs, c.pairCount, c.forceField, c.label), c.habit)
        << c.label << " " << c.forceField;
  }
}

TEST(HabitAtomType, MoleculeNumbers) {
  EXPECT_EQ(moleculeNumber(1), "01");
  EXPECT_EQ(moleculeNumber(9), "09");
  EXPECT_EQ(moleculeNumber(10), "10");
  EXPECT_EQ(moleculeNumber(20), "20");
}

TEST_F(HabitTest, GoldenInputAndChargeList) {
  writeJob();
  writeEarlierOutputs();
  answerIsolatedAtom({{atom_dlg::Charge, "1"}, {atom_dlg::HabitType, "11"},
                      {atom_dlg::TinkerType, "12"}});
  habitInputCommand(vx);

  EXPECT_EQ(t.read("habit.inp"), kHabitInp);
  EXPECT_EQ(t.read("ru_aty.lst"), kRuAty);
  EXPECT_EQ(t.read("l_j_17.dat"), "lj 17\n");
  EXPECT_EQ(t.read("l_j_103.dat"), "lj 103\n");
  EXPECT_EQ(kit.statusText(4), "Habit input generated");
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kAdvice});
  // The single atom, and only it, brings up dialog 108, with its label.
  ASSERT_EQ(kit.shownDialogs().size(), 1u);
  EXPECT_EQ(kit.shownDialogs()[0].id, atom_dlg::Dialog);
  EXPECT_EQ(kit.shownDialogs()[0].values.at(atom_dlg::AtomLabel), "Na1 ");
  EXPECT_EQ(kit.dialog(atom_dlg::Dialog), nullptr);
  for (const std::string& f : jobFiles()) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
  // Both files have the permissions of a file created the ordinary way.
  t.write("reference.txt", "");
  const auto ordinary = std::filesystem::status(t.path() / "reference.txt").permissions();
  EXPECT_EQ(std::filesystem::status(t.path() / "habit.inp").permissions(), ordinary);
  EXPECT_EQ(std::filesystem::status(t.path() / "ru_aty.lst").permissions(), ordinary);
}

TEST_F(HabitTest, SingleAtomDefaultsAndAnEmptiedTypeField) {
  t.write("habit_s.inp", "1\n2\n3\n4\n1 1\n1 1.0 1.0\n1\n1\nK1     9\n0 0 0 5\n");
  const std::pair<std::map<int, std::string>, std::string> cases[] = {
      {{}, "K1       1    0.0000\n"},
      {{{atom_dlg::TinkerType, ""}}, "K1    -999    0.0000\n"},
  };
  for (const auto& [fields, list] : cases) {
    answerIsolatedAtom(fields);
    habitInputCommand(vx);
    EXPECT_EQ(t.read("ru_aty.lst"), list);
  }
  EXPECT_EQ(t.read("habit.inp"),
            "1\n2\n3\n4\n1 1\n  1   1.000   0.750\n1\n1\nK1     1\n   0.0000   0.0000   0.0000   "
            "0.0000\n");
}

TEST_F(HabitTest, NoTemplate) {
  writeEarlierOutputs();
  habitInputCommand(vx);
  // The box names the files the user writes here.
  EXPECT_EQ(messageTexts(), std::vector<std::string>{
                                "NO habit_s.inp found \r"
                                "Write the template habit_s.inp into the job folder,\r"
                                "and for each molecule of more than one atom\r"
                                "qev/qevNN_chg.log, qevNN.xyz and qevNN_aty.lst\r"
                                "(NN = 01, 02, ...), as the README describes"});
  EXPECT_TRUE(kit.callsOf("IOsCopyFile").empty());
  expectEarlierOutputs();
}

// A charge file that does not open ends the generator with one box, which
// says what is wrong with the file; the atom-type advice, which tells that
// the input was made, does not follow.
TEST_F(HabitTest, AChargeFileThatDoesNotOpenKeepsTheEarlierOutputs) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> spoil;
    std::string message;
  } cases[] = {
      {"missing", [](const auto& f) { std::filesystem::remove(f); }, "NO  qev03_chg.log found"},
      {"a folder",
       [](const auto& f) {
         std::filesystem::remove(f);
         std::filesystem::create_directories(f.parent_path() / "qev03_chg.log");
       },
       "qev/qev03_chg.log cannot be read: is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeJob();
    writeEarlierOutputs();
    c.spoil(t.path() / "qev/QEV03_CHG.LOG");
    answerIsolatedAtom({});  // molecule 2 comes before
    expectRefusal(c.message);
    std::filesystem::remove_all(t.path() / "qev");
  }
}

// The isolated-atom dialog closed without OK (the end of input, the close
// request) gives no values: nothing is written, and no default charge or
// type is taken for the atom.
TEST_F(HabitTest, TheIsolatedAtomDialogClosedWithoutOkWritesNothing) {
  writeJob();
  writeEarlierOutputs();
  kit.queueDialog({atom_dlg::Dialog, {}, kit::CloseButton});
  habitInputCommand(vx);
  EXPECT_EQ(messageTexts(),
            std::vector<std::string>{"Isolated atom Na1: no values given (dialog closed)\r"
                                     "habit.inp and ru_aty.lst not written"});
  EXPECT_EQ(kit.dialog(atom_dlg::Dialog), nullptr);
  expectEarlierOutputs();
}

TEST_F(HabitTest, FilesThatEndEarlyOrAChargeWithoutValueWriteNothing) {
  auto lines = [](const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
  };
  struct Case {
    const char* what;
    std::string file;
    std::string text;
    std::string message;
  } cases[] = {
      {"in the header", "habit_s.inp", lines(kTemplate, 4), "habit_s.inp ends early"},
      {"in the molecule list", "habit_s.inp", lines(kTemplate, 8), "habit_s.inp ends early"},
      {"in the atoms", "habit_s.inp", lines(kTemplate, 19),
       "habit_s.inp line 10: molecule 3 has 2 atoms, but the file ends after 0 of them"},
      {"charge file", "qev/QEV03_CHG.LOG", "\n Charges\nN1 -0.6\n", "qev/qev03_chg.log ends early"},
      {"coordinate file", "qev/qev01.xyz", "     3  molecule one\n", "qev/qev01.xyz ends early"},
      {"type file", "qev/qev01_aty.lst", "", "qev/qev01_aty.lst ends early"},
      {"charge without value", "qev/qev01_chg.log", "heading\nC1  \n",
       "No charge in line 2 of qev/qev01_chg.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeJob();
    writeEarlierOutputs();
    t.write(c.file, c.text);
    answerIsolatedAtom({});  // for molecule 2, when the run reaches it
    expectRefusal(c.message);
  }
}

TEST_F(HabitTest, MoreThanTwentyMoleculesAreRefused) {
  writeJob();
  writeEarlierOutputs();
  std::string text = kTemplate;
  text.replace(text.find("\n 3\n"), 4, "\n 21\n");
  t.write("habit_s.inp", text);
  habitInputCommand(vx);
  ASSERT_EQ(kit.messages().size(), 1u);
  EXPECT_NE(kit.messages()[0].text.find("21 molecules"), std::string::npos);
  expectEarlierOutputs();
}

// A count that the template's atoms cannot bear is refused before anything
// is written: a negative one or 0 would leave the atoms to the tail (with
// their charges unset) and an empty ru_aty.lst; one beyond the atoms would
// read past them.
TEST_F(HabitTest, CountsThatTheAtomsDoNotBearAreRefusedNamingTheirLine) {
  const struct {
    const char* what;
    std::string from, to;
    std::string message;
  } cases[] = {
      {"negative number of molecules", "\n 3\n 3 atoms", "\n -1\n 3 atoms",
       "habit_s.inp line 7: the number of molecules is -1, below 1"},
      {"no molecules", "\n 3\n 3 atoms", "\n 0\n 3 atoms",
       "habit_s.inp line 7: the number of molecules is 0, below 1"},
      {"negative atom count", " 1 ion\n", " -2 ion\n",
       "habit_s.inp line 9: molecule 2 has -2 atoms, below 1"},
      {"a molecule of no atoms", " 1 ion\n", " 0 ion\n",
       "habit_s.inp line 9: molecule 2 has 0 atoms, below 1"},
      {"more atoms than follow", " 3 atoms", " 9 atoms",
       "habit_s.inp line 8: molecule 1 has 9 atoms, but the file ends after 8 of them"},
      {"more than the lines after the atoms make up", "\n 2\nC1", "\n 5\nC1",
       "habit_s.inp line 10: molecule 3 has 5 atoms, but the file ends after 4 of them"},
      {"a count beyond any file", " 3 atoms", " 2147483647 atoms",
       "habit_s.inp line 8: molecule 1 has 2147483647 atoms, but the file ends after 8 of them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeJob();
    writeEarlierOutputs();
    std::string text = kTemplate;
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    t.write("habit_s.inp", text);
    expectRefusal(c.message);
    EXPECT_TRUE(kit.shownDialogs().empty());
  }
}

// Every value goes into a field of habit.inp or ru_aty.lst: one that its
// field cannot hold in full (too wide, which would be written as asterisks)
// is refused before anything is written, naming the file and line, the
// setting or the dialog it came from. The widest values that fit are
// written as they are.
TEST_F(HabitTest, ValuesTooWideForTheirFieldAreRefusedNamingWhereTheyCameFrom) {
  auto edit = [this](std::string file, std::string from, std::string to) {
    return [this, file, from, to] {
      std::string text = t.read(file);
      ASSERT_NE(text.find(from), std::string::npos) << file << ": " << from;
      t.write(file, text.replace(text.find(from), from.size(), to));
    };
  };
  const AtomTypePairs pairs = vx.pairs;

  // Each source at the edges of its fields; the third number of line 6 and
  // the fourth of a value line are replaced, so their width does not count.
  writeJob();
  edit("habit_s.inp", " 2 0.5 3.0", " 999 -999.999 1e30")();
  edit("habit_s.inp", "  0.5 -0.25 1.5 9.9", "  -999.9999 9999.5 1.5 1e30")();
  edit("qev/qev01_chg.log", "O1    0.1000", "O1    -999.9999")();
  edit("qev/qev01_aty.lst", "O1   34", "O1   -99999")();
  vx.pairs.IHAGP[0] = 9999;  // force-field type 21: O1
  vx.set.RSET(rss::Schg) = 9999.99f;
  answerIsolatedAtom({{atom_dlg::Charge, "9999"}, {atom_dlg::HabitType, "-999"},
                      {atom_dlg::TinkerType, "999999"}});
  habitInputCommand(vx);
  EXPECT_EQ(kit.statusText(4), "Habit input generated");
  const std::string habit = t.read("habit.inp");
  for (const char* line : {"\n999-999.9999999.990\n",
                           "\nO1  9999\n-999.99999999.5000   1.5000-999.9999\n",
                           "\nNa1 -999\n   4.0000   4.0000   4.00009999.0000\n"}) {
    EXPECT_NE(habit.find(line), std::string::npos) << line;
  }
  const std::string list = t.read("ru_aty.lst");
  for (const char* line : {"\nO1  -99999 -999.9999\n", "\nNa1 999999 9999.0000\n"}) {
    EXPECT_NE(list.find(line), std::string::npos) << line;
  }
  kit.WStatusBarText(4, "");  // so that a refusal below is not taken for this success

  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string message;
  } cases[] = {
      {"template line 6, I3", edit("habit_s.inp", " 2 0.5 3.0", " 1000 0.5 3.0"),
       "habit_s.inp line 6: 1000 does not fit habit.inp (I3)"},
      {"template line 6, F8.3", edit("habit_s.inp", " 2 0.5 3.0", " 2 -1000 3.0"),
       "habit_s.inp line 6: -1000 does not fit habit.inp (F8.3)"},
      {"setting, F8.3", [this] { vx.set.RSET(rss::Schg) = 1e5f; },
       "Setup: SCHG 100000 does not fit habit.inp (F8.3)"},
      {"template value line, F9.4",
       edit("habit_s.inp", "  0.5 -0.25 1.5 9.9", "  0.5 99999 1.5 9.9"),
       "habit_s.inp line 14: 99999 does not fit habit.inp (F9.4)"},
      {"charge file, F9.4", edit("qev/qev01_chg.log", "O1    0.1000", "O1    1e5"),
       "qev/qev01_chg.log line 3: charge 100000 does not fit habit.inp (F9.4)"},
      {"charge file after a blank line, F9.4",
       edit("qev/QEV03_CHG.LOG", "H2    0.6", "H2    -1000"),
       "qev/qev03_chg.log line 4: charge -1000 does not fit habit.inp (F9.4)"},
      {"atom-type file, I6", edit("qev/qev01_aty.lst", "O1   34", "O1   10000000"),
       "qev/qev01_aty.lst line 3: atom type 10000000 does not fit ru_aty.lst (I6)"},
      {"atom-type pair, I4", [this] { vx.pairs.IHAGP[0] = 10000; },
       "htypcon.dat (force-field type 21, qev/qev01.xyz line 3): HABIT type 10000 does not fit "
       "habit.inp (I4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeJob();
    writeEarlierOutputs();
    vx.pairs = pairs;
    vx.set.RSET(rss::Schg) = 0.75f;
    c.spoil();
    answerIsolatedAtom({});  // for molecule 2, when the run reaches it
    expectRefusal(c.message);
  }
}

TEST_F(HabitTest, UnreadableLinesAreFatalAndLeaveNoPartialFiles) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"  0.5 -0.25 1.5 9.9", "  0.5 -0.25 x 9.9"},  // value line
           {" 2 0.5 3.0", " 2 0.5"},                      // line 6
           {"O1     0", "O1     x"}}) {                   // atom line
    writeJob();
    writeEarlierOutputs();
    std::string text = kTemplate;
    text.replace(text.find(from), from.size(), to);
    t.write("habit_s.inp", text);
    EXPECT_THROW(habitInputCommand(vx), textio::FileError) << to;
    expectEarlierOutputs();
  }
  writeJob();
  std::filesystem::remove(t.path() / "qev/qev03.xyz");
  answerIsolatedAtom({});
  EXPECT_THROW(habitInputCommand(vx), textio::FileError);
  expectEarlierOutputs();
}

TEST_F(HabitTest, AtMostAThousandTailLines) {
  std::string text = "1\n2\n3\n4\n1 1\n1 1.0 1.0\n1\n1\nK1     9\n0 0 0 5\n";
  for (int i = 1; i <= 1005; ++i) text += "t" + std::to_string(i) + "\n";
  t.write("habit_s.inp", text);
  answerIsolatedAtom({});
  habitInputCommand(vx);
  const std::string out = t.read("habit.inp");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 10 + 1000);
  EXPECT_TRUE(out.ends_with("\nt1000\n"));
  EXPECT_EQ(t.read("ru_aty.lst"), "K1       1    0.0000\n");
}

// ------------------------------------------------------------ the HABIT run

struct HabitRunTest : HabitTest {
  HabitRunTest() {
    std::filesystem::create_directories(t.path() / "rec");
    // A double of habit: records its arguments and folder, leaves a face file.
    t.write("exe/habit",
            "#!/bin/sh\n"
            "{ printf 'habit'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; pwd; }"
            " > '" + (t.path() / "rec/calls.txt").string() + "'\n"
            "cp habit.inp '" + (t.path() / "rec/seen.inp").string() + "'\n"
            "printf 'HABIT faces\\n 1 0 0 -10.0\\n99 0 0 0\\n' > haten.dat\n");
    std::filesystem::permissions(t.path() / "exe/habit", std::filesystem::perms::owner_all);
    kit.onCommand(
        [](const kit::Argv& argv, int flags) {
          return kit::CommandResult{kit::runProgram(argv, flags).status, {}};
        });
  }
};

TEST_F(HabitRunTest, CopiesTheDataFilesAndRunsHabitHiddenAndAwaited) {
  t.write("habit.inp", "input\n");
  t.write("youngs.dat", "old\n");
  vx.set.IRSET(irs::UseDummy) = 1;
  habitRunCommand(vx);

  EXPECT_EQ(t.read("rec/calls.txt"), "habit\n" + t.path().string() + "\n");
  EXPECT_EQ(t.read("rec/seen.inp"), "input\n");
  EXPECT_EQ(t.read("haten.dat"), "HABIT faces\n 1 0 0 -10.0\n99 0 0 0\n");
  ASSERT_EQ(kit.commands().size(), 1u);
  EXPECT_EQ(kit.commands()[0].argv, kit::Argv{(vx.job.DRIVE / "habit").string()});
  EXPECT_EQ(kit.commands()[0].flags, kit::CommandHidden | kit::CommandWait);
  EXPECT_EQ(t.read("htypcon.dat"), "REM\n2 21\nEND\n");
  EXPECT_EQ(t.read("l_j_17.dat"), "lj 17\n");
  EXPECT_EQ(t.read("l_j_103.dat"), "lj 103\n");
  EXPECT_FALSE(t.exists("youngs.dat"));
  EXPECT_FALSE(t.exists("YOUNGS.DAT"));
  EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 0);
  EXPECT_EQ(callTexts({"WStatusBarText", "IOsCommand"}),
            (std::vector<std::string>{"WStatusBarText(4, Habit running)",
                                      "IOsCommand(" + (vx.job.DRIVE / "habit").string() + ", 3)",
                                      "WStatusBarText(4, Habit finished)"}));
  EXPECT_TRUE(kit.messages().empty());
}

TEST_F(HabitRunTest, YoungsModulusFlagLeavesAnEmptyYoungsDat) {
  t.write("habit.inp", "input\n");
  t.write("Youngs.Dat", "old\n");
  vx.set.IRSET(irs::Youngs) = 1;
  habitRunCommand(vx);
  EXPECT_FALSE(t.exists("Youngs.Dat"));
  EXPECT_TRUE(t.exists("YOUNGS.DAT"));
  EXPECT_EQ(t.read("YOUNGS.DAT"), "");
}

TEST_F(HabitRunTest, WithoutHabitInpTheDataFilesAreCopiedAndHabitDoesNotRun) {
  vx.set.IRSET(irs::UseDummy) = 1;
  habitRunCommand(vx);
  EXPECT_TRUE(t.exists("htypcon.dat"));
  EXPECT_TRUE(t.exists("l_j_17.dat"));
  EXPECT_TRUE(t.exists("l_j_103.dat"));
  EXPECT_TRUE(kit.commands().empty());
  ASSERT_EQ(kit.messages().size(), 1u);
  const auto& box = kit.messages()[0];
  EXPECT_EQ(box.text, "No habit.inp Use RID2Adozu etc.");
  EXPECT_EQ(box.type, kit::BoxType::YesNo);
  EXPECT_EQ(box.icon, kit::BoxIcon::Question);
  EXPECT_EQ(box.defaultButton, 2);
  EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 1);
  EXPECT_EQ(kit.statusText(4), "");
}

}  // namespace
}  // namespace shell
