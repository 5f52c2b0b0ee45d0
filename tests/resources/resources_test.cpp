// vorfax's resources: the menu with its command ids, the dialogs with their
// controls as the console shows and takes them, and the file filters.
#include <sstream>

#include <gtest/gtest.h>

#include "console_kit.h"
#include "resources.h"

namespace {

// Flattens the menu depth-first into menu order: items are kept, popups are descended into, and
// separators are skipped. The pointers stay valid while resources::all() holds the menu.
void collect(const std::vector<kit::MenuEntry>& entries, std::vector<const kit::MenuEntry*>& out) {
  for (const kit::MenuEntry& e : entries) {
    if (e.kind == kit::MenuEntry::Kind::Item) out.push_back(&e);
    if (e.kind == kit::MenuEntry::Kind::Popup) collect(e.entries, out);
  }
}

// The expected ids are in menu order, not numeric order, and only the ModelFaces item is expected
// to be greyed.
TEST(MainMenu, HoldsEveryCommandInOrderWithItsLabel) {
  const kit::Menu* menu = resources::all().menu(resources::MenuMain);
  ASSERT_NE(menu, nullptr);
  std::vector<const kit::MenuEntry*> items;
  collect(menu->entries, items);
  const std::vector<std::pair<int, std::string>> expected = {
      {40001, "&RID2adozu"},       {40003, "Edit_Habit.inp"},      {40002, "&Run_Habit"},
      {40005, "&Quavel"},          {40004, "Edit_HABIT.lst"},      {40007, "Edit_Vorfax.log"},
      {40015, "Edit_Pliron.lst"},  {40018, "Edit BFDH face list"}, {40009, "Edit_haten.dat"},
      {40011, "Edit_hb.lst"},      {40012, "&Analyse Faces"},      {40017, "Analyse Slice"},
      {40010, "Calc. Face Angles"}, {40013, "Model Faces"},        {40016, "Calc. &P4p Xtal"},
      {40019, "Calc.&BFDH Xtal"},  {40008, "&DOSwindow"},          {40014, "&Help"},
      {40006, "&Setup"},
  };
  // The size is asserted first so that the indexed loop stays within both vectors.
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->id, expected[i].first);
    EXPECT_EQ(items[i]->label, expected[i].second);
    EXPECT_EQ(items[i]->greyed, items[i]->id == resources::command::ModelFaces);
  }
  // The two popups, each opened and closed by separators as in the menu.
  EXPECT_EQ(menu->entries[4].label, "&Edit");
  // Index 5 counts top-level entries, the popups among them.
  EXPECT_EQ(menu->entries[5].label, "&Calculate");
  EXPECT_EQ(menu->entries[5].entries.front().kind, kit::MenuEntry::Kind::Separator);
  EXPECT_EQ(menu->entries[5].entries.back().kind, kit::MenuEntry::Kind::Separator);
}

// Each filter is a description|pattern pair, and the whole string ends with a "|".
TEST(Strings, FileFilters) {
  EXPECT_EQ(resources::all().string(resources::StringJobFilter),
            "Molpak file .mmf|*.mmf|List file .lst|*.lst|All Files *.*|*.*|");
  EXPECT_EQ(resources::all().string(resources::StringStructureFilter), "Shelx file .INS|*.INS|");
}

// Each call to with() refills the input and builds a new ConsoleKit, while out_ keeps accumulating
// until a test clears it.
class Console : public ::testing::Test {
 protected:
  kit::ConsoleKit& with(const std::string& input) {
    in_.str(input);
    kit_ = std::make_unique<kit::ConsoleKit>(resources::all(), in_, out_,
                                             std::vector<std::string>{"vorfax"}, false);
    return *kit_;
  }
  std::istringstream in_;
  std::ostringstream out_;
  std::unique_ptr<kit::ConsoleKit> kit_;
};

// The answers differ from the labels in case and lack the "&" markers, yet each must select its
// command.
TEST_F(Console, MenuCommandsByTheirLabels) {
  kit::ConsoleKit& k = with("calc.bfdh xtal\nCalc. P4p Xtal\nedit bfdh face list\nsetup\n");
  k.WindowOpen("Vorfax", resources::MenuMain);
  // Each input line gives one event, in order, whose value is the command id.
  for (int id : {40019, 40016, 40018, 40006}) EXPECT_EQ(k.WEventWait().value, id);
}

// The answers set the second radio, two check boxes and two reals; "1013=v" addresses a field by
// its id; YM is disabled and ignored; Probe Radius=0.1 is refused; OK closes the dialog.
TEST_F(Console, SettingsDialogByLabels) {
  namespace s = resources::settings;
  kit::ConsoleKit& k = with(
      "BFDH=1\nUse Dummy=1\nPurge face analysis files=1\nProbe Radius=2.5\nSCHG=0.8\n"
      "1013=v\nYM=1\nProbe Radius=0.1\nOK\n");
  ASSERT_TRUE(k.WDialogLoad(s::Dialog));
  k.WDialogPutReal(s::ProbeRadius, 1.5f);
  k.WDialogPutReal(s::Schg, 1.0f);
  EXPECT_EQ(k.WDialogGetRadioButton(s::Asem), 1);  // ASEM unless told otherwise
  k.WDialogShow(kit::ShowMode::Modal);

  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), s::Ok);
  EXPECT_EQ(k.WDialogGetRadioButton(s::Asem), 2);
  EXPECT_TRUE(k.WDialogGetCheckBox(s::UseDummy));
  EXPECT_TRUE(k.WDialogGetCheckBox(s::Purge));
  EXPECT_FALSE(k.WDialogGetCheckBox(s::ProbeRadiusAuto));
  EXPECT_FALSE(k.WDialogGetCheckBox(s::YM));  // disabled
  EXPECT_FLOAT_EQ(k.WDialogGetReal(s::ProbeRadius), 2.5f);  // 0.1 is below its range
  EXPECT_FLOAT_EQ(k.WDialogGetReal(s::Schg), 0.8f);
  EXPECT_EQ(k.WDialogGetString(s::Verbose), "v");
  // The listing is printed before any answer, showing values put beforehand, such as the 1.50
  // below with its range.
  EXPECT_NE(out_.str().find("Dialog 106: 6  Vorfax Settings\n"), std::string::npos);
  EXPECT_NE(out_.str().find("  1078  real    Probe Radius = \"1.50\"  (0.20 to 10.00)\n"),
            std::string::npos)
      << out_.str();
}

// Fields whose values go into fixed-width fields of a file take only what
// those can hold: SCHG (habit.inp, F8.3), the isolated atom's charge
// (habit.inp, F9.4), HABIT type (I4) and TINKER type (ru_aty.lst, I6). A
// value beyond is not taken and the field keeps its value; the bounds are
// named when a value is refused, not listed with the field.
TEST_F(Console, FieldsTakeOnlyWhatTheirFileFieldsCanHold) {
  namespace s = resources::settings;
  namespace a = resources::isolated_atom;
  // In each case, one answer is followed by OK. The text kept is the field's text afterwards:
  // "1.00" is the value put into SCHG, and "0" and "1" are the atom fields' own defaults.
  const struct {
    int dialog, field;
    const char* line;
    const char* kept;      // the field's text afterwards
    const char* refusal;   // nullptr: taken
  } cases[] = {
      {s::Dialog, s::Schg, "SCHG=1e38", "1.00", "out of range -999.99 to 9999.99"},
      {s::Dialog, s::Schg, "SCHG=10000", "1.00", "out of range -999.99 to 9999.99"},
      {s::Dialog, s::Schg, "SCHG=-999.999", "1.00", "out of range -999.99 to 9999.99"},
      {s::Dialog, s::Schg, "SCHG=9999.99", "9999.99", nullptr},
      {s::Dialog, s::Schg, "SCHG=-999.99", "-999.99", nullptr},
      {s::Dialog, s::Schg, "SCHG=-0.5", "-0.5", nullptr},
      {a::Dialog, a::Charge, "Charge=2147483647", "0", "out of range -999 to 9999"},
      {a::Dialog, a::Charge, "Charge=-1000", "0", "out of range -999 to 9999"},
      {a::Dialog, a::Charge, "Charge=-999", "-999", nullptr},
      {a::Dialog, a::HabitType, "HABIT Type=10000", "1", "out of range -999 to 9999"},
      {a::Dialog, a::HabitType, "HABIT Type=9999", "9999", nullptr},
      {a::Dialog, a::TinkerType, "TINKER Type=1000000", "1", "out of range -99999 to 999999"},
      {a::Dialog, a::TinkerType, "TINKER Type=-99999", "-99999", nullptr},
      {a::Dialog, a::TinkerType, "TINKER Type=", "", nullptr},  // emptied: reads -999
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Clearing out_ lets each case check only its own refusal messages.
    out_.str("");
    kit::ConsoleKit& k = with(std::string(c.line) + "\nOK\n");
    ASSERT_TRUE(k.WDialogLoad(c.dialog));
    // Only the settings dialog is primed; the isolated atom dialog keeps its resource defaults.
    if (c.dialog == s::Dialog) k.WDialogPutReal(s::Schg, 1.0f);
    k.WDialogShow(kit::ShowMode::Modal);
    EXPECT_EQ(k.WDialogGetString(c.field), c.kept);
    const std::string out = out_.str();
    if (c.refusal != nullptr) {
      EXPECT_NE(out.find(std::string("not taken: ") + c.refusal + "\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("not taken"), std::string::npos) << out;
    }
    // The listing of the dialog, before any answer, names no bound.
    EXPECT_EQ(out.substr(0, out.find("not taken")).find(" to 9999"), std::string::npos) << out;
  }
}

TEST_F(Console, IsolatedAtomDefaultsAndEmptiedField) {
  namespace a = resources::isolated_atom;
  // An empty line ends the dialog without OK. "Type No" without the dot names the TINKER field,
  // which is emptied and then reads EmptyInteger.
  kit::ConsoleKit& k = with("Charge=-1\nType No=\n\n");
  ASSERT_TRUE(k.WDialogLoad(a::Dialog));
  k.WDialogPutString(a::AtomLabel, "Na1");
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogGetInteger(a::Charge), -1);
  EXPECT_EQ(k.WDialogGetInteger(a::HabitType), 1);                  // "Type No." kept
  EXPECT_EQ(k.WDialogGetInteger(a::TinkerType), kit::EmptyInteger);  // "Type No" emptied
  EXPECT_NE(out_.str().find("  1010  label  Na1\n"), std::string::npos);
}

// The two type fields carry labels that differ by one dot; the headings
// beside them name them too, and the console shows both names.
TEST_F(Console, IsolatedAtomTypeFieldsAreNamedByTheirHeadings) {
  namespace a = resources::isolated_atom;
  // "Type No." is the HABIT field's heading and comes after "HABIT Type=19", so it wins with 20;
  // the lower-case "tinker type" still matches.
  kit::ConsoleKit& k = with("HABIT Type=19\ntinker type=7\nType No.=20\nOK\n");
  ASSERT_TRUE(k.WDialogLoad(a::Dialog));
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), a::Ok);
  EXPECT_EQ(k.WDialogGetInteger(a::HabitType), 20);
  EXPECT_EQ(k.WDialogGetInteger(a::TinkerType), 7);
  const std::string out = out_.str();
  EXPECT_NE(out.find("  1075  integer HABIT Type / Type No. = \"1\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  1008  integer TINKER Type / Type No = \"1\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  1065  integer Charge = \"0\"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("unknown field"), std::string::npos) << out;
}

// The indices start at 1 0 0; k=100 lies outside -99..99 and is refused, so k stays 0.
TEST_F(Console, SliceIndicesStartAtOneZeroZeroAndKeepTheirRange) {
  namespace sl = resources::slice;
  kit::ConsoleKit& k = with("k=100\nl=-2\nOK\n");
  ASSERT_TRUE(k.WDialogLoad(sl::Dialog));
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogGetInteger(sl::H), 1);
  EXPECT_EQ(k.WDialogGetInteger(sl::K), 0);  // 100 is outside -99..99
  EXPECT_EQ(k.WDialogGetInteger(sl::L), -2);
}

// The dialog stays loaded between shows, so Plane 2 keeps the value set in the first show while
// the second show only takes exit.
TEST_F(Console, PlaneAngleButtons) {
  namespace p = resources::plane_angle;
  kit::ConsoleKit& k = with("Plane 2=1 1 1\ncalculate\nexit\n");
  ASSERT_TRUE(k.WDialogLoad(p::Dialog));
  EXPECT_EQ(k.WDialogGetString(p::Plane1), "1 0 0");
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), p::Calculate);
  EXPECT_EQ(k.WDialogGetString(p::Plane2), "1 1 1");
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), p::Exit);
}

TEST_F(Console, FaceAnalysisProgressIsABarShownModeless) {
  namespace pr = resources::progress;
  // The bar's kind is checked in the resource data itself, before any console runs.
  const kit::Control* bar = resources::all().dialog(pr::Dialog)->control(pr::Bar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->kind, kit::ControlKind::ProgressBar);

  kit::ConsoleKit& k = with("");
  ASSERT_TRUE(k.WDialogLoad(pr::Dialog));
  // A modeless show reads no input, so empty input is enough; the output must be exactly these
  // three lines, none of them from the unload.
  k.WDialogShow(kit::ShowMode::Modeless);
  k.WDialogPutProgressBar(pr::Bar, 6);
  k.WDialogUnload();
  EXPECT_EQ(out_.str(),
            "Dialog 101: Face Analysis Progress\n"
            "  1016  bar     = \"0\"  (0 to 100)\n"
            "Progress 101: 6\n");
}

// Loading takes no input, so an empty stream is enough to load each listed dialog id.
TEST(Dialogs, EveryDialogLoadsInTheConsole) {
  std::istringstream in;
  std::ostringstream out;
  kit::ConsoleKit k(resources::all(), in, out, {"vorfax"}, false);
  for (int id : {101, 103, 104, 106, 108, 110}) EXPECT_TRUE(k.WDialogLoad(id)) << id;
}

}  // namespace
