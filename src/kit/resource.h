// The resource records that the kit renders: menus, dialogs with their
// controls, and the string table. The data itself lives in resources/
// (library `resources`); the kit only knows its shape.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kit {

// One entry of a menu: a command item, a separator, or a popup holding
// further entries. Labels keep their '&' (the key marker).
struct MenuEntry {
  enum class Kind { Item, Separator, Popup };
  Kind kind = Kind::Item;
  int id = 0;              // command id of an item
  std::string label;       // item or popup text
  bool greyed = false;     // a greyed item never produces a command
  std::vector<MenuEntry> entries;  // popup contents
};

struct Menu {
  int id = 0;
  std::vector<MenuEntry> entries;
};

enum class ControlKind {
  GroupBox,
  Label,         // static text
  RadioButton,   // a group starts at a button with firstOfGroup set
  CheckBox,
  StringField,
  RealField,
  IntegerField,
  IntegerSpin,   // an integer field with up and down arrows
  ProgressBar,
  PushButton,
};

struct Control {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  std::string text;          // caption of labels, boxes and buttons; the
                             // initial text of fields ("1 0 0", "0.00", "1")
  int labelledBy = 0;        // id of the static text that names a field
  int headedBy = 0;          // id of the static text that stands before that
                             // one and heads the field ("HABIT Type" over
                             // "Type No."): a second name of the field
  bool firstOfGroup = false; // radio buttons: first of its group
  bool selected = false;     // radio buttons and check boxes: initial state
  bool disabled = false;     // shown, but the user cannot change it
  bool isDefault = false;    // push buttons: pressed by Enter
  bool hasRange = false;     // real and integer fields, progress bars
  bool rangeListed = true;   // the range is shown with the field (else only
                             // a refused value names it)
  double minimum = 0.0;
  double maximum = 0.0;
  int width = 0;             // real fields: shown as F<width>.<decimals>;
  int decimals = 2;          // string fields: longest text (0: no limit)
};

struct Dialog {
  int id = 0;
  std::string caption;
  int width = 0;   // dialog units
  int height = 0;
  std::vector<Control> controls;

  const Control* control(int controlId) const;
};

// Everything a kit renders: menus and dialogs by id, and the string table.
struct ResourceSet {
  std::vector<Menu> menus;
  std::vector<Dialog> dialogs;
  std::map<int, std::string> strings;

  const Menu* menu(int id) const;
  const Dialog* dialog(int id) const;
  // The string of that id; empty when there is none.
  std::string string(int id) const;
};

// A label without its '&' key markers ("Calc.&BFDH Xtal" -> "Calc.BFDH Xtal").
std::string plainLabel(const std::string& label);

}  // namespace kit
