/*
 * Builds the menus, dialogs and filter strings of the vorfax window as one kit::ResourceSet, made
 * once and handed out by all(). Small helpers each return a MenuEntry or Control value; every
 * control helper starts from label() and then sets its kind and extra fields, while withRange,
 * headedBy and boundedByItsFileField take a finished control and add to it. The dialog builders
 * combine these into kit::Dialog values, and build() gathers the one menu, six dialogs and two
 * strings. No state is kept apart from the static set inside all().
 */
#include "resources.h"

#include <utility>

namespace resources {
namespace {

using kit::Control;
using kit::ControlKind;
using kit::Menu;
using kit::MenuEntry;

// ------------------------------------------------------- building blocks

MenuEntry item(int id, const char* label, bool greyed = false) {
  // Fields other than kind, id, label and greyed keep MenuEntry's defaults; in the main menu, only
  // "Model Faces" is greyed.
  MenuEntry e;
  e.kind = MenuEntry::Kind::Item;
  e.id = id;
  e.label = label;
  e.greyed = greyed;
  return e;
}

MenuEntry separator() {
  // A separator carries only its kind, with no id or label.
  MenuEntry e;
  e.kind = MenuEntry::Kind::Separator;
  return e;
}

MenuEntry popup(const char* label, std::vector<MenuEntry> entries) {
  // The entries are moved in, so the popup owns its list, and an entry may itself be a popup.
  MenuEntry e;
  e.kind = MenuEntry::Kind::Popup;
  e.label = label;
  e.entries = std::move(entries);
  return e;
}

Control label(int id, const char* text) {
  // Each other control helper starts from this one and overwrites only the kind and its own
  // fields, so id and text are set here once for every control kind.
  Control c;
  c.id = id;
  c.kind = ControlKind::Label;
  c.text = text;
  return c;
}

Control groupBox(int id, const char* text) {
  Control c = label(id, text);
  c.kind = ControlKind::GroupBox;
  return c;
}

Control checkBox(int id, const char* text) {
  Control c = label(id, text);
  c.kind = ControlKind::CheckBox;
  return c;
}

Control radio(int id, const char* text, bool first, bool selected) {
  Control c = label(id, text);
  c.kind = ControlKind::RadioButton;
  // firstOfGroup opens a radio group. In the settings dialog, ASEM opens it and is the one
  // selected, and BFDH follows unselected.
  c.firstOfGroup = first;
  c.selected = selected;
  return c;
}

Control stringField(int id, const char* initial, int labelledBy, int maxLength = 0) {
  Control c = label(id, initial);
  c.kind = ControlKind::StringField;
  c.labelledBy = labelledBy;
  // The length is kept in width. The settings dialog's Verbose field gets the default 0, while the
  // two plane fields take 50.
  c.width = maxLength;
  return c;
}

// A real field shown as F<width>.<decimals>.
Control realField(int id, const char* initial, int labelledBy, int width, int decimals) {
  Control c = label(id, initial);
  c.kind = ControlKind::RealField;
  c.labelledBy = labelledBy;
  // For example, realField(d::ProbeRadius, "", 1010, 5, 2) shows the probe radius as F5.2.
  c.width = width;
  c.decimals = decimals;
  return c;
}

Control integerField(int id, const char* initial, int labelledBy) {
  Control c = label(id, initial);
  c.kind = ControlKind::IntegerField;
  c.labelledBy = labelledBy;
  return c;
}

Control integerSpin(int id, const char* initial, int labelledBy) {
  // It is built from integerField, so labelledBy carries over and only the kind changes.
  Control c = integerField(id, initial, labelledBy);
  c.kind = ControlKind::IntegerSpin;
  return c;
}

// A progress bar that starts empty.
Control progressBar(int id) {
  // Its text "0" is the starting value, inside the 0 to 100 range that progressDialog gives it.
  Control c = label(id, "0");
  c.kind = ControlKind::ProgressBar;
  return c;
}

Control withRange(Control c, double minimum, double maximum) {
  // hasRange marks minimum and maximum as set. The slice spins, for instance, take -99 to 99, and
  // the probe radius 0.20 to 10.00.
  c.hasRange = true;
  c.minimum = minimum;
  c.maximum = maximum;
  return c;
}

// A field headed by a label that stands before its own label.
Control headedBy(Control c, int headingId) {
  // The field keeps its own labelledBy: HabitType is labelled by 1005 "Type No." and headed by
  // 1041 "HABIT Type".
  c.headedBy = headingId;
  return c;
}

Control button(int id, const char* text, bool isDefault) {
  Control c = label(id, text);
  c.kind = ControlKind::PushButton;
  c.isDefault = isDefault;
  return c;
}

// ------------------------------------------------------------- the menu

Menu mainMenu() {
  using namespace command;
  // The top level holds plain items and two popups. The popups put a separator between every two
  // items, the Calculate popup also ends with one, and each popup opens with one.
  return Menu{MenuMain,
              {
                  item(RID2adozu, "&RID2adozu"),
                  item(EditHabitInp, "Edit_Habit.inp"),
                  item(RunHabit, "&Run_Habit"),
                  item(Quavel, "&Quavel"),
                  popup("&Edit", {separator(), item(EditHabitLst, "Edit_HABIT.lst"), separator(),
                                  item(EditVorfaxLog, "Edit_Vorfax.log"), separator(),
                                  item(EditPlironLst, "Edit_Pliron.lst"), separator(),
                                  item(EditBfdhList, "Edit BFDH face list"), separator(),
                                  item(EditHatenDat, "Edit_haten.dat"), separator(),
                                  item(EditHbLst, "Edit_hb.lst")}),
                  popup("&Calculate",
                        {separator(), item(AnalyseFaces, "&Analyse Faces"), separator(),
                         item(AnalyseSlice, "Analyse Slice"), separator(),
                         item(CalcFaceAngles, "Calc. Face Angles"), separator(),
                         item(ModelFaces, "Model Faces", /*greyed=*/true), separator(),
                         item(CalcP4pXtal, "Calc. &P4p Xtal"), separator(),
                         item(CalcBfdhXtal, "Calc.&BFDH Xtal"), separator()}),
                  item(DOSwindow, "&DOSwindow"),
                  item(Help, "&Help"),
                  item(Setup, "&Setup"),
              }};
}

// ---------------------------------------------------------- the dialogs

kit::Dialog progressDialog() {
  return kit::Dialog{progress::Dialog, "Face Analysis Progress", 0, 0,
                {withRange(progressBar(progress::Bar), 0, 100)}};
}

kit::Dialog sliceDialog() {
  namespace d = slice;
  // The labels 1012, 1005 and 1018 are the labelledBy ids of the h, k and l spins, which start at
  // 1 0 0. The same numbers recur in other dialogs with other texts.
  return kit::Dialog{d::Dialog, "11", 0, 0,
                {label(d::Heading, "hkl Slice Analysis"), label(d::Name, "Label"),
                 label(1012, "h"), label(1005, "k"), label(1018, "l"),
                 withRange(integerSpin(d::H, "1", 1012), -99, 99),
                 withRange(integerSpin(d::K, "0", 1005), -99, 99),
                 withRange(integerSpin(d::L, "0", 1018), -99, 99), button(d::Ok, "OK", true)}};
}

kit::Dialog splashDialog() {
  return kit::Dialog{splash::Dialog, "4", 0, 0,
                {label(1001, "Vorfax"), label(1002, "Run Crystal Morphology Prediction"),
                 label(1003, "The Vorfax authors")}};
}

// A field whose value goes into a file field of fixed width: a value that
// the file field cannot hold is refused at the dialog. The bound is not
// listed with the field, so the dialog reads as it always has.
Control boundedByItsFileField(Control c, double minimum, double maximum) {
  c = withRange(std::move(c), minimum, maximum);
  // With rangeListed false, the range is still set but is not shown with the field. The bounds
  // themselves come from the dialog builders, for example -999.99 to 9999.99 for SCHG.
  c.rangeListed = false;
  return c;
}

kit::Dialog settingsDialog() {
  namespace d = settings;
  Control ym = checkBox(d::YM, "YM");
  // The helpers take no disabled flag, so YM is built first and disabled before it joins the
  // control list.
  ym.disabled = true;
  return kit::Dialog{d::Dialog, "6  Vorfax Settings", 131, 237,
                {groupBox(1019, "Calculation Type"),
                 radio(d::Asem, "ASEM", /*first=*/true, /*selected=*/true),
                 radio(d::Bfdh, "BFDH", false, false),
                 checkBox(d::UseDummy, "Use Dummy"),
                 stringField(d::Verbose, "", 0),
                 checkBox(d::Purge, "Purge face analysis files"),
                 checkBox(d::ProbeRadiusAuto, "Probe Radius Auto"),
                 checkBox(d::CalculateField, "Calculate Field"),
                 checkBox(d::UseHabsym2, "Use HABSYM2.LST"),
                 ym,
                 checkBox(d::UseBlockS, "Use block_s"),
                 label(1010, "Probe Radius"),
                 withRange(realField(d::ProbeRadius, "", 1010, 5, 2), 0.20, 10.00),
                 label(1011, "SCHG"),
                 // SCHG goes into habit.inp as F8.3.
                 boundedByItsFileField(realField(d::Schg, "", 1011, 4, 2), -999.99, 9999.99),
                 button(d::Ok, "OK", true)}};
}

kit::Dialog isolatedAtomDialog() {
  namespace d = isolated_atom;
  return kit::Dialog{d::Dialog, "", 0, 0,
                {label(1040, "Isolated Atom Properties"), label(d::AtomLabel, "C1"),
                 label(1011, "is an isolated atom"), label(1012, "Charge"),
                 // The charge goes into habit.inp as F9.4 and ru_aty.lst as
                 // F10.4, the HABIT type as I4, the TINKER type into
                 // ru_aty.lst as I6.
                 boundedByItsFileField(integerSpin(d::Charge, "0", 1012), -999, 9999),
                 label(1041, "HABIT Type"), label(1005, "Type No."),
                 headedBy(boundedByItsFileField(integerField(d::HabitType, "1", 1005), -999, 9999),
                          1041),
                 label(1042, "TINKER Type"), label(1007, "Type No"),
                 headedBy(
                     boundedByItsFileField(integerField(d::TinkerType, "1", 1007), -99999, 999999),
                     1042),
                 button(d::Ok, "OK", true)}};
}

kit::Dialog planeAngleDialog() {
  namespace d = plane_angle;
  return kit::Dialog{d::Dialog, "10", 0, 0,
                {label(1005, "Calculate the angle between two planes"), label(1010, "Plane 1"),
                 stringField(d::Plane1, "1 0 0", 1010, 50), label(1011, "Plane 2"),
                 stringField(d::Plane2, "0 1 0", 1011, 50), label(1012, "Angle"),
                 realField(d::Angle, "0.00", 1012, 7, 2), button(d::Calculate, "Calculate", true),
                 button(d::Exit, "Exit", false)}};
}

kit::ResourceSet build() {
  kit::ResourceSet set;
  set.menus = {mainMenu()};
  set.dialogs = {progressDialog(),  sliceDialog(),        splashDialog(),
                 settingsDialog(),  isolatedAtomDialog(), planeAngleDialog()};
  // Each filter string lists description and pattern pairs, each piece ended by a bar.
  set.strings = {
      {StringJobFilter, "Molpak file .mmf|*.mmf|List file .lst|*.lst|All Files *.*|*.*|"},
      {StringStructureFilter, "Shelx file .INS|*.INS|"},
  };
  return set;
}

}  // namespace

const kit::ResourceSet& all() {
  // This is a function-local static, so it is built on the first call only, with thread-safe
  // initialization. The returned reference stays valid for the rest of the program.
  static const kit::ResourceSet set = build();
  return set;
}

}  // namespace resources
